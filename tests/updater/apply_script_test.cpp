#include <gtest/gtest.h>

#include <string>

#include "updater/apply_script.h"

namespace brindova::updater {
namespace {

TEST(WindowsApplyScript, SevenLinesWithoutLoaderLibrary) {
    ApplyScriptPaths paths;
    paths.new_executable = R"(C:\Users\ana\AppData\Local\Temp\brindova_update\brindova.exe)";
    paths.running_executable = R"(C:\Jogos\Brindova\brindova.exe)";
    EXPECT_EQ(compose_windows_apply_script(paths),
              "@echo off\r\n"
              "for /L %%i in (1,1,10) do (\r\n"
              "  copy /Y \"C:\\Users\\ana\\AppData\\Local\\Temp\\brindova_update\\brindova.exe\" "
              "\"C:\\Jogos\\Brindova\\brindova.exe\" >nul 2>&1 && goto copied_exe\r\n"
              "  ping 127.0.0.1 -n 2 >nul\r\n"
              ")\r\n"
              ":copied_exe\r\n"
              "start \"\" \"C:\\Jogos\\Brindova\\brindova.exe\"\r\n");
}

TEST(WindowsApplyScript, EightLinesWithLoaderLibraryAndBlanksUnchanged) {
    ApplyScriptPaths paths;
    paths.new_executable = R"(C:\Temp\brindova_update\BRINDOVA.EXE)";
    paths.running_executable = R"(C:\Program Files\Meu Jogo\brindova.exe)";
    paths.new_loader_library = R"(C:\Temp\brindova_update\WebView2Loader.dll)";
    paths.loader_library_target = R"(C:\Program Files\Meu Jogo\WebView2Loader.dll)";
    EXPECT_EQ(compose_windows_apply_script(paths),
              "@echo off\r\n"
              "for /L %%i in (1,1,10) do (\r\n"
              "  copy /Y \"C:\\Temp\\brindova_update\\BRINDOVA.EXE\" "
              "\"C:\\Program Files\\Meu Jogo\\brindova.exe\" >nul 2>&1 && goto copied_exe\r\n"
              "  ping 127.0.0.1 -n 2 >nul\r\n"
              ")\r\n"
              ":copied_exe\r\n"
              "copy /Y \"C:\\Temp\\brindova_update\\WebView2Loader.dll\" "
              "\"C:\\Program Files\\Meu Jogo\\WebView2Loader.dll\" >nul 2>&1\r\n"
              "start \"\" \"C:\\Program Files\\Meu Jogo\\brindova.exe\"\r\n");
}

TEST(WindowsApplyScript, PercentSignsAreDoubledSoCmdKeepsThem) {
    ApplyScriptPaths paths;
    paths.new_executable = R"(C:\Temp\100%\brindova_update\brindova.exe)";
    paths.running_executable = R"(C:\Jogos %PATH%\brindova.exe)";
    paths.new_loader_library = R"(C:\Temp\100%\brindova_update\WebView2Loader.dll)";
    paths.loader_library_target = R"(C:\Jogos %PATH%\WebView2Loader.dll)";
    const std::string script = compose_windows_apply_script(paths);
    EXPECT_NE(script.find("copy /Y \"C:\\Temp\\100%%\\brindova_update\\brindova.exe\" "
                          "\"C:\\Jogos %%PATH%%\\brindova.exe\" >nul 2>&1 && goto copied_exe\r\n"),
              std::string::npos);
    EXPECT_NE(script.find("copy /Y \"C:\\Temp\\100%%\\brindova_update\\WebView2Loader.dll\" "
                          "\"C:\\Jogos %%PATH%%\\WebView2Loader.dll\" >nul 2>&1\r\n"),
              std::string::npos);
    EXPECT_TRUE(script.ends_with("start \"\" \"C:\\Jogos %%PATH%%\\brindova.exe\"\r\n"));
    // The loop variable is the only other "%" in the file.
    EXPECT_NE(script.find("for /L %%i in"), std::string::npos);
}

TEST(PosixApplyScript, QuotesPathsForSh) {
    ApplyScriptPaths paths;
    paths.new_executable = "/tmp/brindova_update/brindova";
    paths.running_executable = "/home/ana/O'Brien $HOME `x`/brindova";
    paths.process_id = 4321;
    const std::string script = compose_posix_apply_script(paths);
    EXPECT_TRUE(script.starts_with("#!/bin/sh\n"));
    EXPECT_NE(script.find("kill -0 4321"), std::string::npos);
    EXPECT_NE(script.find("cp -- '/tmp/brindova_update/brindova' "
                          "'/home/ana/O'\\''Brien $HOME `x`/brindova'"),
              std::string::npos);
    EXPECT_TRUE(script.ends_with("'/home/ana/O'\\''Brien $HOME `x`/brindova' </dev/null >/dev/null 2>&1 &\n"));
}

}  // namespace
}  // namespace brindova::updater
