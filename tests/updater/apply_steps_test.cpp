// The steps after unpacking, with the platform replaced: each failure gives
// its own message and stops the run.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "updater/apply_script.h"
#include "updater/update_install.h"
#include "updater_test_support.h"

namespace brindova::updater {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Fixture that runs start_apply_script on a temporary update folder holding a new Windows
// executable, with the process start replaced by a recorder: each command is appended to started
// and reported as success, so tests inspect program, arguments and environment without launching
// anything.
class ApplySteps : public ::testing::Test {
protected:
    void SetUp() override {
        write_file(update_folder / "brindova.exe", "new");
        setup.package = platform::WINDOWS_UPDATE_PACKAGE;
        setup.running_executable = installed_executable;
        // A fixed id of 1 lets the Linux test look for the literal probe of process 1 in the
        // script.
        setup.process_id = [] { return std::uint64_t{1}; };
        setup.start_process = [this](const platform::DetachedCommand& command) -> Status {
            started.push_back(command);
            return ok_status();
        };
    }

    // A fixed absolute path; the loader-library target is derived from its parent folder.
    static Result<std::filesystem::path> installed_executable() {
        return std::filesystem::path("/opt/jogo/brindova.exe");
    }

    // Each call rewrites the script in the same folder, so a test may call it several times and
    // watch started grow.
    Status run() { return start_apply_script(update_folder, update_folder / "brindova.exe", setup); }

    TempDir dir;
    std::filesystem::path update_folder = dir.path() / "brindova_update";
    InstallSetup setup;
    std::vector<platform::DetachedCommand> started;
};

// The failures are tried one after another in a single fixture, each later case restoring the step
// it had broken before. A bare file name has no parent folder, and that gives its own message,
// separate from a failing path lookup.
TEST_F(ApplySteps, EachFailureHasItsMessage) {
    setup.running_executable = []() -> Result<std::filesystem::path> { return make_error("sem /proc"); };
    EXPECT_EQ(run().error().message, "Caminho atual inválido: sem /proc");

    setup.running_executable = []() -> Result<std::filesystem::path> {
        return std::filesystem::path("brindova.exe");
    };
    EXPECT_EQ(run().error().message, "Diretório do executável inválido.");

    setup.running_executable = installed_executable;
    // Here the script is written first and only then does the start fail, so the file is left in
    // the folder.
    setup.start_process = [](const platform::DetachedCommand&) -> Status { return make_error("negado"); };
    EXPECT_EQ(run().error().message, "Falha ao iniciar atualizador: negado");
    EXPECT_TRUE(std::filesystem::exists(update_folder / "apply_update.cmd"));  // the script stays

    std::filesystem::remove(update_folder / "apply_update.cmd");
    // A folder in the script's place makes writing it fail; the message is a fixed prefix followed
    // by the system's reason.
    std::filesystem::create_directory(update_folder / "apply_update.cmd");  // cannot be written
    const Status blocked = run();
    ASSERT_FALSE(blocked);
    EXPECT_TRUE(blocked.error().message.starts_with("Erro criando script de atualização: "))
        << blocked.error().message;
    // started stays empty: the first two failures came before any start, and the failing start
    // lambda records nothing.
    EXPECT_TRUE(started.empty());
}

// A folder named like the loader library does not count: script and environment keep only the two
// executable variables. A regular file with that name, even one left from an earlier run, adds the
// copy and two more variables.
TEST_F(ApplySteps, LoaderLibraryLeftFromAnEarlierRunCountsAndFoldersDoNot) {
    std::filesystem::create_directory(update_folder / "WebView2Loader.dll");
    ASSERT_TRUE(run());
    EXPECT_EQ(read_file(update_folder / "apply_update.cmd").find("%BRINDOVA_UPDATE_NEW_LOADER%"), std::string::npos);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].environment.size(), 2u);

    std::filesystem::remove(update_folder / "WebView2Loader.dll");
    write_file(update_folder / "WebView2Loader.dll", "old loader");
    ASSERT_TRUE(run());
    // The target is the loader's name next to the installed executable, here in /opt/jogo.
    const std::string target = (installed_executable()->parent_path() / "WebView2Loader.dll").string();
    EXPECT_NE(read_file(update_folder / "apply_update.cmd").find("%BRINDOVA_UPDATE_LOADER_TARGET%"),
              std::string::npos);
    ASSERT_EQ(started.size(), 2u);
    const auto& environment = started[1].environment;
    ASSERT_EQ(environment.size(), 4u);
    EXPECT_EQ(environment[3].first, "BRINDOVA_UPDATE_LOADER_TARGET");
    // Compared as native strings, so the check holds whether paths are narrow or wide on the
    // platform.
    EXPECT_EQ(environment[3].second, std::filesystem::path(target).native());
}

// The file holds the composed script byte for byte: no line-end
// translation, no byte-order mark, so cmd reads exactly what was composed.
TEST_F(ApplySteps, WindowsScriptFileHoldsTheComposedBytesAndRunsUnderCmd) {
    ASSERT_TRUE(run());
    ApplyScriptPaths paths;
    paths.new_executable = (update_folder / "brindova.exe").string();
    paths.running_executable = installed_executable()->string();
    paths.process_id = 1;
    const std::string bytes = read_file(update_folder / "apply_update.cmd");
    EXPECT_EQ(bytes, compose_windows_apply_script(paths));
    EXPECT_FALSE(bytes.starts_with("\xEF\xBB\xBF"));
    // Each line feed must follow exactly one carriage return: a bare line feed or a doubled
    // carriage return would show a line-end translation on writing.
    for (std::size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1)) {
        ASSERT_GT(at, 0u);
        EXPECT_EQ(bytes[at - 1], '\r') << "line end at " << at;
        if (at > 1) {
            EXPECT_NE(bytes[at - 2], '\r') << "line end at " << at;
        }
    }
    ASSERT_EQ(started.size(), 1u);
    // cmd with /C runs the script and then ends; the script path is passed as its own argument.
    EXPECT_EQ(started[0].program, "cmd");
    EXPECT_EQ(started[0].arguments, (std::vector<std::filesystem::path::string_type>{
                                        std::filesystem::path("/C").native(),
                                        (update_folder / "apply_update.cmd").native()}));
    // The paths reach the script through its environment.
    using Variable = std::pair<std::string, std::filesystem::path::string_type>;
    // Only the two executable variables, in the same order windows_apply_environment gives them.
    EXPECT_EQ(started[0].environment,
              (std::vector<Variable>{{"BRINDOVA_UPDATE_NEW_EXECUTABLE", (update_folder / "brindova.exe").native()},
                                     {"BRINDOVA_UPDATE_RUNNING_EXECUTABLE", installed_executable()->native()}}));
}

TEST_F(ApplySteps, LinuxScriptRunsUnderShDetached) {
    setup.package = platform::LINUX_UPDATE_PACKAGE;
    write_file(update_folder / "brindova", "new");
    ASSERT_TRUE(start_apply_script(update_folder, update_folder / "brindova", setup));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, "/bin/sh");
    EXPECT_EQ(started[0].arguments,
              (std::vector<std::filesystem::path::string_type>{(update_folder / "apply_update.sh").native()}));
    // The space after the id makes sure the probe names process 1 and not an id that merely begins
    // with 1.
    EXPECT_NE(read_file(update_folder / "apply_update.sh").find("kill -0 1 "), std::string::npos);
}

}  // namespace
}  // namespace brindova::updater
