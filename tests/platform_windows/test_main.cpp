// The Windows services' test program. Started with "--write-arguments <file>"
// it is instead the child that the process tests start: it writes the
// arguments it received, as CommandLineToArgvW reads its command line, to the
// file (each one followed by a NUL, as UTF-8) and ends.

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/windows/win32_error_text.h"

namespace {

int write_arguments() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr || count < 3) return 2;
    std::string text;
    for (int index = 3; index < count; ++index) {
        text += brindova::platform::win32::to_utf8(arguments[index]);
        text.push_back('\0');
    }
    // Written whole under a temporary name, then renamed, so the waiting test
    // never reads half of it.
    const std::wstring target = arguments[2];
    const std::wstring partial = target + L".partial";
    {
        std::ofstream out(std::filesystem::path(partial), std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    const bool moved = MoveFileExW(partial.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    LocalFree(arguments);
    return moved ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--write-arguments") return write_arguments();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
