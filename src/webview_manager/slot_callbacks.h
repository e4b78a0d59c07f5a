#pragma once

// The callbacks every slot browser is created with. They run on the main
// thread inside the event loop's dispatch, never touch the App, and only
// report WebViewEvents (or hand a link to the system browser).

#include <cstddef>
#include <string>
#include <string_view>

#include "common/burst_limited_log.h"
#include "shell_types/app_event.h"
#include "platform/browser.h"
#include "platform/default_browser.h"
#include "shell_types/webview_event.h"
#include "webview_manager/webview_event_channel.h"

namespace brindova {

// What a reporting callback holds: its own copies of both sending ends and
// the slot index it was created for.
struct SlotReporter {
    WebViewEventSender event_sender;
    AppEventProxy event_proxy;
    std::size_t slot = 0;

    // One copy onto the channel (dropped when it is closed), one through the
    // proxy to wake the loop (a failure is ignored). The shell applies the
    // channel's copy; the proxy's only wakes it.
    void report(const WebViewEvent& event) const;
};

// `sender` is the sending document's address or origin as the engine knows
// it; a captured login carries it beside the origin the page named.
void on_ipc_message(std::string_view text, std::string sender, const SlotReporter& reporter,
                    const platform::UrlOpener& opener);
void on_page_load(platform::PageLoadKind kind, std::string url, const SlotReporter& reporter);
// Every navigation may go on.
bool on_navigation_starting(std::string url, const SlotReporter& reporter);
// The shell recovers the slot: a reload or a browser made again.
void on_process_failed(platform::ProcessFailureKind kind, std::string reason, const SlotReporter& reporter);
// The link goes to the system browser; the answer "handled" means no window
// opens.
bool on_new_window_request(std::string_view url, const platform::UrlOpener& opener);
// A download the backend has already cancelled, so no file was written: a
// line on the standard error stream names it (one per burst, through
// `cancelled`, since a page can start thousands), and its address takes the
// way of a pop-up link, so the player's own browser fetches it, if at all.
void on_download_requested(std::string_view url, BurstLimitedLog& cancelled, const platform::UrlOpener& opener);

// Each reporting callback gets its own copy of `reporter`.
platform::BrowserCallbacks make_slot_callbacks(const SlotReporter& reporter,
                                               const platform::UrlOpener& opener);

}  // namespace brindova
