// The whole run on the fake backend: start-up, the loop, the two ways out.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/browser_environment.h"
#include "platform/environment.h"
#include "shell_fixture.h"

namespace brindova::testing {
namespace {

// Casts the loop's handler to the App it really is. A reference cast that does not match throws
// std::bad_cast, which fails the test.
App& app_of(platform::EventLoopHandler& handler) { return dynamic_cast<App&>(handler); }

class RunTest : public ShellTest {
protected:
    // Scripts the steps the next event loop will run, then runs the whole program on the fake
    // backend with the fixture's services and returns its exit status.
    int run(std::vector<fake::LoopStep> steps) {
        backend.script_next_event_loop(std::move(steps));
        return run_app(backend, services());
    }
    // Returns the first event loop the backend made, which is the one run() used.
    fake::FakeEventLoop& ran_loop() { return *backend.event_loops().front(); }
};

// The browser arguments are set in the environment before the event loop exists, and they replace
// an inherited value instead of adding to it.
TEST_F(RunTest, BrowserArgumentsReplaceAnyInheritedValue) {
    folders.set("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", "--inherited");
    std::string seen_at_loop_creation;
    EXPECT_EQ(run({[&](fake::FakeEventLoop&, platform::EventLoopHandler&) {
                  seen_at_loop_creation =
                      platform::environment_variable("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS").value_or("<unset>");
              }}),
              0);
    EXPECT_EQ(seen_at_loop_creation,
              "--disable-background-timer-throttling --disable-renderer-backgrounding "
              "--disable-backgrounding-occluded-windows --disable-features=CalculateNativeWinOcclusion");
    // The four arguments are 37, 32, 40 and 46 characters long, plus three separating spaces,
    // which makes 158. So nothing inherited or trailing was added.
    EXPECT_EQ(seen_at_loop_creation.size(), 158u);
}

// In a normal run, starting writes no file. Closing the window saves the settings once, exits the
// loop once with status 0, and drops every browser.
TEST_F(RunTest, StartWritesNoFileAndClosingSavesSettingsOnceAndEndsWithSuccess) {
    bool files_after_first_frame = true;
    bool saw_browsers = false;
    const int status = run({
        fake::loop_step::resumed(),
        fake::loop_step::about_to_wait(),
        fake::loop_step::redraw_if_requested(),
        fake::loop_step::about_to_wait(),
        [&](fake::FakeEventLoop&, platform::EventLoopHandler& handler) {
            // Checked after the first frame and the next about-to-wait pass, when browsers already
            // exist.
            files_after_first_frame = config_file_exists() || credentials_file_exists();
            saw_browsers = app_of(handler).webviews.slots[0].webview != nullptr;
        },
        fake::loop_step::window_event(platform::CloseRequested{}),
        // Not reached: the loop ended.
        [&](fake::FakeEventLoop&, platform::EventLoopHandler&) { ADD_FAILURE() << "ran after close"; },
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(files_after_first_frame);
    EXPECT_TRUE(saw_browsers);
    EXPECT_TRUE(config_file_exists());
    // No login was saved during the run, so closing writes no credentials file.
    EXPECT_FALSE(credentials_file_exists());
    EXPECT_EQ(ran_loop().exit_calls(), 1u);
    // The App is gone, and with it every browser.
    EXPECT_TRUE(backend.live_browsers().empty());
}

// An install that has started saves the settings and ends the loop from the wake that delivers its
// event, with no further frame drawn.
TEST_F(RunTest, StartedInstallSavesTheSettingsAndEndsTheLoopWithoutAFrame) {
    int frames_before_install = -1;
    const int status = run({
        fake::loop_step::resumed(),
        fake::loop_step::redraw_if_requested(),
        [&](fake::FakeEventLoop& loop, platform::EventLoopHandler& handler) {
            // The pending redraw is taken here, so any later frame could only come from the
            // install handling.
            frames_before_install = frames_run;
            (void)loop.main_window()->take_redraw_request();
            (void)app_of(handler).event_proxy.send_event(app_event::UpdateInstallStarted{});
        },
        fake::loop_step::user_wake(),
        [&](fake::FakeEventLoop&, platform::EventLoopHandler&) { ADD_FAILURE() << "ran after install"; },
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(config_file_exists());
    EXPECT_EQ(ran_loop().exit_calls(), 1u);
    EXPECT_FALSE(ran_loop().main_window()->redraw_pending());
    // No frame ran between the install starting and the loop ending.
    EXPECT_EQ(frames_run, frames_before_install);
}

TEST_F(RunTest, StoredSettingsAndLoginsAreReadAtStart) {
    AppConfig stored = AppConfig::defaults();
    stored.slots[1].url = "https://velmarch.com/slot2";
    // An address made only of blanks is repaired to the default address when it is read.
    stored.slots[2].url = " \t ";
    stored.eco_mode = false;
    stored.save();
    CredentialStorage().save({{1, "https://velmarch.com", "ana", "pw"}});
    bool checked = false;
    EXPECT_EQ(run({[&](fake::FakeEventLoop&, platform::EventLoopHandler& handler) {
                  const App& started = app_of(handler);
                  EXPECT_FALSE(started.config.eco_mode);
                  EXPECT_EQ(started.webviews.slots[1].url, "https://velmarch.com/slot2");
                  // The records start from the repaired addresses.
                  EXPECT_EQ(started.webviews.slots[2].url, DEFAULT_START_URL);
                  EXPECT_EQ(started.credentials.size(), 1u);
                  EXPECT_EQ(started.update_status, UpdateStatus{update_status::Checking{}});
                  EXPECT_EQ(started.editor_rgb, (std::array<std::uint8_t, 3>{0xE5, 0x39, 0x35}));
                  EXPECT_EQ(started.view, ViewMode{ViewGrid{}});
                  // The window is made only when the loop resumes, so it is absent before the
                  // first step, while the update check is already under way.
                  EXPECT_FALSE(started.window);
                  checked = true;
              }}),
              0);
    EXPECT_TRUE(checked);
}

// When the event loop cannot be made, the error is printed with an "Error: " prefix and the run
// returns 1.
TEST_F(RunTest, LoopFailuresEndWithStatusOne) {
    backend.fail_event_loop_creation("já existe um laço");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run({}), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error: já existe um laço\n");
}

// Window creation and surface creation each fail in their own case. Either failure ends the run
// with status 1 and a message, before any settings are saved or browsers made.
TEST_F(RunTest, WindowOrSurfaceFailureEndsWithAMessageAndSavesNothing) {
    struct Case {
        bool fail_window;
        std::string message;
    };
    const Case cases[] = {
        {true, "Falha ao criar janela principal: sem display\n"},
        {false, "Falha ao criar a superfície de apresentação da janela: sem display\n"},
    };
    for (const Case& c : cases) {
        // The surface failure is cleared in the window case, so that only the window fails there.
        backend.fail_surface_creation(c.fail_window ? std::nullopt : std::optional<std::string>("sem display"));
        std::vector<fake::LoopStep> steps{
            [&](fake::FakeEventLoop& loop, platform::EventLoopHandler&) {
                // The window failure must be set on the loop before it resumes, so it is set in
                // the first step.
                if (c.fail_window) loop.fail_window_creation("sem display");
            },
            fake::loop_step::resumed(),
            fake::loop_step::window_event(platform::CloseRequested{}),
        };
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(run(std::move(steps)), 1);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message);
        EXPECT_FALSE(config_file_exists());
        EXPECT_TRUE(backend.browsers().empty());
    }
}

}  // namespace
}  // namespace brindova::testing
