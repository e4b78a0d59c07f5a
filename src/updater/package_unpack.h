#pragma once

// Unpacking the update package: only the executable and the loader library
// are taken, each written under its bare file name into the update folder.

#include <filesystem>
#include <span>
#include <string_view>

#include "common/result.h"
#include "platform/update_package.h"

namespace brindova::updater {

// Whether `name` equals `wanted` once ASCII letters are lower-cased on both
// sides; every other byte must match exactly.
bool equals_ignoring_ascii_case(std::string_view name, std::string_view wanted);

// Whether a 12-byte file name is the program's executable "brindova.exe",
// compared without regard to ASCII letter case.
bool is_app_exe_name(std::string_view name);

// The last component of an archive entry's name, "/" and "\" both separating
// components; empty when there is none ("", "." or "..").
std::string_view entry_file_name(std::string_view entry_name);

// Reads the archive in `archive_bytes` and writes the package's executable and
// loader library into `update_folder`. Returns the path of the executable
// written last.
Result<std::filesystem::path> unpack_update_package(std::span<const char> archive_bytes,
                                                    const std::filesystem::path& update_folder,
                                                    const platform::UpdatePackage& package);

}  // namespace brindova::updater
