#pragma once

// Paths to and from UTF-8 texts, whatever the platform's native encoding.

#include <filesystem>
#include <string>
#include <string_view>

namespace brindova::updater {

inline std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8_from_path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace brindova::updater
