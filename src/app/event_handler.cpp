// The event loop's handler: the first resume, the main window's events and
// the choice of how long the loop may sleep.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <utility>
#include <variant>

#include "app/app.h"
#include "app/window_icon.h"
#include "app/window_title.h"
#include "common/earlier.h"

namespace brindova {
namespace {

constexpr auto FRAME_WAIT_BOUND = std::chrono::milliseconds(16);
constexpr float PROVISIONAL_TOP = 28.0f;
constexpr double PROVISIONAL_MIN_SIDE = 100.0;

LogicalRect provisional_place(const platform::Window& window) {
    const platform::PhysicalSize size = window.inner_size();
    const double scale = window.scale_factor();
    const double width = static_cast<double>(size.width) / scale;
    const double height = static_cast<double>(size.height) / scale;
    return LogicalRect{0.0f, PROVISIONAL_TOP, static_cast<float>(std::max(width * 0.5, PROVISIONAL_MIN_SIDE)),
                       static_cast<float>(std::max(height * 0.5, PROVISIONAL_MIN_SIDE))};
}

// The shortcut text of a key: its character text, or "1" for F1.
std::optional<std::string> shortcut_text(const platform::KeyboardInput& input) {
    if (!input.text.empty()) return input.text;
    if (input.key == platform::Key::F1) return std::string{"1"};
    return std::nullopt;
}

}  // namespace

void App::fail(platform::ActiveEventLoop& loop, std::string message) {
    fatal_error_ = std::move(message);
    end_loop(loop);
}

void App::end_loop(platform::ActiveEventLoop& loop) {
    loop_ending_ = true;
    loop.exit();
}

void App::request_redraw() {
    if (window) window->request_redraw();
}

void App::resumed(platform::ActiveEventLoop& loop) {
    if (window || loop_ending_) return;
    start_window(loop);
}

void App::start_window(platform::ActiveEventLoop& loop) {
    platform::WindowAttributes attributes;
    attributes.title = window_title();
    attributes.icon = window_icon_image();
    auto created = loop.create_window(attributes);
    if (!created) {
        fail(loop, "Falha ao criar janela principal: " + created.error().message);
        return;
    }
    std::shared_ptr<platform::Window> main_window = std::move(*created);
    auto created_surface = backend_.create_surface(main_window);
    if (!created_surface) {
        fail(loop, "Falha ao criar a superfície de apresentação da janela: " +
                       created_surface.error().message);
        return;
    }
    gui_input.emplace(main_window);
    window = std::move(main_window);
    surface = std::move(*created_surface);
    painted_surface_generation_.reset();

    const LogicalRect place = provisional_place(*window);
    for (std::size_t slot = 0; slot < SLOT_COUNT; ++slot) {
        if (!config.slots[slot].active) continue;
        webviews.create_slot_webview(slot, *window, config.slots[slot], place, true, GRID_ZOOM.fixed);
    }
    services_.update_workers.start_check(event_proxy);
    window->request_redraw();
}

void App::window_event(platform::ActiveEventLoop& loop, platform::WindowId window_id,
                       const platform::WindowEvent& event) {
    if (!window || loop_ending_ || window_id != window->id()) return;
    handle_main_window_event(loop, event);
}

void App::handle_main_window_event(platform::ActiveEventLoop& loop, const platform::WindowEvent& event) {
    if (const auto* mouse = std::get_if<platform::MouseInput>(&event); mouse && mouse->pressed) {
        // Every slot browser is a child of the main window, so asking one of
        // them hands the keyboard back to the window.
        for (std::size_t slot = 0; slot < SLOT_COUNT; ++slot) {
            WebViewSlot& record = webviews.slots[slot];
            if (!record.webview) continue;
            webviews.note_call(slot, BrowserCallName::GiveFocusToParent, record.webview->give_focus_to_parent());
            break;
        }
        window->focus_window();
        window->request_redraw();
    } else if (const auto* changed = std::get_if<platform::ModifiersChanged>(&event)) {
        modifiers = changed->modifiers;
    } else if (const auto* key = std::get_if<platform::KeyboardInput>(&event)) {
        if (handle_key_shortcut(*key)) return;
    }

    if (gui_input && gui_input->on_event(event)) window->request_redraw();
    react_to_window_event(loop, event);
}

bool App::handle_key_shortcut(const platform::KeyboardInput& input) {
    if (input.state != platform::KeyState::Pressed || !modifiers.control()) return false;
    if (gui_input && gui_input->wants_keyboard_input()) return false;
    const std::optional<std::string> text = shortcut_text(input);
    if (!text) return false;
    // A held shortcut acts once: Ctrl+N pressed again goes back to the grid,
    // so each repeat would flip the view.
    if (input.repeat) return is_shortcut_key(*text);
    if (!handle_shortcut_key(*text)) return false;
    window->request_redraw();
    return true;
}

void App::react_to_window_event(platform::ActiveEventLoop& loop, const platform::WindowEvent& event) {
    if (std::holds_alternative<platform::CloseRequested>(event)) {
        config.save();
        end_loop(loop);
    } else if (std::holds_alternative<platform::Resized>(event) ||
               std::holds_alternative<platform::ScaleFactorChanged>(event)) {
        webviews.invalidate_layout();
        window->request_redraw();
    } else if (const auto* focus = std::get_if<platform::Focused>(&event)) {
        if (focus->focused) {
            webviews.invalidate_layout();
            window->request_redraw();
        }
    } else if (std::holds_alternative<platform::RedrawRequested>(event)) {
        redraw();
        if (fatal_error_) end_loop(loop);
    }
}

bool App::any_shown_slot_needs_placing() const {
    for (const WebViewSlot& record : webviews.slots) {
        if (record.visible == true && record.bounds_refresh > 0) return true;
    }
    return false;
}

bool App::any_failure_text_changed() const {
    for (std::size_t slot = 0; slot < SLOT_COUNT; ++slot) {
        if (webviews.slots[slot].recovery.failure != failures_drawn_[slot]) return true;
    }
    return false;
}

void App::about_to_wait(platform::ActiveEventLoop& loop) {
    if (loop_ending_) return;
    bool repaint_wanted = drain_webview_events();
    for (std::size_t slot = 0; slot < SLOT_COUNT; ++slot) {
        if (config.slots[slot].active) (void)webviews.drop_webview_that_failed_to_start(slot, config.slots[slot]);
    }
    // The count of a burst of repeated failures (a page's flood of
    // downloads) is written once the burst is over, not with the next
    // failure, which may never come.
    webviews.write_ended_burst_counts(webviews.clock());
    // A minimised window draws no frame, so its slots cannot be placed until
    // it is restored, which places them all again; waking for them meanwhile
    // would only spin.
    const platform::PhysicalSize size = window ? window->inner_size() : platform::PhysicalSize{};
    const bool can_place = size.width != 0 && size.height != 0;
    // A new reason why a slot is empty is drawn once; the same one again
    // asks for nothing.
    if (can_place && any_failure_text_changed()) repaint_wanted = true;
    if (repaint_wanted || (can_place && any_shown_slot_needs_placing())) {
        request_redraw();
        loop.set_control_flow(platform::WaitUntil{std::chrono::steady_clock::now() + FRAME_WAIT_BOUND});
        return;
    }
    // A slot whose browser could not be made (or could not start) tries
    // again when its pause is over: the loop sleeps until then, and only the
    // attempt's own frame runs. It also wakes, without a frame, when a count
    // held back above is due.
    const std::optional<SteadyTime> retry = can_place ? webviews.next_creation_attempt(config) : std::nullopt;
    const std::optional<SteadyTime> wake = earlier(retry, webviews.next_held_count_due());
    if (retry && *retry <= webviews.clock()) {
        request_redraw();
        loop.set_control_flow(platform::WaitUntil{std::chrono::steady_clock::now() + FRAME_WAIT_BOUND});
    } else if (wake) {
        loop.set_control_flow(platform::WaitUntil{*wake});
    } else {
        loop.set_control_flow(platform::WaitForEvent{});
    }
}

}  // namespace brindova
