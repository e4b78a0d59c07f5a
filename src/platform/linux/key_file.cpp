/*
 * Reads and creates the per-user key file that seals saved passwords. read_key_file opens the path
 * without following a link or blocking. It checks, through the open descriptor, that the file is a
 * regular file owned by the effective user and exactly one key long, narrows wider access to 0600,
 * then reads at most one key plus a byte. create_key_file makes the folder, moves a refused file
 * aside and writes the key without replacing an existing file. It then reads back whatever key
 * stands at the path.
 */
#include "platform/linux/key_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

#include "platform/file_write.h"
#include "platform/linux/posix_file_write.h"

namespace brindova::platform::protection {
namespace {

std::string refusal(const std::filesystem::path& path, const std::string& reason) {
    return "A chave das senhas salvas " + path.string() + " foi recusada: " + reason + ".";
}

class ReadOnlyFile {
public:
    // O_NOFOLLOW makes a link at the path fail with ELOOP, and O_NONBLOCK keeps a pipe from
    // blocking the open; on failure fd_ is negative and errno is left from open for the caller.
    explicit ReadOnlyFile(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) {}
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    ~ReadOnlyFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

KeyFileRead read_key_file(const std::filesystem::path& path) {
    KeyFileRead result;
    ReadOnlyFile file(path);
    if (file.get() < 0) {
        // A missing file or folder is not a refusal: the result has no key, no note and refused
        // false, so the caller may create one.
        if (errno == ENOENT || errno == ENOTDIR) return result;
        result.refused = true;
        result.note = refusal(path, errno == ELOOP ? "é um link" : std::generic_category().message(errno));
        return result;
    }
    struct stat info {};
    std::string problem;
    // Every check uses fstat on the open descriptor, so it describes the very file that is read
    // below, even if the path is swapped meanwhile.
    if (::fstat(file.get(), &info) != 0) {
        problem = std::generic_category().message(errno);
    } else if (!S_ISREG(info.st_mode)) {
        problem = "não é um arquivo comum";
    } else if (info.st_uid != ::geteuid()) {
        problem = "pertence a outro usuário";
    } else if (info.st_size != static_cast<off_t>(Key{}.size())) {
        problem = "tem " + std::to_string(info.st_size) + " bytes em vez de " + std::to_string(Key{}.size());
    }
    if (!problem.empty()) {
        result.refused = true;
        result.note = refusal(path, problem);
        return result;
    }
    // Group or other bits set: access is narrowed through the descriptor and the file is still
    // used, with a note telling the user.
    if ((info.st_mode & 077) != 0) {
        if (::fchmod(file.get(), 0600) != 0) {
            result.refused = true;
            result.note = refusal(path, "outros usuários podem lê-la e o acesso não pôde ser restrito");
            return result;
        }
        result.note = "A chave das senhas salvas " + path.string() +
                      " podia ser lida por outros usuários; agora só o dono pode lê-la.";
    }
    // One byte more than a key shows a file that grew since it was examined.
    std::vector<unsigned char> bytes(Key{}.size() + 1);
    std::size_t size = 0;
    // EINTR retries; end of file or an error stops the loop, so a file that shrank gives fewer
    // bytes than a key and is refused below.
    while (size < bytes.size()) {
        const ssize_t got = ::read(file.get(), bytes.data() + size, bytes.size() - size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        size += static_cast<std::size_t>(got);
    }
    bytes.resize(size);
    result.key = key_from_bytes(bytes);
    if (!result.key) {
        result.refused = true;
        result.note = refusal(path, "não pôde ser lida inteira");
    }
    return result;
}

Result<Key> create_key_file(const std::filesystem::path& path, const Key& key) {
    (void)create_private_folder(path.parent_path());
    if (read_key_file(path).refused) {
        std::filesystem::path aside = path;
        aside += ".refused";
        // On POSIX, rename replaces an earlier "<name>.refused", so only the latest refused file
        // is kept.
        if (std::rename(path.c_str(), aside.c_str()) != 0) {
            return make_error("cannot move " + path.string() + " aside: " + std::generic_category().message(errno));
        }
    }
    const std::string_view bytes(reinterpret_cast<const char*>(key.data()), key.size());
    // With KeepIt the link fails when a file already stands at the path, so a key another process
    // wrote first is never overwritten.
    Status written = posix::write_through_temporary(path, bytes, 0600u, posix::WhenFileExists::KeepIt);
    // Read back whatever the write's outcome: if another process won the race, its key is returned
    // instead of ours.
    if (auto existing = read_key_file(path).key) return *existing;
    // The write succeeded yet no key reads back; otherwise the write's own error is passed on.
    return written.ok() ? make_error("cannot read back " + path.string()) : Error{written.error()};
}

}  // namespace brindova::platform::protection
