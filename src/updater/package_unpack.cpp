/*
 * Opens the archive and walks its entries, picking files by their bare name against the package's
 * executable and loader names. Picked entries are written through extract_entry and copy_entry. A
 * single WriteBudget, computed once before the first entry from the size limit and the free space,
 * is charged by every file written. A failed write removes its own file but leaves any file
 * written earlier in place.
 */
#include "updater/package_unpack.h"

#include <array>
#include <cerrno>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "common/text.h"
#include "platform/zip_archive.h"
#include "updater/utf8_path.h"

namespace brindova::updater {
namespace {

std::string last_errno_text(int error) {
    // A stream failure need not set errno, so zero gets a generic text instead of a "success"
    // message.
    if (error == 0) return "erro de E/S";
    return std::error_code(error, std::generic_category()).message();
}

bool is_folder_entry(std::string_view name) { return name.ends_with('/') || name.ends_with('\\'); }

enum class WantedFile { None, Executable, LoaderLibrary };

// The executable is tested first, so a name matching both counts as the executable. An empty
// loader name never matches.
WantedFile wanted_file(std::string_view file_name, const platform::UpdatePackage& package) {
    if (equals_ignoring_ascii_case(file_name, package.executable_name)) return WantedFile::Executable;
    if (!package.loader_library_name.empty() &&
        equals_ignoring_ascii_case(file_name, package.loader_library_name)) {
        return WantedFile::LoaderLibrary;
    }
    return WantedFile::None;
}

// What unpacking may still write: the smaller of what is left of the size
// limit and of the free space above the reserve.
struct WriteBudget {
    std::uint64_t bytes = 0;
    std::uint64_t size_limit = 0;
    bool bound_by_free_space = false;

    std::string exceeded_text() const {
        return bound_by_free_space ? std::string("espaço livre insuficiente na pasta de atualização")
                                   : "o pacote passa de " + std::to_string(size_limit) +
                                         " bytes descompactados";
    }
};

WriteBudget initial_budget(const std::filesystem::path& update_folder, const UnpackLimits& limits) {
    // bytes and size_limit start equal; size_limit only feeds the error text.
    WriteBudget budget{limits.max_unpacked_bytes, limits.max_unpacked_bytes, false};
    if (!limits.free_space) return budget;
    auto free = limits.free_space(update_folder);
    if (!free) return budget;
    // Worked example: 20 MiB free leaves 4 MiB usable. 10 MiB free leaves 0, so the first
    // non-empty chunk fails with the free-space text.
    const std::uint64_t usable = *free > FREE_SPACE_RESERVE ? *free - FREE_SPACE_RESERVE : 0;
    // The flag is set only when free space is strictly tighter, so the message names whichever
    // bound actually stops the write.
    if (usable < budget.bytes) {
        budget.bytes = usable;
        budget.bound_by_free_space = true;
    }
    return budget;
}

Status copy_entry(platform::ZipEntryReader& entry, std::ofstream& out, const std::string& file_name,
                  WriteBudget& budget) {
    std::array<char, 64 * 1024> buffer{};
    while (true) {
        auto count = entry.read(buffer);
        if (!count) return make_error("Erro gravando " + file_name + ": " + count.error().message);
        if (*count == 0) break;
        // Checked before writing, so an oversized chunk is never written and bytes never wraps
        // below zero.
        if (*count > budget.bytes) return make_error("Erro gravando " + file_name + ": " + budget.exceeded_text());
        budget.bytes -= *count;
        // Reset so that a stale errno from earlier calls is not reported as this write's cause.
        errno = 0;
        out.write(buffer.data(), static_cast<std::streamsize>(*count));
        if (!out) return make_error("Erro gravando " + file_name + ": " + last_errno_text(errno));
    }
    errno = 0;
    // Closing flushes the stream, so a buffered write failure can first show here.
    out.close();
    if (!out) return make_error("Erro gravando " + file_name + ": " + last_errno_text(errno));
    return ok_status();
}

// Copies one opened entry into a new file of the update folder. A file left
// half written would be mistaken for a whole one, so it goes.
Status extract_entry(platform::ZipEntryReader& entry, const std::filesystem::path& target,
                     const std::string& file_name, WriteBudget& budget) {
    errno = 0;
    // trunc overwrites a file of the same name left in the folder earlier.
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) return make_error("Erro extraindo " + file_name + ": " + last_errno_text(errno));
    Status copied = copy_entry(entry, out, file_name, budget);
    if (!copied) {
        // Closed first so the file is no longer held open when it is removed. A failed removal is
        // ignored; the write error is what is returned.
        out.close();
        std::error_code ignored;
        std::filesystem::remove(target, ignored);
    }
    return copied;
}

}  // namespace

Result<std::uint64_t> available_space(const std::filesystem::path& folder) {
    std::error_code error;
    const std::filesystem::space_info space = std::filesystem::space(folder, error);
    if (error) return make_error(error.message());
    return static_cast<std::uint64_t>(space.available);
}

bool equals_ignoring_ascii_case(std::string_view name, std::string_view wanted) {
    // Unequal lengths are rejected before any lower-cased copies are made.
    return name.size() == wanted.size() && text::ascii_lower(name) == text::ascii_lower(wanted);
}

bool is_app_exe_name(std::string_view name) {
    return equals_ignoring_ascii_case(name, platform::WINDOWS_UPDATE_PACKAGE.executable_name);
}

std::string_view entry_file_name(std::string_view entry_name) {
    // Worked example: "pkg/bin\brindova.exe" gives "brindova.exe". "dir/" and "a/.." give the
    // empty name.
    const std::size_t separator = entry_name.find_last_of("/\\");
    const std::string_view last =
        separator == std::string_view::npos ? entry_name : entry_name.substr(separator + 1);
    // Rejecting "." and ".." keeps a target from naming the update folder or its parent.
    if (last.empty() || last == "." || last == "..") return {};
    return last;
}

Result<std::filesystem::path> unpack_update_package(std::span<const char> archive_bytes,
                                                    const std::filesystem::path& update_folder,
                                                    const platform::UpdatePackage& package,
                                                    const UnpackLimits& limits) {
    auto archive = platform::open_zip_archive(archive_bytes);
    if (!archive) return with_context("ZIP inválido: ", archive.error());

    WriteBudget budget = initial_budget(update_folder, limits);
    std::optional<std::filesystem::path> executable;
    const std::size_t count = (*archive)->entry_count();
    for (std::size_t index = 0; index < count; ++index) {
        // Every entry is opened, also the unwanted ones, so that an encrypted
        // or damaged entry anywhere rejects the package.
        auto entry = (*archive)->open_entry(index);
        if (!entry) return with_context("Erro no ZIP: ", entry.error());
        auto name = (*archive)->entry_name(index);
        if (!name) return with_context("Erro no ZIP: ", name.error());
        // Folder entries and empty names are skipped only after the entry has been opened.
        if (is_folder_entry(*name)) continue;
        const std::string file_name(entry_file_name(*name));
        if (file_name.empty()) continue;
        const WantedFile kind = wanted_file(file_name, package);
        if (kind == WantedFile::None) continue;

        // Only the bare name is joined to the folder, so the entry's directories never reach the
        // disk.
        const std::filesystem::path target = update_folder / path_from_utf8(file_name);
        // Two entries with the same wanted name write the same target twice, and the budget is
        // charged for both.
        if (Status written = extract_entry(**entry, target, file_name, budget); !written) {
            return written.error();
        }
        if (kind == WantedFile::Executable) executable = target;
    }
    // A loader library already written stays in the folder when the executable is missing.
    if (!executable) {
        return make_error(std::string(package.executable_name) + " não encontrado no ZIP.");
    }
    return *executable;
}

}  // namespace brindova::updater
