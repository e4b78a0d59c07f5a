// Making each slot's browser match the frame's layout and the settings, with
// a browser call only where the wanted state differs from the applied one.

#include <cmath>
#include <utility>
#include <variant>

#include "app/app.h"
#include "app/login_origin.h"
#include "app/page_scripts.h"
#include "webview_manager/slot_bounds.h"

namespace brindova {
namespace {

constexpr double ZOOM_TOLERANCE = 0.005;

PerfMode perf_mode_for(bool visible, const ViewMode& view, bool eco_mode) {
    if (!visible) return PerfMode::Hidden;
    if (std::holds_alternative<ViewGrid>(view) && eco_mode) return PerfMode::GridEco;
    return PerfMode::Full;
}

}  // namespace

void App::apply_slot_layout(std::size_t slot, const SlotLayout& layout) {
    if (slot >= SLOT_COUNT) return;
    const SlotConfig& settings = config.slots[slot];
    WebViewSlot& record = webviews.slots[slot];
    if (!settings.active) {
        record.recovery.slot_closed();
        webviews.release_slot_webview(slot);
        return;
    }
    webviews.drop_webview_that_failed_to_start(slot, settings);
    if (!record.webview) {
        // After a failure the creation waits out its pause; the loop wakes
        // for the attempt (about_to_wait), no frame is asked for meanwhile.
        if (window) {
            webviews.create_slot_webview(slot, *window, settings, layout.rect, layout.visible,
                                         layout.zoom);
        }
        return;
    }
    drive_open_slot(slot, layout);
}

void App::drive_open_slot(std::size_t slot, const SlotLayout& layout) {
    const SlotConfig& settings = config.slots[slot];
    WebViewSlot& record = webviews.slots[slot];
    platform::Browser& browser = *record.webview;

    // Failures of the calls below are logged and the state noted as applied,
    // so a refusing browser is not asked again every frame.
    const bool just_shown = layout.visible && record.visible != true;
    if (record.visible != layout.visible) {
        webviews.note_call(slot, BrowserCallName::SetVisible, browser.set_visible(layout.visible));
        webviews.note_call(slot, BrowserCallName::SetMemoryTarget,
                           browser.set_memory_target(layout.visible ? platform::MemoryTarget::Normal
                                                                    : platform::MemoryTarget::Low));
        record.visible = layout.visible;
        if (layout.visible) record.bounds_refresh = PLACE_REFRESH_FRAMES;
    }

    if (layout.visible) {
        const bool moved = !record.applied_bounds || *record.applied_bounds != layout.rect;
        if (moved || just_shown || record.bounds_refresh > 0) {
            const platform::LogicalBounds bounds = whole_bounds(layout.rect);
            webviews.note_call(slot, BrowserCallName::SetBounds, browser.set_bounds(bounds));
            record.applied_bounds = layout.rect;
            // A browser that was hidden can ignore the first placement.
            if (just_shown) webviews.note_call(slot, BrowserCallName::SetBounds, browser.set_bounds(bounds));
            if (record.bounds_refresh > 0) --record.bounds_refresh;
        }
    }

    if (!record.applied_zoom || std::abs(layout.zoom - *record.applied_zoom) > ZOOM_TOLERANCE) {
        webviews.note_call(slot, BrowserCallName::SetZoom, browser.set_zoom(layout.zoom));
        record.applied_zoom = layout.zoom;
    }

    if (record.muted_applied != settings.muted) {
        // An engine without a mute switch plays on.
        webviews.note_call(slot, BrowserCallName::SetMuted, browser.set_muted(settings.muted));
        record.muted_applied = settings.muted;
    }

    const PerfMode mode = perf_mode_for(layout.visible, view, config.eco_mode);
    const bool eco = config.eco_mode;
    if (record.eco_sent != eco || record.perf_mode_sent != mode) {
        webviews.note_call(slot, BrowserCallName::EvaluateScript,
                           browser.evaluate_script(set_perf_script(mode, config.eco_mode)));
        record.perf_mode_sent = mode;
        record.eco_sent = eco;
    }

    // Only a document that committed and is not leaving gets logins.
    if (!record.credentials_sent && !record.loading && !record.leaving && record.document_url) {
        push_saved_logins(slot);
    }
}

void App::push_saved_logins(std::size_t slot) {
    WebViewSlot& record = webviews.slots[slot];
    record.credentials_sent = true;
    const std::string page_origin = login_origin(*record.document_url);
    if (page_origin.empty()) return;
    std::vector<SavedCredential> logins = credentials_for_slot(credentials, config.slots[slot].id);
    std::erase_if(logins, [&](const SavedCredential& login) { return login.origin != page_origin; });
    // The script checks the origin of the document it runs in, so a document
    // that replaced this one since its commit gets nothing.
    webviews.note_call(slot, BrowserCallName::EvaluateScript,
                       record.webview->evaluate_script(set_saved_creds_script(page_origin, logins)));
}

}  // namespace brindova
