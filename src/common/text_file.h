#pragma once

// Whole-file reading and writing for the two stores.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/file_write.h"

namespace brindova {

// The most bytes a store's file is read with: far above any real settings or
// saved logins, so that a file that cannot be theirs (a gigabyte of spaces)
// costs neither the memory nor the wait of reading it.
inline constexpr std::uintmax_t MOST_STORE_FILE_BYTES = 4 * 1024 * 1024;

// The file's bytes, or nothing when it cannot be read (missing, no access,
// a folder, a pipe or a device) or holds more than `most_bytes`. A link is
// followed to a regular file.
std::optional<std::string> read_whole_file(const std::filesystem::path& path,
                                           std::uintmax_t most_bytes = MOST_STORE_FILE_BYTES);

// A store's file: as read_whole_file, except that a regular file larger than
// MOST_STORE_FILE_BYTES is not read at all but moved aside (renamed, a link
// itself and not its target) to "<name>.unreadable" (or "-2", "-3"... when
// that name is taken), with one line on the standard error stream, so the
// store starts from its defaults and its next save does not replace it.
std::optional<std::string> read_store_file(const std::filesystem::path& path);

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
