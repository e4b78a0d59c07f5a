/*
 * UTF-8 helpers built on one decoder: decode_utf8 reads a single well-formed sequence, and
 * validation and trimming step through text by the length it returns, stopping at the first length
 * of 0. Trimming works on string_view, so it returns a view into the caller's bytes and copies
 * nothing, while ascii_lower and append_utf8 build new bytes.
 */
#include "common/text.h"

namespace brindova::text {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

DecodedCodePoint decode_utf8(std::string_view text) {
    if (text.empty()) return {};
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    // Bytes below 0x80 are ASCII and stand for themselves in one byte.
    if (lead < 0x80) return {lead, 1};

    std::size_t length = 0;
    char32_t code_point = 0;
    char32_t minimum = 0;
    // Leads 0xC0 and 0xC1 are left out because they could only start overlong two-byte forms, and
    // leads above 0xF4 would give values past U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code_point = lead & 0x1Fu;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code_point = lead & 0x0Fu;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code_point = lead & 0x07u;
        minimum = 0x10000;
    } else {
        return {};
    }
    if (text.size() < length) return {};
    // Each continuation byte must match 10xxxxxx and adds its low six bits: C3 A9 gives (0x03 <<
    // 6) | 0x29 = 0xE9.
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u) return {};
        code_point = (code_point << 6) | (byte(i) & 0x3Fu);
    }
    // The minimum refuses overlong forms such as E0 80 80 for U+0000, and the surrogate range can
    // only come out of an ED lead here.
    if (code_point < minimum || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) return {};
    return {code_point, length};
}

bool is_valid_utf8(std::string_view text) {
    while (!text.empty()) {
        const auto decoded = decode_utf8(text);
        if (decoded.length == 0) return false;
        text.remove_prefix(decoded.length);
    }
    return true;
}

namespace {

// Length of the white-space character that ends `text`, or 0.
std::size_t trailing_white_space_length(std::string_view text) {
    std::size_t start = text.size();
    // Steps back over at most three continuation bytes to the start of the last sequence; for a
    // text ending in E3 80 80 (U+3000), start lands three bytes from the end.
    for (std::size_t back = 1; back <= 4 && back <= text.size(); ++back) {
        start = text.size() - back;
        if ((static_cast<unsigned char>(text[start]) & 0xC0u) != 0x80u) break;
    }
    const auto decoded = decode_utf8(text.substr(start));
    // The decoded sequence must end exactly at the end of the text, so a stray continuation byte
    // or a cut-off sequence counts as text and is never trimmed.
    if (decoded.length == 0 || start + decoded.length != text.size()) return 0;
    return is_white_space(decoded.code_point) ? decoded.length : 0;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
    for (;;) {
        const auto decoded = decode_utf8(text);
        // Malformed bytes stop the front trim like any other character that is not white space.
        if (decoded.length == 0 || !is_white_space(decoded.code_point)) break;
        text.remove_prefix(decoded.length);
    }
    while (const std::size_t length = trailing_white_space_length(text)) text.remove_suffix(length);
    return text;
}

bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

std::string ascii_lower(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

void append_utf8(std::string& out, char32_t c) {
    const auto put = [&](char32_t bits) { out.push_back(static_cast<char>(static_cast<unsigned char>(bits))); };
    // For example, U+20AC is written as E2 82 AC: 0x20AC >> 12 is 2, the middle six bits are 0x02
    // and the low six bits are 0x2C.
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xC0 | (c >> 6));
        put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        put(0xE0 | (c >> 12));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    } else {
        put(0xF0 | (c >> 18));
        put(0x80 | ((c >> 12) & 0x3F));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    }
}

}  // namespace brindova::text
