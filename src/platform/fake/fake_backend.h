#pragma once

// The test backend. Whatever it creates stays readable here after the
// program let go of it (the program holds a thin handle; the fake object
// lives on in the backend), so a test can look at a browser the shell has
// already released. Failures of each creation can be injected.
//
//   platform::fake::FakeBackend backend;
//   backend.fail_browser_creation("runtime missing");
//   ...
//   FakeBrowser& browser = backend.fake_of(*slot.webview);
//   EXPECT_EQ(browser.call_log(), (std::vector<std::string>{"set_zoom(0.5)", ...}));

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/fake/fake_browser.h"
#include "platform/fake/fake_event_loop.h"
#include "platform/fake/fake_surface.h"
#include "platform/fake/fake_window.h"

namespace brindova::platform::fake {

// One browser call in the order of all browsers' calls.
struct JournalEntry {
    std::size_t browser = 0;  // index into FakeBackend::browsers()
    BrowserCall call;
    bool operator==(const JournalEntry&) const = default;
};

class FakeBackend final : public Backend {
public:
    FakeBackend() = default;
    FakeBackend(const FakeBackend&) = delete;
    FakeBackend& operator=(const FakeBackend&) = delete;

    Result<std::unique_ptr<EventLoop>> create_event_loop() override;
    Result<std::unique_ptr<Surface>> create_surface(std::shared_ptr<Window> window) override;
    Result<std::unique_ptr<BrowserContext>> create_browser_context(
        const std::filesystem::path& profile_dir) override;
    Result<std::unique_ptr<Browser>> create_browser(BrowserContext& context, Window& parent,
                                                    BrowserSetup setup) override;
    // As set by the test; on by default, as on Linux.
    bool reports_player_input() const override { return reports_player_input_; }
    void set_reports_player_input(bool reports) { reports_player_input_ = reports; }

    // --- What was created, in order -----------------------------------------
    const std::vector<std::shared_ptr<FakeEventLoop>>& event_loops() const { return loops_; }
    const std::vector<std::shared_ptr<FakeSurface>>& surfaces() const { return surfaces_; }
    const std::vector<std::shared_ptr<FakeBrowserContext>>& contexts() const { return contexts_; }
    const std::vector<std::shared_ptr<FakeBrowser>>& browsers() const { return browsers_; }
    // Browsers not yet released by their owner.
    std::vector<std::shared_ptr<FakeBrowser>> live_browsers() const;
    // The fake behind what this backend handed out. The object must come
    // from this backend (any fake backend, in fact).
    static FakeBrowser& fake_of(Browser& browser);
    static FakeBrowserContext& fake_of(BrowserContext& context);
    static FakeSurface& fake_of(Surface& surface);
    static FakeEventLoop& fake_of(EventLoop& loop);

    // The backend's own calls, one line each, e.g.
    //   create_event_loop()   create_surface(window 1)
    //   create_browser_context(/tmp/x/brindova/sessions/slot-1)
    //   create_browser(window 1, https://velmarch.com/play)
    const std::vector<std::string>& log() const { return log_; }
    // Every browser call of every browser, in the order they were made.
    const std::vector<JournalEntry>& journal() const { return *journal_; }
    std::size_t browser_call_count() const { return journal_->size(); }

    // --- Set-up of what is created next -------------------------------------
    // The script that the next event loop created plays when run.
    void script_next_event_loop(std::vector<LoopStep> steps) { next_script_ = std::move(steps); }

    // --- Failure injection (none: succeed again) ----------------------------
    void fail_event_loop_creation(std::optional<std::string> message) { loop_error_ = std::move(message); }
    void fail_surface_creation(std::optional<std::string> message) { surface_error_ = std::move(message); }
    void fail_browser_context_creation(std::optional<std::string> message) {
        context_error_ = std::move(message);
    }
    void fail_browser_creation(std::optional<std::string> message) { browser_error_ = std::move(message); }
    // Calls of this kind fail on every browser, those that exist and those
    // created later.
    void fail_browser_calls(BrowserCallKind kind, std::string message, ErrorKind error_kind = ErrorKind::Other);
    void stop_failing_browser_calls(BrowserCallKind kind);

private:
    std::vector<std::shared_ptr<FakeEventLoop>> loops_;
    std::vector<std::shared_ptr<FakeSurface>> surfaces_;
    std::vector<std::shared_ptr<FakeBrowserContext>> contexts_;
    std::vector<std::shared_ptr<FakeBrowser>> browsers_;
    std::vector<std::string> log_;
    std::shared_ptr<std::vector<JournalEntry>> journal_ = std::make_shared<std::vector<JournalEntry>>();
    std::vector<LoopStep> next_script_;
    std::optional<std::string> loop_error_;
    std::optional<std::string> surface_error_;
    std::optional<std::string> context_error_;
    std::optional<std::string> browser_error_;
    std::map<BrowserCallKind, Error> failing_calls_;
    bool reports_player_input_ = true;
};

}  // namespace brindova::platform::fake
