#pragma once

// The running program's process: its folders, its executable and starting
// other programs.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/result.h"

namespace brindova::platform {

// The user's temporary folder as the system reports it.
Result<std::filesystem::path> temp_folder();

// The absolute path of the running program's executable.
Result<std::filesystem::path> running_executable_path();

std::uint64_t current_process_id();

struct DetachedCommand {
    // A program name looked up on the search path, or a path.
    std::filesystem::path program;
    // Each is passed as one argument, whatever it holds.
    std::vector<std::filesystem::path::string_type> arguments;
    // Variables set for the started program only, on top of the inherited
    // environment (replacing one of the same name). Names are ASCII; values
    // reach the program exactly, in the system's own text form.
    std::vector<std::pair<std::string, std::filesystem::path::string_type>> environment;
};

// Starts the program without a window and without waiting for it; it keeps
// running after this process ends and inherits the current folder and
// environment.
Status start_detached_process(const DetachedCommand& command);

}  // namespace brindova::platform
