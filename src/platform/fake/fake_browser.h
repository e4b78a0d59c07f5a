#pragma once

// A recording stand-in for one slot browser. Every call is kept, with its
// arguments, in the order it was made; a test can make chosen calls fail and
// can play the page's side by firing the callbacks the browser was set up
// with.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/browser.h"
#include "platform/window.h"

namespace brindova::platform::fake {

namespace browser_call {
struct SetVisible {
    bool visible = false;
    bool operator==(const SetVisible&) const = default;
};
struct SetBounds {
    LogicalBounds bounds;
    bool operator==(const SetBounds&) const = default;
};
struct SetZoom {
    double zoom = 0.0;
    bool operator==(const SetZoom&) const = default;
};
struct SetMuted {
    bool muted = false;
    bool operator==(const SetMuted&) const = default;
};
struct SetMemoryTarget {
    MemoryTarget target = MemoryTarget::Normal;
    bool operator==(const SetMemoryTarget&) const = default;
};
struct Navigate {
    std::string url;
    bool operator==(const Navigate&) const = default;
};
struct Reload {
    bool operator==(const Reload&) const = default;
};
struct GoBack {
    bool operator==(const GoBack&) const = default;
};
struct EvaluateScript {
    std::string script;
    bool operator==(const EvaluateScript&) const = default;
};
struct Focus {
    bool operator==(const Focus&) const = default;
};
struct GiveFocusToParent {
    bool operator==(const GiveFocusToParent&) const = default;
};
}  // namespace browser_call

using BrowserCall =
    std::variant<browser_call::SetVisible, browser_call::SetBounds, browser_call::SetZoom,
                 browser_call::SetMuted, browser_call::SetMemoryTarget, browser_call::Navigate,
                 browser_call::Reload, browser_call::GoBack, browser_call::EvaluateScript,
                 browser_call::Focus, browser_call::GiveFocusToParent>;

// In the order of the BrowserCall alternatives.
enum class BrowserCallKind : std::uint8_t {
    SetVisible, SetBounds, SetZoom, SetMuted, SetMemoryTarget, Navigate, Reload, GoBack,
    EvaluateScript, Focus, GiveFocusToParent,
};

BrowserCallKind kind_of(const BrowserCall& call);

// One line per call, for readable comparisons and failure output, e.g.
//   set_bounds(11, 20, 1, 1)   set_zoom(0.506)   set_memory_target(low)
//   evaluate_script(window.__brindovaSetPerf && ...)
std::string describe(const BrowserCall& call);

// What the successful calls have left the browser in (the set-up's values
// until a call changes them).
struct FakeBrowserState {
    bool visible = true;
    LogicalBounds bounds;
    std::optional<double> zoom;
    std::optional<bool> muted;
    std::optional<MemoryTarget> memory_target;
    bool focused = false;
};

class FakeBrowserContext final : public BrowserContext {
public:
    explicit FakeBrowserContext(std::filesystem::path profile_dir);

    const std::filesystem::path& profile_dir() const { return profile_dir_; }
    // The owner let go of it.
    bool released() const { return released_; }
    void mark_released() { released_ = true; }

private:
    std::filesystem::path profile_dir_;
    bool released_ = false;
};

class FakeBrowser final : public Browser {
public:
    FakeBrowser(BrowserSetup setup, std::filesystem::path profile_dir, WindowId parent);

    Status set_visible(bool visible) override;
    Status set_bounds(LogicalBounds bounds) override;
    Status set_zoom(double zoom) override;
    Status set_muted(bool muted) override;
    Status set_memory_target(MemoryTarget target) override;
    Status navigate(std::string_view url) override;
    Status reload() override;
    Status go_back() override;
    Status evaluate_script(std::string_view script) override;
    Status focus() override;
    Status give_focus_to_parent() override;
    std::optional<std::string> start_failure() const override { return start_failure_; }

    // --- What it was created with -------------------------------------------
    const BrowserSetup& setup() const { return setup_; }
    const std::filesystem::path& profile_dir() const { return profile_dir_; }
    WindowId parent() const { return parent_; }

    // --- What was done to it ------------------------------------------------
    const std::vector<BrowserCall>& calls() const { return calls_; }
    std::vector<std::string> call_log() const;
    std::size_t count(BrowserCallKind kind) const;
    // The scripts evaluated, in order.
    std::vector<std::string> evaluated_scripts() const;
    void clear_calls() { calls_.clear(); }
    const FakeBrowserState& state() const { return state_; }
    // The owner let go of it; its callbacks are gone with it.
    bool released() const { return released_; }
    void mark_released();

    // --- Failure injection --------------------------------------------------
    // Every later call of this kind is recorded and then fails with `message`.
    void fail_calls(BrowserCallKind kind, std::string message, ErrorKind error_kind = ErrorKind::Other);
    void stop_failing(BrowserCallKind kind);
    // From now on the browser reports that it could not start, for `reason`.
    void fail_start(std::string reason) { start_failure_ = std::move(reason); }

    // --- The page's side: fire the set-up's callbacks ------------------------
    // Each does nothing (and answers false) once the browser was released or
    // when the set-up has no such callback.
    // Posts as the document that committed last (the address of the latest
    // page_load Started), or with an empty sender before the first commit.
    void post_message(std::string text);
    // Posts as a document at `sender`, whatever committed.
    void post_message_from(std::string sender, std::string text);
    // Started is the commit of a new document at `url`.
    void page_load(PageLoadKind kind, std::string url);
    bool navigation_starting(std::string url);
    bool new_window_request(std::string url);
    // A process of the running browser ended (crash, out of memory, killed).
    void process_failed(ProcessFailureKind kind, std::string reason);
    // A download the page started, which the engine has cancelled.
    void download_requested(std::string url);
    // The player clicks or presses a key in the page.
    void player_input();
    // The player presses Ctrl with `key` while the page has the keyboard.
    void shortcut_key(std::string key);

    // Sees every call as it is recorded (the backend keeps its journal so).
    void set_call_observer(std::function<void(const BrowserCall&)> observer);

private:
    Status record(BrowserCall call);

    BrowserSetup setup_;
    std::filesystem::path profile_dir_;
    WindowId parent_;
    std::vector<BrowserCall> calls_;
    FakeBrowserState state_;
    std::map<BrowserCallKind, Error> failing_;
    std::function<void(const BrowserCall&)> observer_;
    std::string document_url_;
    bool released_ = false;
    std::optional<std::string> start_failure_;
};

}  // namespace brindova::platform::fake
