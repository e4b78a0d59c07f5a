#pragma once

// The four slot browsers and what was last applied to each. Lives in the App
// for the whole run, on the main thread.

#include <array>
#include <cstddef>

#include "shell_types/app_event.h"
#include "config/app_config.h"
#include "platform/backend.h"
#include "platform/default_browser.h"
#include "platform/window.h"
#include "shell_types/slot_layout.h"
#include "shell_types/webview_event.h"
#include "webview_manager/browser_call_log.h"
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
    // failed creation and released, so the slot is created again.
    void drop_webview_that_failed_to_start(std::size_t slot, const SlotConfig& settings);

    // Gives the slot its browser, unless it has one: profile folder
    // data_dir/sessions/slot-{id}, the page script, the callbacks, then zoom,
    // mute and memory target. A failure is written to the standard error
    // stream and leaves the record unchanged; the caller tries again later.
    void create_slot_webview(std::size_t slot, platform::Window& window, const SlotConfig& settings,
                             LogicalRect place, bool visible, double zoom);
};

}  // namespace brindova
