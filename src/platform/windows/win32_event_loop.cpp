/*
 * Runs the program's event loop on the thread's Win32 message queue. A hidden message-only window
 * receives the wake message that the waker posts from any thread and hands it to the shared
 * LoopState, which also holds the queued deliveries, the control flow, the exit flag and the
 * handler depth. Each turn of run dispatches up to 64 waiting messages, delivers the queued items,
 * calls about_to_wait, and then sleeps unless work is left. Windows made through the active loop
 * share the same state.
 */
#include "platform/windows/win32_event_loop.h"

#include <windows.h>
#include <objbase.h>

#include <atomic>
#include <chrono>
#include <mutex>

#include "platform/windows/win32_error_text.h"
#include "platform/windows/win32_loop_state.h"
#include "platform/windows/win32_main_window.h"

namespace brindova::platform::win32 {
namespace {

// Above WM_APP, so no system message uses the same value.
constexpr UINT WAKE_MESSAGE = WM_APP + 1;
constexpr wchar_t MESSAGE_WINDOW_CLASS[] = L"BrindovaLoopMessages";
// Messages handled before the loop goes on to its own deliveries, so a flood
// of messages never starves the shell's about-to-wait.
constexpr int MAX_MESSAGES_PER_TURN = 64;

class Win32LoopWaker final : public LoopWaker {
public:
    explicit Win32LoopWaker(HWND target) : target_(target) {}

    // Callable from any thread; once the loop has ended it posts nothing and returns false.
    bool wake() override {
        std::lock_guard lock(mutex_);
        if (target_ == nullptr) return false;
        // One wake message at a time is enough; the flag says what it is for.
        if (!pending_.exchange(true)) PostMessageW(target_, WAKE_MESSAGE, 0, 0);
        return true;
    }

    bool take_pending() { return pending_.exchange(false); }
    bool has_pending() const { return pending_.load(); }

    // The mutex makes this wait for any wake() already under way, so no wake posts to the window
    // after the loop's destructor destroys it.
    void mark_ended() {
        std::lock_guard lock(mutex_);
        target_ = nullptr;
    }

private:
    std::mutex mutex_;
    HWND target_;
    std::atomic<bool> pending_{false};
};

// Each wake message reaches here, whichever message loop dispatches it, including loops outside
// run. An exception must not leave a window procedure, so it is swallowed.
LRESULT CALLBACK message_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    if (message == WAKE_MESSAGE) {
        auto* state = reinterpret_cast<LoopState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        try {
            if (state != nullptr) state->deliver_from_modal_loop();
        } catch (...) {
        }
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

class Win32ActiveLoop final : public ActiveEventLoop {
public:
    explicit Win32ActiveLoop(std::shared_ptr<LoopState> state) : state_(std::move(state)) {}

    Result<std::shared_ptr<Window>> create_window(const WindowAttributes& attributes) override {
        auto window = Win32MainWindow::create(state_, attributes);
        if (!window) return std::move(window).error();
        return std::shared_ptr<Window>(std::move(window).value());
    }
    void set_control_flow(ControlFlow flow) override { state_->control_flow = flow; }
    void exit() override { state_->exit_requested = true; }

private:
    std::shared_ptr<LoopState> state_;
};

// Counts nested handler calls in handler_depth for the lifetime of the object, so the count falls
// again even if the handler throws.
class HandlerCall {
public:
    explicit HandlerCall(LoopState& state) : state_(state) { ++state_.handler_depth; }
    ~HandlerCall() { --state_.handler_depth; }
    HandlerCall(const HandlerCall&) = delete;
    HandlerCall& operator=(const HandlerCall&) = delete;

private:
    LoopState& state_;
};

class Win32EventLoop final : public EventLoop {
public:
    Win32EventLoop(std::shared_ptr<LoopState> state, HWND message_window)
        : state_(std::move(state)),
          message_window_(message_window),
          waker_(std::make_shared<Win32LoopWaker>(message_window)) {
        SetWindowLongPtrW(message_window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state_.get()));
    }
    // Ending the waker first stops other threads from posting. Clearing the user data keeps a late
    // message from reaching the state that is freed with this object.
    ~Win32EventLoop() override {
        waker_->mark_ended();
        SetWindowLongPtrW(message_window_, GWLP_USERDATA, 0);
        DestroyWindow(message_window_);
    }
    Win32EventLoop(const Win32EventLoop&) = delete;
    Win32EventLoop& operator=(const Win32EventLoop&) = delete;

    std::shared_ptr<LoopWaker> waker() override { return waker_; }

    Status run(EventLoopHandler& handler) override {
        Win32ActiveLoop active(state_);
        state_->exit_requested = false;
        // The lambda holds this frame's handler and active loop, so it is cleared before run
        // returns.
        state_->deliver_now = [this, &handler, &active] { deliver(handler, active); };
        {
            HandlerCall call(*state_);
            handler.resumed(active);
        }
        while (!state_->exit_requested) {
            dispatch_waiting_messages(MAX_MESSAGES_PER_TURN);
            deliver(handler, active);
            if (state_->exit_requested) break;
            {
                HandlerCall call(*state_);
                handler.about_to_wait(active);
            }
            if (state_->exit_requested) break;
            // wake() posts nothing while pending is set, so sleeping with it set could wait for a
            // message that never comes.
            if (has_work()) continue;
            sleep_until_something_happens();
        }
        state_->deliver_now = nullptr;
        waker_->mark_ended();
        state_->queued.clear();
        return ok_status();
    }

private:
    bool has_work() const { return !state_->queued.empty() || waker_->has_pending(); }

    void deliver(EventLoopHandler& handler, ActiveEventLoop& active) {
        HandlerCall call(*state_);
        state_->queued.deliver(handler, active, state_->exit_requested, [this] { return waker_->take_pending(); });
    }

    // Sleeps until a message arrives (posted, sent or input), the waker
    // fires, or the control flow's deadline passes.
    void sleep_until_something_happens() {
        DWORD timeout = INFINITE;
        if (const auto* until = std::get_if<WaitUntil>(&state_->control_flow)) {
            // The time left is rounded up so the loop does not wake just short of the deadline;
            // for example, 2.3 ms left waits 3 ms.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until->deadline -
                                                                          std::chrono::steady_clock::now());
            if (left.count() <= 0) return;
            // Capped one below INFINITE, so a far deadline never turns into waiting forever.
            timeout = static_cast<DWORD>(std::min<long long>(left.count(), INFINITE - 1));
        }
        // MWMO_INPUTAVAILABLE returns at once for input that is already queued but was seen by an
        // earlier peek, which a plain wait would ignore.
        MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }

    std::shared_ptr<LoopState> state_;
    HWND message_window_;
    std::shared_ptr<Win32LoopWaker> waker_;
};

}  // namespace

bool dispatch_waiting_messages(int limit) {
    bool any = false;
    MSG message;
    // Returns whether any message was removed, a WM_QUIT included. limit bounds the work of one
    // call, for example 64 per turn of run.
    for (int i = 0; i < limit && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
        any = true;
        // Nobody posts WM_QUIT here; one from elsewhere is not ours to obey.
        if (message.message == WM_QUIT) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return any;
}

Result<std::unique_ptr<EventLoop>> create_win32_event_loop() {
    // Physical pixels everywhere; scale changes arrive as WM_DPICHANGED.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // RPC_E_CHANGED_MODE means the thread is already in another apartment; the loop goes on with
    // that one.
    if (FAILED(com) && com != RPC_E_CHANGED_MODE) {
        return make_error("COM initialisation failed: " + error_text(static_cast<DWORD>(com)));
    }

    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = message_window_proc;
    window_class.hInstance = instance;
    window_class.lpszClassName = MESSAGE_WINDOW_CLASS;
    // A class left registered by an earlier loop in the process is reused.
    if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return make_error("cannot register the loop's window class: " + error_text(GetLastError()));
    }
    // HWND_MESSAGE makes a window that is never shown and only receives messages sent or posted to
    // it.
    HWND message_window = CreateWindowExW(0, MESSAGE_WINDOW_CLASS, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                          instance, nullptr);
    if (message_window == nullptr) {
        return make_error("cannot create the loop's message window: " + error_text(GetLastError()));
    }
    return std::unique_ptr<EventLoop>(
        std::make_unique<Win32EventLoop>(std::make_shared<LoopState>(), message_window));
}

}  // namespace brindova::platform::win32
