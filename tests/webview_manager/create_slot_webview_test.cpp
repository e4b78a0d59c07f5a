/*
 * Drives slot browser creation through SlotHarness, whose fake backend records every browser,
 * profile context and call made on it. create takes a slot index and, optionally, a place, a
 * visibility and a zoom. Tests then compare the setup handed to the browser, the call order and
 * the slot record. Further cases cover whole_bounds rounding, profile folder reuse and
 * permissions, and a hidden start. They also cover failures after creation, which are logged and
 * kept, and a failed creation, which waits out a pause before the next try.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "assets/page_script.h"
#include "slot_test_support.h"
#include "webview_manager/slot_bounds.h"

namespace brindova {
namespace {

using platform::LogicalBounds;
using platform::MemoryTarget;
using platform::fake::BrowserCallKind;
using testing::SlotHarness;

// An empty subclass, so the tests of this file are grouped under their own name.
class CreateSlotWebview : public SlotHarness {};

// With the harness's default ids, slot index 1 has id 2, which is why its profile folder is
// profile_dir(2).
TEST_F(CreateSlotWebview, SetsUpTheBrowserAsTheProgramChooses) {
    config.slots[1].url = "https://velmarch.test/play?x=1";
    config.slots[1].muted = true;
    create(1, LogicalRect{10.0f, 28.0f, 683.0f, 410.0f}, true, 0.75);

    ASSERT_TRUE(manager.slots[1].webview);
    ASSERT_EQ(backend.browsers().size(), 1u);
    const platform::fake::FakeBrowser& browser = *backend.browsers()[0];
    const platform::BrowserSetup& setup = browser.setup();
    EXPECT_EQ(setup.start_url, "https://velmarch.test/play?x=1");
    EXPECT_EQ(setup.bounds, (LogicalBounds{10, 28, 683, 410}));
    EXPECT_TRUE(setup.visible);
    EXPECT_EQ(setup.background, (platform::Rgba8{0x0F, 0x11, 0x17, 0xFF}));
    EXPECT_FALSE(setup.zoom_controls_enabled);
    EXPECT_TRUE(setup.allow_clipboard_read);
    EXPECT_TRUE(setup.autoplay_without_gesture);
    // Compared as one exact string, so any change to the browser flags must change this
    // expectation too.
    EXPECT_EQ(setup.additional_browser_arguments,
              "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
              "--autoplay-policy=no-user-gesture-required");
    EXPECT_EQ(setup.page_script, page_script_source());
    EXPECT_EQ(browser.parent(), window.id());
    EXPECT_EQ(browser.profile_dir(), home.profile_dir(2));

    // After the creation: zoom, mute, memory target, in this order.
    EXPECT_EQ(browser.call_log(),
              (std::vector<std::string>{"set_zoom(0.75)", "set_muted(true)", "set_memory_target(normal)"}));
}

// These fields describe page state reported before the call. Creation must keep them, except that
// eco_sent and credentials_sent start over.
TEST_F(CreateSlotWebview, RecordsWhatItAppliedAndLeavesThePageStateAlone) {
    WebViewSlot& record = manager.slots[0];
    record.url = "https://reported.test";
    record.loading = true;
    record.perf_mode_sent = PerfMode::GridEco;
    record.bounds_refresh = 1;
    record.credentials_sent = true;
    const LogicalRect place{0.0f, 28.0f, 100.0f, 100.0f};

    // The record stores what was sent: the place, the visibility, the zoom, and mute false, since
    // slot 0's config is not muted.
    create(0, place, true, 0.5);

    EXPECT_EQ(record.applied_bounds, place);
    EXPECT_EQ(record.visible, true);
    EXPECT_EQ(record.applied_zoom, 0.5);
    EXPECT_EQ(record.muted_applied, false);
    EXPECT_FALSE(record.eco_sent.has_value());
    EXPECT_FALSE(record.credentials_sent);
    EXPECT_TRUE(record.web_context);
    EXPECT_EQ(record.url, "https://reported.test");
    EXPECT_TRUE(record.loading);
    EXPECT_EQ(record.perf_mode_sent, PerfMode::GridEco);
    EXPECT_EQ(record.bounds_refresh, 1);
}

// A slot that already has a browser makes create return without any backend call, ignoring the new
// place, visibility and zoom.
TEST_F(CreateSlotWebview, ASecondCallForASlotWithABrowserChangesNothing) {
    create(0);
    const std::vector<std::string> log_before = backend.log();
    const platform::Browser* browser = manager.slots[0].webview.get();

    create(0, LogicalRect{5.0f, 5.0f, 50.0f, 50.0f}, false, 1.25);

    EXPECT_EQ(backend.log(), log_before);
    EXPECT_EQ(manager.slots[0].webview.get(), browser);
    // Still the values of the first create(0), with the harness's default zoom of 0.5 and visible.
    EXPECT_EQ(manager.slots[0].applied_zoom, 0.5);
    EXPECT_EQ(manager.slots[0].visible, true);
    // Only the three follow-up calls of the first creation: zoom, mute and memory target.
    EXPECT_EQ(backend.browsers()[0]->calls().size(), 3u);
}

TEST_F(CreateSlotWebview, HandsOverAWholePlaceButRecordsItUnrounded) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    create(0, LogicalRect{10.5f, 20.4f, 0.2f, nan});

    // 10.5 rounds to 11 and 20.4 to 20. A width of 0.2 rounds to 0 but is raised to the minimum of
    // 1, and a NaN height also becomes 1.
    EXPECT_EQ(backend.browsers()[0]->setup().bounds, (LogicalBounds{11, 20, 1, 1}));
    const LogicalRect& recorded = *manager.slots[0].applied_bounds;
    EXPECT_EQ(recorded.x, 10.5f);
    EXPECT_EQ(recorded.y, 20.4f);
    EXPECT_EQ(recorded.width, 0.2f);
    EXPECT_TRUE(std::isnan(recorded.height));
}

// whole_bounds gives a signed 32-bit position and an unsigned 32-bit size of at least 1. A NaN
// position becomes 0, and values out of range or infinite saturate at the type limits.
TEST(WholeBounds, RoundsHalvesAwayFromZeroAndSaturates) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        LogicalRect rect;
        LogicalBounds expected;
    };
    // -2.5 rounds to -3 and -0.4 to 0; 1.5 gives 2 and 2.49 gives 2. An x of 3e9 caps at
    // 2147483647, and a width of 5e9 caps at 4294967295. A height of 3e9 fits unsigned and is
    // kept. A negative size, or a -inf height, becomes 1.
    const Case cases[] = {
        {{10.5f, 20.4f, 0.3f, 99.5f}, {11, 20, 1, 100}},
        {{-2.5f, -0.4f, 1.5f, 2.49f}, {-3, 0, 2, 2}},
        {{nan, nan, nan, nan}, {0, 0, 1, 1}},
        {{-5.0f, 3.0f, -40.0f, 0.0f}, {-5, 3, 1, 1}},
        {{3e9f, -3e9f, 5e9f, 3e9f}, {2147483647, -2147483647 - 1, 4294967295u, 3000000000u}},
        {{inf, -inf, inf, -inf}, {2147483647, -2147483647 - 1, 4294967295u, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rect.x << ", " << c.rect.y << ", " << c.rect.width << ", "
                                          << c.rect.height);
        EXPECT_EQ(whole_bounds(c.rect), c.expected);
    }
}

TEST_F(CreateSlotWebview, UsesTheSlotsOwnProfileFolderAlsoWhenItExists) {
    // An existing profile with content must be reused as it is, not cleared or replaced.
    std::filesystem::create_directories(home.profile_dir(3) / "Default");
    config.slots[2].id = 3;
    create(2);

    EXPECT_TRUE(manager.slots[2].webview);
    EXPECT_TRUE(std::filesystem::is_directory(home.profile_dir(3) / "Default"));
    ASSERT_EQ(backend.contexts().size(), 1u);
    EXPECT_EQ(backend.contexts()[0]->profile_dir(), home.profile_dir(3));

    // Slot index 3 has the default id 4; its missing folder is created.
    create(3);
    EXPECT_TRUE(std::filesystem::is_directory(home.profile_dir(4)));
}

#ifndef _WIN32
// Profiles hold login sessions: the data folder, "sessions" and each profile
// are the user's alone, also when an older run left them open to others.
// (POSIX modes; on Windows the folders keep the access of the user's profile.)
TEST_F(CreateSlotWebview, ProfileFoldersAreReadableByTheUserAlone) {
    // A profile folder sits inside the sessions folder, which sits inside the data folder.
    const std::filesystem::path sessions = home.profile_dir(1).parent_path();
    const std::filesystem::path data_dir = sessions.parent_path();
    std::filesystem::create_directories(home.profile_dir(2));
    for (const auto& folder : {data_dir, sessions, home.profile_dir(2)}) {
        // 0755 lets group and others read, so the test shows that existing folders are tightened,
        // not only new ones.
        std::filesystem::permissions(folder, std::filesystem::perms(0755));
    }
    create(0);
    create(1);
    for (const auto& folder : {data_dir, sessions, home.profile_dir(1), home.profile_dir(2)}) {
        SCOPED_TRACE(folder.string());
        // owner_all alone is mode 0700. profile_dir(1) was created fresh by create(0).
        EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all);
    }
}
#endif

TEST_F(CreateSlotWebview, AHiddenSlotStartsHiddenWithTheLowMemoryTarget) {
    create(3, LogicalRect{0.0f, 28.0f, 100.0f, 100.0f}, false, 0.5);

    EXPECT_FALSE(backend.browsers()[0]->setup().visible);
    // A visible slot gets the normal target instead, as the first test's call log shows.
    EXPECT_EQ(backend.browsers()[0]->state().memory_target, MemoryTarget::Low);
    EXPECT_EQ(manager.slots[3].visible, false);
}

// All three follow-up calls fail. The zoom and mute failures are logged with their error kind in
// parentheses, while the Unsupported memory-target failure writes nothing.
TEST_F(CreateSlotWebview, FailuresAfterCreationDoNotUndoItAndAreLogged) {
    backend.fail_browser_calls(BrowserCallKind::SetZoom, "zoom refused");
    backend.fail_browser_calls(BrowserCallKind::SetMuted, "no mixer", ErrorKind::Io);
    backend.fail_browser_calls(BrowserCallKind::SetMemoryTarget, "no memory target", ErrorKind::Unsupported);
    config.slots[0].muted = true;
    ::testing::internal::CaptureStderr();
    create(0, LogicalRect{0.0f, 28.0f, 100.0f, 100.0f}, true, 0.8);

    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Falha em set_zoom da janela 1 (other): zoom refused\n"
              "Falha em set_muted da janela 1 (I/O): no mixer\n");
    EXPECT_TRUE(manager.slots[0].webview);
    // The record keeps the requested zoom and mute even though the browser refused them.
    EXPECT_EQ(manager.slots[0].applied_zoom, 0.8);
    EXPECT_EQ(manager.slots[0].muted_applied, true);
}

TEST_F(CreateSlotWebview, AFailedCreationIsReportedOnceWaitsItsPauseAndLeavesTheRecordAsItWas) {
    SteadyTime now = std::chrono::steady_clock::now();
    // The manager reads time from this clock, so the test moves time forward by hand.
    manager.clock = [&now] { return now; };
    backend.fail_browser_creation("WebView2 runtime not found");
    config.slots[1].id = 2;

    // The first round logs the failure. The second fails the same way after the pause and writes
    // nothing, because the failure was already reported.
    for (const char* expected_line : {"Falha ao criar WebView da janela 2: WebView2 runtime not found\n", ""}) {
        ::testing::internal::CaptureStderr();
        create(1);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), expected_line);
        // Before its pause is over, a call tries nothing.
        create(1);
        // Two seconds are enough here to end the pause before the next round.
        now += std::chrono::seconds(2);
    }
    const WebViewSlot& record = manager.slots[1];
    EXPECT_FALSE(record.webview);
    EXPECT_FALSE(record.web_context);
    EXPECT_FALSE(record.applied_bounds);
    EXPECT_FALSE(record.applied_zoom);
    EXPECT_FALSE(record.visible.has_value());
    EXPECT_FALSE(record.muted_applied.has_value());
    EXPECT_EQ(record.recovery.failure, "Falha ao criar WebView da janela 2: WebView2 runtime not found");
    // Each attempt's profile context was let go, and the folder stays.
    ASSERT_EQ(backend.contexts().size(), 2u);
    EXPECT_TRUE(backend.contexts()[0]->released());
    EXPECT_TRUE(backend.contexts()[1]->released());
    EXPECT_TRUE(std::filesystem::is_directory(home.profile_dir(2)));

    backend.fail_browser_creation(std::nullopt);
    // With creation no longer failing and the pause over, the retry succeeds and writes nothing.
    now += std::chrono::seconds(2);
    ::testing::internal::CaptureStderr();
    create(1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(record.webview);
}

TEST_F(CreateSlotWebview, AProfileContextThatCannotBeMadeIsReportedTheSameWay) {
    backend.fail_browser_context_creation("profile folder is not writable");
    ::testing::internal::CaptureStderr();
    // A context that cannot be made gives the same failure line as a failed browser, and no
    // browser is created.
    create(0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Falha ao criar WebView da janela 1: profile folder is not writable\n");
    EXPECT_FALSE(manager.slots[0].webview);
    EXPECT_TRUE(backend.browsers().empty());
}

}  // namespace
}  // namespace brindova
