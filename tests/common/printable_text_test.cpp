#include "common/printable_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

namespace brindova {
namespace {

TEST(PrintableText, ControlsAndBrokenBytesBecomeVisibleTextAndAccentsStay) {
    const std::pair<std::string, std::string> cases[] = {
        {"https://a.test/x", "https://a.test/x"},
        {"Brindova: atualiza\xC3\xA7\xC3\xA3o \xF0\x9F\x98\x80", "Brindova: atualiza\xC3\xA7\xC3\xA3o \xF0\x9F\x98\x80"},
        {"a\x1b[2K\x1b[1Gb", "a\\x1b[2K\\x1b[1Gb"},                // erase line, back to column 1
        {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},                 // OSC ended by BEL
        {"\xC2\x9B" "32m", "\\u009b32m"},                           // C1 CSI as a code point
        {"\xC2\x80\xC2\x9F\xC2\xA0", "\\u0080\\u009f\xC2\xA0"},     // C1 bounds; NBSP is not a control
        {"\x9B" "2K", "\\x9b2K"},                                   // C1 CSI as one raw byte
        {"a\rb\nc\td\x7F", "a\\x0db\\x0ac\\x09d\\x7f"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"\xC0\x9B\xE0\x80\x9B", "\\xc0\\x9b\\xe0\\x80\\x9b"},      // overlong forms of 0x1B
        {"\xED\xA0\x80", "\\xed\\xa0\\x80"},                        // surrogate
        {"x\xE2\x82", "x\\xe2\\x82"},                               // cut short at the end
        {"\xE2\x80\xAE" "gpj.exe\xE2\x80\xA8", "\\u202egpj.exe\\u2028"},  // right-to-left override, line separator
        {"C:\\Users\\Jos\xC3\xA9", "C:\\Users\\Jos\xC3\xA9"},        // backslashes of a path stay
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(printable_text(input), expected);
    }
}

TEST(PrintableText, OutputNeverHoldsAControlByteOrBrokenUtf8) {
    std::string every_byte;
    for (int byte = 0; byte < 256; ++byte) every_byte.push_back(static_cast<char>(byte));
    const std::string shown = printable_text(every_byte + "\xC2\x9B\xC2\x85");
    for (const char c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(byte >= 0x20 && byte < 0x7F) << "byte " << int(byte);
    }
}

TEST(PrintableText, PathsAreUtf8WhateverThePlatformsEncoding) {
    const std::filesystem::path path = std::filesystem::path(u8"Jos\u00e9") / u8"config\u001b[2K.json";
    const std::string separator(1, static_cast<char>(std::filesystem::path::preferred_separator));
    EXPECT_EQ(printable_path(path), "Jos\xC3\xA9" + separator + "config\\x1b[2K.json");
}

}  // namespace
}  // namespace brindova
