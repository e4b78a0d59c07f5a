/*
 * Finds the config and data folders, falling back to one shared ".brindova" folder in the current
 * directory.
 */
#include "config/app_dirs.h"

#include <system_error>

#include "platform/known_folders.h"

namespace brindova {

AppDirs app_dirs() {
    if (auto folders = platform::program_folders_in_known_folders()) {
        return AppDirs{std::move(folders->config_dir), std::move(folders->data_dir)};
    }
    std::error_code error;
    std::filesystem::path current = std::filesystem::current_path(error);
    // If the current directory cannot be found, the relative "." is used instead, which gives
    // "./.brindova".
    if (error || current.empty()) current = ".";
    const std::filesystem::path local = current / ".brindova";
    return AppDirs{local, local};
}

}  // namespace brindova
