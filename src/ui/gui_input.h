#pragma once

// The window adapter of the GUI: turns the platform's window events into
// Dear ImGui input and carries ImGui's cursor and clipboard requests back to
// the window.
//
// ImGui 1.86 reads its input as a state per frame, so a press and a release
// of the same button (or key) arriving before one frame would cancel out and
// the click would be lost. Events are therefore queued, and each pass takes
// them only up to the first one that would overwrite an unseen change; the
// rest wait for the next pass, which the pass asks for at once.

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "platform/window.h"
#include "platform/window_event.h"

struct ImGuiIO;

namespace brindova::ui {

// Where the Tab key's state is in ImGui's key array. ImGui itself is not told
// which key is Tab.
int tab_key_index();

class GuiInput {
public:
    explicit GuiInput(std::shared_ptr<platform::Window> window);

    // Takes one window event. Returns whether the GUI wants a repaint for it.
    bool on_event(const platform::WindowEvent& event);
    // Whether a text field of the GUI holds the keyboard (the shell then
    // leaves Ctrl shortcuts to it).
    bool wants_keyboard_input() const { return wants_keyboard_input_; }
    float pixels_per_point() const { return pixels_per_point_; }

    // Used by the pass.
    struct Applied {
        bool consumed_events = false;  // at least one event reached ImGui
        bool events_left = false;      // more wait for the next pass
        bool focus_lost = false;       // the window lost the keyboard focus
        bool settle = false;           // a button or key changed: draw once more
    };
    Applied apply_to(ImGuiIO& io);
    void finish_pass(bool text_field_focused, int imgui_cursor);
    platform::Window& window() const { return *window_; }
    // Storage that keeps clipboard text alive for ImGui between calls.
    std::string& clipboard_buffer() { return clipboard_buffer_; }

private:
    std::shared_ptr<platform::Window> window_;
    std::deque<platform::WindowEvent> queue_;
    float pixels_per_point_ = 1.0f;
    bool wants_keyboard_input_ = false;
    std::optional<platform::CursorShape> cursor_shown_;
    std::optional<std::chrono::steady_clock::time_point> last_pass_;
    std::string clipboard_buffer_;
};

}  // namespace brindova::ui
