/*
 * Tests replace_file_contents and create_private_folder on real files under an IsolatedFolders
 * root. The fixture sets umask 022 and restores the old value in TearDown, so expected modes such
 * as 0644 do not depend on the caller. The tests check the content and access of written files and
 * that failures and stale temporaries leave no extra names. A link to a regular file must be
 * written through and kept; a link to anything else is refused with both sides untouched.
 */
#include "platform/file_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "config/isolated_folders.h"

namespace brindova {
namespace {

// Binary mode keeps embedded NULs; a missing file gives an empty string.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Returns only the permission bits; a failing stat is reported as a test failure and yields 0.
unsigned mode_of(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 0777u;
}

// Sorted, so comparisons do not depend on directory order.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class ReplaceFileContents : public ::testing::Test {
protected:
    void SetUp() override {
        // With umask 022, Default access comes out as 0644.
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
    // Content with a NUL must arrive whole; the length 3 keeps the NUL.
    ASSERT_TRUE(platform::replace_file_contents(folder_ / "b.json", std::string("x\0y", 3), platform::FileAccess::OwnerOnly).ok());
    EXPECT_EQ(read_file(folder_ / "a.json"), "abc");
    EXPECT_EQ(read_file(folder_ / "b.json"), std::string("x\0y", 3));
    EXPECT_EQ(mode_of(folder_ / "a.json"), 0644u);
    EXPECT_EQ(mode_of(folder_ / "b.json"), 0600u);
    // No temporary file may remain beside the results.
    EXPECT_EQ(names_in(folder_), (std::vector<std::string>{"a.json", "b.json"}));
}

TEST_F(ReplaceFileContents, ReplacesWholeAndTightensAccess) {
    const auto path = folder_ / "credentials.json";
    // The old content is longer than the new, so any leftover tail would show that the file was
    // overwritten in place rather than replaced.
    std::ofstream(path) << "a much longer old content that must not survive";
    ::chmod(path.c_str(), 0644);
    ASSERT_TRUE(platform::replace_file_contents(path, "new", platform::FileAccess::OwnerOnly).ok());
    EXPECT_EQ(read_file(path), "new");
    // OwnerOnly narrows an existing 0644 file to 0600.
    EXPECT_EQ(mode_of(path), 0600u);
    EXPECT_EQ(names_in(folder_), std::vector<std::string>{"credentials.json"});
}

TEST_F(ReplaceFileContents, FailureLeavesNothingBehind) {
    // The parent folder is missing, so the write fails.
    EXPECT_FALSE(platform::replace_file_contents(folder_ / "missing" / "a.json", "x", platform::FileAccess::Default).ok());
    // A folder in the way of the file: the rename fails, the temporary goes.
    std::filesystem::create_directories(folder_ / "taken" / "inner");
    EXPECT_FALSE(platform::replace_file_contents(folder_ / "taken", "x", platform::FileAccess::Default).ok());
    // Only the folder that was in the way remains: no temporary file is left behind.
    EXPECT_EQ(names_in(folder_), std::vector<std::string>{"taken"});
}

TEST_F(ReplaceFileContents, LinkedFileStaysALink) {
    std::filesystem::create_directories(folder_ / "dotfiles");
    std::ofstream(folder_ / "dotfiles" / "config.json") << "old";
    // config.json is a link into the dotfiles folder.
    std::filesystem::create_symlink(folder_ / "dotfiles" / "config.json", folder_ / "config.json");
    ASSERT_TRUE(platform::replace_file_contents(folder_ / "config.json", "new", platform::FileAccess::Default).ok());
    EXPECT_TRUE(std::filesystem::is_symlink(folder_ / "config.json"));
    // The new text lands in the link's target, and the link is not replaced by a plain file.
    EXPECT_EQ(read_file(folder_ / "dotfiles" / "config.json"), "new");
}

// A save must never write into a device, a pipe or a missing target that a
// link points at (a pipe stands for a device here, which a test run as root
// must not risk): the link and what it points at stay as they were.
TEST_F(ReplaceFileContents, LinkToAnythingButARegularFileIsRefused) {
    ASSERT_EQ(::mkfifo((folder_ / "pipe").c_str(), 0600), 0);
    std::filesystem::create_directories(folder_ / "a-folder");
    // The three targets are a pipe, a folder, and a path whose parent folder does not exist.
    const std::pair<const char*, std::filesystem::path> targets[] = {
        {"pipe", folder_ / "pipe"},
        {"folder", folder_ / "a-folder"},
        {"missing", folder_ / "missing" / "config.json"},
    };
    for (const auto& [name, target] : targets) {
        SCOPED_TRACE(name);
        const auto link = folder_ / (std::string(name) + ".json");
        std::filesystem::create_symlink(target, link);
        const Status written = platform::replace_file_contents(link, "new", platform::FileAccess::Default);
        ASSERT_FALSE(written.ok());
        // Every refusal must give "not a regular file" as its reason.
        EXPECT_NE(written.error().message.find("not a regular file"), std::string::npos) << written.error().message;
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(std::filesystem::read_symlink(link), target);
    }
    // The pipe, the folder and the missing parent are all as before: nothing was written or
    // created through any link.
    EXPECT_TRUE(std::filesystem::is_fifo(folder_ / "pipe"));
    EXPECT_TRUE(std::filesystem::is_empty(folder_ / "a-folder"));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "missing"));
}

// A write killed half-way leaves its temporary file; the next write of the
// same file removes it, unless its process still runs (another instance's
// write in progress). Other files stay.
TEST_F(ReplaceFileContents, StaleTemporaryFilesOfEarlierWritesAreRemoved) {
    // (1 << 22) + 1 = 4194305.
    const std::string ended_writer = std::to_string((1 << 22) + 1);  // above any process id
    // The test's parent process is still running, so its id marks a write that is still in
    // progress.
    const std::string running_writer = std::to_string(::getppid());
    // Each kept name differs from the removable pattern ".config.json.<ended pid>.<n>.tmp" in one
    // respect: a running writer, another file's name, a non-numeric id, or no leading dot.
    const std::vector<std::string> kept = {".config.json." + running_writer + ".7.tmp", ".other.json." + ended_writer + ".7.tmp",
                                           ".config.json.x.7.tmp", "config.json.1.2.tmp"};
    for (const std::string& name : kept) std::ofstream(folder_ / name) << "kept";
    // The only stale temporary: the same file name and a writer that has ended, so the next write
    // removes it.
    std::ofstream(folder_ / (".config.json." + ended_writer + ".123.tmp")) << "half a settings file";

    ASSERT_TRUE(platform::replace_file_contents(folder_ / "config.json", "new", platform::FileAccess::Default).ok());
    std::vector<std::string> expected = kept;
    expected.push_back("config.json");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(folder_), expected);
}

TEST(CreatePrivateFolder, MakesOrNarrowsTheFolderButNotItsAncestors) {
    testing::IsolatedFolders folders;
    const auto parent = folders.root / "share";
    const auto folder = parent / "brindova";
    // Under umask 022 the new folder must still be 0700, while the parent made along with it keeps
    // 0755.
    const mode_t previous_umask = ::umask(022);
    ASSERT_TRUE(platform::create_private_folder(folder).ok());
    EXPECT_EQ(mode_of(folder), 0700u);
    EXPECT_EQ(mode_of(parent), 0755u);

    ::chmod(folder.c_str(), 0755);
    ASSERT_TRUE(platform::create_private_folder(folder).ok());
    EXPECT_EQ(mode_of(folder), 0700u);

    std::ofstream(parent / "a-file") << "x";
    // A file at the path is an error; it is not replaced by a folder.
    EXPECT_FALSE(platform::create_private_folder(parent / "a-file").ok());
    ::umask(previous_umask);
}

}  // namespace
}  // namespace brindova
