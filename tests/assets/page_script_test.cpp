/*
 * Checks that page_script_source() returns exactly the bytes of the file named by
 * BRINDOVA_PAGE_SCRIPT_PATH, and that every byte is printable ASCII apart from newline, carriage
 * return and tab.
 */
#include "assets/page_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

namespace brindova {
namespace {

std::string read_file_bytes(const char* path) {
  // Binary mode keeps line endings as stored, so the comparison stays byte for byte.
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot open " << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PageScriptSource, EqualsTheFileByteForByte) {
  const std::string on_disk = read_file_bytes(BRINDOVA_PAGE_SCRIPT_PATH);
  ASSERT_FALSE(on_disk.empty());
  EXPECT_EQ(page_script_source(), on_disk);
}

TEST(PageScriptSource, IsPlainAsciiWithoutControlCharacters) {
  const std::string_view script = page_script_source();
  const auto bad = std::find_if(script.begin(), script.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Only bytes 0x20 to 0x7E and the three whitespace controls pass; any byte above 0x7E, such as
    // a UTF-8 lead byte, is refused.
    return byte > 0x7E || (byte < 0x20 && c != '\n' && c != '\r' && c != '\t');
  });
  EXPECT_EQ(bad, script.end()) << "non-ASCII or control byte at offset "
                               << std::distance(script.begin(), bad);
}

}  // namespace
}  // namespace brindova
