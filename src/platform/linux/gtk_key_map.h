#pragma once

#include <gdk/gdk.h>

#include <string>

#include "platform/window_event.h"

namespace brindova::platform::linux_gtk {

Key key_from_keyval(guint keyval);

// The character text a key produces with the current layout and modifiers;
// empty for keys that produce none (control characters included).
std::string text_from_keyval(guint keyval);

// Follows which side of each modifier is held. GDK reports only a mask of the
// held modifiers, so the sides come from the modifier keys' own events, and
// the mask of every event corrects what was missed (a release seen by another
// window, for instance).
class ModifierTracker {
public:
    // Applies a key event; true when the modifiers changed.
    bool apply_key(const GdkEventKey& event);
    // Applies the modifier mask of a pointer event; true when changed.
    bool apply_state(GdkModifierType state);
    // Everything released, as after the window lost the focus; true when changed.
    bool clear();

    const Modifiers& current() const { return current_; }

private:
    Modifiers current_;
};

}  // namespace brindova::platform::linux_gtk
