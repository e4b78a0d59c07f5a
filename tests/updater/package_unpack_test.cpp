/*
 * Checks how unpack_update_package turns zip bytes into files in an update folder and picks out
 * the new executable. Each test builds an archive in memory with build_zip, unpacks it into a
 * temporary folder, and checks the returned path, the error's message and kind, and the sorted
 * list of files written. In these cases only the package's executable and the loader library are
 * written, flattened to the last name component, with a later duplicate overwriting an earlier
 * one. Bad archives, encrypted or damaged entries, checksum mismatches and the size and free-space
 * limits each stop the run with their own message.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/update_package.h"
#include "updater/package_unpack.h"
#include "updater_test_support.h"
#include "zip_builder.h"

namespace brindova::updater {
namespace {

using testing::build_zip;
using testing::read_file;
using testing::TempDir;
using testing::ZipEntryPlan;

// The package the fixture's unpack uses unless a test passes another.
constexpr platform::UpdatePackage WINDOWS = platform::WINDOWS_UPDATE_PACKAGE;

class Unpack : public ::testing::Test {
protected:
    // Builds the archive from the entry plans and unpacks it into the fixture's folder with
    // default limits.
    Result<std::filesystem::path> unpack(const std::vector<ZipEntryPlan>& entries,
                                         const platform::UpdatePackage& package = WINDOWS) {
        const std::string bytes = build_zip(entries);
        return unpack_update_package(bytes, dir.path(), package);
    }

    // Lists top-level names sorted in byte order, so results do not depend on directory order;
    // uppercase sorts first, e.g. WebView2Loader.dll before brindova.exe.
    std::vector<std::string> written_files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir;
};

// Only ASCII letters fold case; any other difference, such as a trailing space or another
// character in place of the dot, refuses the name.
TEST(AppExeName, IgnoresOnlyAsciiCase) {
    EXPECT_TRUE(is_app_exe_name("brindova.exe"));
    EXPECT_TRUE(is_app_exe_name("BRINDOVA.EXE"));
    EXPECT_TRUE(is_app_exe_name("Brindova.Exe"));
    EXPECT_FALSE(is_app_exe_name("brindova.ex_"));
    EXPECT_FALSE(is_app_exe_name("brindova.exe "));
    EXPECT_FALSE(is_app_exe_name("brindovaXexe"));
}

// Both slash and backslash count as separators, so Windows-style and climbing names reduce to
// their last component; a last component of dot or dot-dot, or an empty name, gives an empty name.
TEST(EntryFileName, TakesTheLastComponentOfEitherSeparator) {
    EXPECT_EQ(entry_file_name("brindova.exe"), "brindova.exe");
    EXPECT_EQ(entry_file_name("a/b/BRINDOVA.EXE"), "BRINDOVA.EXE");
    EXPECT_EQ(entry_file_name("a\\b\\brindova.exe"), "brindova.exe");
    EXPECT_EQ(entry_file_name("../../brindova.exe"), "brindova.exe");
    EXPECT_EQ(entry_file_name("a/.."), "");
    EXPECT_EQ(entry_file_name("a/."), "");
    EXPECT_EQ(entry_file_name(""), "");
}

// Folders in the archive are flattened: the file keeps its name and case, here BRINDOVA.EXE, and
// the returned path points at it. The readme is not written at all.
TEST_F(Unpack, ExecutableInAFolderAndInCapitalsLandsInTheUpdateFolder) {
    auto executable = unpack({{"Brindova-0.2.0/bin/", ""},
                              {"Brindova-0.2.0/bin/BRINDOVA.EXE", "new program"},
                              {"Brindova-0.2.0/WebView2Loader.dll", "loader"},
                              {"Brindova-0.2.0/README.txt", "leia-me"}});
    ASSERT_TRUE(executable) << executable.error().message;
    EXPECT_EQ(*executable, dir.path() / "BRINDOVA.EXE");
    EXPECT_EQ(read_file(*executable), "new program");
    EXPECT_EQ(read_file(dir.path() / "WebView2Loader.dll"), "loader");
    EXPECT_EQ(written_files(), (std::vector<std::string>{"BRINDOVA.EXE", "WebView2Loader.dll"}));
}

// Entries ending in a slash are skipped even when named like a wanted file, and a name that only
// begins with the executable's name does not count.
TEST_F(Unpack, SkipsFolderEntriesAndLookAlikes) {
    auto executable = unpack({{"WebView2Loader.dll/", ""},
                              {"brindova.exe.old", "old"},
                              {"brindova.exe/", ""},
                              {"x/brindova.exe", "program"}});
    ASSERT_TRUE(executable) << executable.error().message;
    EXPECT_EQ(written_files(), (std::vector<std::string>{"brindova.exe"}));
}

// Both entries flatten to the same name; the second overwrites the first and the returned path
// holds its content.
TEST_F(Unpack, TheLastExecutableWrittenWins) {
    auto executable = unpack({{"a/brindova.exe", "first"}, {"b/brindova.exe", "second"}});
    ASSERT_TRUE(executable) << executable.error().message;
    EXPECT_EQ(read_file(*executable), "second");
}

// Dot-dot components are dropped with the rest of the path, so both names land directly in the
// folder.
TEST_F(Unpack, NamesThatClimbOutStayInsideTheUpdateFolder) {
    auto executable = unpack({{"../../brindova.exe", "a"}, {"..\\..\\WebView2Loader.dll", "b"}});
    ASSERT_TRUE(executable) << executable.error().message;
    EXPECT_EQ(*executable, dir.path() / "brindova.exe");
    EXPECT_EQ(written_files(), (std::vector<std::string>{"WebView2Loader.dll", "brindova.exe"}));
}

// The third plan field marks the entry encrypted; even an unrelated file fails the whole run with
// a Parse error.
TEST_F(Unpack, EncryptedEntryAnywhereFailsTheRun) {
    auto executable = unpack({{"brindova.exe", "program"}, {"notes.txt", "secret", true}});
    ASSERT_FALSE(executable);
    EXPECT_TRUE(executable.error().message.starts_with("Erro no ZIP: ")) << executable.error().message;
    EXPECT_EQ(executable.error().kind, brindova::ErrorKind::Parse);
}

TEST_F(Unpack, DamagedLocalHeaderAnywhereFailsTheRun) {
    // The second entry's local header loses its signature; the directory
    // still points at it.
    std::string bytes = build_zip({{"brindova.exe", "program"}, {"notes.txt", "leia-me"}});
    // The local file header signature; searching from index 1 passes over a header at the very
    // start of the bytes.
    const std::string signature("PK\x03\x04", 4);
    const std::size_t second = bytes.find(signature, 1);
    ASSERT_NE(second, std::string::npos);
    bytes[second] = 'X';
    auto executable = unpack_update_package(bytes, dir.path(), WINDOWS);
    ASSERT_FALSE(executable);
    EXPECT_TRUE(executable.error().message.starts_with("Erro no ZIP: ")) << executable.error().message;
    EXPECT_EQ(executable.error().kind, brindova::ErrorKind::Parse);
    // Entries before it were already written.
    EXPECT_EQ(read_file(dir.path() / "brindova.exe"), "program");
}

// The loader alone is not a package: the error names the executable, and the loader already
// written stays.
TEST_F(Unpack, OnlyTheLoaderLibraryIsNoPackage) {
    auto executable = unpack({{"WebView2Loader.dll", "loader"}});
    ASSERT_FALSE(executable);
    EXPECT_EQ(executable.error().message, "brindova.exe não encontrado no ZIP.");
    EXPECT_EQ(read_file(dir.path() / "WebView2Loader.dll"), "loader");
}

TEST_F(Unpack, EmptyArchiveIsNoPackage) {
    auto executable = unpack({});
    ASSERT_FALSE(executable);
    EXPECT_EQ(executable.error().message, "brindova.exe não encontrado no ZIP.");
}

// Plain text, an archive missing its last byte and empty input are each refused with the
// invalid-ZIP prefix and a Parse kind.
TEST_F(Unpack, DataThatIsNoArchiveOrLostItsEnd) {
    const std::string archive = build_zip({{"brindova.exe", "program"}});
    for (const std::string& bytes : {std::string("<html>not found</html>"),
                                     archive.substr(0, archive.size() - 1), std::string()}) {
        auto executable = unpack_update_package(bytes, dir.path(), WINDOWS);
        ASSERT_FALSE(executable);
        EXPECT_TRUE(executable.error().message.starts_with("ZIP inválido: "))
            << executable.error().message;
        EXPECT_EQ(executable.error().kind, brindova::ErrorKind::Parse);
    }
}

TEST_F(Unpack, DamagedDataFailsWhileWriting) {
    // The content appears verbatim in the archive bytes; changing its first letter leaves the
    // stored checksum stale.
    std::string bytes = build_zip({{"brindova.exe", "the new program", false, true}});
    const std::size_t at = bytes.find("the new program");
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'T';  // the stored checksum no longer matches
    auto executable = unpack_update_package(bytes, dir.path(), WINDOWS);
    ASSERT_FALSE(executable);
    // The error names the file being written, and the partly written file is removed, leaving the
    // folder empty.
    EXPECT_TRUE(executable.error().message.starts_with("Erro gravando brindova.exe: "))
        << executable.error().message;
    // A damaged file must not pass for the new program.
    EXPECT_TRUE(written_files().empty());
}

// The limits count all files together; a file finished before the limit is
// reached stays, the one being written goes.
TEST_F(Unpack, WritingStopsAtTheSizeLimitOrTheFreeSpace) {
    // Two files of 600,000 bytes each, 1,200,000 together, with the loader first.
    const std::string bytes = build_zip({{"WebView2Loader.dll", std::string(600'000, 'l')},
                                         {"brindova.exe", std::string(600'000, 'e')}});
    struct Case {
        std::uint64_t max_unpacked;
        std::uint64_t free_space;
        std::string error;
    };
    // First case: a 1,000,000 limit admits the 600,000-byte loader but is passed while writing the
    // executable. Second: free space of the reserve plus 1,000,000 covers the first file but not
    // both. Third: half the reserve already fails the loader.
    const Case cases[] = {
        {1'000'000, 1ull << 40, "Erro gravando brindova.exe: o pacote passa de 1000000 bytes descompactados"},
        {UNPACKED_SIZE_LIMIT, FREE_SPACE_RESERVE + 1'000'000,
         "Erro gravando brindova.exe: espaço livre insuficiente na pasta de atualização"},
        {UNPACKED_SIZE_LIMIT, FREE_SPACE_RESERVE / 2,
         "Erro gravando WebView2Loader.dll: espaço livre insuficiente na pasta de atualização"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        TempDir folder;
        UnpackLimits limits;
        limits.max_unpacked_bytes = c.max_unpacked;
        limits.free_space = [&c](const std::filesystem::path&) -> Result<std::uint64_t> { return c.free_space; };
        auto executable = unpack_update_package(bytes, folder.path(), WINDOWS, limits);
        ASSERT_FALSE(executable);
        EXPECT_EQ(executable.error().message, c.error);
        // In every case the executable does not remain, whether it was being written or never
        // reached.
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "brindova.exe"));
    }

    // A limit equal to the 1,200,000-byte total still passes, so the bound is inclusive, and a
    // free-space query that fails does not stop the unpack.
    UnpackLimits exact;
    exact.max_unpacked_bytes = 1'200'000;
    exact.free_space = [](const std::filesystem::path&) -> Result<std::uint64_t> { return make_error("no answer"); };
    auto executable = unpack_update_package(bytes, dir.path(), WINDOWS, exact);
    ASSERT_TRUE(executable) << executable.error().message;
    EXPECT_EQ(read_file(*executable), std::string(600'000, 'e'));
}

// The Linux package wants the name without an extension and writes neither the Windows executable
// nor the loader library.
TEST_F(Unpack, LinuxPackageTakesItsOwnExecutableOnly) {
    auto executable = unpack({{"brindova-0.2.0/brindova", "elf"},
                              {"brindova-0.2.0/brindova.exe", "exe"},
                              {"brindova-0.2.0/WebView2Loader.dll", "dll"}},
                             platform::LINUX_UPDATE_PACKAGE);
    ASSERT_TRUE(executable) << executable.error().message;
    EXPECT_EQ(written_files(), (std::vector<std::string>{"brindova"}));

    // The error names the Linux executable instead of the Windows one.
    auto missing = unpack({{"brindova.exe", "exe"}}, platform::LINUX_UPDATE_PACKAGE);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "brindova não encontrado no ZIP.");
}

}  // namespace
}  // namespace brindova::updater
