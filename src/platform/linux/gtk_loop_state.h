#pragma once

#include <utility>

#include "platform/event_loop.h"
#include "platform/queued_window_events.h"
#include "platform/window_event.h"

namespace brindova::platform::linux_gtk {

// What the toolkit's callbacks leave for the loop to deliver. GTK signal
// handlers never call the shell directly: they queue here, and the loop hands
// the queue to the shell between dispatches, so the shell is never re-entered
// from inside one of its own calls (a focus change made by the shell emits
// focus signals synchronously, for instance).
struct GtkLoopState {
    QueuedWindowEvents queued;
    ControlFlow control_flow = WaitForEvent{};
    bool exit_requested = false;
    WindowId next_window_id = 1;

    void push(WindowId window, WindowEvent event) { queued.push(window, std::move(event)); }
    void request_redraw(WindowId window) { queued.request_redraw(window); }
};

}  // namespace brindova::platform::linux_gtk
