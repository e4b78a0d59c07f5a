/*
 * Finds the program's configuration and data folders under the XDG base directories. Each base
 * folder comes from its environment variable when that holds an absolute path, and otherwise from
 * the home folder plus the standard relative path. The home folder itself comes from HOME, or else
 * from the password database entry for the current user.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/known_folders.h"

namespace brindova::platform {
namespace {

constexpr const char* PROGRAM_FOLDER_NAME = "brindova";

// Only absolute values count; the base-directory rules say to ignore others.
std::optional<std::filesystem::path> absolute_from_environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    std::filesystem::path path(value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

std::optional<std::filesystem::path> home_folder() {
    if (auto home = absolute_from_environment("HOME")) return home;
    // sysconf may report no limit (-1); in that case a 16384-byte buffer is used.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384u);
    passwd entry{};
    passwd* found = nullptr;
    // A lookup error, no entry for the user, or a home directory that is empty or relative each
    // give no home folder.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || found->pw_dir[0] != '/') {
        return std::nullopt;
    }
    return std::filesystem::path(found->pw_dir);
}

std::optional<std::filesystem::path> base_folder(const char* variable, const char* under_home) {
    if (auto folder = absolute_from_environment(variable)) return folder;
    if (auto home = home_folder()) return *home / under_home;
    return std::nullopt;
}

}  // namespace

std::optional<ProgramFolders> program_folders_in_known_folders() {
    auto config_home = base_folder("XDG_CONFIG_HOME", ".config");
    auto data_home = base_folder("XDG_DATA_HOME", ".local/share");
    // Both folders are needed, so if either base cannot be found the result is empty. Example:
    // with XDG_CONFIG_HOME unset and HOME=/home/u, the configuration folder is
    // /home/u/.config/brindova.
    if (!config_home || !data_home) return std::nullopt;
    return ProgramFolders{*config_home / PROGRAM_FOLDER_NAME, *data_home / PROGRAM_FOLDER_NAME};
}

}  // namespace brindova::platform
