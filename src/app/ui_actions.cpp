// Applying the actions that the interface collected during a frame.

#include <algorithm>
#include <string>
#include <utility>
#include <variant>

#include "app/app.h"
#include "common/slot_defaults.h"
#include "common/text.h"

namespace brindova {
namespace {

// The zoom step works on the 32-bit settings.
constexpr float MIN_ZOOM = static_cast<float>(CUSTOM_ZOOM_MIN);
constexpr float MAX_ZOOM = static_cast<float>(CUSTOM_ZOOM_MAX);

// Lists the kinds that read `action.slot` to index the slot arrays; `apply_ui_action` drops these
// when the index is out of range, while every other kind ignores the field.
bool uses_slot(UiActionKind kind) {
    switch (kind) {
        case UiActionKind::MaximizeSlot:
        case UiActionKind::ToggleSlotActive:
        case UiActionKind::ToggleSlotMuted:
        case UiActionKind::SetSlotColor:
        case UiActionKind::RenameSlot:
        case UiActionKind::NavigateSlot:
        case UiActionKind::ReloadSlot:
        case UiActionKind::GoBack:
        case UiActionKind::ZoomStep:
        case UiActionKind::ResetZoom:
        case UiActionKind::ClearSavedCredentials:
            return true;
        default:
            return false;
    }
}

// Keeps a zoom within the custom-zoom bounds; `apply_zoom_step` uses it on a stored value it reads
// back as well as on the stepped result.
float clamp_zoom(float zoom) { return std::clamp(zoom, MIN_ZOOM, MAX_ZOOM); }

}  // namespace

// Applies every action in the order collected, even after one has changed settings, and reports
// whether any one of them did.
bool App::apply_ui_actions(UiActions actions) {
    bool settings_changed = false;
    for (const UiAction& action : actions) {
        if (apply_ui_action(action)) settings_changed = true;
    }
    return settings_changed;
}

// Called on every change of view, so no colour editor or address input stays open from the
// previous layout.
void App::release_editors() {
    color_editor_slot.reset();
    url_input_slot.reset();
}

// Returns true only when the stored settings changed. Browser commands, update actions and
// credential actions return false, as they leave `config` as it was.
bool App::apply_ui_action(const UiAction& action) {
    if (uses_slot(action.kind) && action.slot >= SLOT_COUNT) return false;
    const std::size_t slot = action.slot;
    switch (action.kind) {
        // Reports a change only when this opened a closed slot, since a change of view alone is
        // not a setting; invalidating the layout makes the next frame drive the slots for the new
        // view.
        case UiActionKind::MaximizeSlot: {
            SlotConfig& settings = config.slots[slot];
            const bool opened = !settings.active;
            settings.active = true;
            view = ViewMaximized{slot};
            release_editors();
            webviews.invalidate_layout();
            focus_request = slot;
            return opened;
        }
        case UiActionKind::ShowGrid:
            view = ViewGrid{};
            release_editors();
            webviews.invalidate_layout();
            focus_request.reset();
            return false;
        // Closing the maximized slot drops back to the grid, so the view never names a closed
        // slot; the browser itself is released by `apply_slot_layout` on a later pass.
        case UiActionKind::ToggleSlotActive: {
            SlotConfig& settings = config.slots[slot];
            settings.active = !settings.active;
            const auto* maximized = std::get_if<ViewMaximized>(&view);
            if (!settings.active && maximized != nullptr && maximized->slot == slot) view = ViewGrid{};
            return true;
        }
        case UiActionKind::ToggleSlotMuted:
            config.slots[slot].muted = !config.slots[slot].muted;
            return true;
        case UiActionKind::SetSlotColor:
            config.slots[slot].color_hex = action.text;
            return true;
        case UiActionKind::RenameSlot: {
            // A name that is empty after trimming, such as "   ", falls back to
            // `default_slot_label(slot)`.
            std::string label{text::trim_white_space(action.text)};
            config.slots[slot].label = label.empty() ? default_slot_label(slot) : std::move(label);
            return true;
        }
        // The address is stored in the record as well, so the `UrlChanged` event that follows
        // compares against it; without a browser only the stored address changes.
        case UiActionKind::NavigateSlot: {
            config.slots[slot].url = action.text;
            WebViewSlot& record = webviews.slots[slot];
            record.url = action.text;
            if (record.webview) {
                webviews.note_call(slot, BrowserCallName::Navigate, record.webview->navigate(action.text));
            }
            return true;
        }
        case UiActionKind::ReloadSlot:
            if (auto& browser = webviews.slots[slot].webview) {
                webviews.note_call(slot, BrowserCallName::Reload, browser->reload());
            }
            return false;
        case UiActionKind::GoBack:
            if (auto& browser = webviews.slots[slot].webview) {
                webviews.note_call(slot, BrowserCallName::GoBack, browser->go_back());
            }
            return false;
        case UiActionKind::ZoomStep:
            return apply_zoom_step(slot, action.delta);
        // Clears only the maximized custom zoom, leaving the grid one, and turns auto zoom back
        // on.
        case UiActionKind::ResetZoom:
            config.slots[slot].custom_max_zoom.reset();
            config.auto_zoom = true;
            return true;
        case UiActionKind::ToggleAutoZoom:
            config.auto_zoom = !config.auto_zoom;
            return true;
        case UiActionKind::ToggleAspectLock:
            config.lock_aspect_ratio = !config.lock_aspect_ratio;
            return true;
        case UiActionKind::ToggleEcoMode:
            config.eco_mode = !config.eco_mode;
            return true;
        case UiActionKind::CheckForUpdates:
            // The status shows Checking at once; the worker's report comes back later as an app
            // event through `event_proxy`.
            update_status = update_status::Checking{};
            services_.update_workers.start_check(event_proxy);
            return false;
        case UiActionKind::InstallUpdate:
            if (auto* available = std::get_if<update_status::Available>(&update_status)) {
                // The release is copied out first, because assigning `update_status` destroys the
                // `Available` value that holds it; with any other status the action does nothing.
                ReleaseInfo release = available->release;
                update_status = update_status::Updating{release.version};
                services_.update_workers.start_install(std::move(release), event_proxy);
            }
            return false;
        case UiActionKind::SaveCredential:
            save_pending_credential();
            return false;
        case UiActionKind::DeclineCredential:
            decline_pending_credential();
            return false;
        case UiActionKind::ClearSavedCredentials:
            clear_saved_credentials(slot);
            return false;
    }
    return false;
}

// Steps the zoom of the view the slot is in: the maximized setting when this slot is maximized,
// otherwise the grid one.
bool App::apply_zoom_step(std::size_t slot, float delta) {
    SlotConfig& settings = config.slots[slot];
    const auto* maximized = std::get_if<ViewMaximized>(&view);
    const bool is_maximized = maximized != nullptr && maximized->slot == slot;
    std::optional<float>& target = is_maximized ? settings.custom_max_zoom : settings.custom_grid_zoom;

    // The base is the zoom last applied to the browser, else the stored target, else the view's
    // default; e.g. an applied 1.0 with a delta of 0.1 stores 1.1, clamped to the bounds.
    float base = 0.0f;
    if (const auto& applied = webviews.slots[slot].applied_zoom) {
        base = static_cast<float>(*applied);
    } else if (target) {
        base = clamp_zoom(*target);
    } else if (is_maximized) {
        base = static_cast<float>(config.auto_zoom ? MAXIMIZED_ZOOM.auto_min : MAXIMIZED_ZOOM.fixed);
    } else {
        base = static_cast<float>(GRID_ZOOM.fixed);
    }
    target = clamp_zoom(base + delta);
    return true;
}

void App::save_pending_credential() {
    // The question is taken out first, so it closes whether or not a login gets stored.
    std::optional<PendingCredential> pending = std::exchange(pending_credential, std::nullopt);
    if (!pending) return;
    if (pending->slot < SLOT_COUNT) {
        const std::uint64_t slot_id = config.slots[pending->slot].id;
        const std::string origin = normalize_origin(pending->origin);
        const std::string user{text::trim_white_space(pending->username)};
        // An empty password or an origin that normalizes to empty stores nothing; one entry per
        // slot and origin is kept, and a new login overwrites it along with clearing its sealed
        // password.
        if (!pending->password.empty() && !origin.empty()) {
            auto existing = std::find_if(credentials.begin(), credentials.end(),
                                         [&](const SavedCredential& entry) {
                                             return entry.slot_id == slot_id && entry.origin == origin;
                                         });
            if (existing != credentials.end()) {
                existing->username = user;
                existing->password = pending->password;
                existing->sealed_password.clear();
            } else {
                credentials.push_back(SavedCredential{slot_id, origin, user, pending->password});
            }
        }
        credential_storage.save(credentials);
        // Clearing the flag makes `drive_open_slot` push the logins to the slot's document again
        // on a later pass.
        webviews.slots[pending->slot].credentials_sent = false;
    }
    // The prompt bar goes away, which moves the slots.
    webviews.invalidate_layout();
}

void App::decline_pending_credential() {
    std::optional<PendingCredential> pending = std::exchange(pending_credential, std::nullopt);
    if (!pending) return;
    if (pending->slot < SLOT_COUNT) {
        // The whole login is remembered, so `capture_credential` stays silent for exactly this
        // one; the same user with another password is asked about again.
        declined_credentials.insert(CredentialKey{config.slots[pending->slot].id, pending->origin,
                                                  pending->username, pending->password});
    }
    webviews.invalidate_layout();
}

// Removes every login stored for the slot's id; when none was removed nothing is written, and
// otherwise the flag is reset so the page is sent the reduced list.
void App::clear_saved_credentials(std::size_t slot) {
    const std::uint64_t slot_id = config.slots[slot].id;
    const auto removed = std::erase_if(
        credentials, [slot_id](const SavedCredential& entry) { return entry.slot_id == slot_id; });
    if (removed == 0) return;
    credential_storage.save(credentials);
    webviews.slots[slot].credentials_sent = false;
}

}  // namespace brindova
