/*
 * Checks that a folder is really usable by trying it: stat for existence and type, access for
 * list, create and enter rights, then a real file made by mkstemp and removed at once.
 */
#include "platform/linux/posix_usable_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace brindova::platform::posix {
namespace {

Status system_error(const std::filesystem::path& folder, int error) {
    return make_error(folder.string() + ": " + std::strerror(error));
}

}  // namespace

Status check_usable_folder(const std::filesystem::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return system_error(folder, errno);
    if (!S_ISDIR(info.st_mode)) return make_error(folder.string() + " is not a folder");
    // access checks the real user id, not the effective one.
    if (::access(folder.c_str(), R_OK | W_OK | X_OK) != 0) return system_error(folder, errno);
    std::string trial = (folder / ".brindova-write-XXXXXX").string();
    // mkstemp replaces the XXXXXX with a unique suffix and creates the file exclusively.
    const int file = ::mkstemp(trial.data());
    if (file < 0) return system_error(folder, errno);
    ::close(file);
    ::unlink(trial.c_str());
    return ok_status();
}

}  // namespace brindova::platform::posix
