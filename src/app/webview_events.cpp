// Applying what the slots' browsers reported, and turning a captured login
// into the save-password question.

#include <algorithm>
#include <utility>
#include <variant>

#include "app/app.h"
#include "app/login_origin.h"
#include "common/text.h"

namespace brindova {

bool App::drain_webview_events() {
    bool repaint_wanted = false;
    while (std::optional<WebViewEvent> event = webview_events.try_receive()) {
        if (apply_webview_event(std::move(*event))) repaint_wanted = true;
    }
    return repaint_wanted;
}

bool App::apply_webview_event(WebViewEvent event) {
    if (auto* changed = std::get_if<webview_event::UrlChanged>(&event)) {
        const std::size_t slot = changed->slot;
        if (slot >= SLOT_COUNT) return false;
        const bool differed = changed->url != webviews.slots[slot].url;
        // Not a change of its own: the address reaches the file with the
        // next save made for another reason.
        config.slots[slot].url = changed->url;
        webviews.apply_event(std::move(event));
        const auto* maximized = std::get_if<ViewMaximized>(&view);
        return differed && maximized != nullptr && maximized->slot == slot;
    }
    if (auto* loading = std::get_if<webview_event::Loading>(&event)) {
        const std::size_t slot = loading->slot;
        if (slot >= SLOT_COUNT) return false;
        const bool was_loading = webviews.slots[slot].loading;
        const bool now_loading = loading->loading;
        webviews.apply_event(std::move(event));
        return !(was_loading && now_loading);
    }
    if (auto* shortcut = std::get_if<webview_event::Shortcut>(&event)) {
        return handle_shortcut_key(shortcut->key);
    }
    if (auto* captured = std::get_if<webview_event::CredentialCaptured>(&event)) {
        return capture_credential(std::move(*captured));
    }
    if (const auto* ended = std::get_if<webview_event::ProcessFailed>(&event)) {
        if (ended->slot >= SLOT_COUNT) return false;
        return webviews.recover_from_process_failure(*ended, config.slots[ended->slot]);
    }
    // A document leaving or committing changes nothing on screen.
    webviews.apply_event(std::move(event));
    return false;
}

bool App::capture_credential(webview_event::CredentialCaptured captured) {
    if (captured.slot >= SLOT_COUNT || captured.password.empty()) return false;
    const std::uint64_t slot_id = config.slots[captured.slot].id;
    // The origin is the sending document's own, as the engine reported it;
    // a login the page claims for any other origin is dropped, so no
    // document can plant a login for another site.
    std::string origin = login_origin(captured.sender);
    if (origin.empty() || login_origin(captured.origin) != origin) return false;
    std::string user{text::trim_white_space(captured.username)};

    const bool already_saved =
        std::any_of(credentials.begin(), credentials.end(), [&](const SavedCredential& entry) {
            return entry.slot_id == slot_id && entry.origin == origin && entry.username == user &&
                   entry.password == captured.password;
        });
    if (already_saved) return false;
    if (declined_credentials.contains(CredentialKey{slot_id, origin, user, captured.password})) {
        return false;
    }
    // One question at a time: the latest login replaces the open question,
    // whichever slot it comes from, so a login typed while another is asked
    // about is never lost. A flood cannot plant a question for another site,
    // since each login is taken for its sender's own origin.
    PendingCredential question{std::move(origin), std::move(user), std::move(captured.password), captured.slot};
    // The same login again changes nothing on screen.
    if (pending_credential == question) return false;
    pending_credential = std::move(question);
    // The prompt bar moves the slots.
    webviews.invalidate_layout();
    return true;
}

}  // namespace brindova
