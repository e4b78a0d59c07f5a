#include "common/text.h"

#include <gtest/gtest.h>

namespace brindova {
namespace {

TEST(Text, TrimsUnicodeWhiteSpaceOnly) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"   ", ""},
        {" \t\r\n\v\f a b \t", "a b"},
        {"\xC2\xA0x\xC2\x85", "x"},                          // NBSP, NEL
        {"\xE3\x80\x80x\xE2\x80\xA8\xE2\x80\xAF", "x"},      // ideographic space, LS, narrow NBSP
        {"\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B"},  // zero-width space is not White_Space
        {"\xE1\xA0\x8Ex", "\xE1\xA0\x8Ex"},                  // Mongolian vowel separator is not either
        {" \xFF ", "\xFF"},                                  // invalid bytes are text
        {" \xC2", "\xC2"},                                   // truncated sequence at the end
        {"\x80 ", "\x80"},                                   // stray continuation byte
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(text::trim_white_space(input), expected);
        EXPECT_EQ(text::is_blank(input), expected.empty());
    }
}

TEST(Text, ValidatesUtf8) {
    const std::pair<std::string, bool> cases[] = {
        {"plain", true},
        {"Jan\xC3\xA9la \xF0\x9F\x98\x80", true},
        {std::string("nul\0inside", 10), true},
        {"\xC0\xAF", false},              // overlong
        {"\xED\xA0\x80", false},          // surrogate
        {"\xF4\x90\x80\x80", false},      // above U+10FFFF
        {"\xE2\x82", false},              // truncated
        {"\xBF", false},                  // continuation alone
    };
    for (const auto& [input, valid] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(text::is_valid_utf8(input), valid);
    }
}

TEST(Text, LowersAsciiLettersOnly) {
    EXPECT_EQ(text::ascii_lower("HTTPS://Ex\xC3\x89mple.COM:80/Path"), "https://ex\xC3\x89mple.com:80/path");
}

}  // namespace
}  // namespace brindova
