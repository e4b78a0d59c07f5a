// The Windows apply script run by the system's own cmd, between folders whose
// names cmd would misread in a batch file's text: the new executable and
// loader are copied over the installed ones and the executable is started.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "updater/update_install.h"
#include "updater_test_support.h"

namespace brindova::updater {
namespace {

using namespace std::chrono_literals;
using testing::read_file;
using testing::TempDir;
using testing::wait_until;
using testing::write_file;

// Wine's cmd reads a "%" that a variable brought in as the start of another
// variable; Windows' own cmd does not.
bool under_wine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::filesystem::path utf8_path(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// What the installed "executable" becomes: a batch file that notes its start
// beside itself.
constexpr char NEW_PROGRAM[] = "@echo off\r\necho started>\"%~dp0started.txt\"\r\n";

TEST(ApplyScriptUnderCmd, CopiesBetweenFoldersWithAccentsBlanksAndSymbolsAndStarts) {
    std::vector<std::string> folders = {
        "t\xC3\xA9st\\A\xC3\xA7\xC3\xA3o",
        "Jos\xC3\xA9 & Maria (2)",
        "a^b!c! (x86)",
    };
    if (!under_wine()) folders.push_back("100% %PATH% x");
    for (const std::string& name : folders) {
        SCOPED_TRACE(name);
        TempDir root;
        const std::filesystem::path update_folder = root.path() / utf8_path(name) / "brindova_update";
        const std::filesystem::path install_folder = root.path() / utf8_path(name + " install") / "Brindova";
        const std::filesystem::path installed = install_folder / "brindova.cmd";
        write_file(update_folder / "brindova.cmd", NEW_PROGRAM);
        write_file(update_folder / "WebView2Loader.dll", "new loader");
        write_file(installed, "@echo off\r\n");
        write_file(install_folder / "WebView2Loader.dll", "old loader");

        InstallSetup setup;
        setup.running_executable = [&]() -> Result<std::filesystem::path> { return installed; };
        const Status started = start_apply_script(update_folder, update_folder / "brindova.cmd", setup);
        ASSERT_TRUE(started) << started.error().message;

        EXPECT_TRUE(wait_until([&] { return std::filesystem::exists(install_folder / "started.txt"); }, 60s))
            << "the new program was not started";
        EXPECT_EQ(read_file(installed), NEW_PROGRAM);
        EXPECT_EQ(read_file(install_folder / "WebView2Loader.dll"), "new loader");
        // The started program may still be ending inside the folder, which
        // cannot go before it has (and the temporary folder's removal would
        // not end).
        EXPECT_TRUE(wait_until(
            [&] {
                std::error_code in_use;
                for (const char* file : {"brindova.cmd", "started.txt", "WebView2Loader.dll"}) {
                    std::filesystem::remove(install_folder / file, in_use);
                }
                return std::filesystem::remove(install_folder, in_use) && !in_use;
            },
            60s));
    }
}

}  // namespace
}  // namespace brindova::updater
