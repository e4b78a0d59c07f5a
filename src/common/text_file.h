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

// Creates the file's folder with its missing ancestors (for an owner-only
// file a folder readable by the user alone), then replaces the file's content
// whole (see platform::replace_file_contents).
Status write_whole_file(const std::filesystem::path& path, std::string_view bytes, platform::FileAccess access);

// For a file that exists but cannot be read as what it should hold (a stray
// comma in a hand-edited file, a byte-order mark): keeps a copy of `bytes`
// beside it, "<name>.unreadable" (or "-2", "-3"... when that name holds other
// bytes), before the next save replaces it, and says so in one line on the
// standard error stream. A blank file is not worth a copy.
void keep_unreadable_copy(const std::filesystem::path& path, std::string_view bytes, std::string_view reason,
                          platform::FileAccess access);

}  // namespace brindova
