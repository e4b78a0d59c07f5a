// Slots whose browser cannot be made, cannot start, or whose process ends:
// bounded retries, the reason printed once and drawn in the slot's area, and
// the page brought back.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "shell_fixture.h"

namespace brindova::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using platform::ProcessFailureKind;

constexpr const char* GAME = "https://velmarch.com/play";

// Counts newline characters, so each complete line of captured stderr counts once and a trailing
// fragment with no newline is not counted.
std::size_t line_count(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Adds helpers to the shared shell fixture that read the fake backend's call log and the interface
// probe, so tests can count browser creations and find the failure text drawn for a slot.
class SlotRecoveryTest : public ShellTest {
protected:
    // Counts the log lines that begin with a browser creation call. With four slots, one round of
    // attempts adds four, as the first test expects after start().
    std::size_t creation_attempts() const {
        return static_cast<std::size_t>(std::count_if(
            backend.log().begin(), backend.log().end(),
            [](const std::string& line) { return line.starts_with("create_browser("); }));
    }

    // The pointer moves over the window, with the frames it asks for.
    void pointer_moves(int count) {
        // Each move uses a different x position, so every event is a real movement rather than a
        // repeat at the same spot.
        for (int i = 0; i < count; ++i) {
            loop().deliver_window_event(*app, platform::CursorMoved{10.0 + i, 10.0});
            loop().deliver_about_to_wait(*app);
            frame();
        }
    }

    // Slot indices are zero-based while the drawn text numbers windows from one, so slot 0 is
    // matched by "janela 1". Returns null when no label for that slot is drawn.
    const ProbeItem* failure_text_in(std::size_t slot) const {
        for (const ProbeItem& item : probe.items()) {
            if (item.control == ProbeControl::Label && item.caption.starts_with("Falha ao criar WebView") &&
                item.caption.find("janela " + std::to_string(slot + 1)) != std::string::npos) {
                return &item;
            }
        }
        return nullptr;
    }
};

// The pauses between rounds double from one second and stop growing at thirty, so the table 1, 2,
// 4, 8, 16, 30, 30 walks past the cap twice.
TEST_F(SlotRecoveryTest, RefusingRuntimeIsTriedAfterPausesThatDoubleToThirtySecondsAndAsksForNoFrame) {
    // Every creation fails with the same reason, so each slot keeps failing in every round.
    backend.fail_browser_creation("runtime ausente");
    ::testing::internal::CaptureStderr();
    start();
    EXPECT_EQ(creation_attempts(), 4u);
    frame();  // the first frame, which the resume asked for
    // After the first frame nothing more is requested, so a failing slot alone never keeps the
    // window redrawing.
    EXPECT_FALSE(window().redraw_pending());

    for (const int pause : {1, 2, 4, 8, 16, 30, 30}) {
        SCOPED_TRACE(pause);
        // Each pause is measured from the moment the previous round ran, which the loop leaves in
        // now.
        const SteadyTime failed_at = now;
        EXPECT_EQ(sleep_until(), failed_at + seconds(pause));
        EXPECT_FALSE(window().redraw_pending()) << "the failure asks for no frame";
        const std::size_t attempts = creation_attempts();
        // Input before the instant draws frames, but no attempt is made.
        now = failed_at + seconds(pause) - milliseconds(1);
        pointer_moves(20);
        EXPECT_EQ(creation_attempts(), attempts);
        wake_at(failed_at + seconds(pause));
        // One round at the due instant retries all four slots together.
        EXPECT_EQ(creation_attempts(), attempts + 4);
        EXPECT_FALSE(window().redraw_pending());
    }
    const std::string errors = ::testing::internal::GetCapturedStderr();
    // Seven retry rounds plus the first attempt all fail with an unchanged reason, yet only one
    // line per slot is printed: four in all.
    EXPECT_EQ(line_count(errors), 4u) << errors;
    for (int id = 1; id <= 4; ++id) {
        EXPECT_NE(errors.find("Falha ao criar WebView da janela " + std::to_string(id) + ": runtime ausente\n"),
                  std::string::npos);
    }
}

// With two different reasons in turn, each slot prints once per reason. Four slots times two
// messages gives eight lines, though three rounds run.
TEST_F(SlotRecoveryTest, FailureLineIsWrittenOncePerSlotAndMessage) {
    backend.fail_browser_context_creation("perfil inutilizável");
    ::testing::internal::CaptureStderr();
    start();
    frame();
    wake_at(now + seconds(1));
    // Clearing the context failure and failing creation instead changes the reason, which is what
    // lets a second line appear for each slot.
    backend.fail_browser_context_creation(std::nullopt);
    backend.fail_browser_creation("runtime ausente");
    wake_at(now + seconds(2));
    wake_at(now + seconds(4));
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(line_count(errors), 8u) << errors;
    EXPECT_NE(errors.find("janela 3: perfil inutilizável\n"), std::string::npos);
    EXPECT_NE(errors.find("janela 3: runtime ausente\n"), std::string::npos);
}

// A slot counts as recovered only once its browser starts loading a page, not when the browser is
// made.
TEST_F(SlotRecoveryTest, BrowserMadeAndShowingAPageEndsTheFailureAndTheLongPause) {
    backend.fail_browser_creation("runtime ausente");
    start();
    frame();
    wake_at(now + seconds(1));
    // After rounds at 1 s and 2 s the pause has grown to 4 s, and the later failure is shown to
    // forget this.
    wake_at(now + seconds(2));  // the next pause is 4 s
    backend.fail_browser_creation(std::nullopt);
    wake_at(now + seconds(4));
    ASSERT_EQ(backend.live_browsers().size(), 4u);
    // The browser exists now, but the failure stays until a page load starts.
    EXPECT_TRUE(app->webviews.slots[0].recovery.failure) << "shown until a page shows";
    browser(0).page_load(platform::PageLoadKind::Started, GAME);
    // The page load event is handled in the about-to-wait pass, so the failure clears there.
    loop().deliver_about_to_wait(*app);
    EXPECT_FALSE(app->webviews.slots[0].recovery.failure);

    // Failing again, it starts over from one second.
    browser(0).fail_start("o processo da página terminou");
    ::testing::internal::CaptureStderr();
    // The start failure is handled in this pass, which prints the new reason and asks for a frame.
    loop().deliver_about_to_wait(*app);
    ASSERT_TRUE(loop().deliver_redraw_if_requested(*app)) << "the new reason is drawn";
    // Having recovered, the slot counts its pause from one second again instead of continuing at
    // eight.
    EXPECT_EQ(sleep_until(), now + seconds(1));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Falha ao criar WebView da janela 1: o processo da página terminou\n");
}

// A browser that fails to start is released and its slot left empty, then made again after the
// one-second pause, while the other slots keep their browsers.
TEST_F(SlotRecoveryTest, BrowserThatFailsToStartIsReleasedAndMadeAgainAfterThePause) {
    start();
    settle();
    fake::FakeBrowser& failed = browser(1);
    failed.fail_start("o processo da página terminou");
    ::testing::internal::CaptureStderr();
    frame();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Falha ao criar WebView da janela 2: o processo da página terminou\n");
    EXPECT_TRUE(failed.released());
    EXPECT_FALSE(app->webviews.slots[1].webview);
    loop().deliver_about_to_wait(*app);
    ASSERT_TRUE(loop().deliver_redraw_if_requested(*app)) << "the reason is drawn";
    EXPECT_EQ(sleep_until(), now + seconds(1));
    wake_at(now + seconds(1));
    ASSERT_TRUE(app->webviews.slots[1].webview);
    // The new browser is a different fake object; the released one is not reused.
    EXPECT_NE(&failed, &browser(1));
    for (std::size_t slot : {0u, 2u, 3u}) EXPECT_FALSE(browser(slot).released()) << slot;
}

// Closing a slot drops it from the retry rounds, and reopening it tries at once instead of waiting
// out the pause.
TEST_F(SlotRecoveryTest, ClosedSlotStopsTryingAndReopenedTriesAtOnce) {
    backend.fail_browser_creation("runtime ausente");
    start();
    frame();
    // Closes slots 0 to 2, while slot 3 stays open and failing.
    for (std::size_t slot = 0; slot < 3; ++slot) app->config.slots[slot].active = false;
    frame();
    const std::size_t before = creation_attempts();
    wake_at(now + seconds(1));
    // Only slot 3 is still open, so the round makes one attempt instead of four.
    EXPECT_EQ(creation_attempts(), before + 1) << "only the open slot tries";
    app->config.slots[3].active = false;
    frame();
    // With no open failing slot left, no retry deadline remains, so the loop has no wake time.
    EXPECT_EQ(sleep_until(), std::nullopt) << "nothing left to try: the loop sleeps without a bound";
    backend.fail_browser_creation(std::nullopt);
    // After reopening through the interface action, the next frame makes the attempt with no wake
    // needed.
    frame({action(UiActionKind::ToggleSlotActive, 3)});
    frame();
    // Two attempts have been made since the count was taken: the one-second round and the one on
    // reopening.
    EXPECT_EQ(creation_attempts(), before + 2);
    EXPECT_TRUE(app->webviews.slots[3].webview);
}

// A window with zero inner size is treated as minimised. The loop sets no wake time for the
// failing slots even five seconds later, and asks for no frame.
TEST_F(SlotRecoveryTest, MinimisedWindowDoesNotWakeForAttempts) {
    backend.fail_browser_creation("runtime ausente");
    start();
    frame();
    window().set_inner_size({0, 0});
    now += seconds(5);
    EXPECT_EQ(sleep_until(), std::nullopt);
    EXPECT_FALSE(window().redraw_pending());
}

// --- What the player sees -------------------------------------------------

TEST_F(SlotRecoveryTest, FailureIsDrawnInTheSlotsAreaUntilABrowserShowsAPage) {
    // The probe records the interface as it is really drawn, so the drawn labels can be searched.
    real_interface = true;
    backend.fail_browser_creation("runtime ausente");
    start();
    frame();
    // Each of the SLOT_COUNT slots shows its own numbered reason.
    for (std::size_t slot = 0; slot < SLOT_COUNT; ++slot) {
        const ProbeItem* text = failure_text_in(slot);
        ASSERT_NE(text, nullptr) << slot;
        EXPECT_EQ(text->caption,
                  "Falha ao criar WebView da janela " + std::to_string(slot + 1) + ": runtime ausente");
    }
    backend.fail_browser_creation(std::nullopt);
    wake_at(now + seconds(1));
    // Only slot 2 starts a page, so only its text goes away. Slot 1 has a browser but shows no
    // page, so it keeps its text.
    browser(2).page_load(platform::PageLoadKind::Started, GAME);
    loop().deliver_about_to_wait(*app);
    ASSERT_TRUE(loop().deliver_redraw_if_requested(*app));
    EXPECT_EQ(failure_text_in(2), nullptr);
    EXPECT_NE(failure_text_in(1), nullptr);
}

// --- Processes that end ---------------------------------------------------

TEST_F(SlotRecoveryTest, EndedPageProcessReloadsTheSameBrowserAndBothScriptsGoToTheNewDocument) {
    // A page process that ends is recovered by reloading the same browser. The saved login is sent
    // only to the document that loads afterwards, and after the performance script.
    start();
    settle();
    fake::FakeBrowser& page = browser(1);
    page.page_load(platform::PageLoadKind::Started, GAME);
    page.page_load(platform::PageLoadKind::Finished, GAME);
    frame();
    // Clearing the call log leaves only the calls made by the recovery to check.
    page.clear_calls();

    ::testing::internal::CaptureStderr();
    page.process_failed(ProcessFailureKind::PageProcess, "the page process crashed");
    loop().deliver_about_to_wait(*app);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "O processo da página da janela 2 terminou (the page process crashed); recarregando a página\n");
    // The reload is the only call: the browser is neither released nor made again.
    EXPECT_EQ(page.call_log(), std::vector<std::string>{"reload()"});
    EXPECT_EQ(&page, &browser(1));
    frame();
    // No saved login reaches the page until the reloaded document is there.
    const std::vector<std::string> before_commit = page.evaluated_scripts();
    EXPECT_TRUE(std::none_of(before_commit.begin(), before_commit.end(), [](const std::string& script) {
        return script.starts_with("window.location.origin");
    }));
    page.clear_calls();
    page.navigation_starting(GAME);
    page.page_load(platform::PageLoadKind::Started, GAME);
    page.page_load(platform::PageLoadKind::Finished, GAME);
    frame();
    const std::vector<std::string> scripts = page.evaluated_scripts();
    // After the reloaded document loads, exactly two scripts run, in this order: the performance
    // setting first, then the login.
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_TRUE(scripts[0].starts_with("window.__brindovaSetPerf"));
    EXPECT_TRUE(scripts[1].starts_with("window.location.origin"));
}

// When the whole browser process ends, the browser is released and a new one is made for the slot.
// It starts at the address the slot last navigated to, not its configured one.
TEST_F(SlotRecoveryTest, EndedBrowserProcessMakesANewBrowserAtTheSlotsAddress) {
    start();
    settle();
    fake::FakeBrowser& ended = browser(0);
    // Navigating to a different address first shows which address the new browser takes.
    ended.navigation_starting("https://velmarch.com/arena");
    ended.page_load(platform::PageLoadKind::Started, "https://velmarch.com/arena");
    ::testing::internal::CaptureStderr();
    ended.process_failed(ProcessFailureKind::BrowserProcess, "browser gone");
    loop().deliver_about_to_wait(*app);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "O navegador da janela 1 terminou (browser gone); criando de novo\n");
    EXPECT_TRUE(ended.released());
    // The new browser is made during the redraw that the failure asked for.
    ASSERT_TRUE(loop().deliver_redraw_if_requested(*app));
    ASSERT_TRUE(app->webviews.slots[0].webview);
    EXPECT_EQ(browser(0).setup().start_url, "https://velmarch.com/arena");
    for (std::size_t slot : {1u, 2u, 3u}) EXPECT_FALSE(browser(slot).released()) << slot;
}

// Crashes that come within QUICK_CRASH of the slot's return are backed off with the same doubling
// pauses as creation failures. A crash after a longer calm is reloaded at once again.
TEST_F(SlotRecoveryTest, SlotThatKeepsCrashingSoonAfterComingBackBacksOff) {
    start();
    settle();
    browser(2).page_load(platform::PageLoadKind::Started, GAME);
    ::testing::internal::CaptureStderr();
    browser(2).process_failed(ProcessFailureKind::PageProcess, "crashed");
    loop().deliver_about_to_wait(*app);
    // The first crash has no recent return before it, so it reloads without a pause.
    EXPECT_EQ(browser(2).count(fake::BrowserCallKind::Reload), 1u) << "the first crash reloads at once";

    // Each crash soon after the slot came back waits twice as long, with the
    // browser released and the reason in the slot's area.
    for (const int pause : {1, 2, 4, 8, 16, 30, 30}) {
        SCOPED_TRACE(pause);
        // Five seconds after each return is soon enough to count as a quick crash.
        now += seconds(5);
        fake::FakeBrowser& crashing = browser(2);
        crashing.process_failed(ProcessFailureKind::PageProcess, "crashed");
        loop().deliver_about_to_wait(*app);
        EXPECT_TRUE(crashing.released());
        ASSERT_TRUE(app->webviews.slots[2].recovery.failure);
        ASSERT_TRUE(loop().deliver_redraw_if_requested(*app)) << "the reason is drawn";
        // The slot stays empty until the pause ends; only the wake makes its browser.
        EXPECT_FALSE(app->webviews.slots[2].webview) << "not before the pause is over";
        EXPECT_EQ(sleep_until(), now + seconds(pause));
        wake_at(now + seconds(pause));
        ASSERT_TRUE(app->webviews.slots[2].webview);
        // Starting a page marks the slot as back, and the next quick-crash window counts from this
        // moment.
        browser(2).page_load(platform::PageLoadKind::Started, GAME);
    }
    const std::string errors = ::testing::internal::GetCapturedStderr();
    // The first crash plus seven backed-off ones give eight lines. Unlike creation failures, a
    // repeated crash reason is printed each time.
    EXPECT_EQ(line_count(errors), 8u) << "one line per crash";

    // A crash long after the last recovery is recovered at once again.
    now += QUICK_CRASH + seconds(1);
    fake::FakeBrowser& calm = browser(2);
    ::testing::internal::CaptureStderr();
    calm.process_failed(ProcessFailureKind::PageProcess, "crashed");
    loop().deliver_about_to_wait(*app);
    (void)::testing::internal::GetCapturedStderr();
    // The calm crash reloads the kept browser instead of releasing it.
    EXPECT_FALSE(calm.released());
    EXPECT_EQ(calm.count(fake::BrowserCallKind::Reload), 1u);
}

TEST_F(SlotRecoveryTest, ControlCharactersOfTheEnginesReasonArePrintedAsVisibleEscapes) {
    start();
    settle();
    ::testing::internal::CaptureStderr();
    browser(3).process_failed(ProcessFailureKind::PageProcess,
                              "oom\x1b[2K\r\nBrindova: atualização instalada\x07\xc2\x9b" "1m\xff");
    loop().deliver_about_to_wait(*app);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "O processo da página da janela 4 terminou (oom\\x1b[2K\\x0d\\x0aBrindova: atualização "
              "instalada\\x07\\u009b1m\\xff); recarregando a página\n");
}

}  // namespace
}  // namespace brindova::testing
