#pragma once

// Runs the application shell on the fake backend with its data folders in a
// fresh temporary directory. The frame root is scripted: each frame returns
// the actions and layouts the test queued, and records what it was given.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/app.h"
#include "config/isolated_folders.h"
#include "platform/fake/fake_backend.h"
#include "platform/fake/fake_url_opener.h"

namespace brindova::testing {

namespace fake = platform::fake;

// Four shown slots in a 2 x 2 grid of 400 x 300 points below a 28-point bar.
inline SlotLayouts grid_layouts(double zoom = 0.5) {
    SlotLayouts layouts;
    for (std::size_t slot = 0; slot < SLOT_COUNT; ++slot) {
        layouts[slot].rect = LogicalRect{static_cast<float>(slot % 2) * 400.0f,
                                         28.0f + static_cast<float>(slot / 2) * 300.0f, 400.0f, 300.0f};
        layouts[slot].zoom = zoom;
        layouts[slot].visible = true;
    }
    return layouts;
}

// Slot `shown` fills the window; the others are hidden.
inline SlotLayouts maximized_layouts(std::size_t shown, double zoom = 0.65) {
    SlotLayouts layouts;
    for (std::size_t slot = 0; slot < SLOT_COUNT; ++slot) {
        layouts[slot].zoom = 0.5;
        layouts[slot].visible = slot == shown;
    }
    layouts[shown].rect = LogicalRect{0.0f, 64.0f, 1366.0f, 756.0f};
    layouts[shown].zoom = zoom;
    return layouts;
}

inline UiAction action(UiActionKind kind, std::size_t slot = 0, std::string text = {}, float delta = 0.0f) {
    UiAction made;
    made.kind = kind;
    made.slot = slot;
    made.text = std::move(text);
    made.delta = delta;
    return made;
}

class ShellTest : public ::testing::Test {
protected:
    // The services a test run uses: the scripted frame root and recording
    // update workers.
    AppServices services() {
        AppServices made;
        made.frame_root = [this](const UiFrameInput& input, UiEditing& editing) {
            ++frames_run;
            if (real_interface) {
                UiFrameInput probed = input;
                probed.probe = &probe;
                return ui_frame(probed, editing);
            }
            last_saved_login_flags = input.has_saved_logins;
            if (draw_in_frame) draw_in_frame();
            UiFrameResult result;
            result.layouts = next_layouts;
            result.actions = std::exchange(next_actions, {});
            result.repaint_requested = std::exchange(next_repaint_requested, false);
            return result;
        };
        made.url_opener = url_opener.opener();
        made.clock = [this] { return now; };
        made.update_workers.start_check = [this](AppEventProxy) { ++checks_started; };
        made.update_workers.start_install = [this](ReleaseInfo release, AppEventProxy) {
            installs_started.push_back(std::move(release));
        };
        return made;
    }

    // Builds the App as the start-up does; `resume` also runs the first
    // resume (window, surface, browsers of the open slots).
    void start(bool resume = true) {
        auto created = backend.create_event_loop();
        ASSERT_TRUE(created.ok());
        loop_owner = std::move(*created);
        app = build_app(backend, *loop_owner, services());
        if (resume) loop().deliver_resumed(*app);
    }

    fake::FakeEventLoop& loop() { return fake::FakeBackend::fake_of(*loop_owner); }
    fake::FakeWindow& window() { return *loop().main_window(); }

    // Runs one frame with these actions (the layouts stay as set).
    void frame(UiActions actions = {}) {
        next_actions = std::move(actions);
        loop().deliver_window_event(*app, platform::RedrawRequested{});
    }

    // Maximises the slot as the interface does (its action in a frame); the
    // frames after it lay the slots out maximised.
    void maximize(std::size_t slot) {
        next_layouts = maximized_layouts(slot);
        frame({action(UiActionKind::MaximizeSlot, slot)});
    }

    // Sends an event as a worker or a slot's browser does and lets the loop
    // deliver it.
    void deliver(AppEvent event) {
        (void)app->event_proxy.send_event(std::move(event));
        loop().deliver_user_wake(*app);
    }

    // The instant the loop sleeps until, after it handled what was waiting;
    // none when it sleeps without a bound.
    std::optional<SteadyTime> sleep_until() {
        loop().deliver_about_to_wait(*app);
        const auto* until = std::get_if<platform::WaitUntil>(&loop().control_flow());
        if (until == nullptr) return std::nullopt;
        return until->deadline;
    }

    // The loop wakes at the instant it chose and runs the frame it asks for.
    void wake_at(SteadyTime instant) {
        now = instant;
        loop().deliver_about_to_wait(*app);
        (void)loop().deliver_redraw_if_requested(*app);
    }

    // Frames until every forced place refresh ran, then forgets the calls.
    void settle() {
        for (int i = 0; i < 3; ++i) frame();
        clear_browser_calls();
    }

    void clear_browser_calls() {
        for (const auto& browser : backend.browsers()) browser->clear_calls();
    }

    fake::FakeBrowser& browser(std::size_t slot) {
        return fake::FakeBackend::fake_of(*app->webviews.slots[slot].webview);
    }

    bool config_file_exists() const { return std::filesystem::exists(config_path()); }
    bool credentials_file_exists() const { return std::filesystem::exists(credentials_path()); }

    // Also cuts the Secret Service off, so saved logins never reach the
    // real keyring.
    IsolatedFolders folders;
    fake::FakeBackend backend;
    fake::FakeUrlOpener url_opener;
    std::unique_ptr<platform::EventLoop> loop_owner;
    std::unique_ptr<App> app;

    // Frames draw the program's own interface, recorded in `probe`, instead
    // of the scripted actions and layouts below.
    bool real_interface = false;
    UiProbe probe;
    SlotLayouts next_layouts = grid_layouts();
    // Extra ImGui widgets drawn inside each frame's GUI pass.
    std::function<void()> draw_in_frame;
    UiActions next_actions;
    // The next frame's root asks for another frame at once.
    bool next_repaint_requested = false;
    int frames_run = 0;
    std::array<bool, SLOT_COUNT> last_saved_login_flags{};
    int checks_started = 0;
    // The shell's clock: it stands still until a test moves it.
    SteadyTime now = std::chrono::steady_clock::now();
    std::vector<ReleaseInfo> installs_started;
};

}  // namespace brindova::testing
