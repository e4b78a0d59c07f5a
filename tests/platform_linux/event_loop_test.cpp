/*
 * Tests the event loop and window of the Linux backend. The fixture's driver runs queued steps
 * inside the loop and records the events it delivers, and each test checks what run() left behind.
 * A waker taken from the loop lets another thread end the loop's sleep, and it must refuse once
 * the loop has ended or been released. SleepRecorder drives the loop by hand to time how
 * control-flow settings make it sleep, and the surface tests read screen pixels to see what a
 * present repainted.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "backend_fixture.h"
#include "screen.h"

using namespace brindova::platform;
using namespace std::chrono_literals;

using EventLoopTest = BackendFixture;

TEST_F(EventLoopTest, ResumesOnceCoalescesRedrawsAndTakesWakesFromOtherThreads) {
    // The waker is taken before run and outlives the loop, which the later checks rely on.
    auto waker = loop_->waker();
    driver_.step("three redraw requests", [this] {
        window_->request_redraw();
        window_->request_redraw();
        window_->request_redraw();
    }, [this] { return !driver_.events_of<RedrawRequested>().empty(); });
    // Redraws come in order: a stray second one for the first three requests
    // would arrive before the one a later request brings.
    driver_.step("one more redraw request", [this] { window_->request_redraw(); },
                 [this] { return driver_.events_of<RedrawRequested>().size() >= 2; });
    // The thread is joined inside the step, so the wake has been sent before the condition is
    // first polled.
    driver_.step("wake from a thread", [waker] { std::thread([waker] { EXPECT_TRUE(waker->wake()); }).join(); },
                 [this] { return driver_.user_wakes >= 1; });
    run();
    EXPECT_EQ(driver_.resumed_count, 1);
    EXPECT_EQ(driver_.events_of<RedrawRequested>().size(), 2u) << "three requests in a row give one redraw";
    EXPECT_FALSE(waker->wake()) << "a loop that ended must refuse wakes";
    // What a worker still running after the program let go of its loop does.
    window_.reset();
    loop_.reset();
    backend_.reset();
    std::thread([waker] { EXPECT_FALSE(waker->wake()); }).join();
}

TEST_F(EventLoopTest, LoopLetGoOfBeforeItRanRefusesWakes) {
    // Releasing a loop that never ran must already make its waker refuse.
    auto waker = loop_->waker();
    loop_.reset();
    EXPECT_FALSE(waker->wake());
}

// Records when about-to-wait runs, to see how long the loop slept.
class SleepRecorder : public EventLoopHandler {
public:
    std::vector<std::chrono::steady_clock::time_point> calls;
    std::shared_ptr<LoopWaker> waker;
    std::thread waking_thread;

    void resumed(ActiveEventLoop&) override {}
    void window_event(ActiveEventLoop&, WindowId, const WindowEvent&) override {}
    void user_wake(ActiveEventLoop&) override { woken_at = std::chrono::steady_clock::now(); }
    // Calls one to three each ask to wake 100 ms later. The fourth waits for an event and starts a
    // thread that wakes the loop after 300 ms, and the fifth exits, so run sees exactly five
    // calls.
    void about_to_wait(ActiveEventLoop& loop) override {
        calls.push_back(std::chrono::steady_clock::now());
        if (calls.size() <= 3) {
            loop.set_control_flow(WaitUntil{calls.back() + 100ms});
        } else if (calls.size() == 4) {
            loop.set_control_flow(WaitForEvent{});
            // The thread holds its own copy of the waker. The test joins it after run returns.
            waking_thread = std::thread([w = waker] {
                std::this_thread::sleep_for(300ms);
                w->wake();
            });
        } else {
            loop.exit();
        }
    }
    std::chrono::steady_clock::time_point woken_at;
};

TEST_F(EventLoopTest, SleepsUntilTheDeadlineOrUntilWoken) {
    SleepRecorder recorder;
    recorder.waker = loop_->waker();
    ASSERT_TRUE(loop_->run(recorder).ok());
    recorder.waking_thread.join();
    ASSERT_EQ(recorder.calls.size(), 5u);
    for (std::size_t i = 1; i < 4; ++i) {
        // Each of the first three gaps must last at least 95 ms of the 100 ms asked for.
        EXPECT_GE(recorder.calls[i] - recorder.calls[i - 1], 95ms) << "woke before the deadline " << i;
    }
    // Waiting for an event means sleeping until the thread's wake.
    EXPECT_GE(recorder.calls[4] - recorder.calls[3], 250ms);
    // The wake was handled after the fourth call, so it is what ended that sleep.
    EXPECT_GE(recorder.woken_at, recorder.calls[3]);
}

TEST_F(EventLoopTest, WindowShowsPresentedPixelsAndRepaintsOnlyTheDamage) {
    std::unique_ptr<Surface> surface;
    std::pair<int, int> origin{};
    // Waits until the window is mapped and at least 100 pixels wide, keeping its screen origin for
    // the pixel checks.
    driver_.step("window laid out", nullptr, [&] {
        auto found = toplevel_origin(title_);
        if (!found || window_->inner_size().width < 100) return false;
        origin = *found;
        return true;
    });
    driver_.step("present blue", [&] {
        auto created = backend_->create_surface(window_);
        ASSERT_TRUE(created.ok());
        surface = std::move(created).value();
        ASSERT_TRUE(surface->resize(window_->inner_size()).ok());
        // The surface pixels carry a top byte that screen_pixel does not return, so 0xFF3060C0
        // reads back as 0x3060C0.
        std::fill(surface->pixels().begin(), surface->pixels().end(), 0xFF3060C0u);
        ASSERT_TRUE(surface->present().ok());
    }, [&] { return screen_pixel(origin.first + 10, origin.second + 10) == 0x3060C0u; });
    driver_.step("present a damaged square", [&] {
        std::fill(surface->pixels().begin(), surface->pixels().end(), 0xFF10E020u);
        // Only the 50 by 50 square at the corner is marked damaged, and the sample at 10,10 lies
        // inside it.
        const PixelRect damaged[] = {{0, 0, 50, 50}};
        ASSERT_TRUE(surface->present(damaged).ok());
    }, [&] { return screen_pixel(origin.first + 10, origin.second + 10) == 0x10E020u; });
    // Presents are shown in order: once a later one is on screen, a repaint
    // of more than the square would have been too.
    driver_.step("present a second damaged square", [&] {
        std::fill(surface->pixels().begin(), surface->pixels().end(), 0xFFE02020u);
        // The second square covers 200 to 219 in each direction, away from both the first square
        // and 100,100.
        const PixelRect damaged[] = {{200, 200, 20, 20}};
        ASSERT_TRUE(surface->present(damaged).ok());
    }, [&] { return screen_pixel(origin.first + 210, origin.second + 210) == 0xE02020u; });
    run();
    EXPECT_EQ(window_ ? window_->inner_size() : PhysicalSize{}, (PhysicalSize{1366, 820}));
    // Outside the damage the window keeps what was presented before.
    EXPECT_EQ(screen_pixel(origin.first + 100, origin.second + 100), 0x3060C0u);
    // 10,10 keeps the first square's colour, since the second damage did not cover it.
    EXPECT_EQ(screen_pixel(origin.first + 10, origin.second + 10), 0x10E020u);
}

// Without a window manager, a toplevel that someone else unmaps is what GDK
// takes for minimised.
TEST_F(EventLoopTest, MinimisedWindowHasNoSizeUntilItIsRestored) {
    PhysicalSize shown{};
    driver_.step("window laid out", nullptr, [&] {
        if (!toplevel_origin(title_) || window_->inner_size().width < 100) return false;
        shown = window_->inner_size();
        return true;
    });
    driver_.step("minimise", [&] {
        ASSERT_TRUE(run_command("xdotool search --name " + title_ + " windowunmap --sync"));
    }, [&] {
        const auto resized = driver_.events_of<Resized>();
        // The size must read zero both from the window and from the last Resized event.
        return window_->inner_size() == PhysicalSize{} && !resized.empty() && resized.back().size == PhysicalSize{};
    });
    driver_.step("restore", [&] {
        ASSERT_TRUE(run_command("xdotool search --name " + title_ + " windowmap --sync"));
    }, [&] {
        const auto resized = driver_.events_of<Resized>();
        return window_->inner_size() == shown && !resized.empty() && resized.back().size == shown;
    });
    run();
    const auto resized = driver_.events_of<Resized>();
    ASSERT_GE(resized.size(), 2u);
    // The last Resized is the restore, so the one before it must be the zero size from minimising.
    EXPECT_EQ(resized[resized.size() - 2].size, PhysicalSize{}) << "minimising reports a zero size once";
}
