/*
 * Replaces a file's contents so that a reader sees either the old bytes or the new ones. The bytes
 * go to a uniquely named temporary in the same folder, are flushed and closed, and the temporary
 * is then moved over the target. Before each write, temporaries left by processes that no longer
 * run are swept from the folder. On any failure the temporary is deleted, and an Io error names
 * the path and gives the system's message.
 */
#include <windows.h>

#include <random>
#include <string>

#include "platform/file_write.h"
#include "platform/windows/win32_error_text.h"

namespace brindova::platform {
namespace {

class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { close(); }
    HANDLE get() const { return handle_; }
    // Closes at most once and reports whether CloseHandle succeeded, so a write error that only
    // shows on close is not lost.
    bool close() {
        if (handle_ == INVALID_HANDLE_VALUE) return true;
        const bool closed = CloseHandle(handle_) != FALSE;
        handle_ = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE handle_;
};

// Reads GetLastError first, so it must be called straight after the failing call.
Status failure(const std::string& what, const std::filesystem::path& path) {
    const DWORD code = GetLastError();
    return make_error(ErrorKind::Io, what + " " + win32::to_utf8(path.wstring()) + ": " + win32::error_text(code));
}

Status write_all(HANDLE file, std::string_view bytes, const std::filesystem::path& temporary) {
    while (!bytes.empty()) {
        // WriteFile takes a DWORD count, so large inputs go in 1 GiB pieces; a short write just
        // loops on what is left.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return failure("cannot write", temporary);
        bytes.remove_prefix(written);
    }
    // The data must be on disk before the move makes it the file.
    if (!FlushFileBuffers(file)) return failure("cannot flush", temporary);
    return ok_status();
}

bool process_runs(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    // A process of another user may refuse the query and still be running; any other failure means
    // there is no such process.
    if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool runs = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return runs;
}

// Temporary files (".<name>.<pid>.<random>.tmp") that a write of `path` left
// when its process was killed half-way. One whose process still runs may be
// another instance's write in progress, and stays.
void remove_stale_temporaries(const std::filesystem::path& folder, const std::filesystem::path& path) {
    const std::wstring prefix = L"." + path.filename().wstring() + L".";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::wstring name = entry.path().filename().wstring();
        if (!name.starts_with(prefix) || !name.ends_with(L".tmp")) continue;
        // For "settings.json", the name ".settings.json.4120.28910.tmp" gives the middle
        // "4120.28910" and the pid 4120.
        const std::wstring middle = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        const auto dot = middle.find(L'.');
        // Only exactly two non-empty runs of digits pass, the first at most 9 digits long, so
        // stoul can neither fail nor overflow a DWORD.
        if (dot == std::wstring::npos || dot == 0 || dot + 1 == middle.size() ||
            middle.find_first_not_of(L"0123456789.") != std::wstring::npos ||
            middle.find(L'.', dot + 1) != std::wstring::npos || dot > 9) {
            continue;
        }
        const DWORD pid = static_cast<DWORD>(std::stoul(middle.substr(0, dot)));
        if (pid == GetCurrentProcessId() || process_runs(pid)) continue;
        // Only plain files are deleted. A failed delete is ignored; the next write sweeps again.
        if (entry.is_regular_file(error) && !entry.is_symlink(error)) DeleteFileW(entry.path().c_str());
    }
}

}  // namespace

// The file inherits the folder's access list; the program's data folder under
// the user's local application data is the user's own, so OwnerOnly needs
// nothing more here.
Status replace_file_contents(const std::filesystem::path& path, std::string_view bytes, FileAccess) {
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(L".");
    remove_stale_temporaries(folder, path);
    std::random_device random;
    std::filesystem::path temporary;
    HANDLE created = INVALID_HANDLE_VALUE;
    // A random name that already exists is retried, up to 100 times; any other error stops at
    // once.
    for (int attempt = 0; attempt < 100 && created == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = folder / (L"." + path.filename().wstring() + L"." + std::to_wstring(GetCurrentProcessId()) + L"." +
                              std::to_wstring(random()) + L".tmp");
        // Share mode 0 keeps other handles off the temporary while it is written.
        created = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            return failure("cannot create", temporary);
        }
    }
    if (created == INVALID_HANDLE_VALUE) return failure("cannot create a temporary file for", path);
    FileHandle file(created);

    Status status = write_all(file.get(), bytes, temporary);
    if (status.ok() && !file.close()) status = failure("cannot write", temporary);
    // This does nothing after a good close. On the error path it closes the handle, so the delete
    // below is not refused by the still open file.
    file.close();
    if (status.ok() &&
        !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        status = failure("cannot replace", path);
    }
    if (!status.ok()) DeleteFileW(temporary.c_str());
    return status;
}

// The user's profile folders are the user's own; a folder made below them
// inherits that access, so nothing more is set here.
Status create_private_folder(const std::filesystem::path& folder) {
    std::error_code error;
    // A folder that already exists is not an error; only a failed creation returns one.
    std::filesystem::create_directories(folder, error);
    if (error) return make_error(ErrorKind::Io, "cannot create " + win32::to_utf8(folder.wstring()) + ": " + error.message());
    return ok_status();
}

}  // namespace brindova::platform
