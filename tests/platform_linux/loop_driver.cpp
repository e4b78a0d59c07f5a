/*
 * Runs the queued steps one at a time from the loop's about-to-wait callback. It also records
 * resumes, window events and user wakes for the tests to inspect.
 */
#include "loop_driver.h"

#include <memory>

using namespace brindova::platform;

void LoopDriver::step(std::string name, std::function<void()> action, std::function<bool()> done,
                      std::chrono::milliseconds timeout) {
    steps_.push_back(Step{std::move(name), std::move(action), std::move(done), timeout});
}

void LoopDriver::pause(std::chrono::milliseconds duration) {
    // The deadline lives behind a shared pointer so that both closures see it and it is set when
    // the step starts, not when it is queued.
    auto until = std::make_shared<Clock::time_point>();
    step("pause", [until, duration] { *until = Clock::now() + duration; },
         [until] { return Clock::now() >= *until; }, duration + std::chrono::seconds(5));
}

void LoopDriver::resumed(ActiveEventLoop& loop) {
    ++resumed_count;
    if (on_resumed) on_resumed(loop);
}

void LoopDriver::window_event(ActiveEventLoop&, WindowId window, const WindowEvent& event) {
    events.emplace_back(window, event);
}

void LoopDriver::user_wake(ActiveEventLoop&) { ++user_wakes; }

void LoopDriver::about_to_wait(ActiveEventLoop& loop) {
    ++about_to_waits;
    while (current_ < steps_.size()) {
        Step& step = steps_[current_];
        if (!started_) {
            started_ = true;
            started_at_ = Clock::now();
            if (step.action) step.action();
        }
        // A step without done completes as soon as its action has run. On a timeout, failure is
        // set and the loop exits. While waiting, poll schedules a wake-up so that the condition is
        // checked again.
        if (step.done && !step.done()) {
            if (Clock::now() - started_at_ > step.timeout) {
                failure = "timed out waiting for: " + step.name;
                loop.exit();
            } else if (poll) {
                loop.set_control_flow(WaitUntil{Clock::now() + poll_interval});
            }
            return;
        }
        ++current_;
        started_ = false;
    }
    loop.exit();
}
