// The running process on Windows: temp folder, executable path, detached start.

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"
#include "platform/windows/win32_error_text.h"

namespace brindova::platform {
namespace {

Error last_error() { return make_error(win32::error_text(GetLastError())); }

// Quoted so that CommandLineToArgvW and the C runtime read it back as one
// argument, whatever it holds.
std::wstring quote_argument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') quoted.append(backslashes * 2 + 1, L'\\');
        else quoted.append(backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(backslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

bool equals_ignoring_case(const std::wstring& a, const wchar_t* b) {
    return CompareStringOrdinal(a.c_str(), -1, b, -1, TRUE) == CSTR_EQUAL;
}

bool is_command_interpreter(const std::filesystem::path& program) {
    const std::wstring stem = program.stem().wstring();
    const std::wstring extension = program.extension().wstring();
    return equals_ignoring_case(stem, L"cmd") && (extension.empty() || equals_ignoring_case(extension, L".exe"));
}

// cmd.exe does not parse its command line like other programs: after /C it
// strips the first and the last quotation mark of the rest when that rest
// holds more than two of them, so the rest is wrapped in one more pair and
// every argument keeps its own quotes, blanks and parentheses included.
std::wstring command_line(const std::wstring& program, const DetachedCommand& command) {
    std::wstring line = quote_argument(program);
    const bool interpreter = is_command_interpreter(command.program);
    std::size_t index = 0;
    for (; index < command.arguments.size(); ++index) {
        const std::wstring& argument = command.arguments[index];
        line += L' ';
        line += quote_argument(argument);
        if (interpreter && (equals_ignoring_case(argument, L"/C") || equals_ignoring_case(argument, L"/K"))) {
            ++index;
            break;
        }
    }
    if (interpreter && index < command.arguments.size()) {
        std::wstring rest;
        for (; index < command.arguments.size(); ++index) {
            if (!rest.empty()) rest += L' ';
            const std::wstring& argument = command.arguments[index];
            rest += argument.empty() ? L"\"\"" : L"\"" + argument + L"\"";
        }
        line += L" \"" + rest + L"\"";
    }
    return line;
}

std::wstring system_folder() {
    wchar_t buffer[MAX_PATH];
    const UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    return std::wstring(buffer, length);
}

// A bare program name is looked up in the system folder, then along PATH;
// never in the program's own or the current folder, where a stray file of
// that name would be run instead.
Result<std::wstring> resolve_program(const std::filesystem::path& program) {
    if (program.has_parent_path()) return program.wstring();
    std::wstring name = program.wstring();
    const wchar_t* extension = program.has_extension() ? nullptr : L".exe";
    std::error_code error;
    const std::wstring system = system_folder();
    if (!system.empty()) {
        std::filesystem::path candidate = std::filesystem::path(system) / name;
        if (extension != nullptr) candidate += extension;
        if (std::filesystem::is_regular_file(candidate, error)) return candidate.wstring();
    }
    const DWORD path_size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (path_size > 0) {
        std::wstring search_path(path_size, L'\0');
        const DWORD got = GetEnvironmentVariableW(L"PATH", search_path.data(), path_size);
        search_path.resize(got);
        std::vector<wchar_t> found(32768);
        const DWORD length = SearchPathW(search_path.c_str(), name.c_str(), extension,
                                         static_cast<DWORD>(found.size()), found.data(), nullptr);
        if (length > 0 && length < found.size()) return std::wstring(found.data(), length);
    }
    return make_error(program.string() + ": program not found");
}

bool same_name(std::wstring_view entry, const std::wstring& name) {
    return entry.size() > name.size() && entry[name.size()] == L'=' &&
           CompareStringOrdinal(entry.data(), static_cast<int>(name.size()), name.c_str(),
                                static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
}

// The name of a "name=value" entry; the system's hidden "=C:=C:\folder"
// entries have names that begin with "=".
std::wstring_view entry_name(std::wstring_view entry) {
    return entry.substr(0, entry.find(L'=', 1));
}

bool name_sorts_before(std::wstring_view a, std::wstring_view b) {
    const std::wstring_view name_a = entry_name(a);
    const std::wstring_view name_b = entry_name(b);
    return CompareStringOrdinal(name_a.data(), static_cast<int>(name_a.size()), name_b.data(),
                                static_cast<int>(name_b.size()), TRUE) == CSTR_LESS_THAN;
}

// The inherited environment with the command's variables set: a block of
// "name=value" entries sorted by name without regard to case, as
// CreateProcessW requires, each ended by a NUL, the block by one more.
std::wstring environment_block(const DetachedCommand& command) {
    std::vector<std::wstring> names;
    for (const auto& [name, value] : command.environment) names.push_back(std::wstring(name.begin(), name.end()));
    std::vector<std::wstring> entries;
    if (wchar_t* inherited = GetEnvironmentStringsW()) {
        for (const wchar_t* entry = inherited; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
            const std::wstring_view text(entry);
            if (std::any_of(names.begin(), names.end(), [&](const std::wstring& name) { return same_name(text, name); })) {
                continue;
            }
            entries.emplace_back(text);
        }
        FreeEnvironmentStringsW(inherited);
    }
    for (std::size_t index = 0; index < names.size(); ++index) {
        entries.push_back(names[index] + L"=" + command.environment[index].second);
    }
    std::stable_sort(entries.begin(), entries.end(), name_sorts_before);
    std::wstring block;
    for (const std::wstring& entry : entries) {
        block += entry;
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

}  // namespace

Result<std::filesystem::path> temp_folder() {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    if (length == 0 || length > MAX_PATH) return last_error();
    std::wstring folder(buffer, length);
    while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    return std::filesystem::path(folder);
}

Result<std::filesystem::path> running_executable_path() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), size);
        if (length == 0) return last_error();
        if (length < size) return std::filesystem::path(std::wstring(buffer.data(), length));
        if (buffer.size() >= 32768) return make_error("executable path too long");
        buffer.resize(buffer.size() * 2);
    }
}

std::uint64_t current_process_id() { return GetCurrentProcessId(); }

Status start_detached_process(const DetachedCommand& command) {
    Result<std::wstring> program = resolve_program(command.program);
    if (!program) return program.error();
    std::wstring line = command_line(*program, command);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::wstring environment;
    DWORD flags = CREATE_NO_WINDOW;
    if (!command.environment.empty()) {
        environment = environment_block(command);
        flags |= CREATE_UNICODE_ENVIRONMENT;
    }
    if (!CreateProcessW(program->c_str(), line.data(), nullptr, nullptr, FALSE, flags,
                        environment.empty() ? nullptr : environment.data(), nullptr, &startup, &process)) {
        return last_error();
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return ok_status();
}

}  // namespace brindova::platform
