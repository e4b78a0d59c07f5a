/*
 * Rewrites text so that no character in it can act on a terminal or reorder a line. printable_text
 * decodes UTF-8 one code point at a time and copies each unless is_shown_escaped selects it.
 * Selected code points and undecodable bytes are written by append_hex as fixed-width hexadecimal.
 * printable_path passes a path's UTF-8 form through the same routine.
 */
#include "common/printable_text.h"

#include <array>

#include "common/text.h"

namespace brindova {
namespace {

bool is_shown_escaped(char32_t c) {
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    const bool breaks_line = c == 0x2028 || c == 0x2029;
    const bool reorders = (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    return control || breaks_line || reorders;
}

void append_hex(std::string& out, std::string_view prefix, char32_t value, int digits) {
    constexpr std::array<char, 16> HEX_DIGITS = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                 '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    out += prefix;
    // Fixed width, highest digit first: 0x202E with four digits gives shifts 12, 8, 4, 0 and
    // "202e".
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out.push_back(HEX_DIGITS[(value >> shift) & 0xFu]);
}

}  // namespace

std::string printable_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const text::DecodedCodePoint decoded = text::decode_utf8(text);
        if (decoded.length == 0) {
            // The invalid byte is shown as its own value and only it is skipped.
            append_hex(out, "\\x", static_cast<unsigned char>(text.front()), 2);
            text.remove_prefix(1);
            continue;
        }
        if (!is_shown_escaped(decoded.code_point)) {
            out.append(text.substr(0, decoded.length));
        } else if (decoded.code_point < 0x80) {
            append_hex(out, "\\x", decoded.code_point, 2);
        } else {
            append_hex(out, "\\u", decoded.code_point, 4);
        }
        text.remove_prefix(decoded.length);
    }
    return out;
}

std::string printable_path(const std::filesystem::path& path) {
    // u8string yields UTF-8 whatever the platform's native path encoding.
    const std::u8string text = path.u8string();
    return printable_text(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}

}  // namespace brindova
