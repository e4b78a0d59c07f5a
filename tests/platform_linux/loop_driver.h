#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/event_loop.h"

// Runs a test as a list of steps inside a real event loop: each step's action
// runs once from about-to-wait, then the loop polls the step's condition
// every few milliseconds until it holds or the step times out.
class LoopDriver : public brindova::platform::EventLoopHandler {
public:
    using Clock = std::chrono::steady_clock;

    std::function<void(brindova::platform::ActiveEventLoop&)> on_resumed;

    void step(std::string name, std::function<void()> action, std::function<bool()> done,
              std::chrono::milliseconds timeout = std::chrono::seconds(15));
    void wait_for(std::string name, std::function<bool()> done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
        step(std::move(name), nullptr, std::move(done), timeout);
    }
    // Lets the loop run for a while.
    void pause(std::chrono::milliseconds duration);

    void resumed(brindova::platform::ActiveEventLoop& loop) override;
    void window_event(brindova::platform::ActiveEventLoop& loop, brindova::platform::WindowId window,
                      const brindova::platform::WindowEvent& event) override;
    void user_wake(brindova::platform::ActiveEventLoop& loop) override;
    void about_to_wait(brindova::platform::ActiveEventLoop& loop) override;

    // Only the events of the kind T.
    template <class T>
    std::vector<T> events_of() const {
        std::vector<T> found;
        for (const auto& [window, event] : events) {
            if (const T* typed = std::get_if<T>(&event)) found.push_back(*typed);
        }
        return found;
    }

    std::vector<std::pair<brindova::platform::WindowId, brindova::platform::WindowEvent>> events;
    int resumed_count = 0;
    int user_wakes = 0;
    int about_to_waits = 0;
    std::string failure;
    // Control flow for the steps' polling.
    std::chrono::milliseconds poll_interval{15};
    bool poll = true;

private:
    struct Step {
        std::string name;
        std::function<void()> action;
        std::function<bool()> done;
        std::chrono::milliseconds timeout;
    };
    std::vector<Step> steps_;
    std::size_t current_ = 0;
    bool started_ = false;
    Clock::time_point started_at_;
};
