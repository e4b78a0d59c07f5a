#pragma once

// Whole-file reading and writing for the two stores.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/file_write.h"

namespace brindova {

// The file's bytes, or nothing when it cannot be read (missing, no access,
// a folder).
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

// Creates the file's folder with its missing ancestors, then replaces the
// file's content whole (see platform::replace_file_contents).
Status write_whole_file(const std::filesystem::path& path, std::string_view bytes, platform::FileAccess access);

}  // namespace brindova
