#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace brindova::platform::win32 {

// UTF-8 to UTF-16; invalid sequences become U+FFFD.
std::wstring to_utf16(std::string_view text);

// The description of a COM result code, with the code itself in hexadecimal.
std::string hresult_text(HRESULT result);

}  // namespace brindova::platform::win32
