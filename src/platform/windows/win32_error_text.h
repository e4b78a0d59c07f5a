#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace brindova::platform::win32 {

// The system's own description of an error code, as UTF-8.
std::string error_text(DWORD code);

// UTF-16 to UTF-8 and back; invalid sequences become U+FFFD.
std::string to_utf8(std::wstring_view text);

}  // namespace brindova::platform::win32
