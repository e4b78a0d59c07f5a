#pragma once

// The apply script that replaces the executable once the program has exited
// and starts it again. Paths are UTF-8 texts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brindova::updater {

struct ApplyScriptPaths {
    std::string new_executable;      // in the update folder
    std::string running_executable;  // replaced, then started
    // Present when the package's loader library is to be put beside the
    // executable: the extracted file, then its target.
    std::optional<std::string> new_loader_library;
    std::optional<std::string> loader_library_target;
    // The running program's process; only the shell script waits on it.
    std::uint64_t process_id = 0;
};

// "apply_update.cmd": CR LF lines, no byte-order mark, ASCII only. Ten copy
// tries about a second apart (the copy fails while the program still runs),
// the optional loader copy, then the start. The paths are not in the file:
// cmd reads a batch file in the console's code page, which cannot hold every
// path (C:\Users\José under another code page), and expands or splits on
// "%", "!", "&" and "^" where they stand in its text. They come through the
// environment variables below instead (windows_apply_environment), which cmd
// substitutes once, as UTF-16, with nothing in them read again.
std::string compose_windows_apply_script(const ApplyScriptPaths& paths);

inline constexpr std::string_view APPLY_NEW_EXECUTABLE = "BRINDOVA_UPDATE_NEW_EXECUTABLE";
inline constexpr std::string_view APPLY_RUNNING_EXECUTABLE = "BRINDOVA_UPDATE_RUNNING_EXECUTABLE";
inline constexpr std::string_view APPLY_NEW_LOADER = "BRINDOVA_UPDATE_NEW_LOADER";
inline constexpr std::string_view APPLY_LOADER_TARGET = "BRINDOVA_UPDATE_LOADER_TARGET";

// The variables the Windows script reads, name and UTF-8 path, in the order
// above; the loader's two only when the script copies it.
std::vector<std::pair<std::string, std::string>> windows_apply_environment(const ApplyScriptPaths& paths);

// "apply_update.sh": waits for the program's process to end, with ten tries
// about a second apart, copies the new executable over the running one's file,
// then starts it. Paths are single-quoted for sh.
std::string compose_posix_apply_script(const ApplyScriptPaths& paths);

}  // namespace brindova::updater
