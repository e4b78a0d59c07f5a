/*
 * Helpers shared by the updater tests. TempDir creates a uniquely named folder when built and
 * removes it with all its contents when destroyed. write_file creates the missing parent folders
 * and replaces a file's bytes, and read_file returns a file's bytes unchanged.
 */
#include "updater_test_support.h"

#include <fstream>
#include <sstream>

#include "common/temp_folder.h"

namespace brindova::updater::testing {

TempDir::TempDir() : path_(brindova::testing::create_unique_temp_folder("brindova-updater-test")) {}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Checked after writing, so a failed open or write throws here instead of surfacing later as a
    // wrong comparison.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened yields an empty string rather than an error.
    text << in.rdbuf();
    return text.str();
}

}  // namespace brindova::updater::testing
