#include "platform/file_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "config/isolated_folders.h"

namespace brindova {
namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

unsigned mode_of(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 0777u;
}

std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class ReplaceFileContents : public ::testing::Test {
protected:
    void SetUp() override {
        previous_umask_ = ::umask(022);
        std::filesystem::create_directories(folders_.root / "f");
    }
    void TearDown() override { ::umask(previous_umask_); }

    testing::IsolatedFolders folders_;
    std::filesystem::path folder_ = folders_.root / "f";
    mode_t previous_umask_ = 0;
};

TEST_F(ReplaceFileContents, CreatesWithTheAskedAccess) {
    ASSERT_TRUE(platform::replace_file_contents(folder_ / "a.json", "abc", platform::FileAccess::Default).ok());
    ASSERT_TRUE(platform::replace_file_contents(folder_ / "b.json", std::string("x\0y", 3), platform::FileAccess::OwnerOnly).ok());
    EXPECT_EQ(read_file(folder_ / "a.json"), "abc");
    EXPECT_EQ(read_file(folder_ / "b.json"), std::string("x\0y", 3));
    EXPECT_EQ(mode_of(folder_ / "a.json"), 0644u);
    EXPECT_EQ(mode_of(folder_ / "b.json"), 0600u);
    EXPECT_EQ(names_in(folder_), (std::vector<std::string>{"a.json", "b.json"}));
}

TEST_F(ReplaceFileContents, ReplacesWholeAndTightensAccess) {
    const auto path = folder_ / "credentials.json";
    std::ofstream(path) << "a much longer old content that must not survive";
    ::chmod(path.c_str(), 0644);
    ASSERT_TRUE(platform::replace_file_contents(path, "new", platform::FileAccess::OwnerOnly).ok());
    EXPECT_EQ(read_file(path), "new");
    EXPECT_EQ(mode_of(path), 0600u);
    EXPECT_EQ(names_in(folder_), std::vector<std::string>{"credentials.json"});
}

TEST_F(ReplaceFileContents, FailureLeavesNothingBehind) {
    EXPECT_FALSE(platform::replace_file_contents(folder_ / "missing" / "a.json", "x", platform::FileAccess::Default).ok());
    // A folder in the way of the file: the rename fails, the temporary goes.
    std::filesystem::create_directories(folder_ / "taken" / "inner");
    EXPECT_FALSE(platform::replace_file_contents(folder_ / "taken", "x", platform::FileAccess::Default).ok());
    EXPECT_EQ(names_in(folder_), std::vector<std::string>{"taken"});
}

TEST_F(ReplaceFileContents, LinkedFileStaysALink) {
    std::filesystem::create_directories(folder_ / "dotfiles");
    std::ofstream(folder_ / "dotfiles" / "config.json") << "old";
    std::filesystem::create_symlink(folder_ / "dotfiles" / "config.json", folder_ / "config.json");
    ASSERT_TRUE(platform::replace_file_contents(folder_ / "config.json", "new", platform::FileAccess::Default).ok());
    EXPECT_TRUE(std::filesystem::is_symlink(folder_ / "config.json"));
    EXPECT_EQ(read_file(folder_ / "dotfiles" / "config.json"), "new");
}

}  // namespace
}  // namespace brindova
