// A real run on Linux: the package is downloaded and unpacked, the apply
// script waits for the running program to end, replaces its executable and
// starts the new one.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>

#include "updater/update_install.h"
#include "updater_test_support.h"
#include "zip_builder.h"

namespace brindova::updater {
namespace {

using namespace std::chrono_literals;
using testing::build_zip;
using testing::read_file;
using testing::TempDir;
using testing::TestHttpsServer;
using testing::wait_until;
using testing::write_file;

// The stand-in program: notes its start and its process id, then runs until
// the test lets it end (or 30 s pass).
std::string old_program(const std::filesystem::path& dir) {
    const std::string d = dir.string();
    return "#!/bin/sh\n"
           "echo $$ > '" + d + "/old.pid'\n"
           "echo old >> '" + d + "/starts'\n"
           "i=0\n"
           "while [ ! -e '" + d + "/quit' ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done\n";
}

std::string new_program(const std::filesystem::path& dir) {
    return "#!/bin/sh\necho new >> '" + dir.string() + "/starts'\n";
}

// Whether the shell running `script` has a `sleep` child: the script has
// tried once, found the program still running, and waits for its next try.
bool script_sleeps_between_tries(const std::filesystem::path& script) {
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/proc", error), end; !error && entry != end;
         entry.increment(error)) {
        // "pid (comm) state ppid ..."
        const std::string stat = read_file(entry->path() / "stat");
        const std::size_t comm_end = stat.rfind(')');
        if (comm_end == std::string::npos || stat.find("(sleep)") == std::string::npos) continue;
        std::istringstream rest(stat.substr(comm_end + 1));
        std::string state;
        std::string parent;
        rest >> state >> parent;
        if (read_file("/proc/" + parent + "/cmdline").find(script.string()) != std::string::npos) return true;
    }
    return false;
}

TEST(ApplyScriptRun, RunningProgramIsReplacedAfterItExitsAndStartedAgain) {
    TestHttpsServer server;
    ASSERT_TRUE(server.started());
    TempDir temp;
    TempDir app;
    const std::filesystem::path marks = app.path();
    const std::filesystem::path executable = app.path() / "bin dir" / "it's brindova";
    write_file(executable, old_program(marks));
    std::filesystem::permissions(executable, std::filesystem::perms::owner_all);

    platform::DetachedCommand run_old;
    run_old.program = executable;
    ASSERT_TRUE(platform::start_detached_process(run_old));
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(marks / "old.pid"); }, 10s));
    const std::uint64_t old_pid = std::stoull(read_file(marks / "old.pid"));

    server.serve("brindova-0.2.0-linux-x86_64.zip",
                 build_zip({{"brindova-0.2.0/brindova", new_program(marks)}}));
    InstallSetup setup;
    setup.package = platform::LINUX_UPDATE_PACKAGE;
    setup.trusted_ca_file = server.trusted_ca();
    setup.temp_folder = [&]() -> Result<std::filesystem::path> { return temp.path(); };
    setup.running_executable = [&]() -> Result<std::filesystem::path> { return executable; };
    setup.process_id = [&] { return old_pid; };
    const Status installed =
        download_and_install_update({"0.2.0", server.url("/brindova-0.2.0-linux-x86_64.zip")}, setup);
    ASSERT_TRUE(installed) << installed.error().message;
    EXPECT_TRUE(std::filesystem::exists(temp.path() / "brindova_update" / "apply_update.sh"));

    // While the program runs, the script waits and the file stays as it is.
    ASSERT_TRUE(wait_until(
        [&] { return script_sleeps_between_tries(temp.path() / "brindova_update" / "apply_update.sh"); }, 15s))
        << "the apply script never waited for the running program";
    EXPECT_EQ(read_file(executable), old_program(marks));
    EXPECT_EQ(read_file(marks / "starts"), "old\n");

    write_file(marks / "quit", "");
    ASSERT_TRUE(wait_until([&] { return read_file(marks / "starts") == "old\nnew\n"; }, 15s))
        << read_file(marks / "starts");
    EXPECT_EQ(read_file(executable), new_program(marks));
}

// The program has ended, but its file is still busy (another process runs
// it) for the first tries: the script waits until it can write the file in
// place, so the file keeps its execute permission and the new program starts.
TEST(ApplyScriptRun, BusyExecutableIsOverwrittenInPlaceOnceFree) {
    TempDir app;
    const std::filesystem::path marks = app.path();
    const std::filesystem::path executable = app.path() / "brindova";
    std::filesystem::copy_file("/bin/sleep", executable);
    std::filesystem::permissions(executable, std::filesystem::perms::owner_all);

    platform::DetachedCommand keep_busy;
    keep_busy.program = executable;
    keep_busy.arguments = {"2"};
    ASSERT_TRUE(platform::start_detached_process(keep_busy));

    const std::filesystem::path update_folder = app.path() / "brindova_update";
    write_file(update_folder / "brindova", new_program(marks));
    InstallSetup setup;
    setup.package = platform::LINUX_UPDATE_PACKAGE;
    setup.running_executable = [&]() -> Result<std::filesystem::path> { return executable; };
    setup.process_id = [] { return std::uint64_t{0x7FFFFFFF}; };  // no such process: it has ended
    const Status started = start_apply_script(update_folder, update_folder / "brindova", setup);
    ASSERT_TRUE(started) << started.error().message;

    ASSERT_TRUE(wait_until([&] { return read_file(marks / "starts") == "new\n"; }, 15s))
        << read_file(marks / "starts");
    EXPECT_EQ(read_file(executable), new_program(marks));
    EXPECT_EQ(std::filesystem::status(executable).permissions(), std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace brindova::updater
