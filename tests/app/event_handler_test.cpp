// The main window's events and the update reports.

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/window_title.h"
#include "shell_fixture.h"

namespace brindova::testing {
namespace {

// Builds a key event from code, text and state; other fields keep the struct's defaults, which is
// why the held-shortcut test sets repeat itself.
platform::KeyboardInput key(platform::Key code, std::string text,
                            platform::KeyState state = platform::KeyState::Pressed) {
    platform::KeyboardInput input;
    input.key = code;
    input.text = std::move(text);
    input.state = state;
    return input;
}

class WindowEventTest : public ShellTest {
protected:
    // Every window test starts the shell and settles it first, so the slots have their browsers
    // and places before any event is sent.
    void SetUp() override {
        start();
        settle();
    }
    // Modifiers reach the shell as their own ModifiersChanged event, which must come before the
    // key. Control is sent as the left key and Shift as the right one.
    void hold_control(bool held, bool shift = false) {
        platform::Modifiers modifiers;
        modifiers.left_control = held;
        modifiers.right_shift = shift;
        loop().deliver_window_event(*app, platform::ModifiersChanged{modifiers});
    }
    void press(const platform::KeyboardInput& input) { loop().deliver_window_event(*app, input); }
};

TEST_F(WindowEventTest, ControlKeysReachTheShortcutHandler) {
    struct Case {
        const char* name;
        bool control;
        bool shift;
        platform::KeyboardInput input;
        ViewMode after;
    };
    // Each case starts from the grid, so an expected ViewGrid means the key left the view there.
    // Ctrl+2 maximizes slot index 1 and Ctrl+F1 index 0. A released key, a digit without Ctrl and
    // Ctrl+C leave the grid in place.
    const Case cases[] = {
        {"Ctrl+2", true, false, key(platform::Key::Digit2, "2"), ViewMaximized{1}},
        {"Ctrl+F1", true, false, key(platform::Key::F1, ""), ViewMaximized{0}},
        {"Ctrl+Shift+G", true, true, key(platform::Key::G, "G"), ViewGrid{}},
        {"2 without Ctrl", false, false, key(platform::Key::Digit2, "2"), ViewGrid{}},
        {"Ctrl+3 released", true, false, key(platform::Key::Digit3, "3", platform::KeyState::Released),
         ViewGrid{}},
        {"Ctrl+C", true, false, key(platform::Key::C, "c"), ViewGrid{}},
    };
    for (const Case& c : cases) {
        // The view is reset and any redraw request drained, so one case's effect cannot leak into
        // the next.
        app->view = ViewGrid{};
        hold_control(c.control, c.shift);
        (void)window().take_redraw_request();
        press(c.input);
        EXPECT_EQ(app->view, c.after) << c.name;
    }
}

TEST_F(WindowEventTest, TakenShortcutIsNotSeenByTheGuiOtherControlKeysAre) {
    bool digit_down = false;
    bool c_down = false;
    draw_in_frame = [&] {
        // KeysDown read inside the frame tells whether the key reached the GUI's input state.
        digit_down = ImGui::GetIO().KeysDown[static_cast<int>(platform::Key::Digit2)];
        c_down = ImGui::GetIO().KeysDown[static_cast<int>(platform::Key::C)];
    };
    hold_control(true);
    press(key(platform::Key::Digit2, "2"));
    frame();
    // Ctrl+2 acts and is kept from the GUI, while Ctrl+C, which is no shortcut, reaches it below.
    EXPECT_EQ(app->view, ViewMode{ViewMaximized{1}});
    EXPECT_FALSE(digit_down);
    press(key(platform::Key::C, "c"));
    frame();
    EXPECT_TRUE(c_down);
}

// Ctrl+N pressed again goes back to the grid, so a held shortcut whose key
// repeats must act once, and its repeats are not the GUI's keys either.
TEST_F(WindowEventTest, HeldShortcutActsOnceWhileItsKeyRepeats) {
    bool digit_down = false;
    draw_in_frame = [&] { digit_down = ImGui::GetIO().KeysDown[static_cast<int>(platform::Key::Digit2)]; };
    platform::KeyboardInput repeat = key(platform::Key::Digit2, "2");
    repeat.repeat = true;
    hold_control(true);
    press(key(platform::Key::Digit2, "2"));
    // Three repeats of the held key follow the first press; only that first press may toggle the
    // view.
    for (int i = 0; i < 3; ++i) press(repeat);
    frame();
    EXPECT_EQ(app->view, ViewMode{ViewMaximized{1}});
    EXPECT_FALSE(digit_down);
    // Releasing and pressing again is a new press: Ctrl+2 on the already maximized slot 1 returns
    // to the grid, which shows the repeats did not toggle it.
    press(key(platform::Key::Digit2, "2", platform::KeyState::Released));
    press(key(platform::Key::Digit2, "2"));
    EXPECT_EQ(app->view, ViewMode{ViewGrid{}});
}

TEST_F(WindowEventTest, ControlDigitGoesToTheGuiWhileATextFieldHasTheKeyboard) {
    std::string field_text;
    draw_in_frame = [&] {
        ImGui::Begin("field");
        // Focus is requested each frame until an item is active; the three frames give the field
        // time to become active before the key is sent.
        if (!ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
        ImGui::InputText("##address", &field_text);
        ImGui::End();
    };
    for (int i = 0; i < 3; ++i) frame();
    hold_control(true);
    press(key(platform::Key::Digit1, "1"));
    EXPECT_EQ(app->view, ViewMode{ViewGrid{}});

    // With the field no longer drawn, the same Ctrl+1 maximizes slot index 0.
    draw_in_frame = nullptr;
    for (int i = 0; i < 3; ++i) frame();
    hold_control(true);
    press(key(platform::Key::Digit1, "1"));
    EXPECT_EQ(app->view, ViewMode{ViewMaximized{0}});
}

TEST_F(WindowEventTest, ShortcutsKeepPriorityOverAButtonWithTheKeyboardFocus) {
    real_interface = true;
    for (int i = 0; i < 3; ++i) frame();
    // Tab puts the keyboard's focus on the first control; Enter would click it.
    press(key(platform::Key::Tab, ""));
    press(key(platform::Key::Tab, "", platform::KeyState::Released));
    for (int i = 0; i < 3; ++i) frame();
    const ProbeItem* focused = nullptr;
    for (const ProbeItem& item : probe.items()) {
        if (item.focused) focused = &item;
    }
    // Some control must hold the keyboard focus, or the test would not show the shortcut winning
    // over it.
    ASSERT_NE(focused, nullptr);
    hold_control(true);
    press(key(platform::Key::Digit3, "3"));
    hold_control(false);
    for (int i = 0; i < 3; ++i) frame();
    // Ctrl+3 maximizes slot index 2 even though a focused button could have taken the key.
    EXPECT_EQ(app->view, ViewMode{ViewMaximized{2}});
}

TEST_F(WindowEventTest, MousePressHandsTheKeyboardBackToTheWindow) {
    // A button release brings no focus call; only the right-button press below does.
    loop().deliver_window_event(*app, platform::MouseInput{platform::MouseButton::Left, false});
    EXPECT_EQ(window().focus_calls(), 0u);
    loop().deliver_window_event(*app, platform::MouseInput{platform::MouseButton::Right, true});
    // Only slot 0's browser is asked to give its focus to the parent; slot 1's is not.
    EXPECT_EQ(browser(0).call_log(), std::vector<std::string>{"give_focus_to_parent()"});
    EXPECT_EQ(browser(1).count(fake::BrowserCallKind::GiveFocusToParent), 0u);
    EXPECT_EQ(window().focus_calls(), 1u);
    EXPECT_TRUE(window().redraw_pending());
}

TEST_F(WindowEventTest, ResizeRescaleAndRegainedFocusPlaceShownSlotsAgain) {
    // Slot 3 is hidden, so a reset gives it no refresh frames.
    next_layouts[3].visible = false;
    settle();
    struct Case {
        const char* name;
        platform::WindowEvent event;
        bool resets;
    };
    const Case cases[] = {
        {"resized", platform::Resized{{1200, 800}}, true},
        {"scale", platform::ScaleFactorChanged{1.5}, true},
        {"focus gained", platform::Focused{true}, true},
        {"focus lost", platform::Focused{false}, false},
    };
    for (const Case& c : cases) {
        // Every slot is first marked placed with no refresh pending, so what follows shows this
        // event's effect alone.
        for (WebViewSlot& record : app->webviews.slots) {
            record.applied_bounds = LogicalRect{};
            record.bounds_refresh = 0;
        }
        (void)window().take_redraw_request();
        loop().deliver_window_event(*app, c.event);
        // 2 is PLACE_REFRESH_FRAMES, set on shown slots when the layout is invalidated; losing
        // focus leaves the count at 0.
        EXPECT_EQ(app->webviews.slots[0].bounds_refresh, c.resets ? 2 : 0) << c.name;
        EXPECT_EQ(app->webviews.slots[0].applied_bounds.has_value(), !c.resets) << c.name;
        EXPECT_EQ(app->webviews.slots[3].bounds_refresh, 0) << c.name;  // hidden
        if (c.resets) {
            EXPECT_TRUE(window().redraw_pending()) << c.name;
        }
    }
}

TEST_F(WindowEventTest, CloseSavesAndNothingRunsAfterwards) {
    loop().deliver_window_event(*app, platform::CloseRequested{});
    EXPECT_TRUE(config_file_exists());
    EXPECT_FALSE(credentials_file_exists());
    EXPECT_EQ(loop().exit_calls(), 1u);
    // Counted after the close: the frame, event, wake and second close below must run none.
    const int frames_before = frames_run;
    frame({action(UiActionKind::ToggleEcoMode)});
    (void)app->event_proxy.send_event(app_event::UpdateInstallStarted{});
    loop().deliver_user_wake(*app);
    loop().deliver_window_event(*app, platform::CloseRequested{});
    EXPECT_EQ(frames_run, frames_before);
    EXPECT_EQ(loop().exit_calls(), 1u);
    EXPECT_TRUE(app->config.eco_mode);
}

TEST_F(WindowEventTest, EventsOfAnotherWindowAreIgnored) {
    // An id one past the main window's stands for another window: no exit and no saved config.
    loop().deliver_window_event(*app, platform::CloseRequested{}, window().id() + 1);
    EXPECT_FALSE(loop().exit_called());
    EXPECT_FALSE(config_file_exists());
}

TEST_F(ShellTest, UpdateReportsSetStatusAndTitle) {
    start();
    const std::string plain = window_title();
    struct Case {
        AppEvent event;
        UpdateStatus status;
        std::string title;
    };
    // Each update report replaces the status. The title keeps the last available version through
    // UpToDate and through failures. A web-view event leaves status and title as they were and
    // asks for no redraw.
    const Case cases[] = {
        {app_event::UpdateAvailable{{"0.2.0", "https://x/a.zip"}},
         update_status::Available{{"0.2.0", "https://x/a.zip"}},
         window_title_with_update("0.2.0")},
        {app_event::UpdateAvailable{{"0.3.0", "https://x/b.zip"}},
         update_status::Available{{"0.3.0", "https://x/b.zip"}},
         window_title_with_update("0.3.0")},
        {app_event::UpToDate{}, update_status::UpToDate{},
         window_title_with_update("0.3.0")},
        {app_event::UpdateCheckFailed{"Falha ao verificar: rede"}, update_status::Failed{"Falha ao verificar: rede"},
         window_title_with_update("0.3.0")},
        {app_event::UpdateInstallFailed{"Falha ao baixar: 404"}, update_status::Failed{"Falha ao baixar: 404"},
         window_title_with_update("0.3.0")},
        {app_event::WebView{webview_event::Shortcut{"2"}}, update_status::Failed{"Falha ao baixar: 404"},
         window_title_with_update("0.3.0")},
    };
    EXPECT_EQ(window().attributes().title, plain);
    for (const Case& c : cases) {
        (void)window().take_redraw_request();
        (void)app->event_proxy.send_event(c.event);
        loop().deliver_user_wake(*app);
        EXPECT_EQ(app->update_status, c.status);
        EXPECT_EQ(window().title(), c.title);
        // Only the update reports ask for a frame.
        EXPECT_EQ(window().redraw_pending(), !std::holds_alternative<app_event::WebView>(c.event));
    }
    // The wake-up of a web-view event is not applied a second time.
    EXPECT_EQ(app->view, ViewMode{ViewGrid{}});
    EXPECT_FALSE(loop().exit_called());
}

TEST_F(ShellTest, UpdateReportBeforeTheWindowChangesOnlyTheStatus) {
    start(false);
    (void)app->event_proxy.send_event(app_event::UpdateAvailable{{"0.2.0", "https://x/a.zip"}});
    loop().deliver_user_wake(*app);
    const UpdateStatus expected = update_status::Available{{"0.2.0", "https://x/a.zip"}};
    EXPECT_EQ(app->update_status, expected);
    // The window made on resume gets the plain title: the report that came before it changed only
    // the status.
    loop().deliver_resumed(*app);
    EXPECT_EQ(window().attributes().title, window_title());
}

}  // namespace
}  // namespace brindova::testing
