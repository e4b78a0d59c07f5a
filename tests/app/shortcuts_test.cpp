// Control+1 to Control+4 and Control+G.

#include <gtest/gtest.h>

#include "shell_fixture.h"

namespace brindova::testing {
namespace {

// handle_shortcut_key gets the key's text and returns whether it took the key.
TEST_F(ShellTest, ShortcutKeysSwitchTheView) {
    start();
    struct Case {
        const char* key;
        ViewMode before;
        bool taken;
        ViewMode after;
        std::optional<std::size_t> focus;
    };
    // Digits 1 to 4 maximise that slot, or return to the grid if it is already maximised; g or G
    // shows the grid. Other digits, other letters, text of two characters and empty text are all
    // left alone.
    const Case cases[] = {
        {"2", ViewGrid{}, true, ViewMaximized{1}, 1u},
        {"2", ViewMaximized{1}, true, ViewGrid{}, std::nullopt},
        {"4", ViewMaximized{1}, true, ViewMaximized{3}, 3u},
        {"g", ViewMaximized{0}, true, ViewGrid{}, std::nullopt},
        {"G", ViewGrid{}, true, ViewGrid{}, std::nullopt},
        {"5", ViewGrid{}, false, ViewGrid{}, 0u},
        {"0", ViewGrid{}, false, ViewGrid{}, 0u},
        {"h", ViewMaximized{2}, false, ViewMaximized{2}, 0u},
        {"12", ViewGrid{}, false, ViewGrid{}, 0u},
        {"", ViewGrid{}, false, ViewGrid{}, 0u},
    };
    for (const Case& c : cases) {
        app->view = c.before;
        // A value of 0 stands for a request still waiting: keys that are taken replace it with the
        // new slot or clear it, while keys that are not taken leave it at 0.
        app->focus_request = 0;  // a request still waiting
        app->color_editor_slot = 2;
        app->url_input_slot = 2;
        app->rename_slot = 1;
        app->webviews.slots[0].applied_bounds = LogicalRect{};
        EXPECT_EQ(app->handle_shortcut_key(c.key), c.taken) << c.key;
        EXPECT_EQ(app->view, c.after) << c.key;
        EXPECT_EQ(app->focus_request, c.focus) << c.key;
        // A taken key closes the colour editor and the address input, keeps the rename in
        // progress, and forgets slot 0's applied place so it gets placed again.
        EXPECT_EQ(app->color_editor_slot.has_value(), !c.taken) << c.key;
        EXPECT_EQ(app->url_input_slot.has_value(), !c.taken) << c.key;
        EXPECT_EQ(app->rename_slot, 1u) << c.key;
        EXPECT_EQ(app->webviews.slots[0].applied_bounds.has_value(), !c.taken) << c.key;
    }
    // Switching the view alone never writes the settings file.
    EXPECT_FALSE(config_file_exists());
}

TEST_F(ShellTest, DigitForAClosedSlotOpensItAndWritesTheSettingsAtOnce) {
    start(false);
    app->config.slots[2].active = false;
    loop().deliver_resumed(*app);
    ASSERT_FALSE(app->webviews.slots[2].webview);
    // Key 3 means slot index 2, which is closed here, so the key opens it.
    EXPECT_TRUE(app->handle_shortcut_key("3"));
    EXPECT_TRUE(app->config.slots[2].active);
    ASSERT_TRUE(config_file_exists());
    // The settings are already on disk when the key returns, without waiting for a frame.
    EXPECT_TRUE(AppConfig::load().slots[2].active);
    frame();
    // The slot's browser is created by the next frame, not by the key.
    EXPECT_TRUE(app->webviews.slots[2].webview);
}

}  // namespace
}  // namespace brindova::testing
