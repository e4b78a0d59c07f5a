#pragma once

#include <chrono>
#include <memory>
#include <variant>

#include "common/result.h"
#include "platform/window.h"
#include "platform/window_event.h"

namespace brindova::platform {

struct WaitForEvent {};
struct WaitUntil {
    std::chrono::steady_clock::time_point deadline;
};
using ControlFlow = std::variant<WaitForEvent, WaitUntil>;

// The running loop, handed to the handler with every event.
class ActiveEventLoop {
public:
    virtual ~ActiveEventLoop() = default;

    virtual Result<std::shared_ptr<Window>> create_window(const WindowAttributes& attributes) = 0;
    virtual void set_control_flow(ControlFlow flow) = 0;
    virtual void exit() = 0;
};

class EventLoopHandler {
public:
    virtual ~EventLoopHandler() = default;

    virtual void resumed(ActiveEventLoop& loop) = 0;
    virtual void window_event(ActiveEventLoop& loop, WindowId window, const WindowEvent& event) = 0;
    // Some thread posted through an EventLoopProxy; the handler takes the
    // posted values from its proxy.
    virtual void user_wake(ActiveEventLoop& loop) = 0;
    // The loop handled what was waiting and is about to sleep according to
    // the control flow that the handler sets here.
    virtual void about_to_wait(ActiveEventLoop& loop) = 0;
};

// Wakes the loop from any thread. Fails once the loop has ended.
class LoopWaker {
public:
    virtual ~LoopWaker() = default;
    virtual bool wake() = 0;
};

class EventLoop {
public:
    virtual ~EventLoop() = default;

    virtual std::shared_ptr<LoopWaker> waker() = 0;
    // Runs until the handler calls exit(); an error is a failure of the
    // toolkit itself.
    virtual Status run(EventLoopHandler& handler) = 0;
};

}  // namespace brindova::platform
