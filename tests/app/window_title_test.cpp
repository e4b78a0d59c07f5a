// The one place the title's whole text is written out; the shell's tests
// compare with window_title() so a version bump changes nothing there.

#include <gtest/gtest.h>

#include <string>

#include "app/window_title.h"
#include "updater/app_version.h"

namespace brindova {
namespace {

TEST(WindowTitle, NamesTheProgramItsVersionAndANewerRelease) {
    const std::string running(APP_VERSION);
    EXPECT_EQ(window_title(), "Brindova v" + running + " - Velmarch Multi-Window");
    EXPECT_EQ(window_title_with_update("0.2.0"),
              "Brindova v" + running + " (Nova versão v0.2.0 disponível) - Velmarch Multi-Window");
}

}  // namespace
}  // namespace brindova
