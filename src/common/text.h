#pragma once

// Text helpers shared by the units. Texts are UTF-8; white space is the
// Unicode White_Space property.

#include <cstddef>
#include <string>
#include <string_view>

namespace brindova::text {

bool is_white_space(char32_t code_point);

// One UTF-8 sequence at the start of `text`: its code point and its length in
// bytes, or length 0 when the bytes there are not well-formed UTF-8 (overlong
// forms, surrogates and values above U+10FFFF included).
struct DecodedCodePoint {
    char32_t code_point = 0;
    std::size_t length = 0;
};
DecodedCodePoint decode_utf8(std::string_view text);

bool is_valid_utf8(std::string_view text);

// Removes white space at both ends. Bytes that are not well-formed UTF-8
// count as text, never as white space.
std::string_view trim_white_space(std::string_view text);
bool is_blank(std::string_view text);

// Lower-cases A to Z only; every other byte stays as it is.
std::string ascii_lower(std::string_view text);

// Appends `code_point` as UTF-8 (it must be a Unicode scalar value).
void append_utf8(std::string& out, char32_t code_point);

}  // namespace brindova::text
