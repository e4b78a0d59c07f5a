/*
 * Implements the test backend's creation calls. Each one first adds a line to the backend's log,
 * then returns the injected error if one is set. Otherwise it makes a shared fake, keeps it in the
 * backend's list and hands the program a handle that forwards every interface call to that fake.
 * The browser and context handles mark their fake released when destroyed, so the fake stays
 * readable after the program drops it. Browsers created here also receive the call failures
 * injected so far and an observer feeding the backend's shared journal. The static fake_of
 * overloads turn a handed-out object back into its fake.
 */
#include "platform/fake/fake_backend.h"

#include <stdexcept>
#include <utility>

namespace brindova::platform::fake {

namespace {

// The program owns these handles; the fakes behind them stay with the
// backend so a test can still read them after the program let go.

class EventLoopHandle final : public EventLoop {
public:
    explicit EventLoopHandle(std::shared_ptr<FakeEventLoop> fake) : fake_(std::move(fake)) {}
    std::shared_ptr<LoopWaker> waker() override { return fake_->waker(); }
    Status run(EventLoopHandler& handler) override { return fake_->run(handler); }
    // Used by unwrap to reach the fake behind a handle.
    FakeEventLoop& fake() { return *fake_; }

private:
    std::shared_ptr<FakeEventLoop> fake_;
};

class SurfaceHandle final : public Surface {
public:
    explicit SurfaceHandle(std::shared_ptr<FakeSurface> fake) : fake_(std::move(fake)) {}
    PhysicalSize size() const override { return fake_->size(); }
    Status resize(PhysicalSize size) override { return fake_->resize(size); }
    std::span<std::uint32_t> pixels() override { return fake_->pixels(); }
    std::uint64_t generation() const override { return fake_->generation(); }
    Status present(std::span<const PixelRect> damaged) override { return fake_->present(damaged); }
    FakeSurface& fake() { return *fake_; }

private:
    std::shared_ptr<FakeSurface> fake_;
};

class BrowserContextHandle final : public BrowserContext {
public:
    explicit BrowserContextHandle(std::shared_ptr<FakeBrowserContext> fake) : fake_(std::move(fake)) {}
    // Destroying the handle is how the fake learns that its owner let go; create_browser refuses a
    // context marked this way.
    ~BrowserContextHandle() override { fake_->mark_released(); }
    // Not copyable, so the handle stands for the one owner whose destruction marks the fake
    // released.
    BrowserContextHandle(const BrowserContextHandle&) = delete;
    BrowserContextHandle& operator=(const BrowserContextHandle&) = delete;
    FakeBrowserContext& fake() { return *fake_; }

private:
    std::shared_ptr<FakeBrowserContext> fake_;
};

class BrowserHandle final : public Browser {
public:
    explicit BrowserHandle(std::shared_ptr<FakeBrowser> fake) : fake_(std::move(fake)) {}
    // Marking the browser released also clears its callbacks, so events a test simulates
    // afterwards reach nothing of the program.
    ~BrowserHandle() override { fake_->mark_released(); }
    BrowserHandle(const BrowserHandle&) = delete;
    BrowserHandle& operator=(const BrowserHandle&) = delete;

    Status set_visible(bool visible) override { return fake_->set_visible(visible); }
    Status set_bounds(LogicalBounds bounds) override { return fake_->set_bounds(bounds); }
    Status set_zoom(double zoom) override { return fake_->set_zoom(zoom); }
    Status set_muted(bool muted) override { return fake_->set_muted(muted); }
    Status set_memory_target(MemoryTarget target) override { return fake_->set_memory_target(target); }
    Status navigate(std::string_view url) override { return fake_->navigate(url); }
    Status reload() override { return fake_->reload(); }
    Status go_back() override { return fake_->go_back(); }
    Status evaluate_script(std::string_view script) override { return fake_->evaluate_script(script); }
    Status focus() override { return fake_->focus(); }
    Status give_focus_to_parent() override { return fake_->give_focus_to_parent(); }
    std::optional<std::string> start_failure() const override { return fake_->start_failure(); }
    FakeBrowser& fake() { return *fake_; }

private:
    std::shared_ptr<FakeBrowser> fake_;
};

// Accepts either a fake itself or a handle around one; dynamic_cast on the concrete types decides,
// and any other object throws std::invalid_argument naming `what`.
template <class Fake, class Handle, class Interface>
Fake& unwrap(Interface& object, const char* what) {
    if (auto* fake = dynamic_cast<Fake*>(&object)) return *fake;
    if (auto* handle = dynamic_cast<Handle*>(&object)) return handle->fake();
    throw std::invalid_argument(std::string("not a fake ") + what);
}

}  // namespace

Result<std::unique_ptr<EventLoop>> FakeBackend::create_event_loop() {
    log_.push_back("create_event_loop()");
    // Logging comes before the error check, so a failed creation still shows in log().
    if (loop_error_) return make_error(*loop_error_);
    auto loop = std::make_shared<FakeEventLoop>();
    // std::exchange hands the script to this loop and leaves next_script_ empty, so a later loop
    // plays no script unless the test sets one again.
    loop->set_script(std::exchange(next_script_, {}));
    loops_.push_back(loop);
    return std::unique_ptr<EventLoop>(std::make_unique<EventLoopHandle>(std::move(loop)));
}

Result<std::unique_ptr<Surface>> FakeBackend::create_surface(std::shared_ptr<Window> window) {
    // A null window is logged as window 0.
    log_.push_back("create_surface(window " + std::to_string(window ? window->id() : 0) + ")");
    if (surface_error_) return make_error(*surface_error_);
    auto surface = std::make_shared<FakeSurface>(std::move(window));
    surfaces_.push_back(surface);
    return std::unique_ptr<Surface>(std::make_unique<SurfaceHandle>(std::move(surface)));
}

Result<std::unique_ptr<BrowserContext>> FakeBackend::create_browser_context(
    const std::filesystem::path& profile_dir) {
    log_.push_back("create_browser_context(" + profile_dir.string() + ")");
    if (context_error_) return make_error(*context_error_);
    auto context = std::make_shared<FakeBrowserContext>(profile_dir);
    contexts_.push_back(context);
    return std::unique_ptr<BrowserContext>(std::make_unique<BrowserContextHandle>(std::move(context)));
}

Result<std::unique_ptr<Browser>> FakeBackend::create_browser(BrowserContext& context, Window& parent,
                                                             BrowserSetup setup) {
    log_.push_back("create_browser(window " + std::to_string(parent.id()) + ", " + setup.start_url + ")");
    if (browser_error_) return make_error(*browser_error_);
    // Throws std::invalid_argument when the context did not come from a fake backend.
    FakeBrowserContext& fake_context = fake_of(context);
    // A context whose handle was destroyed cannot hold new browsers, even though its fake lives on
    // in contexts_.
    if (fake_context.released()) return make_error("browser context was released");

    auto browser = std::make_shared<FakeBrowser>(std::move(setup), fake_context.profile_dir(), parent.id());
    // Failures injected through fail_browser_calls before this browser existed apply to it too;
    // failing_calls_ keeps them for this.
    for (const auto& [kind, error] : failing_calls_) browser->fail_calls(kind, error.message, error.kind);
    // The observer captures the journal by shared pointer and the index this browser will get in
    // browsers_, which is its size before the push below. For example, the third browser created
    // records journal entries with browser 2.
    browser->set_call_observer([journal = journal_, index = browsers_.size()](const BrowserCall& call) {
        journal->push_back(JournalEntry{index, call});
    });
    // Pushed only after the index was taken, so JournalEntry::browser matches this position.
    browsers_.push_back(browser);
    return std::unique_ptr<Browser>(std::make_unique<BrowserHandle>(std::move(browser)));
}

// Filters browsers_ by released() and keeps the creation order.
std::vector<std::shared_ptr<FakeBrowser>> FakeBackend::live_browsers() const {
    std::vector<std::shared_ptr<FakeBrowser>> live;
    for (const auto& browser : browsers_) {
        if (!browser->released()) live.push_back(browser);
    }
    return live;
}

FakeBrowser& FakeBackend::fake_of(Browser& browser) {
    return unwrap<FakeBrowser, BrowserHandle>(browser, "browser");
}

FakeBrowserContext& FakeBackend::fake_of(BrowserContext& context) {
    return unwrap<FakeBrowserContext, BrowserContextHandle>(context, "browser context");
}

FakeSurface& FakeBackend::fake_of(Surface& surface) {
    return unwrap<FakeSurface, SurfaceHandle>(surface, "surface");
}

FakeEventLoop& FakeBackend::fake_of(EventLoop& loop) {
    return unwrap<FakeEventLoop, EventLoopHandle>(loop, "event loop");
}

// Applies the failure to existing browsers now and stores it so that create_browser applies it to
// later ones; a second call for the same kind replaces the stored error.
void FakeBackend::fail_browser_calls(BrowserCallKind kind, std::string message, ErrorKind error_kind) {
    for (const auto& browser : browsers_) browser->fail_calls(kind, message, error_kind);
    failing_calls_[kind] = make_error(error_kind, std::move(message));
}

// Undoes fail_browser_calls for existing browsers and for those created later.
void FakeBackend::stop_failing_browser_calls(BrowserCallKind kind) {
    for (const auto& browser : browsers_) browser->stop_failing(kind);
    failing_calls_.erase(kind);
}

}  // namespace brindova::platform::fake
