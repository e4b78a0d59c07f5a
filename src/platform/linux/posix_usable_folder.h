#pragma once

#include <filesystem>

#include "common/result.h"

namespace brindova::platform::posix {

// Succeeds when `folder` is a folder this process can list, enter and create
// files in; tried by creating and removing a file, so read-only mounts and
// access lists count. The error says why, in the system's words.
Status check_usable_folder(const std::filesystem::path& folder);

}  // namespace brindova::platform::posix
