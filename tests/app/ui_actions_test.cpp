// Applying the interface's actions after a frame.

#include <gtest/gtest.h>

#include <functional>

#include "shell_fixture.h"

namespace brindova::testing {
namespace {

// Settings actions return true when they changed a saved setting, and view actions return false.
// The cases run in order on one app, so each starts from the state the earlier ones left.
TEST_F(ShellTest, SettingsActionsChangeTheirSettingAndSaySo) {
    start();
    struct Case {
        const char* name;
        UiAction action;
        std::function<bool(const App&)> holds;
        bool settings_changed;
    };
    // Renaming trims ordinary spaces, no-break spaces and tabs, and a blank name falls back to the
    // slot's default label. Slot indices 4 and 9 lie past the four slots and change nothing.
    const Case cases[] = {
        {"close slot", action(UiActionKind::ToggleSlotActive, 1),
         [](const App& a) { return !a.config.slots[1].active; }, true},
        {"unmute slot", action(UiActionKind::ToggleSlotMuted, 2),
         [](const App& a) { return !a.config.slots[2].muted; }, true},
        {"mute slot", action(UiActionKind::ToggleSlotMuted, 0),
         [](const App& a) { return a.config.slots[0].muted; }, true},
        {"colour", action(UiActionKind::SetSlotColor, 0, "#123456"),
         [](const App& a) { return a.config.slots[0].color_hex == "#123456"; }, true},
        {"rename trims", action(UiActionKind::RenameSlot, 1, " \u00A0Conta B\t"),
         [](const App& a) { return a.config.slots[1].label == "Conta B"; }, true},
        {"blank name", action(UiActionKind::RenameSlot, 2, "   "),
         [](const App& a) { return a.config.slots[2].label == "Janela 3"; }, true},
        {"auto zoom", action(UiActionKind::ToggleAutoZoom),
         [](const App& a) { return !a.config.auto_zoom; }, true},
        {"aspect lock", action(UiActionKind::ToggleAspectLock),
         [](const App& a) { return !a.config.lock_aspect_ratio; }, true},
        {"eco mode", action(UiActionKind::ToggleEcoMode), [](const App& a) { return !a.config.eco_mode; },
         true},
        {"maximise open slot", action(UiActionKind::MaximizeSlot, 3),
         [](const App& a) {
             // Maximising also asks for focus on that slot; going back to the grid clears the
             // request.
             return a.view == ViewMode{ViewMaximized{3}} && a.focus_request == 3u;
         },
         false},
        {"grid", action(UiActionKind::ShowGrid),
         [](const App& a) { return a.view == ViewMode{ViewGrid{}} && !a.focus_request; }, false},
        {"slot 4 ignored", action(UiActionKind::ToggleSlotMuted, 4),
         [](const App& a) { return a.config.slots[3].muted; }, false},
        {"slot 9 ignored", action(UiActionKind::RenameSlot, 9, "x"),
         [](const App& a) { return a.config.slots[0].label != "x"; }, false},
    };
    // Each case checks both the returned flag and its own condition on the app.
    for (const Case& c : cases) {
        EXPECT_EQ(app->apply_ui_actions({c.action}), c.settings_changed) << c.name;
        EXPECT_TRUE(c.holds(*app)) << c.name;
    }
}

// Maximising a closed slot opens it, which counts as a settings change. It also closes the colour
// and address editors but leaves the rename editor open, and marks the shown slots to be placed
// again.
TEST_F(ShellTest, MaximiseAndGridReleaseTheEditorsAndPlaceShownSlotsAgain) {
    start();
    settle();
    app->color_editor_slot = 1;
    app->url_input_slot = 1;
    app->rename_slot = 2;
    app->config.slots[3].active = false;
    EXPECT_TRUE(app->apply_ui_actions({action(UiActionKind::MaximizeSlot, 3)}));
    EXPECT_TRUE(app->config.slots[3].active);
    EXPECT_FALSE(app->color_editor_slot || app->url_input_slot);
    EXPECT_EQ(app->rename_slot, 2u);
    // The refresh count of 2 and the cleared applied bounds are the marks that the slot is to be
    // placed again.
    EXPECT_EQ(app->webviews.slots[0].bounds_refresh, 2);
    EXPECT_FALSE(app->webviews.slots[0].applied_bounds);
}

// Closing the maximised slot falls back to the grid view but leaves the colour editor as it was.
TEST_F(ShellTest, ClosingTheMaximisedSlotReturnsToTheGrid) {
    start();
    maximize(2);
    app->color_editor_slot = 0;
    EXPECT_TRUE(app->apply_ui_actions({action(UiActionKind::ToggleSlotActive, 2)}));
    EXPECT_EQ(app->view, ViewMode{ViewGrid{}});
    EXPECT_EQ(app->color_editor_slot, 0u);  // no editor release here
}

// Navigating stores the address in both the config and the slot's record, and counts as a settings
// change. Reload and back do not count, and slot 5 is ignored, so only three calls reach the
// browser.
TEST_F(ShellTest, BrowserActionsReachTheSlotsBrowser) {
    start();
    settle();
    EXPECT_TRUE(app->apply_ui_actions({action(UiActionKind::NavigateSlot, 1, "https://velmarch.com/x")}));
    EXPECT_FALSE(app->apply_ui_actions(
        {action(UiActionKind::ReloadSlot, 1), action(UiActionKind::GoBack, 1), action(UiActionKind::GoBack, 5)}));
    EXPECT_EQ(browser(1).call_log(),
              (std::vector<std::string>{"navigate(https://velmarch.com/x)", "reload()", "go_back()"}));
    EXPECT_EQ(app->config.slots[1].url, "https://velmarch.com/x");
    EXPECT_EQ(app->webviews.slots[1].url, "https://velmarch.com/x");

    // Without a browser only the address is stored.
    app->config.slots[2].active = false;
    frame();
    EXPECT_TRUE(app->apply_ui_actions({action(UiActionKind::NavigateSlot, 2, "https://a.example/")}));
    EXPECT_EQ(app->config.slots[2].url, "https://a.example/");
}

// The step starts from the zoom the browser last showed. If there is none, it starts from the
// stored custom zoom or from a base that depends on the view and on auto zoom. The result is
// stored as the custom zoom of the current view only.
TEST_F(ShellTest, ZoomStepStartsFromTheShownZoomAndStaysInRange) {
    start();
    struct Case {
        const char* name;
        ViewMode view;
        std::optional<double> applied;
        std::optional<float> custom;
        bool auto_zoom;
        float delta;
        float expected;
    };
    // Worked from the expectations: 1.48 + 0.05 = 1.53 is held at 1.5, and 0.37 - 0.05 = 0.32 is
    // held at 0.35. With nothing shown, the grid base is 0.5, and the maximised base is 0.65 with
    // auto zoom and 0.8 without. A custom 2.0 is first held at 1.5, so stepping down gives 1.45,
    // not 1.95.
    const Case cases[] = {
        {"shown 1.48 up", ViewMaximized{0}, 1.48, std::nullopt, true, 0.05f, 1.5f},
        {"shown 0.37 down", ViewMaximized{0}, 0.37, std::nullopt, true, -0.05f, 0.35f},
        {"grid shown 0.5", ViewGrid{}, 0.5, std::nullopt, true, 0.05f, 0.55f},
        {"never shown, grid", ViewGrid{}, std::nullopt, std::nullopt, true, 0.05f, 0.55f},
        {"never shown, grid custom", ViewGrid{}, std::nullopt, 2.0f, true, -0.05f, 1.45f},
        {"never shown, max auto", ViewMaximized{0}, std::nullopt, std::nullopt, true, 0.05f, 0.7f},
        {"never shown, max fixed", ViewMaximized{0}, std::nullopt, std::nullopt, false, -0.05f, 0.75f},
        {"never shown, max custom", ViewMaximized{0}, std::nullopt, 0.9f, true, 0.05f, 0.95f},
    };
    for (const Case& c : cases) {
        const bool maximized = std::holds_alternative<ViewMaximized>(c.view);
        app->view = c.view;
        app->config.auto_zoom = c.auto_zoom;
        app->webviews.slots[0].applied_zoom = c.applied;
        SlotConfig& slot = app->config.slots[0];
        // Only the custom zoom of the case's view is set and the other is cleared, so the check
        // after the step shows the other stayed empty.
        slot.custom_grid_zoom = maximized ? std::nullopt : c.custom;
        slot.custom_max_zoom = maximized ? c.custom : std::nullopt;
        EXPECT_TRUE(app->apply_ui_actions({action(UiActionKind::ZoomStep, 0, {}, c.delta)})) << c.name;
        const std::optional<float> stored = maximized ? slot.custom_max_zoom : slot.custom_grid_zoom;
        ASSERT_TRUE(stored.has_value()) << c.name;
        EXPECT_FLOAT_EQ(*stored, c.expected) << c.name;
        EXPECT_EQ(maximized ? slot.custom_grid_zoom : slot.custom_max_zoom, std::nullopt) << c.name;
    }
}

// Reset clears only the maximised custom zoom and turns auto zoom on; the grid zoom of 0.6 stays.
TEST_F(ShellTest, ResetZoomClearsOnlyTheMaximisedZoomAndTurnsAutoOn) {
    start();
    app->config.auto_zoom = false;
    app->config.slots[1].custom_max_zoom = 0.9f;
    app->config.slots[1].custom_grid_zoom = 0.6f;
    EXPECT_TRUE(app->apply_ui_actions({action(UiActionKind::ResetZoom, 1)}));
    EXPECT_TRUE(app->config.auto_zoom);
    EXPECT_FALSE(app->config.slots[1].custom_max_zoom);
    EXPECT_EQ(app->config.slots[1].custom_grid_zoom, 0.6f);
}

// After a failure report, each CheckForUpdates action starts a check, while installing starts only
// when a newer release is known. These actions change no saved setting, so they return false.
TEST_F(ShellTest, UpdateActionsStartWorkersOnlyFromTheRightStatus) {
    start();
    const int checks_at_start = checks_started;
    deliver(app_event::UpdateCheckFailed{"x"});
    EXPECT_FALSE(app->apply_ui_actions({action(UiActionKind::CheckForUpdates), action(UiActionKind::CheckForUpdates)}));
    EXPECT_EQ(checks_started, checks_at_start + 2);
    EXPECT_EQ(app->update_status, UpdateStatus{update_status::Checking{}});

    // Installing needs a known newer release.
    (void)app->apply_ui_actions({action(UiActionKind::InstallUpdate)});
    // With the status still Checking and no release known, an install request leaves the status as
    // it is.
    EXPECT_EQ(app->update_status, UpdateStatus{update_status::Checking{}});
    struct Report {
        AppEvent event;
        UpdateStatus status;
    };
    const Report reports[] = {
        {app_event::UpToDate{}, update_status::UpToDate{}},
        {app_event::UpdateCheckFailed{"x"}, update_status::Failed{"x"}},
        {app_event::UpdateInstallFailed{"y"}, update_status::Failed{"y"}},
    };
    // Being up to date and both failure reports leave no release to install, so each install
    // request keeps the reported status and starts no worker.
    for (const Report& report : reports) {
        deliver(report.event);
        (void)app->apply_ui_actions({action(UiActionKind::InstallUpdate)});
        EXPECT_EQ(app->update_status, report.status);
    }
    EXPECT_TRUE(installs_started.empty());

    const ReleaseInfo release{"0.2.0", "https://example.test/brindova.zip"};
    // Once a release is reported, installing moves to Updating with its version and starts one
    // install worker.
    deliver(app_event::UpdateAvailable{release});
    (void)app->apply_ui_actions({action(UiActionKind::InstallUpdate)});
    EXPECT_EQ(app->update_status, UpdateStatus{update_status::Updating{"0.2.0"}});
    // An install under way is not started again.
    (void)app->apply_ui_actions({action(UiActionKind::InstallUpdate)});
    EXPECT_EQ(app->update_status, UpdateStatus{update_status::Updating{"0.2.0"}});
    // The second request during Updating started nothing, so only one release was handed to the
    // installer.
    EXPECT_EQ(installs_started, std::vector<ReleaseInfo>{release});
}

// Saving replaces the first stored entry with the same slot and origin, keeping its place, and
// leaves later entries alone. The origin is compared after lower-casing and dropping the trailing
// slash, and the user name is trimmed.
TEST_F(ShellTest, SaveCredentialReplacesTheFirstEntryOfSlotAndOrigin) {
    start();
    // The first entry's password stayed sealed in this run (its key is not at
    // hand); the new password replaces it whole.
    app->credentials = {
        {1, "https://other.example", "x", "1"},
        {2, "https://velmarch.com", "old", "", "brindova-protected:other:sealed"},
        {2, "https://velmarch.com", "older", "3"},
    };
    app->webviews.slots[1].credentials_sent = true;
    // The slot is zero-based index 1, stored in entries as 2, since entries number slots from one.
    app->pending_credential = PendingCredential{"HTTPS://Velmarch.com/", " novo ", "senha", 1};
    EXPECT_FALSE(app->apply_ui_actions({action(UiActionKind::SaveCredential)}));
    EXPECT_FALSE(app->pending_credential);
    EXPECT_EQ(app->credentials, (std::vector<SavedCredential>{
                                    {1, "https://other.example", "x", "1"},
                                    {2, "https://velmarch.com", "novo", "senha"},
                                    {2, "https://velmarch.com", "older", "3"},
                                }));
    // Clearing the sent flag lets the new login be sent to slot 1 again.
    EXPECT_FALSE(app->webviews.slots[1].credentials_sent);
    ASSERT_TRUE(credentials_file_exists());
    // The file on disk reads back equal to the list in memory.
    EXPECT_EQ(CredentialStorage().load(), app->credentials);

    app->pending_credential = PendingCredential{"https://new.example", "u", "p", 3};
    (void)app->apply_ui_actions({action(UiActionKind::SaveCredential)});
    // A new slot and origin is appended at the end, with slot index 3 stored as 4.
    EXPECT_EQ(app->credentials.back(), (SavedCredential{4, "https://new.example", "u", "p"}));
}

// Saving with no pending question writes nothing. A pending question with an empty password adds
// no entry but still writes the file.
TEST_F(ShellTest, SaveCredentialWritesNothingWithoutAQuestion) {
    start();
    EXPECT_FALSE(app->apply_ui_actions({action(UiActionKind::SaveCredential)}));
    EXPECT_FALSE(credentials_file_exists());
    // An empty password stores nothing, but the file is still written.
    app->pending_credential = PendingCredential{"https://velmarch.com", "u", "", 0};
    (void)app->apply_ui_actions({action(UiActionKind::SaveCredential)});
    EXPECT_TRUE(app->credentials.empty());
    EXPECT_TRUE(credentials_file_exists());
}

// Declining remembers the login for that slot only. The same capture in slot 0 raises no question
// again, the same capture in slot 1 does, and nothing is written.
TEST_F(ShellTest, DeclinedLoginIsNotAskedAgainInThatSlot) {
    start();
    const webview_event::CredentialCaptured login{"https://velmarch.com", "ana", "pw", 0,
                                                  "https://velmarch.com/play"};
    EXPECT_TRUE(app->apply_webview_event(login));
    (void)app->apply_ui_actions({action(UiActionKind::DeclineCredential)});
    EXPECT_FALSE(app->pending_credential);
    EXPECT_FALSE(app->apply_webview_event(login));
    EXPECT_FALSE(app->pending_credential);
    webview_event::CredentialCaptured other_slot = login;
    other_slot.slot = 1;
    EXPECT_TRUE(app->apply_webview_event(other_slot));
    EXPECT_FALSE(credentials_file_exists());
}

// Clearing removes every entry of slot index 0 (stored as 1), clears that slot's sent flag, keeps
// the pending question and writes the file. It returns false because no setting changed.
TEST_F(ShellTest, ClearSavedCredentialsRemovesOnlyThatSlotsLogins) {
    start();
    app->credentials = {{1, "https://a.example", "a", "1"}, {2, "https://b.example", "b", "2"},
                        {1, "https://c.example", "c", "3"}};
    app->pending_credential = PendingCredential{"https://a.example", "a", "9", 0};
    app->webviews.slots[0].credentials_sent = true;
    EXPECT_FALSE(app->apply_ui_actions({action(UiActionKind::ClearSavedCredentials, 0)}));
    EXPECT_EQ(app->credentials, (std::vector<SavedCredential>{{2, "https://b.example", "b", "2"}}));
    EXPECT_FALSE(app->webviews.slots[0].credentials_sent);
    EXPECT_TRUE(app->pending_credential.has_value());
    EXPECT_TRUE(credentials_file_exists());

    // With the file removed and no entry for slot index 2, clearing writes no file.
    std::filesystem::remove(credentials_path());
    (void)app->apply_ui_actions({action(UiActionKind::ClearSavedCredentials, 2)});
    EXPECT_FALSE(credentials_file_exists());
}

TEST_F(ShellTest, SettingsAreWrittenOnceAfterTheFrameThatChangedThem) {
    start();
    // The actions only report the change; the frame's one save is the only
    // writer.
    EXPECT_TRUE(app->apply_ui_actions({action(UiActionKind::ToggleAspectLock),
                                       action(UiActionKind::MaximizeSlot, 1)}));
    app->config.slots[2].active = false;
    // Maximising a closed slot opens it, which is a settings change, yet the action itself still
    // writes nothing.
    EXPECT_TRUE(app->apply_ui_actions({action(UiActionKind::MaximizeSlot, 2)}));
    EXPECT_FALSE(config_file_exists());
    // The grid view and a reload change no setting. Changes reported by the earlier direct calls
    // are not saved by this frame either, so no file appears.
    frame({action(UiActionKind::ShowGrid), action(UiActionKind::ReloadSlot, 0)});
    EXPECT_FALSE(config_file_exists());
    frame({action(UiActionKind::ToggleEcoMode), action(UiActionKind::ToggleSlotMuted, 0)});
    // This frame's own toggles changed settings, so the frame saves once after applying them.
    ASSERT_TRUE(config_file_exists());
    // Written after the last action: the file holds both changes.
    const AppConfig stored = AppConfig::load();
    EXPECT_FALSE(stored.eco_mode);
    EXPECT_TRUE(stored.slots[0].muted);
}

}  // namespace
}  // namespace brindova::testing
