#pragma once

#include <filesystem>

namespace brindova {

// The program's two data folders: `config_dir` holds "config.json";
// `data_dir` holds "credentials.json" and the slots' "sessions".
struct AppDirs {
    std::filesystem::path config_dir;
    std::filesystem::path data_dir;

    bool operator==(const AppDirs&) const = default;
};

// The folders under the user's known folders, or one ".brindova" folder under
// the current directory (else "./.brindova") when either is unknown. Looked up
// afresh at every call; creates nothing.
AppDirs app_dirs();

}  // namespace brindova
