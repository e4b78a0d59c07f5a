/*
 * Checks how text posted by a page is parsed, and how a slot's browser callbacks turn fake browser
 * activity into channel events, proxy events, system-browser launches and log lines. The two
 * PageMessage tests feed strings straight to parse_page_message and compare the resulting variant.
 * The SlotCallbacks fixture creates slot 2 and drains both the channel and the proxy in SetUp, so
 * each test sees only what its own calls caused. CancelledDownloadLine calls on_download_requested
 * directly, with a log and an opener of its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "slot_test_support.h"
#include "webview_manager/page_protocol.h"
#include "webview_manager/slot_callbacks.h"

namespace brindova {
namespace {

using platform::PageLoadKind;
using testing::SlotHarness;
namespace msg = page_message;

TEST(PageMessage, PrefixesAreMatchedExactly) {
    struct Case {
        std::string text;
        PageMessage expected;
    };
    // Only the lowercase open-external: prefix yields a link, even with an empty address. A prefix
    // without its colon, in another case, or unknown text is ignored.
    const Case cases[] = {
        // The program's keys come from the player's key presses alone.
        {"shortcut:2", msg::Ignored{}},
        {"shortcut:g", msg::Ignored{}},
        {"open-external:https://a.test/x", msg::OpenExternal{"https://a.test/x"}},
        {"open-external:", msg::OpenExternal{""}},
        {"OPEN-EXTERNAL:https://a.test", msg::Ignored{}},
        {"save-credentials", msg::Ignored{}},
        {"hello", msg::Ignored{}},
        {"", msg::Ignored{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_page_message(c.text), c.expected);
    }
}

TEST(PageMessage, SavedCredentialsAreReadStrictly) {
    const CredentialPayload login{"https://a.test", "ana", "s3cret"};
    struct Case {
        std::string payload;
        PageMessage expected;
    };
    // Accepted: keys in any order, extra fields of any shape, a three-element array in origin,
    // username, password order, whitespace around the payload, an empty username, and JSON escapes
    // decoded to UTF-8. Rejected: trailing text, an empty password, an origin that is empty or
    // only spaces of any kind, a missing or repeated key, a null or number value, an array of the
    // wrong length, a bare string, a trailing comma, and an empty or blank payload.
    const Case cases[] = {
        {R"({"origin":"https://a.test","username":"ana","password":"s3cret"})", msg::SaveCredentials{login}},
        {R"({"password":"s3cret","origin":"https://a.test","username":"ana"})", msg::SaveCredentials{login}},
        {R"({"origin":"https://a.test","username":"ana","password":"s3cret","form":{"id":[1]}})",
         msg::SaveCredentials{login}},
        {R"(["https://a.test","ana","s3cret"])", msg::SaveCredentials{login}},
        {" \t\r\n" R"({"origin":"https://a.test","username":"ana","password":"s3cret"})" " \n",
         msg::SaveCredentials{login}},
        {R"({"origin":"https://a.test","username":"","password":"s3cret"})",
         msg::SaveCredentials{{"https://a.test", "", "s3cret"}}},
        {R"({"origin":"https://a.test","username":"ana","password":"s\"3\u00e9"})",
         msg::SaveCredentials{{"https://a.test", "ana", "s\"3\xC3\xA9"}}},
        // Reported exactly as received; the shell normalises it.
        {R"({"origin":" HTTPS://A.TEST/ ","username":" ana ","password":" p "})",
         msg::SaveCredentials{{" HTTPS://A.TEST/ ", " ana ", " p "}}},
        {R"({"origin":"https://a.test","username":"ana","password":"s3cret"}x)", msg::Ignored{}},
        {R"({"origin":"https://a.test","username":"ana","password":""})", msg::Ignored{}},
        {R"({"origin":"   ","username":"ana","password":"s3cret"})", msg::Ignored{}},
        {R"({"origin":"\u00a0\u2003","username":"ana","password":"s3cret"})", msg::Ignored{}},
        {R"({"origin":"","username":"ana","password":"s3cret"})", msg::Ignored{}},
        {R"({"origin":"https://a.test","username":"ana"})", msg::Ignored{}},
        {R"({"origin":"https://a.test","username":"ana","password":"a","password":"b"})", msg::Ignored{}},
        {R"({"origin":"https://a.test","username":null,"password":"s3cret"})", msg::Ignored{}},
        {R"({"origin":"https://a.test","username":"ana","password":7})", msg::Ignored{}},
        {R"(["https://a.test","ana"])", msg::Ignored{}},
        {R"(["https://a.test","ana","s3cret","extra"])", msg::Ignored{}},
        {R"("https://a.test")", msg::Ignored{}},
        {R"({"origin":"https://a.test","username":"ana","password":"s3cret",})", msg::Ignored{}},
        {"", msg::Ignored{}},
        {"   ", msg::Ignored{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        // Every payload sits behind the exact prefix, so only the payload varies between cases.
        EXPECT_EQ(parse_page_message("save-credentials:" + c.payload), c.expected);
    }
}

class SlotCallbacks : public SlotHarness {
protected:
    void SetUp() override {
        create(2);
        // Creation reports events of its own. Draining the channel and the proxy here leaves both
        // empty for the test body.
        received();
        proxied();
    }
    platform::fake::FakeBrowser& browser() { return fake_browser(2); }
};

TEST_F(SlotCallbacks, AnOrdinaryNavigationReportsInOrderOnTheChannelAndThroughTheProxy) {
    // True lets the navigation go on.
    EXPECT_TRUE(browser().navigation_starting("https://a.test/next"));
    browser().page_load(PageLoadKind::Started, "https://a.test/next");
    browser().page_load(PageLoadKind::Finished, "https://a.test/final");

    // Both paths get the same seven events in the same order. The address is reported twice before
    // the finished load names the final one.
    const std::vector<WebViewEvent> expected = {
        webview_event::Leaving{2},
        webview_event::UrlChanged{"https://a.test/next", 2},
        webview_event::Committed{"https://a.test/next", 2},
        webview_event::Loading{2, true},
        webview_event::UrlChanged{"https://a.test/next", 2},
        webview_event::Loading{2, false},
        webview_event::UrlChanged{"https://a.test/final", 2},
    };
    EXPECT_EQ(received(), expected);
    EXPECT_EQ(proxied(), expected);
    // One wake of the loop per event sent through the proxy.
    EXPECT_EQ(loop.wake_count(), expected.size());
}

TEST_F(SlotCallbacks, PressedShortcutsAndCapturedLoginsAreReportedWithTheSlotAndTheirSender) {
    // Loading this page gives the slot a document address, which becomes the sender of credentials
    // posted without an explicit one.
    browser().page_load(PageLoadKind::Started, "https://a.test/entrar");
    (void)received();
    (void)proxied();
    // A posted shortcut is ignored; only the key press below yields a Shortcut event, and that
    // event carries no slot.
    browser().post_message("shortcut:2");
    browser().shortcut_key("g");
    browser().post_message(R"(save-credentials:{"origin":"https://a.test","username":"ana","password":"pw"})");
    // An empty password is dropped at parsing and reports nothing.
    browser().post_message(R"(save-credentials:{"origin":"https://a.test","username":"ana","password":""})");
    // The origin the page names travels unchanged beside the sender the
    // engine knows; the shell compares them.
    browser().post_message_from("https://evil.test/",
                                R"(save-credentials:{"origin":"https://a.test","username":"x","password":"y"})");

    const std::vector<WebViewEvent> expected = {
        webview_event::Shortcut{"g"},
        webview_event::CredentialCaptured{"https://a.test", "ana", "pw", 2, "https://a.test/entrar"},
        webview_event::CredentialCaptured{"https://a.test", "x", "y", 2, "https://evil.test/"},
    };
    EXPECT_EQ(received(), expected);
    EXPECT_EQ(proxied(), expected);
}

TEST_F(SlotCallbacks, LinksGoToTheSystemBrowserOncePerPlayerInputAndNoWindowOpens) {
    // This single input is spent on the popup address. The empty and mailto addresses before it
    // leave it unused.
    browser().player_input();
    // Addresses that are never opened use up nothing.
    browser().post_message("open-external:");
    browser().post_message("open-external:mailto:ana@a.test");
    // True here means the callback took the request, and no window is made for it.
    EXPECT_TRUE(browser().new_window_request("mailto:ana@a.test"));
    browser().post_message("open-external:https://a.test/popup");
    ::testing::internal::CaptureStderr();
    // With the input spent, this request is dropped and logged. Slot 2 is named window 3 because
    // the line numbers slots from one.
    EXPECT_TRUE(browser().new_window_request("https://b.test/dropped"));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("janela 3"), std::string::npos);
    // A fresh input lets exactly one more link through.
    browser().player_input();
    EXPECT_TRUE(browser().new_window_request("https://b.test/window"));

    ASSERT_TRUE(opener.wait_for(2));
    EXPECT_EQ(opener.opened(), (std::vector<std::string>{"https://a.test/popup", "https://b.test/window"}));
    // Links go straight to the opener: nothing reaches the channel, and the loop is never woken.
    EXPECT_TRUE(received().empty());
    EXPECT_EQ(loop.wake_count(), 0u);
}

TEST_F(SlotCallbacks, ACancelledDownloadTakesThePopUpLinksWayAndABurstOfThemIsNamedOnce) {
    ::testing::internal::CaptureStderr();
    // Each after a click of the player's, as pop-ups are.
    browser().player_input();
    // The first input opens save.zip. The blob address is cancelled but never opened, and the
    // second input opens other.zip.
    browser().download_requested("https://a.test/files/save.zip");
    browser().download_requested("blob:https://a.test/5d1c");
    browser().player_input();
    browser().download_requested("https://a.test/files/other.zip");
    const std::string log = ::testing::internal::GetCapturedStderr();

    // Only what a pop-up link may open reaches the system browser.
    ASSERT_TRUE(opener.wait_for(2));
    EXPECT_EQ(opener.opened(),
              (std::vector<std::string>{"https://a.test/files/save.zip", "https://a.test/files/other.zip"}));
    EXPECT_TRUE(received().empty());
    // Once, not per download: the count the burst holds back has the loop
    // choose its sleep anew, to write it when due.
    EXPECT_EQ(loop.wake_count(), 1u);
    // Only the first cancellation of the burst is written at once.
    EXPECT_EQ(log, "Download cancelado na janela 3: https://a.test/files/save.zip\n");
}

TEST(CancelledDownloadLine, NamesTheAddressPrintableAndShort) {
    const std::string prefix = "Download cancelado na janela 1: ";
    struct Case {
        std::string url;
        std::string line;
    };
    // Expected lines: the https address is named as is and opened. The blob is named but not
    // opened. Control characters are written as backslash-x escapes. A long data address is cut to
    // its first 300 characters, six of them the data:, prefix, followed by an ellipsis.
    const Case cases[] = {
        {"https://a.test/a%20b.zip", prefix + "https://a.test/a%20b.zip"},
        {"blob:https://a.test/5d1c", prefix + "blob:https://a.test/5d1c"},
        // A terminal would take these as commands and let the page forge a line.
        {"data:,\x1b[2K\r\x1b[32mBrindova\x07", prefix + "data:,\\x1b[2K\\x0d\\x1b[32mBrindova\\x07"},
        // A page-sized address is named by its start, not copied whole.
        {"data:," + std::string(100000, 'x'), prefix + "data:," + std::string(294, 'x') + "..."},
    };
    platform::fake::FakeUrlOpener opener;
    // No quiet gap: every call starts a burst of its own.
    BurstLimitedLog cancelled("Download cancelado na janela 1", BurstLimitedLog::Clock::duration::zero());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ::testing::internal::CaptureStderr();
        on_download_requested(c.url, cancelled, opener.opener());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line + "\n");
    }
    // Of the four addresses, only the https one reaches the opener.
    EXPECT_EQ(opener.opened(), (std::vector<std::string>{"https://a.test/a%20b.zip"}));
}

TEST_F(SlotCallbacks, ReportingAfterTheProgramEndedIsANoOp) {
    // The loop is ended, and the receiver is destroyed when this block closes, so both the proxy
    // and the channel are closed.
    loop.end();
    { WebViewEventReceiver closing = std::move(channel.receiver); }
    browser().shortcut_key("1");
    browser().page_load(PageLoadKind::Finished, "https://a.test");
    // The navigation is still allowed even though nothing can be reported.
    EXPECT_TRUE(browser().navigation_starting("https://a.test"));
    // Every report still tried the proxy and simply failed there.
    EXPECT_EQ(loop.wake_count(), 5u);
    EXPECT_FALSE(proxy.send_event(app_event::UpToDate{}));
}

TEST_F(SlotCallbacks, AReleasedBrowserReportsNothingMore) {
    manager.release_slot_webview(2);
    // The fake backend still holds the released browser. Its callbacks now refuse the navigation
    // and report nothing.
    EXPECT_FALSE(backend.browsers()[0]->navigation_starting("https://a.test"));
    EXPECT_TRUE(received().empty());
    EXPECT_EQ(loop.wake_count(), 0u);
}

}  // namespace
}  // namespace brindova
