#include <windows.h>

#include <climits>
#include <string>

#include "platform/environment.h"

namespace brindova::platform {
namespace {

Result<std::wstring> utf8_to_utf16(const std::string& text) {
    if (text.empty()) return std::wstring();
    if (text.size() > static_cast<std::size_t>(INT_MAX)) return make_error("text too long");
    const int length = static_cast<int>(text.size());
    const int wide_length =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (wide_length <= 0) return make_error("text is not valid UTF-8");
    std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(),
                            wide_length) != wide_length) {
        return make_error("text is not valid UTF-8");
    }
    return wide;
}

std::string last_error_text(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (length > 0 && buffer != nullptr) {
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), nullptr, 0,
                                              nullptr, nullptr);
        if (bytes > 0) {
            text.resize(static_cast<std::size_t>(bytes));
            WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), text.data(), bytes,
                                nullptr, nullptr);
        }
    }
    if (buffer != nullptr) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    if (text.empty()) text = "error " + std::to_string(code);
    return text;
}

}  // namespace

Status set_environment_variable(const std::string& name, const std::string& value) {
    if (name.find('\0') != std::string::npos || value.find('\0') != std::string::npos) {
        return make_error("environment variable " + name + ": text contains a NUL character");
    }
    Result<std::wstring> wide_name = utf8_to_utf16(name);
    if (!wide_name) return make_error("environment variable " + name + ": " + wide_name.error().message);
    Result<std::wstring> wide_value = utf8_to_utf16(value);
    if (!wide_value) return make_error("environment variable " + name + ": " + wide_value.error().message);
    if (!SetEnvironmentVariableW(wide_name->c_str(), wide_value->c_str())) {
        return make_error("environment variable " + name + ": " + last_error_text(GetLastError()));
    }
    return ok_status();
}

}  // namespace brindova::platform
