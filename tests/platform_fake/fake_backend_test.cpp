/*
 * Tests the fake platform backend. A scripted event loop plays its steps to a handler until exit
 * is called, after which the rest of the script is dropped and proxies made from the loop's waker
 * refuse to send. Fake browsers are kept in the backend's lists after their handles are released,
 * so tests can still read their state, journal and log, while the callbacks they held are dropped.
 * Injected failures are set per call kind or per kind of creation and carry their message and
 * kind. The fake surface keeps a copy of what was presented.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/event_loop_proxy.h"
#include "platform/fake/fake_backend.h"

namespace brindova::platform::fake {
namespace {

// Records what the loop hands it and can be told to end the loop on an event.
class RecordingHandler final : public EventLoopHandler {
public:
    // Every callback appends a short label here, in order, and tests compare the whole list.
    std::vector<std::string> seen;
    bool exit_on_close = true;

    void resumed(ActiveEventLoop& loop) override {
        seen.push_back("resumed");
        // Creating a window and asking it to redraw gives the scripted redraw_if_requested steps a
        // request to serve.
        auto window = loop.create_window(WindowAttributes{});
        if (window) (*window)->request_redraw();
    }
    void window_event(ActiveEventLoop& loop, WindowId id, const WindowEvent& event) override {
        if (std::holds_alternative<RedrawRequested>(event)) seen.push_back("redraw " + std::to_string(id));
        if (std::holds_alternative<CloseRequested>(event)) {
            seen.push_back("close");
            if (exit_on_close) loop.exit();
        }
    }
    void user_wake(ActiveEventLoop&) override { seen.push_back("wake"); }
    void about_to_wait(ActiveEventLoop& loop) override {
        seen.push_back("wait");
        // WaitForEvent is set on every about_to_wait.
        loop.set_control_flow(WaitForEvent{});
    }
};

TEST(FakeEventLoop, RunPlaysTheScriptUntilExitThenProxiesFail) {
    FakeBackend backend;
    // Two redraw_if_requested steps follow one request, so only one redraw is expected; the
    // user_wake after CloseRequested is never played, because the handler exits on close.
    backend.script_next_event_loop({loop_step::resumed(), loop_step::redraw_if_requested(),
                                    loop_step::redraw_if_requested(), loop_step::about_to_wait(),
                                    loop_step::window_event(CloseRequested{}), loop_step::user_wake()});
    auto loop = backend.create_event_loop();
    ASSERT_TRUE(loop.ok());
    EventLoopProxy<int> proxy((*loop)->waker());
    // Sending works before the loop has run.
    EXPECT_TRUE(proxy.send_event(1));

    RecordingHandler handler;
    EXPECT_TRUE((*loop)->run(handler).ok());

    // One redraw for one request; nothing after exit.
    EXPECT_EQ(handler.seen, (std::vector<std::string>{"resumed", "redraw 1", "wait", "close"}));
    FakeEventLoop& fake = *backend.event_loops().at(0);
    EXPECT_TRUE(fake.exit_called());
    EXPECT_TRUE(fake.ended());
    // Once the loop has ended, sending through the proxy fails.
    EXPECT_FALSE(proxy.send_event(2));
    EXPECT_EQ(fake.wake_count(), 2u);
}

TEST(FakeEventLoop, AnInjectedRunFailureIsReturnedAfterTheScript) {
    FakeEventLoop loop;
    // The script is empty here, so run plays nothing and then returns this error.
    loop.fail_run("display lost");
    RecordingHandler handler;
    Status status = loop.run(handler);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message, "display lost");
}

TEST(FakeBackend, ReleasedObjectsStayReadableAndDropWhatTheyCaptured) {
    FakeBackend backend;
    // A window made directly with id 7; the browser reports it as its parent below.
    FakeWindow window(7, WindowAttributes{});
    auto context = backend.create_browser_context("/profiles/slot-1");
    ASSERT_TRUE(context.ok());

    auto captured = std::make_shared<std::vector<std::string>>();
    BrowserSetup setup;
    setup.start_url = "https://a.test";
    // The callback holds its own copy of the shared pointer, so use_count shows whether the
    // browser still keeps the callback.
    setup.callbacks.on_ipc_message = [captured](std::string text, std::string sender) {
        captured->push_back(sender + " " + text);
    };
    auto browser = backend.create_browser(**context, window, std::move(setup));
    ASSERT_TRUE(browser.ok());

    // Messages come from the document that committed last.
    FakeBrowser& fake = FakeBackend::fake_of(**browser);
    fake.post_message("x");
    fake.page_load(PageLoadKind::Started, "https://a.test/play");
    fake.post_message("y");
    fake.post_message_from("https://b.test/", "z");
    // The first message has an empty sender because no page load had been reported yet; after the
    // Started load, messages carry that URL; post_message_from sets the sender outright.
    EXPECT_EQ(*captured, (std::vector<std::string>{" x", "https://a.test/play y", "https://b.test/ z"}));
    EXPECT_EQ(fake.parent(), 7u);
    EXPECT_EQ(fake.profile_dir(), "/profiles/slot-1");

    // Resetting the handles releases the browser and its context, while the backend's records
    // stay.
    browser->reset();
    context->reset();
    EXPECT_TRUE(backend.browsers().at(0)->released());
    EXPECT_TRUE(backend.contexts().at(0)->released());
    EXPECT_EQ(captured.use_count(), 1);  // the callback let go of it
    // Posting to a released browser reaches no callback, so the count stays at 3.
    backend.browsers().at(0)->post_message("w");
    EXPECT_EQ(captured->size(), 3u);
    EXPECT_TRUE(backend.live_browsers().empty());
    // The log holds only the two creation calls, each with its arguments.
    EXPECT_EQ(backend.log(), (std::vector<std::string>{"create_browser_context(/profiles/slot-1)",
                                                       "create_browser(window 7, https://a.test)"}));
}

TEST(FakeBackend, InjectedCallFailuresAreRecordedAndReachEveryBrowser) {
    FakeBackend backend;
    FakeWindow window(1, WindowAttributes{});
    auto context = backend.create_browser_context("/p");
    ASSERT_TRUE(context.ok());
    auto first = backend.create_browser(**context, window, BrowserSetup{});
    ASSERT_TRUE(first.ok());
    // The failure is set after the first browser exists and is still applied to its calls, as well
    // as to those of the browser made afterwards.
    backend.fail_browser_calls(BrowserCallKind::SetZoom, "unsupported: zoom", ErrorKind::Unsupported);
    auto second = backend.create_browser(**context, window, BrowserSetup{});
    ASSERT_TRUE(second.ok());

    // Only SetZoom is set to fail, so set_bounds succeeds.
    EXPECT_TRUE((*second)->set_bounds(LogicalBounds{1, 2, 3, 4}).ok());
    Status zoom = (*first)->set_zoom(0.5);
    ASSERT_FALSE(zoom.ok());
    EXPECT_EQ(zoom.error().message, "unsupported: zoom");
    EXPECT_EQ(zoom.error().kind, ErrorKind::Unsupported);
    Status later = (*second)->set_zoom(0.75);
    ASSERT_FALSE(later.ok());
    EXPECT_EQ(later.error().kind, ErrorKind::Unsupported);
    // A failed set_zoom leaves the browser's recorded zoom unset.
    EXPECT_FALSE(backend.browsers()[0]->state().zoom.has_value());

    // The journal lists calls in the order they were made, failed ones included; the first field
    // is 0 for the first browser and 1 for the second.
    EXPECT_EQ(backend.journal(),
              (std::vector<JournalEntry>{{1, browser_call::SetBounds{{1, 2, 3, 4}}},
                                         {0, browser_call::SetZoom{0.5}},
                                         {1, browser_call::SetZoom{0.75}}}));

    backend.stop_failing_browser_calls(BrowserCallKind::SetZoom);
    EXPECT_TRUE((*first)->set_zoom(1.0).ok());
}

TEST(FakeBackend, CreationFailuresCarryTheirMessage) {
    FakeBackend backend;
    // Each creation failure is set on its own and carries its own message.
    backend.fail_event_loop_creation("loop exists");
    backend.fail_surface_creation("no pixels");
    backend.fail_browser_creation("no runtime");
    FakeWindow window(1, WindowAttributes{});
    auto context = backend.create_browser_context("/p");
    ASSERT_TRUE(context.ok());

    EXPECT_EQ(backend.create_event_loop().error().message, "loop exists");
    EXPECT_EQ(backend.create_surface(nullptr).error().message, "no pixels");
    EXPECT_EQ(backend.create_browser(**context, window, BrowserSetup{}).error().message, "no runtime");
    // A failed browser creation leaves no record behind.
    EXPECT_TRUE(backend.browsers().empty());
}

TEST(FakeSurface, PresentKeepsACopyOfTheBufferAndItsDamage) {
    FakeSurface surface(nullptr);
    // A size with zero width is refused.
    EXPECT_FALSE(surface.resize(PhysicalSize{0, 10}).ok());
    ASSERT_TRUE(surface.resize(PhysicalSize{2, 2}).ok());
    surface.pixels()[3] = 0xFF112233u;
    const PixelRect damage[] = {{1, 1, 1, 1}};
    ASSERT_TRUE(surface.present(damage).ok());
    // Overwriting the buffer after present leaves the presented copy unchanged.
    surface.pixels()[3] = 0;

    EXPECT_EQ(surface.presented_pixels(), (std::vector<std::uint32_t>{0, 0, 0, 0xFF112233u}));
    EXPECT_EQ(surface.last_damage(), (std::vector<PixelRect>{{1, 1, 1, 1}}));
    EXPECT_EQ(surface.present_count(), 1u);
}

}  // namespace
}  // namespace brindova::platform::fake
