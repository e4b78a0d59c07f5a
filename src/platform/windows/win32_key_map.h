#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "platform/window_event.h"

namespace brindova::platform::win32 {

// `extended` is bit 24 of the key message's lParam (the keypad's Enter).
Key key_from_virtual_key(WPARAM virtual_key, bool extended);

// The held modifiers, read from the thread's key state.
Modifiers current_modifiers();

// The text a key gives with the current layout when Control is not counted,
// as "g" for Control+G; empty when it gives none.
std::string text_without_control(WPARAM virtual_key, UINT scan_code);

// The digit or lower-case letter of a key held with Control alone (no
// Shift, Alt or Windows key); none for any other key or combination.
std::optional<char> ctrl_key_character(UINT virtual_key, const Modifiers& held);

// UTF-16 characters as UTF-8, without control characters.
std::string printable_text(const std::wstring& characters);

}  // namespace brindova::platform::win32
