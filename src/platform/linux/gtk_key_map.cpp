/*
 * Translates GDK key values into the program's keys and text, and follows which side of each
 * modifier is held. Key lookup tries the letter, digit, keypad-digit and function-key ranges by
 * offset, then the named table, and otherwise gives Unidentified. ModifierTracker keeps a single
 * Modifiers value. A key event first corrects it from the event's mask and then sets the side of
 * the modifier key itself. Each tracker method reports a change by comparing the value before and
 * after.
 */
#include "platform/linux/gtk_key_map.h"

#include <gdk/gdkkeysyms.h>

#include <array>
#include <utility>

namespace brindova::platform::linux_gtk {
namespace {

// Several key values share one key: keypad and ISO variants join their plain keys, Meta and
// ISO_Level3_Shift count as Alt, while keypad Enter stays apart as KeypadEnter.
constexpr std::pair<guint, Key> NAMED_KEYS[] = {
    {GDK_KEY_Tab, Key::Tab},           {GDK_KEY_ISO_Left_Tab, Key::Tab},
    {GDK_KEY_KP_Tab, Key::Tab},        {GDK_KEY_Left, Key::Left},
    {GDK_KEY_KP_Left, Key::Left},      {GDK_KEY_Right, Key::Right},
    {GDK_KEY_KP_Right, Key::Right},    {GDK_KEY_Up, Key::Up},
    {GDK_KEY_KP_Up, Key::Up},          {GDK_KEY_Down, Key::Down},
    {GDK_KEY_KP_Down, Key::Down},      {GDK_KEY_Page_Up, Key::PageUp},
    {GDK_KEY_KP_Page_Up, Key::PageUp}, {GDK_KEY_Page_Down, Key::PageDown},
    {GDK_KEY_KP_Page_Down, Key::PageDown}, {GDK_KEY_Home, Key::Home},
    {GDK_KEY_KP_Home, Key::Home},      {GDK_KEY_End, Key::End},
    {GDK_KEY_KP_End, Key::End},        {GDK_KEY_Insert, Key::Insert},
    {GDK_KEY_KP_Insert, Key::Insert},  {GDK_KEY_Delete, Key::Delete},
    {GDK_KEY_KP_Delete, Key::Delete},  {GDK_KEY_BackSpace, Key::Backspace},
    {GDK_KEY_space, Key::Space},       {GDK_KEY_KP_Space, Key::Space},
    {GDK_KEY_Return, Key::Enter},      {GDK_KEY_ISO_Enter, Key::Enter},
    {GDK_KEY_KP_Enter, Key::KeypadEnter}, {GDK_KEY_Escape, Key::Escape},
    {GDK_KEY_Shift_L, Key::Shift},     {GDK_KEY_Shift_R, Key::Shift},
    {GDK_KEY_Control_L, Key::Control}, {GDK_KEY_Control_R, Key::Control},
    {GDK_KEY_Alt_L, Key::Alt},         {GDK_KEY_Alt_R, Key::Alt},
    {GDK_KEY_ISO_Level3_Shift, Key::Alt}, {GDK_KEY_Meta_L, Key::Alt},
    {GDK_KEY_Meta_R, Key::Alt},        {GDK_KEY_Super_L, Key::Logo},
    {GDK_KEY_Super_R, Key::Logo},
};

// Relies on the Key enumerators A to Z, Digit0 to Digit9 and F1 to F12 each being consecutive; for
// example GDK_KEY_c gives an offset of 2 and so the key two after Key::A.
Key offset_key(Key first, guint offset) {
    return static_cast<Key>(static_cast<std::uint16_t>(first) + offset);
}

}  // namespace

Key key_from_keyval(guint keyval) {
    // Lowering first makes a shifted letter such as GDK_KEY_A map to the same key as its
    // lower-case form.
    const guint lower = gdk_keyval_to_lower(keyval);
    if (lower >= GDK_KEY_a && lower <= GDK_KEY_z) return offset_key(Key::A, lower - GDK_KEY_a);
    if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) return offset_key(Key::Digit0, keyval - GDK_KEY_0);
    // Keypad digits give the same keys as the top-row digits.
    if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9) {
        return offset_key(Key::Digit0, keyval - GDK_KEY_KP_0);
    }
    // Function keys past F12 are not in the table either, so they end as Unidentified.
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12) return offset_key(Key::F1, keyval - GDK_KEY_F1);
    for (const auto& [named, key] : NAMED_KEYS) {
        if (named == keyval) return key;
    }
    return Key::Unidentified;
}

std::string text_from_keyval(guint keyval) {
    const gunichar character = gdk_keyval_to_unicode(keyval);
    // Keys with no character give 0 here, and control characters such as Tab or Enter also yield
    // no text.
    if (character == 0 || g_unichar_iscntrl(character)) return {};
    // The buffer is zero-filled and larger than any UTF-8 sequence; the conversion writes no
    // terminator, so the returned length bounds the string.
    std::array<gchar, 8> utf8{};
    const gint length = g_unichar_to_utf8(character, utf8.data());
    return std::string(utf8.data(), static_cast<std::size_t>(length));
}

bool ModifierTracker::apply_key(const GdkEventKey& event) {
    const Modifiers before = current_;
    // The mask comes first because it shows the state before this event; the key's own press or
    // release then sets its side. Pressing Shift_R with no Shift in the mask clears both sides and
    // then sets the right one.
    apply_state(static_cast<GdkModifierType>(event.state));
    const bool pressed = event.type == GDK_KEY_PRESS;
    switch (event.keyval) {
        case GDK_KEY_Shift_L: current_.left_shift = pressed; break;
        case GDK_KEY_Shift_R: current_.right_shift = pressed; break;
        case GDK_KEY_Control_L: current_.left_control = pressed; break;
        case GDK_KEY_Control_R: current_.right_control = pressed; break;
        // Meta_L counts as the left Alt, while Meta_R and ISO_Level3_Shift count as the right one.
        case GDK_KEY_Alt_L: case GDK_KEY_Meta_L: current_.left_alt = pressed; break;
        case GDK_KEY_Alt_R: case GDK_KEY_Meta_R: case GDK_KEY_ISO_Level3_Shift:
            current_.right_alt = pressed;
            break;
        case GDK_KEY_Super_L: current_.left_logo = pressed; break;
        case GDK_KEY_Super_R: current_.right_logo = pressed; break;
        default: break;
    }
    return !(before == current_);
}

bool ModifierTracker::apply_state(GdkModifierType state) {
    const Modifiers before = current_;
    // The mask describes the state before the event: a modifier it lacks is
    // not held, whatever side was remembered; one it has but no side was
    // seen for is counted as the left one.
    auto reconcile = [](bool held, bool& left, bool& right) {
        // With a remembered right Shift, a mask holding Shift keeps it, while a mask without Shift
        // clears both sides.
        if (!held) {
            left = false;
            right = false;
        } else if (!left && !right) {
            left = true;
        }
    };
    reconcile((state & GDK_SHIFT_MASK) != 0, current_.left_shift, current_.right_shift);
    reconcile((state & GDK_CONTROL_MASK) != 0, current_.left_control, current_.right_control);
    reconcile((state & GDK_MOD1_MASK) != 0, current_.left_alt, current_.right_alt);
    // Either the Super or the Mod4 bit counts as a held logo key.
    reconcile((state & (GDK_SUPER_MASK | GDK_MOD4_MASK)) != 0, current_.left_logo, current_.right_logo);
    return !(before == current_);
}

// True only when some modifier was still held.
bool ModifierTracker::clear() {
    const Modifiers before = current_;
    current_ = Modifiers{};
    return !(before == current_);
}

}  // namespace brindova::platform::linux_gtk
