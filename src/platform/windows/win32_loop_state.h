#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "platform/event_loop.h"
#include "platform/window_event.h"

namespace brindova::platform::win32 {

// What window procedures leave for the loop to deliver. They never call the
// shell themselves: messages are also dispatched while the shell waits inside
// one of its own calls (a browser being created pumps the thread's messages),
// and the shell must not be re-entered from there.
struct LoopState {
    std::deque<std::pair<WindowId, WindowEvent>> window_events;
    std::vector<WindowId> redraw_requests;
    ControlFlow control_flow = WaitForEvent{};
    bool exit_requested = false;
    // Depth of the loop's calls into the shell.
    int handler_depth = 0;
    WindowId next_window_id = 1;
    // Delivers what is queued at once; set while the loop runs. Used from the
    // system's modal loops (moving or sizing a window), which keep the loop's
    // own turn from coming round until the mouse is released.
    std::function<void()> deliver_now;

    void push(WindowId window, WindowEvent event) { window_events.emplace_back(window, std::move(event)); }
    void request_redraw(WindowId window) {
        if (std::find(redraw_requests.begin(), redraw_requests.end(), window) == redraw_requests.end()) {
            redraw_requests.push_back(window);
        }
    }
    void deliver_from_modal_loop() {
        if (handler_depth == 0 && deliver_now) deliver_now();
    }
};

// Translates and dispatches the thread's waiting messages, at most `limit`;
// false when none was waiting.
bool dispatch_waiting_messages(int limit);

// Dispatches the thread's messages, sleeping between them, until `done`.
void pump_messages_until(const std::function<bool()>& done);

}  // namespace brindova::platform::win32
