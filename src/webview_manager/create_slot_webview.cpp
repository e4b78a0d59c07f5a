#include <filesystem>
#include <iostream>
#include <string>
#include <utility>

#include "assets/page_script.h"
#include "common/printable_text.h"
#include "config/app_dirs.h"
#include "platform/file_write.h"
#include "webview_manager/slot_bounds.h"
#include "webview_manager/slot_callbacks.h"
#include "webview_manager/webview_manager.h"

namespace brindova {
namespace {

// Switches for engines that take them: no Edge pop-up UI for downloads and
// PDFs, no SmartScreen lookups, and media may start without a click.
constexpr const char* SLOT_BROWSER_ARGUMENTS =
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
    "--autoplay-policy=no-user-gesture-required";

// The data folder, "sessions" and the profile hold login sessions (cookies),
// so each is readable by the user alone. A folder that cannot be made shows
// up as a failure of the browser context or of the browser itself.
std::filesystem::path make_slot_profile_dir(std::uint64_t slot_id) {
    const std::filesystem::path data_dir = app_dirs().data_dir;
    const std::filesystem::path profile_dir = data_dir / "sessions" / ("slot-" + std::to_string(slot_id));
    for (const std::filesystem::path& folder : {data_dir, data_dir / "sessions", profile_dir}) {
        (void)platform::create_private_folder(folder);
    }
    return profile_dir;
}

}  // namespace

void WebViewManager::report_creation_failure(std::size_t slot, std::uint64_t slot_id, const std::string& reason) {
    const std::string line = "Falha ao criar WebView da janela " + std::to_string(slot_id) + ": " + printable_text(reason);
    // The same failure again has nothing new to say; the slot's area keeps
    // showing it.
    if (slots[slot].recovery.creation_failed(line, clock())) std::cerr << line << '\n';
}

bool WebViewManager::drop_webview_that_failed_to_start(std::size_t slot, const SlotConfig& settings) {
    if (slot >= SLOT_COUNT || !slots[slot].webview) return false;
    std::optional<std::string> failure = slots[slot].webview->start_failure();
    if (!failure) return false;
    report_creation_failure(slot, settings.id, *failure);
    release_slot_webview(slot);
    return true;
}

void WebViewManager::create_slot_webview(std::size_t slot, platform::Window& window,
                                         const SlotConfig& settings, LogicalRect place, bool visible,
                                         double zoom) {
    if (slot >= SLOT_COUNT) return;
    WebViewSlot& record = slots[slot];
    if (record.webview || !record.recovery.attempt_due(clock())) return;

    const std::filesystem::path profile_dir = make_slot_profile_dir(settings.id);

    Result<std::unique_ptr<platform::BrowserContext>> context = backend.create_browser_context(profile_dir);
    if (!context) {
        report_creation_failure(slot, settings.id, context.error().message);
        return;
    }

    platform::BrowserSetup setup;
    setup.start_url = settings.url;
    setup.bounds = whole_bounds(place);
    setup.visible = visible;
    setup.background = platform::Rgba8{0x0F, 0x11, 0x17, 0xFF};
    setup.zoom_controls_enabled = false;
    setup.allow_clipboard_read = true;
    setup.autoplay_without_gesture = true;
    setup.additional_browser_arguments = SLOT_BROWSER_ARGUMENTS;
    setup.page_script = std::string(page_script_source());
    setup.ctrl_shortcut_keys = SLOT_SHORTCUT_KEYS;
    setup.callbacks = make_slot_callbacks(SlotReporter{event_sender, event_proxy, slot}, url_opener,
                                          launches[slot], cancelled_downloads[slot]);

    Result<std::unique_ptr<platform::Browser>> browser =
        backend.create_browser(**context, window, std::move(setup));
    if (!browser) {
        // The context goes with the failed attempt; the profile folder stays.
        context->reset();
        report_creation_failure(slot, settings.id, browser.error().message);
        return;
    }

    platform::Browser& created = **browser;
    // Failures from here on leave the browser usable, so they are only noted.
    note_call(slot, BrowserCallName::SetZoom, created.set_zoom(zoom));
    note_call(slot, BrowserCallName::SetMuted, created.set_muted(settings.muted));
    note_call(slot, BrowserCallName::SetMemoryTarget,
              created.set_memory_target(visible ? platform::MemoryTarget::Normal : platform::MemoryTarget::Low));

    record.applied_bounds = place;
    record.visible = visible;
    record.applied_zoom = zoom;
    record.muted_applied = settings.muted;
    record.eco_sent = std::nullopt;
    record.credentials_sent = false;
    record.web_context.reset();
    record.webview = std::move(*browser);
    record.web_context = std::move(*context);
    record.recovery.browser_made(clock());
}

}  // namespace brindova
