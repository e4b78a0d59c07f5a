/*
 * Writes files so that readers see either the old or the whole new content.
 * write_through_temporary removes temporaries left by killed writers, creates a uniquely named
 * temporary beside the target with O_EXCL, writes and fsyncs it, then renames it over the target
 * or hard-links it to a name that must not yet exist. It removes the temporary where it remains
 * and syncs the folder. replace_file_contents first resolves a link to its regular-file target;
 * create_private_folder makes a folder only its owner can enter.
 */
#include "platform/linux/posix_file_write.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>
#include <random>
#include <string>
#include <system_error>

#include "platform/file_write.h"

namespace brindova::platform {
namespace posix {
namespace {

std::string describe_errno(const std::string& what, const std::filesystem::path& path, int error) {
    return what + " " + path.string() + ": " + std::generic_category().message(error);
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Hands the descriptor over so the destructor does not close it a second time, for callers
    // that must check close's own result.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

std::filesystem::path folder_of(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// For "keys" the prefix is ".keys.", so temporaries are hidden files next to the target.
std::string temporary_prefix(const std::filesystem::path& path) { return "." + path.filename().string() + "."; }

bool all_digits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The process id in a temporary file's name (".<name>.<pid>.<random>.tmp")
// of `path`, or nothing for any other name.
std::optional<pid_t> writer_of(const std::string& name, const std::string& prefix) {
    if (!name.starts_with(prefix) || !name.ends_with(".tmp")) return std::nullopt;
    // For ".keys.123.456.tmp" with prefix ".keys." the middle is "123.456": process id, then
    // random number.
    const std::string_view middle = std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - 4);
    const auto dot = middle.find('.');
    // Both parts must be digits only, so ".keys.12.x.tmp" or a name without the dot is not taken
    // for a temporary.
    if (dot == std::string_view::npos || !all_digits(middle.substr(0, dot)) || !all_digits(middle.substr(dot + 1))) {
        return std::nullopt;
    }
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(middle.data(), middle.data() + dot, pid);
    // from_chars fails when the number overflows pid_t, and a zero id is rejected as well.
    if (error != std::errc() || pid <= 0) return std::nullopt;
    return pid;
}

// Temporary files that a write of `path` left when its process was killed
// half-way. One whose process still runs may be another instance's write
// in progress, and stays.
void remove_stale_temporaries(const std::filesystem::path& path) {
    const std::string prefix = temporary_prefix(path);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder_of(path), error)) {
        const std::string name = entry.path().filename().string();
        const std::optional<pid_t> writer = writer_of(name, prefix);
        // This process's own temporaries may belong to a write still running here, so they are
        // never touched.
        if (!writer || *writer == ::getpid()) continue;
        // Signal 0 only tests that the process exists; EPERM means it exists under another user.
        // Only when it is gone is the file removed.
        if (::kill(*writer, 0) == 0 || errno == EPERM) continue;
        struct stat info {};
        // lstat keeps a link or any non-regular entry with a matching name from being unlinked.
        if (::lstat(entry.path().c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(entry.path().c_str());
    }
}

// O_EXCL with a name that no other writer picks: the process id and a random number.
Result<int> create_temporary(const std::filesystem::path& path, unsigned mode, std::filesystem::path& temporary) {
    std::random_device random;
    const std::filesystem::path folder = folder_of(path);
    // Up to 100 names are tried; only EEXIST leads to a new random name, and any other error stops
    // at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = folder / (temporary_prefix(path) + std::to_string(::getpid()) + "." +
                              std::to_string(random()) + ".tmp");
        // O_NOFOLLOW makes a link planted at the chosen name fail instead of being written
        // through; the file gets mode less the umask.
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                              static_cast<mode_t>(mode));
        if (fd >= 0) return fd;
        if (errno != EEXIST) return make_error(ErrorKind::Io, describe_errno("cannot create", temporary, errno));
    }
    return make_error(ErrorKind::Io, describe_errno("cannot create a temporary file for", path, EEXIST));
}

Status write_all(int fd, std::string_view bytes, const std::filesystem::path& temporary) {
    while (!bytes.empty()) {
        // A short write continues with the remaining bytes.
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return make_error(ErrorKind::Io, describe_errno("cannot write", temporary, errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    // The data is flushed before the rename or link, so the name never points at a file whose
    // content is not yet on disk.
    if (::fsync(fd) != 0) return make_error(ErrorKind::Io, describe_errno("cannot flush", temporary, errno));
    return ok_status();
}

// Makes the rename itself durable; where the folder cannot be synced the
// file is still whole, so failure here is not reported.
void sync_folder(const std::filesystem::path& path) {
    const std::filesystem::path folder = folder_of(path);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

Status write_through_temporary(const std::filesystem::path& path, std::string_view bytes, unsigned mode,
                               WhenFileExists when_exists) {
    remove_stale_temporaries(path);
    std::filesystem::path temporary;
    Result<int> created = create_temporary(path, mode, temporary);
    if (!created) return Error{created.error()};
    FileDescriptor fd(*created);

    Status status = write_all(fd.get(), bytes, temporary);
    // Errors may surface only at close, so its result counts too; the descriptor is released first
    // so it is closed exactly once.
    if (status.ok() && ::close(fd.release()) != 0) {
        status = make_error(ErrorKind::Io, describe_errno("cannot write", temporary, errno));
    }
    if (status.ok()) {
        if (when_exists == WhenFileExists::Replace) {
            if (::rename(temporary.c_str(), path.c_str()) != 0) {
                status = make_error(ErrorKind::Io, describe_errno("cannot replace", path, errno));
            }
        } else if (::link(temporary.c_str(), path.c_str()) != 0) {
            status = make_error(ErrorKind::Io, describe_errno("cannot create", path, errno));
        }
    }
    // After a successful rename the temporary name is gone; after a link it still names the same
    // data, so it is unlinked in both the KeepIt and failure cases.
    if (!status.ok() || when_exists == WhenFileExists::KeepIt) ::unlink(temporary.c_str());
    if (status.ok()) sync_folder(path);
    return status;
}

}  // namespace posix

Status replace_file_contents(const std::filesystem::path& path, std::string_view bytes, FileAccess access) {
    // 0666 becomes, for example, 0644 under a umask of 022.
    const unsigned mode = access == FileAccess::OwnerOnly ? 0600u : 0666u;
    // A file kept as a link elsewhere (dotfile managers do this) stays a link,
    // but only a link to a regular file is written through: replacing a
    // device, a pipe or a missing target would put the file where nothing of
    // the program's belongs.
    std::error_code error;
    std::filesystem::path target = path;
    // With error_code, a failed check reads as "not a link" and the path itself is written.
    if (std::filesystem::is_symlink(path, error)) {
        // canonical follows the whole chain of links and fails when the final target is missing.
        std::filesystem::path resolved = std::filesystem::canonical(path, error);
        struct stat info {};
        if (error || ::stat(resolved.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            return make_error(ErrorKind::Io, path.string() + " is a link to something that is not a regular file");
        }
        target = std::move(resolved);
    }
    // Writing at the resolved target keeps the link in place, and the temporary is made in the
    // target's folder, where the rename stays on one filesystem.
    return posix::write_through_temporary(target, bytes, mode, posix::WhenFileExists::Replace);
}

Status create_private_folder(const std::filesystem::path& folder) {
    std::error_code error;
    // Parent folders get default permissions, and their errors are ignored here; mkdir below
    // reports a missing parent.
    if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), error);
    // An existing folder is accepted and checked below like a new one.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return make_error(ErrorKind::Io, posix::describe_errno("cannot create", folder, errno));
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return make_error(ErrorKind::Io, posix::describe_errno("cannot examine", folder, errno));
    if (!S_ISDIR(info.st_mode)) return make_error(ErrorKind::Io, folder.string() + " is not a folder");
    // Only a folder this user owns is narrowed, to its owner bits: 0755 becomes 0700. A folder
    // owned by someone else passes unchanged.
    if ((info.st_mode & 077) != 0 && info.st_uid == ::geteuid() && ::chmod(folder.c_str(), info.st_mode & 0700) != 0) {
        return make_error(ErrorKind::Io, posix::describe_errno("cannot restrict the access to", folder, errno));
    }
    return ok_status();
}

}  // namespace brindova::platform
