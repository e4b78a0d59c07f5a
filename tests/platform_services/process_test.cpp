/*
 * Checks on POSIX that start_detached_process gives the started program the command's variable in
 * place of the inherited one. The child shell counts the matching lines of env and prints the
 * value into a partial file, then renames it. The test polls for the final name, so it never reads
 * a half-written file.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

namespace brindova::platform {
namespace {

// Polls every 20 ms for up to 20 seconds; if the file never appears, the read gives an empty
// string.
std::string wait_for_file(const std::filesystem::path& path) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The started program gets the command's variable exactly, in place of the
// one this process has, once.
TEST(StartDetachedProcess, TheCommandsVariablesReplaceInheritedOnes) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("brindova-process-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    ASSERT_EQ(::setenv("BRINDOVA_TEST_VALUE", "inherited", 1), 0);
    // Shell-special characters and a UTF-8 é show the value arrives without quoting or expansion.
    const std::string value = "/Jos\xC3\xA9 & 100% $HOME `x` ^!";
    DetachedCommand command;
    command.program = "/bin/sh";
    command.arguments = {"-c", "env | grep -c '^BRINDOVA_TEST_VALUE=' > \"$1.partial\"; "
                               "printf %s \"$BRINDOVA_TEST_VALUE\" >> \"$1.partial\"; mv \"$1.partial\" \"$1\"",
                         "sh", (folder / "out.txt").string()};
    command.environment = {{"BRINDOVA_TEST_VALUE", value}};
    ASSERT_TRUE(start_detached_process(command));
    // The count of 1 shows the variable is present once, not inherited and set side by side.
    EXPECT_EQ(wait_for_file(folder / "out.txt"), "1\n" + value);
    ::unsetenv("BRINDOVA_TEST_VALUE");
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace brindova::platform
