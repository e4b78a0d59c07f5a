/*
 * Reads and writes the stores' whole files. read_bounded is the shared reader: it refuses files
 * that are not regular and anything past a byte bound, and it tells a too-large file apart from an
 * unreadable one so that read_store_file renames only the former aside. move_aside and
 * keep_unreadable_copy both pick a sibling name from unreadable_name, check it with name_taken,
 * and try at most MOST_UNREADABLE_NAMES of them. Messages go to the standard error stream in
 * Portuguese.
 */
#include "common/text_file.h"

#include <array>
#include <fstream>
#include <iostream>
#include <system_error>

#include "common/printable_text.h"
#include "common/text.h"

namespace brindova {
namespace {

// Caps the numbered sibling names tried, from ".unreadable" up to ".unreadable-100".
constexpr int MOST_UNREADABLE_NAMES = 100;

// TooLarge is kept apart from NotReadable because only a too-large file is moved aside.
enum class FileRead { Read, NotReadable, TooLarge };

struct WholeFile {
    FileRead outcome = FileRead::NotReadable;
    std::string bytes;
};

// The size is looked at before a byte is read, and the read stops past the
// bound all the same, for a file that grows meanwhile.
WholeFile read_bounded(const std::filesystem::path& path, std::uintmax_t most_bytes) {
    std::error_code error;
    // is_regular_file follows links, so a link to a regular file passes, while a folder, pipe,
    // device or missing path gives the default NotReadable result.
    if (!std::filesystem::is_regular_file(path, error)) return {};
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return {};
    if (size > most_bytes) return {FileRead::TooLarge, {}};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    WholeFile file{FileRead::Read, {}};
    // Reserves for the size seen; a file that grew or shrank meanwhile only changes how often the
    // string reallocates.
    file.bytes.reserve(static_cast<std::size_t>(size));
    std::array<char, 64 * 1024> chunk{};
    // read fails on the last partial chunk but still sets gcount, so the second test appends that
    // tail; the next read on the failed stream gives gcount 0 and ends the loop.
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
        file.bytes.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
        // Checked after each chunk, so at most one 64 KiB chunk past the bound is ever held.
        if (file.bytes.size() > most_bytes) return {FileRead::TooLarge, {}};
    }
    if (in.bad()) return {};
    return file;
}

std::filesystem::path unreadable_name(const std::filesystem::path& path, int number) {
    std::filesystem::path name = path;
    // Number 1 gives "config.json.unreadable" and number 2 gives "config.json.unreadable-2"; +=
    // extends the file name rather than adding a path element.
    name += number == 1 ? std::string(".unreadable") : ".unreadable-" + std::to_string(number);
    return name;
}

// Is anything (a dangling link included) at `path`? An error counts as yes,
// so nothing is ever put over it.
bool name_taken(const std::filesystem::path& path) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    // symlink_status does not follow a link, so a dangling link counts as taken; a missing entry
    // is the one error that means the name is free.
    return std::filesystem::exists(status) || (error && error != std::errc::no_such_file_or_directory);
}

void move_aside(const std::filesystem::path& path) {
    std::cerr << "O arquivo " << printable_path(path) << " não pôde ser lido (tem mais de "
              << MOST_STORE_FILE_BYTES / (1024 * 1024) << " MiB); ";
    for (int number = 1; number <= MOST_UNREADABLE_NAMES; ++number) {
        const std::filesystem::path aside = unreadable_name(path, number);
        if (name_taken(aside)) continue;
        std::error_code error;
        // The rename moves the directory entry itself, so a link is renamed and its target stays
        // where it was.
        std::filesystem::rename(path, aside, error);
        if (error) {
            std::cerr << "nem pôde ser posto de lado (" << printable_text(error.message()) << ").\n";
        } else {
            std::cerr << "ele foi movido para " << printable_path(aside) << ".\n";
        }
        // Only the first free name is used; a failed rename is reported and is not tried again
        // under the next name.
        return;
    }
    std::cerr << "nem pôde ser posto de lado (nomes para ele esgotados).\n";
}

}  // namespace

std::optional<std::string> read_whole_file(const std::filesystem::path& path, std::uintmax_t most_bytes) {
    WholeFile file = read_bounded(path, most_bytes);
    if (file.outcome != FileRead::Read) return std::nullopt;
    return std::move(file.bytes);
}

std::optional<std::string> read_store_file(const std::filesystem::path& path) {
    WholeFile file = read_bounded(path, MOST_STORE_FILE_BYTES);
    // Only TooLarge moves the file; a missing or unreadable file stays where it is and gives
    // nothing.
    if (file.outcome == FileRead::TooLarge) move_aside(path);
    if (file.outcome != FileRead::Read) return std::nullopt;
    return std::move(file.bytes);
}

Status write_whole_file(const std::filesystem::path& path, std::string_view bytes, platform::FileAccess access) {
    // An owner-only file's folder is made private, and its result is not checked, just as the
    // error from create_directories below is not.
    if (access == platform::FileAccess::OwnerOnly) {
        (void)platform::create_private_folder(path.parent_path());
    } else {
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
    }
    // A folder that could not be made shows up as the write's own error.
    return platform::replace_file_contents(path, bytes, access);
}

void keep_unreadable_copy(const std::filesystem::path& path, std::string_view bytes, std::string_view reason,
                          platform::FileAccess access) {
    // Blank means empty or only white space, by the same rule that trim_white_space uses.
    if (text::is_blank(bytes)) return;
    // When every one of the MOST_UNREADABLE_NAMES names holds other bytes, the loop ends with
    // nothing written and nothing said.
    for (int number = 1; number <= MOST_UNREADABLE_NAMES; ++number) {
        const std::filesystem::path copy = unreadable_name(path, number);
        if (name_taken(copy)) {
            // A taken name that already holds these exact bytes means the copy was kept on an
            // earlier run, so nothing is written or said again.
            if (read_whole_file(copy) == bytes) return;
            continue;
        }
        // The copy gets the same access as the store's file, so an owner-only store keeps an
        // owner-only copy.
        Status kept = platform::replace_file_contents(copy, bytes, access);
        std::cerr << "O arquivo " << printable_path(path) << " não pôde ser lido (" << printable_text(reason)
                  << "); ";
        if (kept) {
            std::cerr << "uma cópia dele ficou em " << printable_path(copy) << ".\n";
        } else {
            std::cerr << "nem uma cópia pôde ser guardada (" << printable_text(kept.error().message) << ").\n";
        }
        return;
    }
}

}  // namespace brindova
