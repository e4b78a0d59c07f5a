#pragma once

// Unpacking the update package: only the executable and the loader library
// are taken, each written under its bare file name into the update folder.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

#include "common/result.h"
#include "platform/update_package.h"

namespace brindova::updater {

// The most bytes that unpacking writes, all files together: four times the
// largest package that is downloaded.
inline constexpr std::uint64_t UNPACKED_SIZE_LIMIT = 4ull * 104'857'600;
// Free space that unpacking leaves on the update folder's disk.
inline constexpr std::uint64_t FREE_SPACE_RESERVE = 16ull * 1024 * 1024;

// Free bytes available to this user on the disk that holds `folder`.
Result<std::uint64_t> available_space(const std::filesystem::path& folder);

// Bounds on what unpacking writes; tests make them small.
struct UnpackLimits {
    std::uint64_t max_unpacked_bytes = UNPACKED_SIZE_LIMIT;
    // Asked once, before the first file is written. A failure to ask leaves
    // only the size limit.
    std::function<Result<std::uint64_t>(const std::filesystem::path&)> free_space = available_space;
};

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
// written last. Writing stops with "Erro gravando {name}: {}" once the files
// together would pass the size limit or leave less than FREE_SPACE_RESERVE
// free; a file whose writing failed, for that or any other reason, is removed.
Result<std::filesystem::path> unpack_update_package(std::span<const char> archive_bytes,
                                                    const std::filesystem::path& update_folder,
                                                    const platform::UpdatePackage& package,
                                                    const UnpackLimits& limits = UnpackLimits{});

}  // namespace brindova::updater
