#include "common/text_file.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <system_error>

#include "common/printable_text.h"
#include "common/text.h"

namespace brindova {

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

Status write_whole_file(const std::filesystem::path& path, std::string_view bytes, platform::FileAccess access) {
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
    if (text::is_blank(bytes)) return;
    constexpr int most_copies = 100;
    for (int number = 1; number <= most_copies; ++number) {
        std::filesystem::path copy = path;
        copy += number == 1 ? std::string(".unreadable") : ".unreadable-" + std::to_string(number);
        std::error_code error;
        if (std::filesystem::exists(copy, error) || error) {
            if (read_whole_file(copy) == bytes) return;
            continue;
        }
        Status kept = platform::replace_file_contents(copy, bytes, access);
        std::cerr << "O arquivo " << printable_text(path.string()) << " não pôde ser lido (" << printable_text(reason) << "); ";
        if (kept) {
            std::cerr << "uma cópia dele ficou em " << printable_text(copy.string()) << ".\n";
        } else {
            std::cerr << "nem uma cópia pôde ser guardada (" << printable_text(kept.error().message) << ").\n";
        }
        return;
    }
}

}  // namespace brindova
