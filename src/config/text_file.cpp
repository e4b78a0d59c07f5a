/*
 * Whole-file reading and writing without a size bound: the read takes every byte of a regular
 * file, and the write makes any missing folders first.
 */
#include "config/text_file.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace brindova {

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // Reads to the end with no size limit; the extra parentheses keep this a variable definition
    // rather than a function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reaching the end of the file is expected, so only a real read error (badbit) counts as a
    // failure.
    if (in.bad()) return std::nullopt;
    return bytes;
}

Status write_whole_file(const std::filesystem::path& path, std::string_view bytes, platform::FileAccess access) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    // A folder that could not be made shows up as the write's own error.
    return platform::replace_file_contents(path, bytes, access);
}

}  // namespace brindova
