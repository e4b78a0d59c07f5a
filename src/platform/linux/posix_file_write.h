#pragma once

#include <filesystem>
#include <string_view>

#include "common/result.h"

namespace brindova::platform::posix {

enum class WhenFileExists { Replace, KeepIt };

// Writes `bytes` to a new file (created with `mode`, less the umask) next to
// `path`, flushes it, then moves it to `path`: by rename (Replace) or by a hard
// link that fails when `path` already exists (KeepIt), so two writers never
// overwrite each other's file. The temporary file never outlives the call.
Status write_through_temporary(const std::filesystem::path& path, std::string_view bytes, unsigned mode,
                               WhenFileExists when_exists);

}  // namespace brindova::platform::posix
