/*
 * Checks the text that the apply-script composers produce and the environment that carries paths
 * to the Windows script. The Windows scripts are compared against exact expected text: a copy
 * retried in a loop with a ping pause between tries, an optional loader-library copy after the
 * loop, and a restart through start. The environment is a list of name and path pairs in a fixed
 * order. The POSIX script is checked for its shebang, a kill -0 probe of the given process id, and
 * paths single-quoted for sh.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "updater/apply_script.h"

namespace brindova::updater {
namespace {

using Variables = std::vector<std::pair<std::string, std::string>>;

// Without a loader library the environment holds exactly two variables and the script names no
// loader. The loop tries the copy at most 10 times, with two pings of loopback as a pause after
// each failure; after the tenth failure the loop ends and control reaches the label and the start
// line all the same.
TEST(WindowsApplyScript, WithoutLoaderLibraryNoLoaderCopy) {
    ApplyScriptPaths paths;
    paths.new_executable = R"(C:\Users\ana\AppData\Local\Temp\brindova_update\brindova.exe)";
    paths.running_executable = R"(C:\Jogos\Brindova\brindova.exe)";
    EXPECT_EQ(compose_windows_apply_script(paths),
              "@echo off\r\n"
              "setlocal DisableDelayedExpansion\r\n"
              "for /L %%i in (1,1,10) do (\r\n"
              "  copy /Y \"%BRINDOVA_UPDATE_NEW_EXECUTABLE%\" \"%BRINDOVA_UPDATE_RUNNING_EXECUTABLE%\" "
              ">nul 2>&1 && goto copied_exe\r\n"
              "  ping 127.0.0.1 -n 2 >nul\r\n"
              ")\r\n"
              ":copied_exe\r\n"
              "start \"\" \"%BRINDOVA_UPDATE_RUNNING_EXECUTABLE%\"\r\n");
    EXPECT_EQ(windows_apply_environment(paths),
              (Variables{{"BRINDOVA_UPDATE_NEW_EXECUTABLE", paths.new_executable},
                         {"BRINDOVA_UPDATE_RUNNING_EXECUTABLE", paths.running_executable}}));
}

// The loader copy sits between the label and start, so it runs once after the executable loop and
// before the restart; its output is silenced and nothing checks it, so the start follows either
// way. The two loader variables come after the executable ones, new loader first.
TEST(WindowsApplyScript, WithLoaderLibraryItIsCopiedBeforeTheStart) {
    ApplyScriptPaths paths;
    paths.new_executable = R"(C:\Temp\brindova_update\BRINDOVA.EXE)";
    paths.running_executable = R"(C:\Program Files\Meu Jogo\brindova.exe)";
    paths.new_loader_library = R"(C:\Temp\brindova_update\WebView2Loader.dll)";
    paths.loader_library_target = R"(C:\Program Files\Meu Jogo\WebView2Loader.dll)";
    const std::string script = compose_windows_apply_script(paths);
    EXPECT_TRUE(script.ends_with(":copied_exe\r\n"
                                 "copy /Y \"%BRINDOVA_UPDATE_NEW_LOADER%\" \"%BRINDOVA_UPDATE_LOADER_TARGET%\" "
                                 ">nul 2>&1\r\n"
                                 "start \"\" \"%BRINDOVA_UPDATE_RUNNING_EXECUTABLE%\"\r\n"))
        << script;
    EXPECT_EQ(windows_apply_environment(paths),
              (Variables{{"BRINDOVA_UPDATE_NEW_EXECUTABLE", paths.new_executable},
                         {"BRINDOVA_UPDATE_RUNNING_EXECUTABLE", paths.running_executable},
                         {"BRINDOVA_UPDATE_NEW_LOADER", *paths.new_loader_library},
                         {"BRINDOVA_UPDATE_LOADER_TARGET", *paths.loader_library_target}}));
}

// Paths cmd would misread in a batch file's text (another code page, "%"
// expanded, "!" under delayed expansion, "&" and "^" outside quotes) stay out
// of it: the file is the same plain ASCII for all of them, and each path
// reaches the script unchanged.
TEST(WindowsApplyScript, AnyPathTravelsUnchangedOutsideTheScriptText) {
    // Each folder holds a different hard case for cmd: non-ASCII bytes, percent signs around a
    // variable name, an ampersand, a caret, exclamation marks and parentheses.
    const char* const folders[] = {
        R"(C:\Users\Jos)" "\xC3\xA9" R"(\AppData\Local\Temp)",
        R"(C:\t)" "\xC3\xA9" R"(st\A)" "\xC3\xA7\xC3\xA3" "o",
        R"(C:\Jogos %PATH% 100%)",
        R"(C:\R&D (x86)\a^b!c!)",
        R"(C:\Program Files (x86)\Brindova)",
    };
    // Paths with nothing special give the reference script; since the script text refers to paths
    // only through variable names, every folder below must yield these same bytes.
    ApplyScriptPaths plain;
    plain.new_executable = R"(C:\a\brindova.exe)";
    plain.running_executable = R"(C:\b\brindova.exe)";
    plain.new_loader_library = R"(C:\a\WebView2Loader.dll)";
    plain.loader_library_target = R"(C:\b\WebView2Loader.dll)";
    const std::string plain_script = compose_windows_apply_script(plain);
    for (const char* folder : folders) {
        ApplyScriptPaths paths;
        paths.new_executable = std::string(folder) + R"(\brindova_update\brindova.exe)";
        paths.running_executable = std::string(folder) + R"(\Brindova\brindova.exe)";
        paths.new_loader_library = std::string(folder) + R"(\brindova_update\WebView2Loader.dll)";
        paths.loader_library_target = std::string(folder) + R"(\Brindova\WebView2Loader.dll)";
        EXPECT_EQ(compose_windows_apply_script(paths), plain_script) << folder;
        const Variables variables = windows_apply_environment(paths);
        // Four entries because both loader paths are set; their positions are fixed, so indexes 0
        // to 3 match the four fields.
        ASSERT_EQ(variables.size(), 4u);
        EXPECT_EQ(variables[0].second, paths.new_executable);
        EXPECT_EQ(variables[1].second, paths.running_executable);
        EXPECT_EQ(variables[2].second, *paths.new_loader_library);
        EXPECT_EQ(variables[3].second, *paths.loader_library_target);
    }
    // Every byte below 0x80 keeps the file plain ASCII, so how cmd reads it does not depend on the
    // console code page.
    for (char c : plain_script) EXPECT_LT(static_cast<unsigned char>(c), 0x80u);
}

TEST(PosixApplyScript, QuotesPathsForSh) {
    ApplyScriptPaths paths;
    paths.new_executable = "/tmp/brindova_update/brindova";
    // The running path carries a single quote, a dollar variable and backticks, which sh would
    // split or expand outside single quotes.
    paths.running_executable = "/home/ana/O'Brien $HOME `x`/brindova";
    paths.process_id = 4321;
    const std::string script = compose_posix_apply_script(paths);
    EXPECT_TRUE(script.starts_with("#!/bin/sh\n"));
    EXPECT_NE(script.find("kill -0 4321"), std::string::npos);
    // Inside single quotes only the quote itself needs care: it becomes close-quote, escaped
    // quote, reopen, giving '\'' in place of the one quote, while the dollar sign and backticks
    // stay literal.
    EXPECT_NE(script.find("cp -- '/tmp/brindova_update/brindova' "
                          "'/home/ana/O'\\''Brien $HOME `x`/brindova'"),
              std::string::npos);
    // The restarted program runs in the background with all three standard streams on /dev/null,
    // so the script does not wait for it.
    EXPECT_TRUE(script.ends_with("'/home/ana/O'\\''Brien $HOME `x`/brindova' </dev/null >/dev/null 2>&1 &\n"));
}

}  // namespace
}  // namespace brindova::updater
