/*
 * Queues platform window events and feeds them into ImGui's per-frame input state, then hands
 * ImGui's cursor shape back to the window. on_event collects events, merging back-to-back cursor
 * moves and capping the queue. apply_to drains the queue into ImGuiIO at the start of a pass and
 * stops at the first event that would overwrite a change ImGui has not yet seen. finish_pass
 * records whether a text field holds the keyboard and updates the window cursor. apply_to must run
 * before ImGui::NewFrame and finish_pass after the frame root, which is the order run_gui_pass
 * uses.
 */
#include "ui/gui_input.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <type_traits>

namespace brindova::ui {
namespace {

using platform::Key;

// The platform Key value is used directly as the slot in io.KeysDown, in io.KeyMap and in the
// pass's 512-entry change table.
constexpr int key_index(Key key) { return static_cast<int>(key); }

// Rewritten at the start of every apply_to, so the map is in place before NewFrame reads it.
void set_key_map(ImGuiIO& io) {
    // Tab is the interface's own (between the controls of one bar); ImGui
    // would move only between text fields, across the whole window.
    io.KeyMap[ImGuiKey_Tab] = -1;
    io.KeyMap[ImGuiKey_LeftArrow] = key_index(Key::Left);
    io.KeyMap[ImGuiKey_RightArrow] = key_index(Key::Right);
    io.KeyMap[ImGuiKey_UpArrow] = key_index(Key::Up);
    io.KeyMap[ImGuiKey_DownArrow] = key_index(Key::Down);
    io.KeyMap[ImGuiKey_PageUp] = key_index(Key::PageUp);
    io.KeyMap[ImGuiKey_PageDown] = key_index(Key::PageDown);
    io.KeyMap[ImGuiKey_Home] = key_index(Key::Home);
    io.KeyMap[ImGuiKey_End] = key_index(Key::End);
    io.KeyMap[ImGuiKey_Insert] = key_index(Key::Insert);
    io.KeyMap[ImGuiKey_Delete] = key_index(Key::Delete);
    io.KeyMap[ImGuiKey_Backspace] = key_index(Key::Backspace);
    io.KeyMap[ImGuiKey_Space] = key_index(Key::Space);
    io.KeyMap[ImGuiKey_Enter] = key_index(Key::Enter);
    io.KeyMap[ImGuiKey_Escape] = key_index(Key::Escape);
    io.KeyMap[ImGuiKey_KeyPadEnter] = key_index(Key::KeypadEnter);
    io.KeyMap[ImGuiKey_A] = key_index(Key::A);
    io.KeyMap[ImGuiKey_C] = key_index(Key::C);
    io.KeyMap[ImGuiKey_V] = key_index(Key::V);
    io.KeyMap[ImGuiKey_X] = key_index(Key::X);
    io.KeyMap[ImGuiKey_Y] = key_index(Key::Y);
    io.KeyMap[ImGuiKey_Z] = key_index(Key::Z);
}

// Keys whose press edits a text field by itself; text typed after one of
// them in the same pass must wait, or ImGui would apply it first.
bool is_editing_key(Key key) {
    // Letters, digits, Space and modifiers return false because on their own they only type or
    // change no text. For example, if Backspace is pressed and then "a" is typed in one batch, the
    // "a" event conflicts and waits for the next pass.
    return key != Key::Unidentified && !(key >= Key::A && key <= Key::Z) &&
           !(key >= Key::Digit0 && key <= Key::Digit9) && key != Key::Space &&
           key != Key::Shift && key != Key::Control && key != Key::Alt && key != Key::Logo;
}

// Gives the io.MouseDown slots 0 to 4. Other gives -1, and apply_to then consumes the event
// without changing any state.
int mouse_button_index(platform::MouseButton button) {
    switch (button) {
        case platform::MouseButton::Left: return 0;
        case platform::MouseButton::Right: return 1;
        case platform::MouseButton::Middle: return 2;
        case platform::MouseButton::Back: return 3;
        case platform::MouseButton::Forward: return 4;
        case platform::MouseButton::Other: return -1;
    }
    return -1;
}

// Every ImGui cursor not listed here, Arrow included, falls back to the arrow shape.
platform::CursorShape cursor_shape(int imgui_cursor) {
    switch (imgui_cursor) {
        case ImGuiMouseCursor_None: return platform::CursorShape::Hidden;
        case ImGuiMouseCursor_TextInput: return platform::CursorShape::TextInput;
        case ImGuiMouseCursor_ResizeAll: return platform::CursorShape::ResizeAll;
        case ImGuiMouseCursor_ResizeNS: return platform::CursorShape::ResizeNS;
        case ImGuiMouseCursor_ResizeEW: return platform::CursorShape::ResizeEW;
        case ImGuiMouseCursor_ResizeNESW: return platform::CursorShape::ResizeNESW;
        case ImGuiMouseCursor_ResizeNWSE: return platform::CursorShape::ResizeNWSE;
        case ImGuiMouseCursor_Hand: return platform::CursorShape::Hand;
        case ImGuiMouseCursor_NotAllowed: return platform::CursorShape::NotAllowed;
        default: return platform::CursorShape::Arrow;
    }
}

// Control characters never reach a text field; with Control held (and not
// AltGr, which some systems report as Control + Alt) a key is a command.
void add_typed_text(ImGuiIO& io, const std::string& text, bool control, bool alt) {
    // Bytes of 0x80 and above pass the filter, so multi-byte UTF-8 letters survive while tabs,
    // newlines and DEL are dropped; for example, "\tá" becomes "á".
    if (text.empty() || (control && !alt)) return;
    std::string printable;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) printable.push_back(c);
    }
    if (!printable.empty()) io.AddInputCharactersUTF8(printable.c_str());
}

// When the queue is full, on_event drops the oldest event to make room, so a window that runs no
// passes never holds more than this many.
constexpr std::size_t MAX_QUEUED_EVENTS = 1024;

// Tracks what the current pass has already written to ImGuiIO. A second change to the same key or
// button in one pass would hide the first, so such an event ends the pass. keys matches the 512
// entries of io.KeysDown in ImGui 1.86.
struct PassChanges {
    bool mouse_buttons[5] = {};
    bool any_mouse_button = false;
    bool keys[512] = {};
    bool any_key = false;
    bool editing_key = false;
};

}  // namespace

int tab_key_index() { return key_index(Key::Tab); }

// A missing window or a non-positive scale leaves pixels_per_point_ at 1, so cursor coordinates
// are never divided by zero.
GuiInput::GuiInput(std::shared_ptr<platform::Window> window) : window_(std::move(window)) {
    if (window_) {
        const double scale = window_->scale_factor();
        pixels_per_point_ = scale > 0.0 ? static_cast<float>(scale) : 1.0f;
    }
}

// Close and redraw requests are left to the shell and ask for no repaint. Scale and resize events
// only ask for one and are never queued.
bool GuiInput::on_event(const platform::WindowEvent& event) {
    if (std::holds_alternative<platform::CloseRequested>(event) ||
        std::holds_alternative<platform::RedrawRequested>(event)) {
        return false;
    }
    if (const auto* scale = std::get_if<platform::ScaleFactorChanged>(&event)) {
        if (scale->scale_factor > 0.0) pixels_per_point_ = static_cast<float>(scale->scale_factor);
        return true;
    }
    if (std::holds_alternative<platform::Resized>(event)) return true;
    // Only the latest of several moves in a row matters to ImGui, and while
    // no frame runs (a minimised window) the queue must not grow.
    if (std::holds_alternative<platform::CursorMoved>(event) && !queue_.empty() &&
        std::holds_alternative<platform::CursorMoved>(queue_.back())) {
        queue_.back() = event;
        return true;
    }
    // Dropping from the front keeps the newest input, which decides what the next frame shows.
    if (queue_.size() >= MAX_QUEUED_EVENTS) queue_.pop_front();
    queue_.push_back(event);
    return true;
}

GuiInput::Applied GuiInput::apply_to(ImGuiIO& io) {
    set_key_map(io);
    const auto now = std::chrono::steady_clock::now();
    float delta = 1.0f / 60.0f;
    // The first pass has no earlier time and assumes one sixtieth of a second.
    if (last_pass_) delta = std::chrono::duration<float>(now - *last_pass_).count();
    // ImGui needs a positive step; a long idle gap counts as one second.
    io.DeltaTime = std::clamp(delta, 1.0f / 1000.0f, 1.0f);
    last_pass_ = now;

    Applied applied;
    PassChanges changes;
    // On a conflict the event stays at the front, and every event behind it waits too, so input
    // order is kept across passes.
    while (!queue_.empty()) {
        const platform::WindowEvent& event = queue_.front();
        bool conflict = false;
        if (const auto* key = std::get_if<platform::KeyboardInput>(&event)) {
            const int index = key_index(key->key);
            const bool pressed = key->state == platform::KeyState::Pressed;
            const bool has_text = pressed && !key->text.empty();
            // Only a second flip of a key already changed in this pass conflicts. For example, if
            // Enter is pressed and released in one batch, the press is applied and the release
            // waits, so ImGui sees one frame with Enter down. A repeated press of a key that is
            // already down changes nothing and does not conflict.
            if (key->key != Key::Unidentified && changes.keys[index] && io.KeysDown[index] != pressed) {
                conflict = true;
            }
            if (has_text && changes.editing_key) conflict = true;
            if (!conflict) {
                if (key->key != Key::Unidentified && io.KeysDown[index] != pressed) {
                    io.KeysDown[index] = pressed;
                    changes.keys[index] = true;
                    changes.any_key = true;
                    if (pressed && is_editing_key(key->key)) changes.editing_key = true;
                }
                // Text is added even when the key's state did not change, so auto-repeat presses
                // still type. It uses the modifiers from the last ModifiersChanged applied.
                if (pressed) add_typed_text(io, key->text, io.KeyCtrl, io.KeyAlt);
            }
        } else if (const auto* mods = std::get_if<platform::ModifiersChanged>(&event)) {
            // Once a key has changed, a modifier change must wait. Otherwise Ctrl down, C pressed
            // and Ctrl released in one batch would let ImGui see C without Ctrl.
            if (changes.any_key) {
                conflict = true;
            } else {
                io.KeyCtrl = mods->modifiers.control();
                io.KeyShift = mods->modifiers.shift();
                io.KeyAlt = mods->modifiers.alt();
                io.KeySuper = mods->modifiers.logo();
            }
        } else if (const auto* button = std::get_if<platform::MouseInput>(&event)) {
            const int index = mouse_button_index(button->button);
            if (index >= 0) {
                const auto slot = static_cast<std::size_t>(index);
                // This is the same rule as for keys: a press followed by a release waits, so ImGui
                // sees the button down for one frame and registers the click.
                if (changes.mouse_buttons[slot] && io.MouseDown[slot] != button->pressed) {
                    conflict = true;
                } else if (io.MouseDown[slot] != button->pressed) {
                    io.MouseDown[slot] = button->pressed;
                    changes.mouse_buttons[slot] = true;
                    changes.any_mouse_button = true;
                }
            }
        } else if (const auto* moved = std::get_if<platform::CursorMoved>(&event)) {
            // A move after a press or release in the same pass would make
            // ImGui see the press at the new place.
            if (changes.any_mouse_button) {
                conflict = true;
            } else {
                io.MousePos = ImVec2(static_cast<float>(moved->x) / pixels_per_point_,
                                     static_cast<float>(moved->y) / pixels_per_point_);
            }
        } else if (std::holds_alternative<platform::CursorLeft>(event)) {
            if (changes.any_mouse_button) {
                conflict = true;
            } else {
                // -FLT_MAX on both axes is ImGui's way of saying no mouse position.
                io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
            }
        } else if (const auto* wheel = std::get_if<platform::MouseWheel>(&event)) {
            // ImGui counts in wheel notches; a pixel delta of about one line
            // of text makes one notch.
            const float per_notch = wheel->in_lines ? 1.0f : 20.0f * pixels_per_point_;
            // Wheel deltas add up and never conflict. For example, a 40-pixel delta at scale 2
            // gives 40 / 40 = one notch.
            io.MouseWheel += wheel->delta_y / per_notch;
            io.MouseWheelH += wheel->delta_x / per_notch;
        } else if (const auto* focused = std::get_if<platform::Focused>(&event)) {
            io.AddFocusEvent(focused->focused);
            if (!focused->focused) {
                applied.focus_lost = true;
                // Buttons and modifiers are released here because their release events may never
                // arrive while the window is unfocused.
                std::fill(std::begin(io.MouseDown), std::end(io.MouseDown), false);
                io.KeyCtrl = io.KeyShift = io.KeyAlt = io.KeySuper = false;
            }
        }
        if (conflict) break;
        applied.consumed_events = true;
        queue_.pop_front();
    }
    applied.events_left = !queue_.empty();
    // A key or button change needs one more frame so that ImGui also sees the state settle after
    // the edge.
    applied.settle = changes.any_key || changes.any_mouse_button;
    return applied;
}

// The first call always sets the cursor, because cursor_shown_ starts empty. After that, the
// window is told only when the shape differs.
void GuiInput::finish_pass(bool text_field_focused, int imgui_cursor) {
    wants_keyboard_input_ = text_field_focused;
    if (!window_) return;
    const platform::CursorShape shape = cursor_shape(imgui_cursor);
    if (cursor_shown_ != shape) {
        window_->set_cursor(shape);
        cursor_shown_ = shape;
    }
}

}  // namespace brindova::ui
