/*
 * Maps Windows virtual keys and keyboard state to the platform's own key values, modifiers and
 * typed text. Letters, digits and F1 to F12 are computed from their offset in a run, which needs
 * those runs of Key to be contiguous and in order. The other keys come from a table, and any key
 * not in it is Unidentified.
 */
#include "platform/windows/win32_key_map.h"

#include "platform/windows/win32_error_text.h"

namespace brindova::platform::win32 {

Key key_from_virtual_key(WPARAM virtual_key, bool extended) {
    if (virtual_key >= 'A' && virtual_key <= 'Z') {
        // Virtual keys for letters equal the capital ASCII codes, so 'C' (0x43) gives Key::A plus
        // 2.
        return static_cast<Key>(static_cast<int>(Key::A) + static_cast<int>(virtual_key - 'A'));
    }
    if (virtual_key >= '0' && virtual_key <= '9') {
        return static_cast<Key>(static_cast<int>(Key::Digit0) + static_cast<int>(virtual_key - '0'));
    }
    if (virtual_key >= VK_F1 && virtual_key <= VK_F12) {
        return static_cast<Key>(static_cast<int>(Key::F1) + static_cast<int>(virtual_key - VK_F1));
    }
    switch (virtual_key) {
        case VK_TAB: return Key::Tab;
        case VK_LEFT: return Key::Left;
        case VK_RIGHT: return Key::Right;
        case VK_UP: return Key::Up;
        case VK_DOWN: return Key::Down;
        case VK_PRIOR: return Key::PageUp;
        case VK_NEXT: return Key::PageDown;
        case VK_HOME: return Key::Home;
        case VK_END: return Key::End;
        case VK_INSERT: return Key::Insert;
        case VK_DELETE: return Key::Delete;
        case VK_BACK: return Key::Backspace;
        case VK_SPACE: return Key::Space;
        // The extended bit tells the keypad's Enter from the main one.
        case VK_RETURN: return extended ? Key::KeypadEnter : Key::Enter;
        case VK_ESCAPE: return Key::Escape;
        case VK_SHIFT:
        case VK_LSHIFT:
        case VK_RSHIFT: return Key::Shift;
        case VK_CONTROL:
        case VK_LCONTROL:
        case VK_RCONTROL: return Key::Control;
        case VK_MENU:
        case VK_LMENU:
        case VK_RMENU: return Key::Alt;
        case VK_LWIN:
        case VK_RWIN: return Key::Logo;
        default: return Key::Unidentified;
    }
}

std::optional<char> ctrl_key_character(UINT virtual_key, const Modifiers& held) {
    // Only Ctrl with no other modifier counts: Ctrl+S gives 's', while Ctrl+Shift+S gives nothing.
    if (!held.control() || held.shift() || held.alt() || held.logo()) return std::nullopt;
    if (virtual_key >= '0' && virtual_key <= '9') return static_cast<char>(virtual_key);
    if (virtual_key >= 'A' && virtual_key <= 'Z') return static_cast<char>(virtual_key - 'A' + 'a');
    return std::nullopt;
}

Modifiers current_modifiers() {
    // The high bit of GetKeyState is set while the key is down, as of the last message this thread
    // read.
    auto held = [](int key) { return (GetKeyState(key) & 0x8000) != 0; };
    Modifiers modifiers;
    modifiers.left_shift = held(VK_LSHIFT);
    modifiers.right_shift = held(VK_RSHIFT);
    modifiers.left_control = held(VK_LCONTROL);
    modifiers.right_control = held(VK_RCONTROL);
    modifiers.left_alt = held(VK_LMENU);
    modifiers.right_alt = held(VK_RMENU);
    modifiers.left_logo = held(VK_LWIN);
    modifiers.right_logo = held(VK_RWIN);
    return modifiers;
}

std::string text_without_control(WPARAM virtual_key, UINT scan_code) {
    BYTE state[256];
    if (!GetKeyboardState(state)) return {};
    // With Ctrl cleared, Ctrl+A translates to "a" rather than to the control code 0x01.
    state[VK_CONTROL] = 0;
    state[VK_LCONTROL] = 0;
    state[VK_RCONTROL] = 0;
    wchar_t characters[8];
    // Flag 4: leave the keyboard's dead-key state as it is.
    const int count = ToUnicodeEx(static_cast<UINT>(virtual_key), scan_code, state, characters, 8, 4,
                                  GetKeyboardLayout(0));
    if (count <= 0) return {};
    return printable_text(std::wstring(characters, static_cast<std::size_t>(count)));
}

std::string printable_text(const std::wstring& characters) {
    std::wstring kept;
    for (wchar_t c : characters) {
        // Drops C0 control codes and DEL, so a lone "\r" gives an empty string. Surrogate halves
        // are kept, so pairs survive.
        if (c < 0x20 || c == 0x7F) continue;
        kept.push_back(c);
    }
    return to_utf8(kept);
}

}  // namespace brindova::platform::win32
