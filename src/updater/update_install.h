#pragma once

// Installing a release: download, unpack, write and start the apply script.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "common/result.h"
#include "platform/process.h"
#include "platform/update_package.h"
#include "updater/http_agent.h"
#include "updater/package_unpack.h"
#include "updater/release_info.h"

namespace brindova::updater {

inline constexpr std::size_t UPDATE_DOWNLOAD_LIMIT = 104'857'600;  // 100 MiB
inline constexpr std::string_view UPDATE_FOLDER_NAME = "brindova_update";

// What an install takes from the platform; tests replace parts of it.
struct InstallSetup {
    platform::UpdatePackage package = platform::update_package();
    std::uint64_t timeout_secs = UPDATE_DOWNLOAD_TIMEOUT_SECS;
    // Tests only: trust this authority file instead of the system's roots.
    std::filesystem::path trusted_ca_file;
    std::function<Result<std::filesystem::path>()> temp_folder = platform::temp_folder;
    std::function<Result<std::filesystem::path>()> running_executable =
        platform::running_executable_path;
    std::function<std::uint64_t()> process_id = platform::current_process_id;
    std::function<Status(const platform::DetachedCommand&)> start_process =
        platform::start_detached_process;
    UnpackLimits unpack_limits;
};

// Downloads the release's package over https only, unpacks it into a freshly
// made update folder under the temporary folder, writes the apply script and
// starts it. The error is a message ready to show.
Status download_and_install_update(const ReleaseInfo& release,
                                   const InstallSetup& setup = InstallSetup{});

// The steps after unpacking: finds the running executable, writes the apply
// script into the update folder and starts its interpreter.
Status start_apply_script(const std::filesystem::path& update_folder,
                          const std::filesystem::path& extracted_executable,
                          const InstallSetup& setup);

}  // namespace brindova::updater
