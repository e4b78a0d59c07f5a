#pragma once

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

#include "platform/event_loop.h"
#include "platform/window_event.h"

namespace brindova::platform::linux_gtk {

// What the toolkit's callbacks leave for the loop to deliver. GTK signal
// handlers never call the shell directly: they queue here, and the loop hands
// the queue to the shell between dispatches, so the shell is never re-entered
// from inside one of its own calls (a focus change made by the shell emits
// focus signals synchronously, for instance).
struct GtkLoopState {
    std::deque<std::pair<WindowId, WindowEvent>> window_events;
    std::vector<WindowId> redraw_requests;
    ControlFlow control_flow = WaitForEvent{};
    bool exit_requested = false;
    WindowId next_window_id = 1;

    void push(WindowId window, WindowEvent event) {
        window_events.emplace_back(window, std::move(event));
    }
    void request_redraw(WindowId window) {
        if (std::find(redraw_requests.begin(), redraw_requests.end(), window) ==
            redraw_requests.end()) {
            redraw_requests.push_back(window);
        }
    }
};

}  // namespace brindova::platform::linux_gtk
