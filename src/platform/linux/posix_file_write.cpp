#include "platform/linux/posix_file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// O_EXCL with a name that no other writer picks: the process id and a random number.
Result<int> create_temporary(const std::filesystem::path& path, unsigned mode, std::filesystem::path& temporary) {
    std::random_device random;
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = folder / ("." + path.filename().string() + "." + std::to_string(::getpid()) + "." +
                              std::to_string(random()) + ".tmp");
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                              static_cast<mode_t>(mode));
        if (fd >= 0) return fd;
        if (errno != EEXIST) return make_error(ErrorKind::Io, describe_errno("cannot create", temporary, errno));
    }
    return make_error(ErrorKind::Io, describe_errno("cannot create a temporary file for", path, EEXIST));
}

Status write_all(int fd, std::string_view bytes, const std::filesystem::path& temporary) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return make_error(ErrorKind::Io, describe_errno("cannot write", temporary, errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::fsync(fd) != 0) return make_error(ErrorKind::Io, describe_errno("cannot flush", temporary, errno));
    return ok_status();
}

// Makes the rename itself durable; where the folder cannot be synced the
// file is still whole, so failure here is not reported.
void sync_folder(const std::filesystem::path& path) {
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

Status write_through_temporary(const std::filesystem::path& path, std::string_view bytes, unsigned mode,
                               WhenFileExists when_exists) {
    std::filesystem::path temporary;
    Result<int> created = create_temporary(path, mode, temporary);
    if (!created) return Error{created.error()};
    FileDescriptor fd(*created);

    Status status = write_all(fd.get(), bytes, temporary);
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
    if (!status.ok() || when_exists == WhenFileExists::KeepIt) ::unlink(temporary.c_str());
    if (status.ok()) sync_folder(path);
    return status;
}

}  // namespace posix

Status replace_file_contents(const std::filesystem::path& path, std::string_view bytes, FileAccess access) {
    const unsigned mode = access == FileAccess::OwnerOnly ? 0600u : 0666u;
    // A file kept as a link elsewhere (dotfile managers do this) stays a link.
    std::error_code error;
    std::filesystem::path target = path;
    if (std::filesystem::is_symlink(path, error)) {
        std::filesystem::path resolved = std::filesystem::canonical(path, error);
        if (!error) target = std::move(resolved);
    }
    return posix::write_through_temporary(target, bytes, mode, posix::WhenFileExists::Replace);
}

}  // namespace brindova::platform
