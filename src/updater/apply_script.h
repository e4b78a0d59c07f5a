#pragma once

// The apply script that replaces the executable once the program has exited
// and starts it again. Paths are UTF-8 texts.

#include <cstdint>
#include <optional>
#include <string>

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

// "apply_update.cmd": CR LF lines, no byte-order mark. Ten copy tries about a
// second apart (the copy fails while the program still runs), the optional
// loader copy, then the start. A "%" in a path is doubled so that cmd does not
// expand it.
std::string compose_windows_apply_script(const ApplyScriptPaths& paths);

// "apply_update.sh": waits for the program's process to end, with ten tries
// about a second apart, copies the new executable over the running one's file,
// then starts it. Paths are single-quoted for sh.
std::string compose_posix_apply_script(const ApplyScriptPaths& paths);

}  // namespace brindova::updater
