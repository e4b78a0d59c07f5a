#pragma once

// The callbacks every slot browser is created with. They run on the main
// thread inside the event loop's dispatch, never touch the App, and only
// report WebViewEvents (or hand a link to the system browser).

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "common/burst_limited_log.h"
#include "shell_types/app_event.h"
#include "platform/browser.h"
#include "platform/default_browser.h"
#include "shell_types/webview_event.h"
#include "webview_manager/launch_gate.h"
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

// The slot's shortcut keys, pressed with Ctrl: "1" to "4" and "g".
inline constexpr const char* SLOT_SHORTCUT_KEYS = "1234g";

// What the browsers a slot has over time share about its launches: the
// gate, and the line and log that tell of what it drops.
struct SlotLaunches {
    SlotLaunches(std::size_t slot, LaunchRule rule);

    LaunchGate gate;
    std::string drop_line;
    BurstLimitedLog drops;
};

// `opener` as the slot's page may use it: each launch must pass the slot's
// gate; the launches it drops are told of on the standard error stream, one
// line per burst.
platform::UrlOpener gate_url_opener(std::shared_ptr<SlotLaunches> launches, platform::UrlOpener opener);

// `sender` is the sending document's address or origin as the engine knows
// it; a captured login carries it beside the origin the page named. A
// "shortcut:" message acts on nothing: pages cannot press the program's keys.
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
// What the slot's line of cancelled downloads names, and its count.
std::string cancelled_download_kind(std::size_t slot);

// Each reporting callback gets its own copy of `reporter`. Every link the
// page may open goes through the slot's gate, which the player's input feeds.
// The downloads are told of through the slot's `cancelled_downloads`.
platform::BrowserCallbacks make_slot_callbacks(const SlotReporter& reporter,
                                               const platform::UrlOpener& opener,
                                               const std::shared_ptr<SlotLaunches>& launches,
                                               std::shared_ptr<BurstLimitedLog> cancelled_downloads);

}  // namespace brindova
