#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/environment.h"
#include "platform/windows/win32_error_text.h"
#include "platform/windows/win32_wide_text.h"

namespace brindova::platform {

Status set_environment_variable(const std::string& name, const std::string& value) {
    // The wide API would cut the text at a NUL without a word.
    if (name.find('\0') != std::string::npos || value.find('\0') != std::string::npos) {
        return make_error("environment variable " + name + ": text contains a NUL character");
    }
    const std::wstring wide_name = win32::to_utf16(name);
    const std::wstring wide_value = win32::to_utf16(value);
    if (!SetEnvironmentVariableW(wide_name.c_str(), wide_value.c_str())) {
        return make_error("environment variable " + name + ": " + win32::error_text(GetLastError()));
    }
    return ok_status();
}

// The Win32 block, not the C runtime's copy that getenv reads.
std::optional<std::string> environment_variable(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
    const std::wstring wide_name = win32::to_utf16(name);
    SetLastError(ERROR_SUCCESS);
    DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (size == 0) {
        // An empty value reports size 0 too, but no error.
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::string();
    }
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    value.resize(std::min<DWORD>(length, size));
    return win32::to_utf8(value);
}

}  // namespace brindova::platform
