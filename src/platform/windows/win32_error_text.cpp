/*
 * Turns system error codes and UTF-16 text into UTF-8 strings for messages.
 */
#include "platform/windows/win32_error_text.h"

namespace brindova::platform::win32 {

std::string to_utf8(std::wstring_view text) {
    if (text.empty()) return {};
    const int wide_size = static_cast<int>(text.size());
    // The first call only measures; the second fills a buffer of exactly that size. A failed
    // conversion gives an empty string.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), wide_size, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), wide_size, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

std::string error_text(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // With ALLOCATE_BUFFER the system allocates the text, which is freed with LocalFree below; on
    // failure buffer stays null and length is 0.
    std::wstring_view message(buffer != nullptr ? buffer : L"", length);
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ')) {
        message.remove_suffix(1);
    }
    // System messages end in CR LF; once those are trimmed, an unknown code falls back to a text
    // such as "error 1234".
    std::string text = message.empty() ? "error " + std::to_string(code) : to_utf8(message);
    if (buffer != nullptr) LocalFree(buffer);
    return text;
}

}  // namespace brindova::platform::win32
