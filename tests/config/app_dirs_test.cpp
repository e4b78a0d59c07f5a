/*
 * Checks that app_dirs places the program's config and data folders inside the user folders that
 * IsolatedFolders redirects, and that looking them up creates none of those folders.
 */
#include "config/app_dirs.h"

#include <gtest/gtest.h>

#include "config/isolated_folders.h"

namespace brindova {
namespace {

TEST(AppDirs, FollowsTheUsersFoldersAndCreatesNothing) {
    testing::IsolatedFolders folders;
    EXPECT_EQ(app_dirs(), (AppDirs{folders.program_config_dir(), folders.program_data_dir()}));
    EXPECT_FALSE(std::filesystem::exists(folders.root / "home"));
    EXPECT_FALSE(std::filesystem::exists(folders.config_home));
    EXPECT_FALSE(std::filesystem::exists(folders.data_home));
}

#ifndef _WIN32
TEST(AppDirs, FollowsTheBaseDirectoryRules) {
    testing::IsolatedFolders folders;
    folders.unset("XDG_CONFIG_HOME");
    folders.set("XDG_DATA_HOME", "");
    EXPECT_EQ(app_dirs(), (AppDirs{folders.home / ".config" / "brindova", folders.home / ".local/share" / "brindova"}));

    // A relative value is ignored just like an unset one, so the config folder falls back under
    // HOME again.
    folders.set("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(app_dirs().config_dir, folders.home / ".config" / "brindova");
    EXPECT_FALSE(std::filesystem::exists(folders.root / "home"));
}
#endif

}  // namespace
}  // namespace brindova
