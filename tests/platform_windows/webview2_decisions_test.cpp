// The WebView2 backend's own decisions: who may read the clipboard, and what
// an ended process means for the slot.

#include <gtest/gtest.h>

#include <string>

#include "platform/windows/webview2_page_events.h"
#include "platform/windows/webview2_permissions.h"

namespace brindova::platform::webview2 {
namespace {

TEST(WebView2Origin, SchemeHostAndPortOnly) {
    const struct {
        const char* address;
        const char* origin;
    } cases[] = {
        {"https://velmarch.com/play?x=1#y", "https://velmarch.com"},
        {"HTTPS://Velmarch.COM:443/", "https://velmarch.com"},
        {"http://127.0.0.1:80/slot1", "http://127.0.0.1"},
        {"http://127.0.0.1:9/slot1", "http://127.0.0.1:9"},
        {"https://user:secret@velmarch.com/", "https://velmarch.com"},
        {"https://velmarch.com.evil.example/", "https://velmarch.com.evil.example"},
        {"https://[::1]:8443/x", "https://[::1]:8443"},
        {"https://velmarch.com\\@evil.example/", "https://velmarch.com"},
        {"about:blank", ""},
        {"data:text/html,x", ""},
        {"https:///nohost", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(origin_of(c.address), c.origin) << c.address;
}

TEST(WebView2Clipboard, OnlyTheTopDocumentOfTheSlotsOwnOrigin) {
    const std::string top = "https://velmarch.com/play";
    const struct {
        bool from_frame;
        const char* requester;
        bool allowed_by_setting;
        bool expected;
    } cases[] = {
        {false, "https://velmarch.com/", true, true},
        {false, "https://velmarch.com", true, true},
        {false, "https://velmarch.com/", false, false},
        {true, "https://velmarch.com/", true, false},
        {true, "https://ads.example/", true, false},
        {false, "https://ads.example/", true, false},
        {false, "http://velmarch.com/", true, false},
        {false, "https://velmarch.com:8443/", true, false},
        {false, "", true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(may_read_clipboard({c.from_frame, c.requester, top}, c.allowed_by_setting), c.expected)
            << c.requester << (c.from_frame ? " (frame)" : " (top)");
    }
    // A top document without an origin of its own grants nothing.
    EXPECT_FALSE(may_read_clipboard({false, "about:blank", "about:blank"}, true));
}

TEST(WebView2ProcessFailure, RendererAndBrowserEndsReachTheShell) {
    const struct {
        ProcessFailedKind kind;
        std::optional<ProcessFailedReason> reason;
        std::optional<ProcessFailureKind> expected;
        const char* text;
    } cases[] = {
        {PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, PROCESS_FAILED_REASON_CRASHED, ProcessFailureKind::PageProcess,
         "the page process crashed"},
        {PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, PROCESS_FAILED_REASON_OUT_OF_MEMORY,
         ProcessFailureKind::PageProcess, "the page process ran out of memory"},
        {PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, std::nullopt, ProcessFailureKind::PageProcess,
         "the page process ended"},
        {PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE, PROCESS_FAILED_REASON_UNRESPONSIVE,
         ProcessFailureKind::PageProcess, "the page process stopped answering"},
        {PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED, PROCESS_FAILED_REASON_TERMINATED,
         ProcessFailureKind::BrowserProcess, "the browser process was ended"},
        {PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED, PROCESS_FAILED_REASON_CRASHED, std::nullopt, ""},
        // The GPU process (6): the runtime starts another by itself.
        {static_cast<ProcessFailedKind>(6), PROCESS_FAILED_REASON_CRASHED, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const std::optional<ProcessFailure> failure = describe_process_failure(c.kind, c.reason);
        ASSERT_EQ(failure.has_value(), c.expected.has_value()) << static_cast<int>(c.kind);
        if (!failure) continue;
        EXPECT_EQ(failure->kind, *c.expected) << static_cast<int>(c.kind);
        EXPECT_EQ(failure->reason, c.text);
    }
}

}  // namespace
}  // namespace brindova::platform::webview2
