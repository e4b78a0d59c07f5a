#pragma once

// Platform-neutral events of a window. Backends translate their toolkit's
// events into these; the shell and the GUI input adapter only see these.

#include <cstdint>
#include <string>
#include <variant>

#include "platform/geometry.h"

namespace brindova::platform {

struct Modifiers {
    bool left_shift = false;
    bool right_shift = false;
    bool left_control = false;
    bool right_control = false;
    bool left_alt = false;
    bool right_alt = false;
    bool left_logo = false;
    bool right_logo = false;

    bool shift() const { return left_shift || right_shift; }
    bool control() const { return left_control || right_control; }
    bool alt() const { return left_alt || right_alt; }
    bool logo() const { return left_logo || right_logo; }
    bool operator==(const Modifiers&) const = default;
};

// Keys the program or the GUI gives a meaning to; everything else arrives as
// Unidentified with its text.
enum class Key : std::uint16_t {
    Unidentified,
    Tab, Left, Right, Up, Down, PageUp, PageDown, Home, End, Insert, Delete,
    Backspace, Space, Enter, KeypadEnter, Escape,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Shift, Control, Alt, Logo,
};

enum class KeyState : std::uint8_t { Pressed, Released };

struct KeyboardInput {
    Key key = Key::Unidentified;
    KeyState state = KeyState::Pressed;
    bool repeat = false;
    // The character text the key produces with the current layout and
    // modifiers, as the toolkit reports it; empty when it produces none.
    std::string text;
};

struct ModifiersChanged {
    Modifiers modifiers;
};

enum class MouseButton : std::uint8_t { Left, Right, Middle, Back, Forward, Other };

struct MouseInput {
    MouseButton button = MouseButton::Left;
    bool pressed = true;
};

// Physical pixels relative to the client area's top-left corner.
struct CursorMoved {
    double x = 0.0;
    double y = 0.0;
};

struct CursorLeft {};

struct MouseWheel {
    float delta_x = 0.0f;
    float delta_y = 0.0f;  // positive scrolls up / away from the user
    bool in_lines = true;  // false: physical pixels
};

struct Resized {
    PhysicalSize size;
};

struct Focused {
    bool focused = false;
};

struct ScaleFactorChanged {
    double scale_factor = 1.0;
};

struct CloseRequested {};
struct RedrawRequested {};

using WindowEvent = std::variant<KeyboardInput, ModifiersChanged, MouseInput, CursorMoved,
                                 CursorLeft, MouseWheel, Resized, Focused, ScaleFactorChanged,
                                 CloseRequested, RedrawRequested>;

}  // namespace brindova::platform
