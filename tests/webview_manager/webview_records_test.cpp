/*
 * Tests the manager's per-slot records and the event channel. The WebViewRecords fixture is a
 * SlotHarness with no browser created, so each test makes the ones it needs. Tests either apply
 * events through apply_event or set record fields by hand and call invalidate_layout, focus_slot,
 * note_call or release_slot_webview, then read the fields back. The last three tests build a
 * channel of their own and check ordering across sender copies and what a destroyed or moved
 * receiver does to sends.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "slot_test_support.h"

namespace brindova {
namespace {

using platform::fake::BrowserCallKind;
using testing::SlotHarness;

class WebViewRecords : public SlotHarness {};

TEST_F(WebViewRecords, StartWithTheConfiguredUrlAndNothingApplied) {
    // The new address is set before a second manager is built, and that manager's record starts
    // with it.
    config.slots[2].url = "https://example.test/start";
    WebViewManager fresh(backend, config, channel.sender, proxy, opener.opener());

    EXPECT_EQ(fresh.slots[2].url, "https://example.test/start");
    // Every slot, the changed one included, starts with no browser, nothing applied and a bounds
    // countdown of zero.
    for (const WebViewSlot& record : fresh.slots) {
        EXPECT_FALSE(record.webview);
        EXPECT_FALSE(record.applied_zoom);
        EXPECT_FALSE(record.applied_bounds);
        EXPECT_FALSE(record.eco_sent.has_value());
        EXPECT_FALSE(record.visible.has_value());
        EXPECT_FALSE(record.muted_applied.has_value());
        EXPECT_EQ(record.bounds_refresh, 0);
    }
}

TEST_F(WebViewRecords, UrlChangedStoresAnyTextEvenEmpty) {
    manager.apply_event(webview_event::UrlChanged{"https://a.test/x", 1});
    EXPECT_EQ(manager.slots[1].url, "https://a.test/x");
    // An empty address overwrites the previous one instead of being skipped.
    manager.apply_event(webview_event::UrlChanged{"", 1});
    EXPECT_EQ(manager.slots[1].url, "");
}

TEST_F(WebViewRecords, LoadingStartKeepsThePushesAndFinishReArmsThem) {
    WebViewSlot& record = manager.slots[0];
    record.eco_sent = true;
    record.credentials_sent = true;

    // A load starting leaves the pushed flags alone. Only its finish clears them, so the next
    // document receives them again.
    manager.apply_event(webview_event::Loading{0, true});
    EXPECT_TRUE(record.loading);
    EXPECT_EQ(record.eco_sent, true);
    EXPECT_TRUE(record.credentials_sent);

    manager.apply_event(webview_event::Loading{0, false});
    EXPECT_FALSE(record.loading);
    EXPECT_FALSE(record.eco_sent.has_value());
    EXPECT_FALSE(record.credentials_sent);

    // Already re-armed: a second finish leaves them so.
    manager.apply_event(webview_event::Loading{0, false});
    EXPECT_FALSE(record.eco_sent.has_value());
    EXPECT_FALSE(record.credentials_sent);
}

TEST_F(WebViewRecords, EventsForNoSlotAndShellEventsChangeNothing) {
    for (WebViewSlot& record : manager.slots) {
        // Set to values that a reset would change, so any record an event touched would show it.
        record.eco_sent = false;
        record.credentials_sent = true;
    }
    // Slot ids 4, 5, 7 and 99 name no slot. Shortcut and CredentialCaptured concern the shell, not
    // a record, even when they name slot 0.
    const std::vector<WebViewEvent> events = {
        webview_event::UrlChanged{"https://elsewhere.test", 4},
        webview_event::UrlChanged{"https://elsewhere.test", 99},
        webview_event::Loading{4, true},
        webview_event::Loading{7, false},
        webview_event::Shortcut{"1"},
        webview_event::CredentialCaptured{"https://a.test", "u", "p", 0, "https://a.test"},
        webview_event::Leaving{4},
        webview_event::Committed{"https://elsewhere.test", 5},
    };
    for (const WebViewEvent& event : events) manager.apply_event(event);

    for (std::size_t i = 0; i < SLOT_COUNT; ++i) {
        EXPECT_EQ(manager.slots[i].url, config.slots[i].url);
        EXPECT_FALSE(manager.slots[i].loading);
        EXPECT_EQ(manager.slots[i].eco_sent, false);
        EXPECT_TRUE(manager.slots[i].credentials_sent);
        EXPECT_FALSE(manager.slots[i].document_url);
        EXPECT_FALSE(manager.slots[i].leaving);
    }
}

TEST_F(WebViewRecords, TheCommittedDocumentIsKeptApartFromTheReportedAddress) {
    WebViewSlot& record = manager.slots[0];
    const auto apply = [&](WebViewEvent event) { manager.apply_event(std::move(event)); };
    // Leaving then Committed: the committed address becomes the document, and leaving is cleared.
    apply(webview_event::Leaving{0});
    apply(webview_event::Committed{"https://a.test/one", 0});
    EXPECT_EQ(record.document_url, "https://a.test/one");
    EXPECT_FALSE(record.leaving);

    // A navigation that is redirected names another address; the document
    // that is live is still the committed one, now leaving.
    apply(webview_event::Leaving{0});
    apply(webview_event::UrlChanged{"https://a.test/go", 0});
    apply(webview_event::Leaving{0});
    apply(webview_event::UrlChanged{"https://b.test/", 0});
    EXPECT_EQ(record.url, "https://b.test/");
    EXPECT_EQ(record.document_url, "https://a.test/one");
    EXPECT_TRUE(record.leaving);

    // It ends without a document of its own: the old one stays.
    apply(webview_event::Loading{0, false});
    // Finishing the load clears leaving even though no new document committed.
    EXPECT_FALSE(record.leaving);
    EXPECT_EQ(record.document_url, "https://a.test/one");
}

TEST_F(WebViewRecords, InvalidateLayoutForgetsEveryPlaceButRearmsOnlyShownSlots) {
    // Slots are shown, hidden, unknown and shown. Every countdown starts at 1 except slot 3, which
    // starts at 0.
    const std::optional<bool> states[] = {true, false, std::nullopt, true};
    for (std::size_t i = 0; i < SLOT_COUNT; ++i) {
        manager.slots[i].visible = states[i];
        manager.slots[i].applied_bounds = LogicalRect{1.0f, 2.0f, 3.0f, 4.0f};
        manager.slots[i].bounds_refresh = 1;
    }
    manager.slots[3].bounds_refresh = 0;

    manager.invalidate_layout();

    // Shown slots have their countdown set to 2 whatever it was, so 1 and 0 both become 2. Hidden
    // and unknown slots keep theirs at 1. Every slot loses its applied bounds, and its visibility
    // is left as it was.
    const std::uint8_t expected_refresh[] = {2, 1, 1, 2};
    for (std::size_t i = 0; i < SLOT_COUNT; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(manager.slots[i].applied_bounds);
        EXPECT_EQ(manager.slots[i].bounds_refresh, expected_refresh[i]);
        EXPECT_EQ(manager.slots[i].visible, states[i]);
    }
}

TEST_F(WebViewRecords, FocusSlotFocusesOnlyAnExistingBrowser) {
    manager.focus_slot(1);  // no browser: nothing to call, nothing to break
    EXPECT_EQ(backend.browser_call_count(), 0u);

    create(1);
    // Calls made while creating the browser are cleared, so the log shows only the focus.
    fake_browser(1).clear_calls();
    manager.focus_slot(1);
    EXPECT_EQ(fake_browser(1).call_log(), std::vector<std::string>{"focus()"});

    fake_browser(1).fail_calls(BrowserCallKind::Focus, "cannot focus");
    manager.focus_slot(1);  // a refusal is ignored
    // The refused call is still made: two focus calls in all, the earlier success and this
    // refusal.
    EXPECT_EQ(fake_browser(1).count(BrowserCallKind::Focus), 2u);
}

TEST_F(WebViewRecords, BrowserCallFailuresAreLoggedOncePerSlotCallAndKind) {
    struct Step {
        std::size_t slot;
        BrowserCallName call;
        Status status;
        const char* expected;  // what reaches the log
    };
    // Traced: the first I/O failure of set_zoom on slot 0 is logged, and a second with another
    // message is not. A failure of another kind is logged, and reload and another slot are each
    // logged separately; the line numbers slots from one. An Unsupported error and an out-of-range
    // slot log nothing.
    const Step steps[] = {
        {0, BrowserCallName::SetZoom, ok_status(), ""},
        {0, BrowserCallName::SetZoom, make_error(ErrorKind::Io, "disk"), "Falha em set_zoom da janela 1 (I/O): disk\n"},
        {0, BrowserCallName::SetZoom, make_error(ErrorKind::Io, "disk again"), ""},
        {0, BrowserCallName::SetZoom, make_error("other cause"), "Falha em set_zoom da janela 1 (other): other cause\n"},
        {0, BrowserCallName::Reload, make_error(ErrorKind::Io, "disk"), "Falha em reload da janela 1 (I/O): disk\n"},
        {2, BrowserCallName::SetZoom, make_error(ErrorKind::Io, "disk"), "Falha em set_zoom da janela 3 (I/O): disk\n"},
        // The engine cannot do it at all: expected, never logged.
        {1, BrowserCallName::SetMuted, make_error(ErrorKind::Unsupported, "no mute"), ""},
        {SLOT_COUNT, BrowserCallName::SetZoom, make_error("out of range"), ""},
    };
    for (const Step& step : steps) {
        ::testing::internal::CaptureStderr();
        manager.note_call(step.slot, step.call, step.status);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), step.expected)
            << "slot " << step.slot << ", " << browser_call_name(step.call);
    }

    // Releasing the browser keeps what was logged.
    create(0);
    manager.release_slot_webview(0);
    ::testing::internal::CaptureStderr();
    manager.note_call(0, BrowserCallName::SetZoom, make_error(ErrorKind::Io, "disk"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(WebViewRecords, AFocusRefusalIsLoggedOnce) {
    create(1);
    fake_browser(1).fail_calls(BrowserCallKind::Focus, "cannot focus");
    ::testing::internal::CaptureStderr();
    manager.focus_slot(1);
    // The second refusal matches the first in slot, call and kind, so there is one line. The fake
    // gives no kind, so the failure is named other.
    manager.focus_slot(1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Falha em focus da janela 2 (other): cannot focus\n");
}

TEST_F(WebViewRecords, ReleasingABrowserResetsWhatWasAppliedButKeepsUrlModeAndCountdown) {
    create(0);
    WebViewSlot& record = manager.slots[0];
    // Every field is set to a value that its reset would change.
    record.url = "https://kept.test";
    record.perf_mode_sent = PerfMode::Full;
    record.eco_sent = true;
    record.credentials_sent = true;
    record.loading = true;
    record.document_url = "https://kept.test/";
    record.leaving = true;
    record.bounds_refresh = 1;

    manager.release_slot_webview(0);

    // Both the browser and its context are released at the backend, not only dropped from the
    // record.
    EXPECT_FALSE(record.webview);
    EXPECT_FALSE(record.web_context);
    EXPECT_TRUE(backend.browsers().at(0)->released());
    EXPECT_TRUE(backend.contexts().at(0)->released());
    EXPECT_FALSE(record.applied_zoom);
    EXPECT_FALSE(record.applied_bounds);
    EXPECT_FALSE(record.eco_sent.has_value());
    EXPECT_FALSE(record.credentials_sent);
    EXPECT_FALSE(record.loading);
    EXPECT_FALSE(record.document_url);
    EXPECT_FALSE(record.leaving);
    EXPECT_FALSE(record.visible.has_value());
    EXPECT_FALSE(record.muted_applied.has_value());
    // The address, the performance mode sent and the bounds countdown survive the release.
    EXPECT_EQ(record.url, "https://kept.test");
    EXPECT_EQ(record.perf_mode_sent, PerfMode::Full);
    EXPECT_EQ(record.bounds_refresh, 1);
}

TEST(WebViewEventChannel, DeliversInOrderFromEverySenderCopy) {
    WebViewEventChannel channel = make_webview_event_channel();
    // A copy of the sender feeds the same queue as the original.
    WebViewEventSender second = channel.sender;
    EXPECT_TRUE(channel.sender.send(webview_event::Shortcut{"1"}));
    EXPECT_TRUE(second.send(webview_event::Shortcut{"2"}));
    EXPECT_TRUE(channel.sender.send(webview_event::Shortcut{"3"}));
    EXPECT_EQ(channel.receiver.pending(), 3u);

    std::string keys;
    while (auto event = channel.receiver.try_receive()) keys += std::get<webview_event::Shortcut>(*event).key;
    // Events come out in the order sent, whichever copy sent them, and the queue is empty
    // afterwards.
    EXPECT_EQ(keys, "123");
    EXPECT_FALSE(channel.receiver.try_receive());
}

TEST(WebViewEventChannel, DropsWhatIsSentOnceTheReceiverIsGone) {
    // The channel, and with it the receiver, is destroyed when the lambda returns; only a copy of
    // the sender survives.
    WebViewEventSender sender = [] {
        WebViewEventChannel channel = make_webview_event_channel();
        return channel.sender;
    }();
    EXPECT_FALSE(sender.send(webview_event::Shortcut{"g"}));
}

TEST(WebViewEventChannel, AMovedReceiverKeepsTheChannelOpen) {
    WebViewEventChannel channel = make_webview_event_channel();
    // Moving the receiver does not count as destroying it: sends still succeed and arrive at the
    // new owner.
    WebViewEventReceiver moved = std::move(channel.receiver);
    EXPECT_TRUE(channel.sender.send(webview_event::Shortcut{"4"}));
    ASSERT_EQ(moved.pending(), 1u);
}

}  // namespace
}  // namespace brindova
