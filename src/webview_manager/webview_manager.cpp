#include "webview_manager/webview_manager.h"

#include <iostream>
#include <memory>
#include <utility>
#include <variant>

#include "webview_manager/external_link_queue.h"
#include "webview_manager/slot_callbacks.h"

namespace brindova {

WebViewManager::WebViewManager(platform::Backend& backend_, const AppConfig& config,
                               WebViewEventSender sender, AppEventProxy proxy,
                               platform::UrlOpener url_opener_)
    : event_sender(std::move(sender)),
      event_proxy(std::move(proxy)),
      backend(backend_),
      url_opener() {
    QueuedUrlOpener queued = make_queued_url_opener(std::move(url_opener_));
    url_opener = std::move(queued.open);
    write_held_link_counts = std::move(queued.write_held_counts);
    const LaunchRule rule =
        backend.reports_player_input() ? LaunchRule::AfterPlayerInput : LaunchRule::RateBound;
    for (std::size_t i = 0; i < SLOT_COUNT; ++i) {
        slots[i].url = config.slots[i].url;
        launches[i] = std::make_shared<SlotLaunches>(i, rule);
        cancelled_downloads[i] = std::make_shared<BurstLimitedLog>(cancelled_download_kind(i));
    }
    // The loop looks at the logs only when something wakes it; a burst that
    // tells it of nothing else (hidden frames' downloads) must still have
    // its count written when due.
    for (BurstLimitedLog* log : slot_logs()) {
        log->on_count_held([proxy = event_proxy] { (void)proxy.send_event(AppEvent{app_event::CountHeldBack{}}); });
    }
}

void WebViewManager::apply_event(WebViewEvent event) {
    if (auto* changed = std::get_if<webview_event::UrlChanged>(&event)) {
        if (changed->slot < SLOT_COUNT) slots[changed->slot].url = std::move(changed->url);
    } else if (const auto* loading = std::get_if<webview_event::Loading>(&event)) {
        if (loading->slot >= SLOT_COUNT) return;
        WebViewSlot& record = slots[loading->slot];
        record.loading = loading->loading;
        if (!loading->loading) {
            record.eco_sent = std::nullopt;
            record.credentials_sent = false;
            // A navigation that ended without a document of its own leaves
            // the old one in place.
            record.leaving = false;
        }
    } else if (const auto* leaving = std::get_if<webview_event::Leaving>(&event)) {
        if (leaving->slot < SLOT_COUNT) slots[leaving->slot].leaving = true;
    } else if (auto* committed = std::get_if<webview_event::Committed>(&event)) {
        if (committed->slot >= SLOT_COUNT) return;
        WebViewSlot& record = slots[committed->slot];
        record.document_url = std::move(committed->url);
        record.leaving = false;
        // A browser that shows a page has started.
        record.recovery.page_shown();
    }
    // Shortcuts and captured logins are the shell's to act on.
}

void WebViewManager::invalidate_layout() {
    for (WebViewSlot& record : slots) {
        record.applied_bounds.reset();
        if (record.visible == true) record.bounds_refresh = PLACE_REFRESH_FRAMES;
    }
}

void WebViewManager::focus_slot(std::size_t slot) {
    if (slot >= SLOT_COUNT || !slots[slot].webview) return;
    // A page that cannot take the focus leaves it where it is.
    note_call(slot, BrowserCallName::Focus, slots[slot].webview->focus());
}

void WebViewManager::release_slot_webview(std::size_t slot) {
    if (slot >= SLOT_COUNT) return;
    WebViewSlot& record = slots[slot];
    if (!record.webview) return;
    // The browser goes before the profile it runs in.
    record.webview.reset();
    record.web_context.reset();
    record.applied_zoom.reset();
    record.applied_bounds.reset();
    record.eco_sent = std::nullopt;
    record.credentials_sent = false;
    record.loading = false;
    record.document_url.reset();
    record.leaving = false;
    record.visible = std::nullopt;
    record.muted_applied = std::nullopt;
}

void WebViewManager::note_call(std::size_t slot, BrowserCallName call, const Status& status) {
    if (slot >= SLOT_COUNT) return;
    slots[slot].failures_logged.note(slot, call, status, std::cerr);
}

}  // namespace brindova
