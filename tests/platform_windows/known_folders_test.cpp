/*
 * Checks that program_folders_in_known_folders puts the config folder under the folder named by
 * APPDATA and the data folder under the one named by LOCALAPPDATA. Each path must end in
 * brindova/Brindova/config or brindova/Brindova/data. The existence checks before and after show
 * the lookup creates neither folder.
 */
#include "platform/known_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace brindova::platform {
namespace {

// An unset variable gives an empty path, which the asserts then reject.
std::filesystem::path from_environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::filesystem::path() : std::filesystem::path(value);
}

// Read only: the real user's folders are looked up, never written.
TEST(KnownFolders, RoamingAndLocalApplicationDataJoinedWithTheProgramsNames) {
    const std::filesystem::path roaming = from_environment("APPDATA");
    const std::filesystem::path local = from_environment("LOCALAPPDATA");
    ASSERT_FALSE(roaming.empty());
    ASSERT_FALSE(local.empty());
    ASSERT_NE(roaming, local);
    // Recorded before the lookup so that afterwards the test can show it created nothing.
    const bool config_existed = std::filesystem::exists(roaming / "brindova");
    const bool data_existed = std::filesystem::exists(local / "brindova");

    const auto folders = program_folders_in_known_folders();
    ASSERT_TRUE(folders.has_value());
    // Three parent steps strip brindova/Brindova/config; equivalent compares the folders on disk,
    // so differences in how the paths are spelled do not matter.
    EXPECT_TRUE(std::filesystem::equivalent(folders->config_dir.parent_path().parent_path().parent_path(), roaming));
    EXPECT_TRUE(std::filesystem::equivalent(folders->data_dir.parent_path().parent_path().parent_path(), local));
    EXPECT_EQ(folders->config_dir.lexically_relative(folders->config_dir.parent_path().parent_path().parent_path()),
              std::filesystem::path("brindova") / "Brindova" / "config");
    EXPECT_EQ(folders->data_dir.lexically_relative(folders->data_dir.parent_path().parent_path().parent_path()),
              std::filesystem::path("brindova") / "Brindova" / "data");
    EXPECT_TRUE(folders->config_dir.is_absolute());
    EXPECT_EQ(std::filesystem::exists(roaming / "brindova"), config_existed);
    EXPECT_EQ(std::filesystem::exists(local / "brindova"), data_existed);
}

}  // namespace
}  // namespace brindova::platform
