#pragma once

#include <filesystem>
#include <optional>

namespace brindova::platform {

// The program's two folders below the current user's known folders:
//   Linux:   $XDG_CONFIG_HOME (else ~/.config) and $XDG_DATA_HOME (else
//            ~/.local/share), each joined with "brindova";
//   Windows: roaming and local application data, joined with
//            "brindova\Brindova\config" and "brindova\Brindova\data".
struct ProgramFolders {
    std::filesystem::path config_dir;
    std::filesystem::path data_dir;
};

// Looked up afresh at every call; nothing is created. Nothing when either
// known folder cannot be found.
std::optional<ProgramFolders> program_folders_in_known_folders();

}  // namespace brindova::platform
