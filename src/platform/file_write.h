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
// Temporary files that an earlier write of `path` left behind (its process
// was killed half-way) are removed first. POSIX: a link to a regular file is
// written through, so the link stays; a link to anything else (a device, a
// pipe, a missing file) fails, and nothing is written. Windows: a link is
// replaced by the file itself.
Status replace_file_contents(const std::filesystem::path& path, std::string_view bytes, FileAccess access);

// Creates `folder` with its missing ancestors; the folder itself ends
// readable by the user alone, a looser mode of the user's own folder being
// narrowed (POSIX 0700). Windows: the folder keeps the access of the user's
// profile, which other users cannot read.
Status create_private_folder(const std::filesystem::path& folder);

}  // namespace brindova::platform
