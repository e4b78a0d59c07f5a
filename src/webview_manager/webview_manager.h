#pragma once

// The four slot browsers and what was last applied to each. Lives in the App
// for the whole run, on the main thread.

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "shell_types/app_event.h"
#include "common/burst_limited_log.h"
#include "config/app_config.h"
#include "platform/backend.h"
#include "platform/default_browser.h"
#include "platform/window.h"
#include "shell_types/slot_layout.h"
#include "shell_types/webview_event.h"
#include "webview_manager/browser_call_log.h"
#include "webview_manager/slot_callbacks.h"
#include "webview_manager/webview_event_channel.h"
#include "webview_manager/webview_slot.h"

namespace brindova {

struct WebViewManager {
    // Record i starts with a copy of the url of `config.slots[i]` and nothing
    // applied. `backend` creates the browsers and must outlive the manager;
    // `url_opener` is what the slots' pop-up links are opened with, one at a
    // time through a link queue of the manager's own.
    WebViewManager(platform::Backend& backend, const AppConfig& config, WebViewEventSender sender,
                   AppEventProxy proxy, platform::UrlOpener url_opener);

    std::array<WebViewSlot, SLOT_COUNT> slots;
    WebViewEventSender event_sender;
    AppEventProxy event_proxy;
    platform::Backend& backend;
    platform::UrlOpener url_opener;
    // The time the retries of failed slots are scheduled by.
    SteadyClock clock = [] { return std::chrono::steady_clock::now(); };
    // Each slot's links to the system browser pass its gate, which outlives
    // the slot's browsers: making a browser again grants nothing.
    std::array<std::shared_ptr<SlotLaunches>, SLOT_COUNT> launches;
    // Each slot's line of cancelled downloads, one per burst. It outlives the
    // slot's browsers, so a browser made again starts no burst of its own.
    std::array<std::shared_ptr<BurstLimitedLog>, SLOT_COUNT> cancelled_downloads;
    // The link queue's own counts, written by its worker once due.
    std::function<void()> write_held_link_counts;

    // Stores what the event reports into its slot's record. A finished load
    // re-arms the performance and saved-login pushes for the new document.
    void apply_event(WebViewEvent event);
    // Forgets every applied place; shown slots re-apply theirs in the next
    // two frames.
    void invalidate_layout();
    // Gives the slot's browser the keyboard focus (nothing without one).
    void focus_slot(std::size_t slot);
    // Releases the slot's browser and its profile context and puts the
    // record back to "nothing applied"; url, perf_mode_sent and
    // bounds_refresh are kept. Nothing happens without a browser.
    void release_slot_webview(std::size_t slot);
    // A failed call of the slot's browser goes to the standard error stream,
    // once per call and kind of error; the browser stays in use.
    void note_call(std::size_t slot, BrowserCallName call, const Status& status);
    // A browser that failed to start after its creation is reported like a
    // failed creation and released, so the slot is created again once its
    // pause is over. Returns whether it dropped one.
    bool drop_webview_that_failed_to_start(std::size_t slot, const SlotConfig& settings);
    // A process of the slot's browser ended: the page is reloaded (page
    // process) or the browser released to be made again (browser process),
    // with one line on the standard error stream; a slot that fails again
    // soon after it came back waits a growing pause with its browser
    // released. Returns whether a frame is wanted (to make the browser again
    // or to show why the slot is empty).
    bool recover_from_process_failure(const webview_event::ProcessFailed& failure, const SlotConfig& settings);
    // The earliest instant at which an open slot without a browser may try
    // again, if one waits.
    std::optional<SteadyTime> next_creation_attempt(const AppConfig& config) const;

    // The earliest instant at which a count that a slot's log holds back is
    // due, if one is held back: the loop wakes then to write it.
    std::optional<SteadyTime> next_held_count_due() const;
    // Writes the counts of the slots' bursts that are over by `now`.
    void write_ended_burst_counts(SteadyTime now);
    // Writes every count held back, the link queue's too, without waiting
    // for a burst to end: the program is ending.
    void write_held_counts();

    // Gives the slot its browser, unless it has one: profile folder
    // data_dir/sessions/slot-{id}, the page script, the callbacks, then zoom,
    // mute and memory target. A failure is written to the standard error
    // stream (once per slot and message), shown in the slot's area and
    // leaves the record without a browser; calls before the pause after it
    // is over do nothing.
    void create_slot_webview(std::size_t slot, platform::Window& window, const SlotConfig& settings,
                             LogicalRect place, bool visible, double zoom);

private:
    // The logs of the slots that are written on the main thread.
    std::vector<BurstLimitedLog*> slot_logs() const;
    void report_creation_failure(std::size_t slot, std::uint64_t slot_id, const std::string& reason);
};

}  // namespace brindova
