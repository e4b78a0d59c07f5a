#include "platform/linux/gtk_event_loop.h"

#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include "platform/linux/gtk_loop_state.h"
#include "platform/linux/gtk_main_window.h"

namespace brindova::platform::linux_gtk {
namespace {

// Dispatches that run before the loop goes on to its own deliveries even when
// GLib keeps finding ready sources (an animation, say), so the shell's
// about-to-wait is never starved.
constexpr int MAX_DISPATCHES_PER_TURN = 32;

class GtkLoopWaker final : public LoopWaker {
public:
    GtkLoopWaker() : context_(g_main_context_ref(g_main_context_default())) {}
    ~GtkLoopWaker() override { g_main_context_unref(context_); }
    GtkLoopWaker(const GtkLoopWaker&) = delete;
    GtkLoopWaker& operator=(const GtkLoopWaker&) = delete;

    bool wake() override {
        std::lock_guard lock(mutex_);
        if (ended_) return false;
        pending_.store(true);
        g_main_context_wakeup(context_);
        return true;
    }

    bool take_pending() { return pending_.exchange(false); }
    bool has_pending() const { return pending_.load(); }

    void mark_ended() {
        std::lock_guard lock(mutex_);
        ended_ = true;
    }

private:
    GMainContext* context_;
    std::mutex mutex_;
    bool ended_ = false;
    std::atomic<bool> pending_{false};
};

class GtkActiveLoop final : public ActiveEventLoop {
public:
    explicit GtkActiveLoop(std::shared_ptr<GtkLoopState> state) : state_(std::move(state)) {}

    Result<std::shared_ptr<Window>> create_window(const WindowAttributes& attributes) override {
        auto window = GtkMainWindow::create(state_, attributes);
        if (!window) return std::move(window).error();
        return std::shared_ptr<Window>(std::move(window).value());
    }
    void set_control_flow(ControlFlow flow) override { state_->control_flow = flow; }
    void exit() override { state_->exit_requested = true; }

private:
    std::shared_ptr<GtkLoopState> state_;
};

class GtkEventLoop final : public EventLoop {
public:
    GtkEventLoop()
        : state_(std::make_shared<GtkLoopState>()), waker_(std::make_shared<GtkLoopWaker>()) {}
    // Workers keep their proxies, and with them the waker, past the loop.
    ~GtkEventLoop() override { waker_->mark_ended(); }
    GtkEventLoop(const GtkEventLoop&) = delete;
    GtkEventLoop& operator=(const GtkEventLoop&) = delete;

    std::shared_ptr<LoopWaker> waker() override { return waker_; }

    Status run(EventLoopHandler& handler) override {
        GtkActiveLoop active(state_);
        state_->exit_requested = false;
        handler.resumed(active);
        while (!state_->exit_requested) {
            dispatch_ready_sources();
            deliver(handler, active);
            if (state_->exit_requested) break;
            handler.about_to_wait(active);
            if (state_->exit_requested) break;
            if (has_work()) continue;
            sleep_until_something_happens();
        }
        waker_->mark_ended();
        state_->queued.clear();
        return ok_status();
    }

private:
    static void dispatch_ready_sources() {
        for (int i = 0; i < MAX_DISPATCHES_PER_TURN; ++i) {
            if (!g_main_context_iteration(nullptr, FALSE)) break;
        }
    }

    bool has_work() const {
        return !state_->queued.empty() || waker_->has_pending();
    }

    void deliver(EventLoopHandler& handler, ActiveEventLoop& active) {
        state_->queued.deliver(handler, active, state_->exit_requested,
                               [this] { return waker_->take_pending(); });
    }

    // Blocks in GLib's poll until something for the handler happened (an
    // event queued, a redraw requested, a wake) or the control flow's
    // deadline passed. Dispatches that concern only the toolkit or the
    // engine do not end the sleep.
    void sleep_until_something_happens() {
        const auto* until = std::get_if<WaitUntil>(&state_->control_flow);
        std::optional<std::chrono::steady_clock::time_point> deadline;
        if (until != nullptr) deadline = until->deadline;
        guint timeout_id = 0;
        if (deadline) {
            const auto remaining = *deadline - std::chrono::steady_clock::now();
            if (remaining <= std::chrono::steady_clock::duration::zero()) return;
            const auto ms = std::chrono::ceil<std::chrono::milliseconds>(remaining).count();
            timeout_id = g_timeout_add(static_cast<guint>(ms), +[](gpointer) noexcept -> gboolean {
                return G_SOURCE_REMOVE;
            }, nullptr);
        }
        while (!has_work() && !state_->exit_requested) {
            if (deadline && std::chrono::steady_clock::now() >= *deadline) break;
            g_main_context_iteration(nullptr, TRUE);
        }
        if (timeout_id != 0) {
            // The timer may have fired and removed itself already.
            GSource* source = g_main_context_find_source_by_id(nullptr, timeout_id);
            if (source != nullptr && !g_source_is_destroyed(source)) g_source_remove(timeout_id);
        }
    }

    std::shared_ptr<GtkLoopState> state_;
    std::shared_ptr<GtkLoopWaker> waker_;
};

// GDK reads GDK_GL once, while it starts; programs this one starts (the
// default browser) get the variable as it was.
bool init_gtk(bool toolkit_gl) {
    if (toolkit_gl) return gtk_init_check(nullptr, nullptr);
    const gchar* inherited = g_getenv("GDK_GL");
    const std::optional<std::string> previous =
        inherited != nullptr ? std::optional<std::string>(inherited) : std::nullopt;
    g_setenv("GDK_GL", "disable", TRUE);
    const bool started = gtk_init_check(nullptr, nullptr);
    if (previous) {
        g_setenv("GDK_GL", previous->c_str(), TRUE);
    } else {
        g_unsetenv("GDK_GL");
    }
    return started;
}

}  // namespace

Result<std::unique_ptr<EventLoop>> create_gtk_event_loop(bool toolkit_gl) {
    if (!init_gtk(toolkit_gl)) {
        const char* display = std::getenv("DISPLAY");
        return make_error(std::string("GTK could not open the display (DISPLAY=") +
                          (display != nullptr ? display : "") + ")");
    }
    return std::unique_ptr<EventLoop>(std::make_unique<GtkEventLoop>());
}

}  // namespace brindova::platform::linux_gtk
