#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace brindova::testing {

// The whole file, byte for byte; empty when it cannot be read.
inline std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace brindova::testing
