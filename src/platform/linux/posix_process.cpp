// The running process on Linux: temp folder, executable path, detached start.

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/process.h"

// The process's environment, walked below to build the child's.
extern char** environ;

namespace brindova::platform {
namespace {

std::string errno_text(int error) { return std::error_code(error, std::generic_category()).message(); }

// Owns the spawn attributes and file actions, destroying only those whose init succeeded.
class SpawnSetup {
public:
    SpawnSetup() {
        attr_ok_ = posix_spawnattr_init(&attr_) == 0;
        actions_ok_ = posix_spawn_file_actions_init(&actions_) == 0;
    }
    ~SpawnSetup() {
        if (attr_ok_) posix_spawnattr_destroy(&attr_);
        if (actions_ok_) posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // A session of its own, so the child outlives this process and its
    // terminal; no input; none of this process's other descriptors.
    int prepare() {
        // Either init failed; reported as ENOMEM.
        if (!attr_ok_ || !actions_ok_) return ENOMEM;
        if (int error = posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSID)) return error;
        // Opens /dev/null as descriptor 0 in the child, replacing its input.
        if (int error = posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0)) {
            return error;
        }
        // Closes every descriptor from 3 up in the child, so only input, output and error carry
        // over.
        return posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
    }

    posix_spawnattr_t* attr() { return &attr_; }
    posix_spawn_file_actions_t* actions() { return &actions_; }

private:
    posix_spawnattr_t attr_{};
    posix_spawn_file_actions_t actions_{};
    bool attr_ok_ = false;
    bool actions_ok_ = false;
};

// Collects the child's exit status so that it leaves no zombie while this
// process keeps running.
void reap_in_background(pid_t child) {
    try {
        // The detached thread retries waitpid on EINTR and ends on any other result.
        std::thread([child] {
            int status = 0;
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (...) {
        // Without a thread the child is reaped when this process ends.
    }
}

}  // namespace

Result<std::filesystem::path> temp_folder() {
    std::error_code error;
    // Uses TMPDIR and related variables when set, or else /tmp.
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) return make_error(error.message());
    return folder;
}

Result<std::filesystem::path> running_executable_path() {
    std::error_code error;
    // /proc/self/exe is a link to the file this process was started from.
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return make_error(error.message());
    return path;
}

std::uint64_t current_process_id() { return static_cast<std::uint64_t>(getpid()); }

Status start_detached_process(const DetachedCommand& command) {
    std::vector<std::string> texts;
    texts.reserve(command.arguments.size() + 1);
    texts.push_back(command.program.string());
    for (const auto& argument : command.arguments) texts.push_back(argument);
    std::vector<char*> argv;
    // argv is built only once texts is complete, since growing texts could move the buffers of
    // short strings.
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);

    // The inherited environment, less the variables the command sets.
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const bool replaced = std::any_of(command.environment.begin(), command.environment.end(), [&](const auto& set) {
            // Matches "NAME=" exactly: for "PATH", "PATH=/bin" is dropped but "PATHX=1" is kept.
            return text.size() > set.first.size() && text.starts_with(set.first) && text[set.first.size()] == '=';
        });
        if (!replaced) variables.emplace_back(text);
    }
    // The command's variables go after the inherited ones.
    for (const auto& [name, value] : command.environment) variables.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    SpawnSetup setup;
    if (int error = setup.prepare()) return make_error(errno_text(error));
    pid_t child = 0;
    // posix_spawnp searches PATH when the program has no slash and returns an error number instead
    // of setting errno.
    if (int error = posix_spawnp(&child, argv[0], setup.actions(), setup.attr(), argv.data(), envp.data())) {
        return make_error(errno_text(error));
    }
    // No wait here: the call returns as soon as the child is started.
    reap_in_background(child);
    return ok_status();
}

}  // namespace brindova::platform
