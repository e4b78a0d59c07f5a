// Control+1 to Control+4 and Control+G, from the main window or forwarded by
// a page.

#include <variant>

#include "app/app.h"

namespace brindova {

bool App::is_shortcut_key(std::string_view key) {
    if (key.size() != 1) return false;
    const char character = key.front();
    return (character >= '1' && character <= '4') || character == 'g' || character == 'G';
}

bool App::handle_shortcut_key(std::string_view key) {
    if (!is_shortcut_key(key)) return false;
    const char character = key.front();
    if (character >= '1' && character <= '4') {
        const auto slot = static_cast<std::size_t>(character - '1');
        const auto* maximized = std::get_if<ViewMaximized>(&view);
        if (maximized != nullptr && maximized->slot == slot) {
            view = ViewGrid{};
            focus_request.reset();
        } else {
            SlotConfig& settings = config.slots[slot];
            if (!settings.active) {
                // Unlike the button, the key writes at once: no frame may
                // follow to save it.
                settings.active = true;
                config.save();
            }
            view = ViewMaximized{slot};
            focus_request = slot;
        }
        release_editors();
        webviews.invalidate_layout();
        return true;
    }
    if (character == 'g' || character == 'G') {
        view = ViewGrid{};
        release_editors();
        focus_request.reset();
        webviews.invalidate_layout();
        return true;
    }
    return false;
}

}  // namespace brindova
