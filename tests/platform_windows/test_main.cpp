// The Windows services' test program. Started with "--write-arguments <file>"
// it is instead the child that the process tests start: it writes the
// arguments it received, as CommandLineToArgvW reads its command line, to the
// file (each one followed by a NUL, as UTF-8) and ends. With
// "--write-environment <file>" it writes, the same way, every variable of its
// environment whose name begins with BRINDOVA_CHILD_ in any letter case.

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cwchar>
#include <string>

#include "platform/windows/win32_error_text.h"

namespace {

// "name=value" of each of the test's own variables.
std::string test_variables() {
    std::string text;
    wchar_t* block = GetEnvironmentStringsW();
    for (const wchar_t* entry = block; entry != nullptr && *entry != L'\0'; entry += wcslen(entry) + 1) {
        if (_wcsnicmp(entry, L"BRINDOVA_CHILD_", 15) != 0) continue;
        text += brindova::platform::win32::to_utf8(entry);
        text.push_back('\0');
    }
    FreeEnvironmentStringsW(block);
    return text;
}

int write_arguments(bool environment) {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr || count < 3) return 2;
    std::string text;
    for (int index = 3; index < count; ++index) {
        text += brindova::platform::win32::to_utf8(arguments[index]);
        text.push_back('\0');
    }
    if (environment) text = test_variables();
    // Written whole under a temporary name, then renamed, so the waiting test
    // never reads half of it.
    const std::wstring target = arguments[2];
    const std::wstring partial = target + L".partial";
    {
        std::ofstream out(std::filesystem::path(partial), std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    const bool moved = MoveFileExW(partial.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    LocalFree(arguments);
    return moved ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--write-arguments") return write_arguments(false);
    if (argc >= 3 && std::string(argv[1]) == "--write-environment") return write_arguments(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
