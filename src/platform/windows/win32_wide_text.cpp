/*
 * Converts UTF-8 to UTF-16 for Win32 calls and renders COM result codes as text with their hex
 * value.
 */
#include "platform/windows/win32_wide_text.h"

#include <climits>
#include <cstdio>

#include "platform/windows/win32_error_text.h"

namespace brindova::platform::win32 {

std::wstring to_utf16(std::string_view text) {
    // Empty input, input too long for the int length MultiByteToWideChar takes, and any failed
    // conversion all give an empty string.
    if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) return {};
    const int size = static_cast<int>(text.size());
    // The first call only measures; the second fills a buffer of exactly that many UTF-16 units.
    const int wide_size = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    if (wide_size <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), wide_size);
    return wide;
}

std::string hresult_text(HRESULT result) {
    char code[16];
    // Prints eight upper-case hex digits; E_ACCESSDENIED, for instance, prints as 0x80070005. The
    // 16 bytes hold those 10 characters plus the terminator.
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    // FormatMessage knows most COM results by their full value.
    return error_text(static_cast<DWORD>(result)) + " (" + code + ")";
}

}  // namespace brindova::platform::win32
