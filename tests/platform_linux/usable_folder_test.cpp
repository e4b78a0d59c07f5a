/*
 * Checks check_usable_folder against a real folder tree. SetUp gives each test a fresh folder
 * under the system temp path, and TearDown removes it with everything inside. A folder must pass
 * the check and must still be empty afterwards. A file, a missing path, or a path below a file
 * must fail with the path followed by the expected reason.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/linux/posix_usable_folder.h"

namespace fs = std::filesystem;
using brindova::platform::posix::check_usable_folder;

class UsableFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        // A random number in the name keeps apart runs that share the temp folder.
        root_ = fs::temp_directory_path() / ("brindova-folder-" + std::to_string(random()));
        fs::create_directories(root_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    fs::path root_;
};

TEST_F(UsableFolderTest, AFolderPassesAndTheTrialLeavesNothingInIt) {
    const fs::path folder = root_ / "slot-1";
    fs::create_directories(folder);
    EXPECT_TRUE(check_usable_folder(folder).ok());
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(UsableFolderTest, AFileOrNothingWhereTheFolderShouldBeIsRefusedWithTheReason) {
    const fs::path file = root_ / "slot-2";
    std::ofstream(file) << "not a folder";
    const auto as_file = check_usable_folder(file);
    ASSERT_FALSE(as_file.ok());
    EXPECT_EQ(as_file.error().message, file.string() + " is not a folder");

    // The parent is missing too, so the message is the path followed by the system's text for a
    // missing entry.
    const fs::path missing = root_ / "missing" / "slot-3";
    const auto absent = check_usable_folder(missing);
    ASSERT_FALSE(absent.ok());
    EXPECT_EQ(absent.error().message, missing.string() + ": No such file or directory");

    // With a file as the parent, the system's not-a-directory text is expected, not the "is not a
    // folder" message.
    const fs::path below_file = file / "slot-4";
    const auto under_file = check_usable_folder(below_file);
    ASSERT_FALSE(under_file.ok());
    EXPECT_EQ(under_file.error().message, below_file.string() + ": Not a directory");
}
