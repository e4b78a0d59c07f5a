#pragma once

// A fresh, empty folder under the system's temporary folder, for tests.

#include <atomic>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

namespace brindova::testing {

// Creates a folder named `{prefix}-{random}-{counter}` that did not exist
// before; throws when no unused name is found.
inline std::filesystem::path create_unique_temp_folder(const std::string& prefix) {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate =
            base / (prefix + "-" + std::to_string(random()) + "-" + std::to_string(counter++));
        if (std::filesystem::create_directory(candidate)) return candidate;
    }
    throw std::runtime_error("no unique temporary folder");
}

}  // namespace brindova::testing
