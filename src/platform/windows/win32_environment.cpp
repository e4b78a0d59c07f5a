#include <windows.h>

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

}  // namespace brindova::platform
