/*
 * Implements the scripted fake loop. Each loop_step factory returns a closure that calls the
 * matching deliver_ method, and run() plays those closures in order. Windows from create_window
 * are kept in creation order, and the first one is the main window. Window events and redraw
 * checks that name no window go to it. The shared waker is ended when run() finishes, so wakes
 * fail from then on.
 */
#include "platform/fake/fake_event_loop.h"

#include <utility>

namespace brindova::platform::fake {

bool FakeLoopWaker::wake() {
    // Every wake is counted, even after the loop has ended; only the answer turns false once end()
    // was called.
    ++wakes_;
    return !ended_.load();
}

namespace loop_step {

LoopStep resumed() {
    return [](FakeEventLoop& loop, EventLoopHandler& handler) { loop.deliver_resumed(handler); };
}

LoopStep window_event(WindowEvent event) {
    // The event is moved into the closure, so the step can be played long after the caller's copy
    // is gone.
    return [event = std::move(event)](FakeEventLoop& loop, EventLoopHandler& handler) {
        loop.deliver_window_event(handler, event);
    };
}

LoopStep user_wake() {
    return [](FakeEventLoop& loop, EventLoopHandler& handler) { loop.deliver_user_wake(handler); };
}

LoopStep about_to_wait() {
    return [](FakeEventLoop& loop, EventLoopHandler& handler) { loop.deliver_about_to_wait(handler); };
}

LoopStep redraw_if_requested() {
    return [](FakeEventLoop& loop, EventLoopHandler& handler) {
        loop.deliver_redraw_if_requested(handler);
    };
}

}  // namespace loop_step

FakeEventLoop::FakeEventLoop() : waker_(std::make_shared<FakeLoopWaker>()) {}

Status FakeEventLoop::run(EventLoopHandler& handler) {
    for (const LoopStep& step : script_) {
        // Checked before each step, including the first, so an exit() made earlier means no step
        // plays at all.
        if (exit_called()) break;
        step(*this, handler);
    }
    // Runs even when exit() cut the script short; the injected run error is returned only after
    // the loop has ended.
    end();
    if (run_error_) return make_error(*run_error_);
    return ok_status();
}

Result<std::shared_ptr<Window>> FakeEventLoop::create_window(const WindowAttributes& attributes) {
    // Counted before the injected failure is checked, so failed attempts count too; ids start at 1
    // and are never reused.
    ++window_attempts_;
    if (window_error_) return make_error(*window_error_);
    auto window = std::make_shared<FakeWindow>(next_window_id_++, attributes);
    windows_.push_back(window);
    return std::shared_ptr<Window>(window);
}

void FakeEventLoop::set_control_flow(ControlFlow flow) {
    control_flow_ = flow;
    ++control_flow_changes_;
}

void FakeEventLoop::deliver_resumed(EventLoopHandler& handler) { handler.resumed(*this); }

void FakeEventLoop::deliver_window_event(EventLoopHandler& handler, const WindowEvent& event,
                                         std::optional<WindowId> window) {
    // With no id given and no window created yet, the event goes to id 0.
    WindowId id = 0;
    if (window) {
        id = *window;
    } else if (auto main = main_window()) {
        id = main->id();
    }
    if (std::holds_alternative<RedrawRequested>(event)) {
        for (const auto& candidate : windows_) {
            if (candidate->id() == id) candidate->take_redraw_request();
        }
    }
    handler.window_event(*this, id, event);
}

void FakeEventLoop::deliver_user_wake(EventLoopHandler& handler) { handler.user_wake(*this); }

void FakeEventLoop::deliver_about_to_wait(EventLoopHandler& handler) { handler.about_to_wait(*this); }

bool FakeEventLoop::deliver_redraw_if_requested(EventLoopHandler& handler) {
    auto main = main_window();
    // Without a main window or a pending request, the handler is not called and the answer is
    // false.
    if (!main || !main->redraw_pending()) return false;
    deliver_window_event(handler, RedrawRequested{}, main->id());
    return true;
}

std::shared_ptr<FakeWindow> FakeEventLoop::main_window() const {
    return windows_.empty() ? nullptr : windows_.front();
}

}  // namespace brindova::platform::fake
