#pragma once

// An event loop that the test drives event by event. It is its own running
// loop (ActiveEventLoop), so a handler can be given events directly:
//
//   FakeEventLoop loop;
//   loop.deliver_resumed(app);
//   loop.deliver_window_event(app, platform::Resized{{800, 600}});
//   loop.deliver_about_to_wait(app);
//   EXPECT_TRUE(std::holds_alternative<platform::WaitForEvent>(loop.control_flow()));
//
// or run() can play a script of steps, as main() would run the real loop.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/event_loop.h"
#include "platform/fake/fake_window.h"

namespace brindova::platform::fake {

class FakeEventLoop;

// Counts wakes; fails once its loop has ended. Safe from any thread.
class FakeLoopWaker final : public LoopWaker {
public:
    bool wake() override;

    std::uint64_t wake_count() const { return wakes_.load(); }
    bool ended() const { return ended_.load(); }
    void end() { ended_.store(true); }

private:
    std::atomic<std::uint64_t> wakes_{0};
    std::atomic<bool> ended_{false};
};

// One step of a scripted run.
using LoopStep = std::function<void(FakeEventLoop& loop, EventLoopHandler& handler)>;

namespace loop_step {
LoopStep resumed();
// An event of the main window (the first window created).
LoopStep window_event(WindowEvent event);
LoopStep user_wake();
LoopStep about_to_wait();
// A redraw event, when the main window asked for one since the last.
LoopStep redraw_if_requested();
}  // namespace loop_step

class FakeEventLoop final : public EventLoop, public ActiveEventLoop {
public:
    FakeEventLoop();

    // --- EventLoop ----------------------------------------------------------
    std::shared_ptr<LoopWaker> waker() override { return waker_; }
    // Plays the script until it runs out or the handler calls exit(), then
    // ends the loop and returns the failure injected with fail_run, if any.
    Status run(EventLoopHandler& handler) override;

    // --- ActiveEventLoop ----------------------------------------------------
    Result<std::shared_ptr<Window>> create_window(const WindowAttributes& attributes) override;
    void set_control_flow(ControlFlow flow) override;
    void exit() override { ++exit_calls_; }

    // --- Driving ------------------------------------------------------------
    void deliver_resumed(EventLoopHandler& handler);
    // To the main window unless another id is given. A RedrawRequested clears
    // the window's pending request, as a real loop's redraw would.
    void deliver_window_event(EventLoopHandler& handler, const WindowEvent& event,
                              std::optional<WindowId> window = std::nullopt);
    void deliver_user_wake(EventLoopHandler& handler);
    void deliver_about_to_wait(EventLoopHandler& handler);
    // Delivers RedrawRequested when the main window has a request pending.
    bool deliver_redraw_if_requested(EventLoopHandler& handler);

    void set_script(std::vector<LoopStep> steps) { script_ = std::move(steps); }
    // Marks the loop ended: wakers and proxies fail from now on.
    void end() { waker_->end(); }

    // --- Failure injection --------------------------------------------------
    void fail_window_creation(std::optional<std::string> message) { window_error_ = std::move(message); }
    void fail_run(std::optional<std::string> message) { run_error_ = std::move(message); }

    // --- Inspection ---------------------------------------------------------
    const ControlFlow& control_flow() const { return control_flow_; }
    std::size_t control_flow_changes() const { return control_flow_changes_; }
    bool exit_called() const { return exit_calls_ > 0; }
    std::size_t exit_calls() const { return exit_calls_; }
    std::uint64_t wake_count() const { return waker_->wake_count(); }
    bool ended() const { return waker_->ended(); }
    const std::vector<std::shared_ptr<FakeWindow>>& windows() const { return windows_; }
    // The first window created, or null.
    std::shared_ptr<FakeWindow> main_window() const;
    // How many windows the handler asked for, failed attempts included.
    std::size_t window_creation_attempts() const { return window_attempts_; }

private:
    std::shared_ptr<FakeLoopWaker> waker_;
    std::vector<LoopStep> script_;
    ControlFlow control_flow_ = WaitForEvent{};
    std::size_t control_flow_changes_ = 0;
    std::size_t exit_calls_ = 0;
    std::vector<std::shared_ptr<FakeWindow>> windows_;
    std::size_t window_attempts_ = 0;
    WindowId next_window_id_ = 1;
    std::optional<std::string> window_error_;
    std::optional<std::string> run_error_;
};

}  // namespace brindova::platform::fake
