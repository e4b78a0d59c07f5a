/*
 * Tests start_detached_process on Windows by starting the test executable itself with
 * --write-arguments or --write-environment. The child writes what it received into a file, which
 * the test polls for and splits at NUL characters. Each test works under a fresh temp root whose
 * path holds blanks and parentheses, and TearDown removes the root. The cases cover argument
 * quoting, replacing inherited variables whatever their case, the order of the environment block,
 * a cmd script, a missing program, and the temp and executable paths.
 */
#include "platform/process.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/file_bytes.h"
#include "common/temp_folder.h"

namespace brindova::platform {
namespace {

using testing::file_bytes;

// The file once it exists, or nothing after a generous limit (a started
// program under Wine can take seconds to come up).
std::optional<std::string> wait_for_file(const std::filesystem::path& path) {
    // Polls every 50 ms for up to 60 seconds and gives nothing after that. The file is read as
    // soon as its name appears, which is why the cmd script writes a partial file and then moves
    // it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return file_bytes(path);
}

std::vector<std::string> split_at_nul(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Each part must end in a NUL, and text after the last NUL is dropped. So "a\0b\0" gives a and
    // b, "a\0b" gives only a, and empty text gives no parts.
    for (std::size_t end = text.find('\0'); end != std::string::npos; end = text.find('\0', start)) {
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

class StartDetachedProcess : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(folder_); }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    // root_ is declared before folder_, so it is set first; members are initialised in declaration
    // order, and folder_ is built from root_.
    std::filesystem::path root_ = testing::create_unique_temp_folder("brindova-process-test");
    // Where an installed program may well live.
    std::filesystem::path folder_ = root_ / "Program Files (x86)" / "Brindova (teste)";
};

TEST_F(StartDetachedProcess, EachArgumentArrivesWholeWhateverItHolds) {
    const auto self = running_executable_path();
    ASSERT_TRUE(self.ok()) << self.error().message;
    const std::filesystem::path out = folder_ / "arguments.txt";
    // Each entry tests a quoting rule: an empty argument, an embedded quote, backslashes before a
    // quote or at the end, a tab, cmd metacharacters, and a UTF-8 é.
    const std::vector<std::string> arguments = {
        "plain", "with blanks", "", "quote\"inside", "trailing backslash\\", "back\\\\\"slash",
        "C:\\Program Files (x86)\\x\\", "tab\there", "(parens) & ^caret | <pipe> %PATH%", "\xC3\xA9",
    };
    DetachedCommand command;
    command.program = *self;
    command.arguments = {L"--write-arguments", out.native()};
    for (const std::string& argument : arguments) {
        // Goes through u8string so the bytes are read as UTF-8 when converted to the native wide
        // form.
        command.arguments.push_back(std::filesystem::path(std::u8string(argument.begin(), argument.end())).native());
    }
    ASSERT_TRUE(start_detached_process(command).ok());
    const auto written = wait_for_file(out);
    ASSERT_TRUE(written.has_value()) << "the started program wrote nothing";
    // The empty argument must arrive as an empty part and not be dropped.
    EXPECT_EQ(split_at_nul(*written), arguments);
}

// The started program gets the command's variables exactly (the update's
// script reads its paths from them), each in place of an inherited one of
// the same name, whatever its letter case.
TEST_F(StartDetachedProcess, TheCommandsVariablesReplaceInheritedOnes) {
    const auto self = running_executable_path();
    ASSERT_TRUE(self.ok()) << self.error().message;
    // Both variables are inherited; only the one the command names, in another case, must be
    // replaced.
    ASSERT_TRUE(SetEnvironmentVariableW(L"BRINDOVA_CHILD_PATH", L"inherited"));
    ASSERT_TRUE(SetEnvironmentVariableW(L"BRINDOVA_CHILD_KEPT", L"kept"));
    const std::filesystem::path out = folder_ / "environment.txt";
    const std::wstring value = L"C:\\Users\\Jos\u00e9 & Ana (x86)\\100% %PATH% ^!a!";
    DetachedCommand command;
    command.program = *self;
    command.arguments = {L"--write-environment", out.native()};
    // The lower-case name must replace BRINDOVA_CHILD_PATH, and the child sees the command's
    // spelling.
    command.environment = {{"brindova_child_path", value}};
    ASSERT_TRUE(start_detached_process(command).ok());
    // Cleared right after the start; the child's environment was fixed when it started.
    SetEnvironmentVariableW(L"BRINDOVA_CHILD_PATH", nullptr);
    SetEnvironmentVariableW(L"BRINDOVA_CHILD_KEPT", nullptr);
    const auto written = wait_for_file(out);
    ASSERT_TRUE(written.has_value()) << "the started program wrote nothing";
    std::vector<std::string> variables = split_at_nul(*written);
    std::sort(variables.begin(), variables.end());
    // Narrows the wide value through path's string conversion to compare with the file's text.
    const std::string utf8_value = std::filesystem::path(value).string();
    // Sorted, so only which entries are present matters here; the next test checks their order.
    EXPECT_EQ(variables, (std::vector<std::string>{"BRINDOVA_CHILD_KEPT=kept", "brindova_child_path=" + utf8_value}));
}

// CreateProcessW wants the block sorted by name without regard to case; the
// command's variables take their place among the inherited ones.
TEST_F(StartDetachedProcess, TheStartedProgramsEnvironmentIsSortedByName) {
    const auto self = running_executable_path();
    ASSERT_TRUE(self.ok()) << self.error().message;
    ASSERT_TRUE(SetEnvironmentVariableW(L"BRINDOVA_CHILD_B", L"inherited"));
    const std::filesystem::path out = folder_ / "sorted.txt";
    DetachedCommand command;
    command.program = *self;
    command.arguments = {L"--write-environment", out.native()};
    command.environment = {{"BRINDOVA_CHILD_C", L"set"}, {"brindova_child_a", L"set"}};
    ASSERT_TRUE(start_detached_process(command).ok());
    SetEnvironmentVariableW(L"BRINDOVA_CHILD_B", nullptr);
    const auto written = wait_for_file(out);
    ASSERT_TRUE(written.has_value()) << "the started program wrote nothing";
    // The expected order a, B, C is by name without regard to case; a byte-wise sort would give B,
    // C, a.
    EXPECT_EQ(split_at_nul(*written), (std::vector<std::string>{"brindova_child_a=set", "BRINDOVA_CHILD_B=inherited",
                                                                "BRINDOVA_CHILD_C=set"}));
}

// The update's script runs as "cmd" "/C" {script}: cmd parses its command
// line its own way, and the script's folder holds blanks and parentheses.
TEST_F(StartDetachedProcess, CmdRunsAScriptInAFolderWithBlanksAndParentheses) {
    const std::filesystem::path script = folder_ / "apply (1).cmd";
    // %~1 and %~2 are the arguments with quotes removed, and %~dp0 is the script's folder; the
    // brackets show that blanks at either end survive.
    std::ofstream(script, std::ios::binary) << "@echo off\r\n"
                                               "echo [%~1]>\"%~dp0out.partial\"\r\n"
                                               "echo [%~2]>>\"%~dp0out.partial\"\r\n"
                                               "move /y \"%~dp0out.partial\" \"%~dp0out.txt\" >nul\r\n";
    DetachedCommand command;
    command.program = "cmd";
    // The script path and both arguments hold blanks and parentheses, which cmd treats specially.
    command.arguments = {L"/C", script.native(), L"first (1) arg", L"C:\\Program Files (x86)\\b"};
    ASSERT_TRUE(start_detached_process(command).ok());
    auto written = wait_for_file(folder_ / "out.txt");
    ASSERT_TRUE(written.has_value()) << "the script did not run";
    // Drops the CR of cmd's CRLF line ends before comparing.
    std::erase(*written, '\r');
    EXPECT_EQ(*written, "[first (1) arg]\n[C:\\Program Files (x86)\\b]\n");
}

TEST(StartDetachedProcessFailure, AMissingProgramIsAnError) {
    DetachedCommand command;
    // A bare name with no folder that cannot be found; the error must say so.
    command.program = "brindova-no-such-program";
    const Status started = start_detached_process(command);
    ASSERT_FALSE(started.ok());
    EXPECT_NE(started.error().message.find("program not found"), std::string::npos) << started.error().message;
}

TEST(ProcessFolders, TempFolderAndExecutableAreAbsolute) {
    const auto temp = temp_folder();
    ASSERT_TRUE(temp.ok());
    EXPECT_TRUE(std::filesystem::is_directory(*temp));
    const auto self = running_executable_path();
    ASSERT_TRUE(self.ok());
    EXPECT_TRUE(self->is_absolute());
    // The running executable is this test binary.
    EXPECT_EQ(self->filename(), "platform_windows_tests.exe");
    EXPECT_TRUE(std::filesystem::is_regular_file(*self));
}

}  // namespace
}  // namespace brindova::platform
