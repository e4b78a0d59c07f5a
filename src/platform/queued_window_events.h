#pragma once

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

#include "platform/event_loop.h"
#include "platform/window_event.h"

namespace brindova::platform {

// Window events that a backend's toolkit callbacks queue for its loop, which
// hands them to the shell between dispatches: the shell is never re-entered
// from inside one of its own calls (a focus change or a browser being created
// dispatches toolkit callbacks synchronously).
class QueuedWindowEvents {
public:
    void push(WindowId window, WindowEvent event) { events_.emplace_back(window, std::move(event)); }

    // Several requests before the delivery give one redraw.
    void request_redraw(WindowId window) {
        if (std::find(redraws_.begin(), redraws_.end(), window) == redraws_.end()) redraws_.push_back(window);
    }

    bool empty() const { return events_.empty() && redraws_.empty(); }

    void clear() {
        events_.clear();
        redraws_.clear();
    }

    // Hands over the queued events in order, then the wake when `take_wake`
    // says one is pending, then one redraw per window that asked. Stops as
    // soon as `exit_requested` turns true; redraws requested meanwhile wait
    // for the next delivery.
    template <class TakeWake>
    void deliver(EventLoopHandler& handler, ActiveEventLoop& active, const bool& exit_requested,
                 TakeWake&& take_wake) {
        while (!events_.empty() && !exit_requested) {
            auto [window, event] = std::move(events_.front());
            events_.pop_front();
            handler.window_event(active, window, event);
        }
        if (exit_requested) return;
        if (take_wake()) handler.user_wake(active);
        std::vector<WindowId> redraws;
        redraws.swap(redraws_);
        for (WindowId window : redraws) {
            if (exit_requested) return;
            handler.window_event(active, window, RedrawRequested{});
        }
    }

private:
    std::deque<std::pair<WindowId, WindowEvent>> events_;
    std::vector<WindowId> redraws_;
};

}  // namespace brindova::platform
