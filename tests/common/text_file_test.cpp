#include "common/text_file.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "common/file_bytes.h"
#include "common/temp_folder.h"

namespace brindova {
namespace {

class StoreFileTest : public ::testing::Test {
protected:
    ~StoreFileTest() override {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }

    static void write(const std::filesystem::path& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary) << bytes;
    }

    const std::filesystem::path folder = testing::create_unique_temp_folder("brindova-store-file");
    const std::filesystem::path path = folder / "config.json";
};

TEST_F(StoreFileTest, ReadUpToTheBoundAndMovedAsideUnreadAboveIt) {
    const std::string at_bound(MOST_STORE_FILE_BYTES, ' ');
    write(path, at_bound);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(read_store_file(path) == at_bound);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    // A copy of an earlier unreadable file keeps its name and bytes.
    write(folder / "config.json.unreadable", "{,}");
    const std::string over_bound = at_bound + "x";
    write(path, over_bound);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(read_store_file(path), std::nullopt);
    const std::string said = ::testing::internal::GetCapturedStderr();

    const std::filesystem::path aside = folder / "config.json.unreadable-2";
    EXPECT_EQ(said, "O arquivo " + path.string() + " não pôde ser lido (tem mais de 4 MiB); ele foi movido para " +
                        aside.string() + ".\n");
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(testing::file_bytes(aside) == over_bound);
    EXPECT_EQ(testing::file_bytes(folder / "config.json.unreadable"), "{,}");

    // Plain reads of the same file are bounded too, and move nothing.
    EXPECT_EQ(read_whole_file(aside), std::nullopt);
    EXPECT_TRUE(read_whole_file(aside, MOST_STORE_FILE_BYTES + 1) == over_bound);
    EXPECT_TRUE(std::filesystem::exists(aside));
}

#ifndef _WIN32
// Nothing that is not a regular file is read, waited on or moved: a pipe
// would block the start, a device would never end.
TEST_F(StoreFileTest, PipesDevicesAndFoldersAreNotReadNorMoved) {
    const std::filesystem::path pipe = folder / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::create_directory(folder / "a-folder");
    const std::filesystem::path targets[] = {pipe, "/dev/zero", folder / "a-folder", folder / "missing"};
    for (const std::filesystem::path& target : targets) {
        SCOPED_TRACE(target.string());
        for (const bool through_link : {false, true}) {
            const std::filesystem::path read_path = through_link ? path : target;
            if (through_link) std::filesystem::create_symlink(target, path);
            ::testing::internal::CaptureStderr();
            EXPECT_EQ(read_store_file(read_path), std::nullopt);
            EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
            EXPECT_FALSE(std::filesystem::exists(folder / "config.json.unreadable"));
            if (through_link) std::filesystem::remove(path);
        }
    }
}

// A settings file kept elsewhere and linked in is read through the link;
// when it is too large, the link is what moves aside, and the file it
// points to stays where it is, whole.
TEST_F(StoreFileTest, OversizedFileBehindALinkStaysWhereItIs) {
    const std::filesystem::path target = folder / "dotfiles-config.json";
    write(target, "{}");
    std::filesystem::create_symlink(target, path);
    EXPECT_EQ(read_store_file(path), "{}");

    std::filesystem::resize_file(target, MOST_STORE_FILE_BYTES + 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(read_store_file(path), std::nullopt);
    (void)::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path)));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "config.json.unreadable"));
    EXPECT_EQ(std::filesystem::file_size(target), MOST_STORE_FILE_BYTES + 1);
}
#endif

}  // namespace
}  // namespace brindova
