#pragma once

#include <functional>

#include "platform/event_loop.h"
#include "platform/queued_window_events.h"

namespace brindova::platform::win32 {

// What window procedures leave for the loop to deliver. They never call the
// shell themselves: messages are also dispatched while the shell waits inside
// one of its own calls (the system's modal loops while a window is moved or
// sized, a COM call that waits for another apartment).
struct LoopState {
    QueuedWindowEvents queued;
    ControlFlow control_flow = WaitForEvent{};
    bool exit_requested = false;
    // Depth of the loop's calls into the shell.
    int handler_depth = 0;
    WindowId next_window_id = 1;
    // Delivers what is queued at once; set while the loop runs. Used from the
    // system's modal loops (moving or sizing a window), which keep the loop's
    // own turn from coming round until the mouse is released.
    std::function<void()> deliver_now;

    void deliver_from_modal_loop() {
        if (handler_depth == 0 && deliver_now) deliver_now();
    }
};

// Translates and dispatches the thread's waiting messages, at most `limit`;
// false when none was waiting.
bool dispatch_waiting_messages(int limit);

}  // namespace brindova::platform::win32
