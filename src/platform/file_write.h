#pragma once

#include <filesystem>
#include <string_view>

#include "common/result.h"

namespace brindova::platform {

enum class FileAccess {
    Default,    // the platform's usual permissions for a new file
    OwnerOnly,  // readable and writable by the current user alone (POSIX 0600)
};

// Writes `bytes` to a new file in the folder of `path`, flushes it to disk and
// renames it over `path`, so a crash or power loss leaves the old content or
// the new, never a part of it. The folder must exist. On failure `path` is
// unchanged and no temporary file is left behind.
Status replace_file_contents(const std::filesystem::path& path, std::string_view bytes, FileAccess access);

}  // namespace brindova::platform
