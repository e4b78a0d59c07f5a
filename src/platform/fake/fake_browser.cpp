/*
 * Records each call made on a fake browser as a BrowserCall value and answers it with success or
 * with an error injected for that kind of call. A call that succeeds also updates a small state:
 * visibility, bounds, zoom, mute, memory target and focus. Tests read the recorded calls as text
 * through describe and call_log, count them by kind, or take out the evaluated scripts. In the
 * other direction, a test simulates engine events such as messages, page loads, navigations,
 * input, downloads and process failures. Each event goes to the matching callback from the
 * BrowserSetup, unless the browser was released or that callback is empty.
 */
#include "platform/fake/fake_browser.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace brindova::platform::fake {

namespace {

// std::to_chars without a precision writes the shortest text that reads back as the same double,
// so 0.5 gives "0.5" and 1.0 gives "1", where std::to_string would give "0.500000"; 64 characters
// leave room for the longest such text.
std::string shortest_text(double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

const char* bool_text(bool value) { return value ? "true" : "false"; }

// One overload per alternative of BrowserCall; it gives the text that call_log shows for that
// call.
struct Describer {
    std::string operator()(const browser_call::SetVisible& c) const {
        return std::string("set_visible(") + bool_text(c.visible) + ")";
    }
    std::string operator()(const browser_call::SetBounds& c) const {
        // The fields are printed in x, y, width, height order.
        return "set_bounds(" + std::to_string(c.bounds.x) + ", " + std::to_string(c.bounds.y) + ", " +
               std::to_string(c.bounds.width) + ", " + std::to_string(c.bounds.height) + ")";
    }
    std::string operator()(const browser_call::SetZoom& c) const {
        return "set_zoom(" + shortest_text(c.zoom) + ")";
    }
    std::string operator()(const browser_call::SetMuted& c) const {
        return std::string("set_muted(") + bool_text(c.muted) + ")";
    }
    std::string operator()(const browser_call::SetMemoryTarget& c) const {
        // Any target other than Low prints as normal.
        return std::string("set_memory_target(") +
               (c.target == MemoryTarget::Low ? "low" : "normal") + ")";
    }
    std::string operator()(const browser_call::Navigate& c) const {
        return "navigate(" + c.url + ")";
    }
    std::string operator()(const browser_call::Reload&) const { return "reload()"; }
    std::string operator()(const browser_call::GoBack&) const { return "go_back()"; }
    std::string operator()(const browser_call::EvaluateScript& c) const {
        return "evaluate_script(" + c.script + ")";
    }
    std::string operator()(const browser_call::Focus&) const { return "focus()"; }
    std::string operator()(const browser_call::GiveFocusToParent&) const {
        return "give_focus_to_parent()";
    }
};

}  // namespace

// Casts the variant's index straight to the enum, so BrowserCallKind must list its kinds in the
// same order as the alternatives of BrowserCall.
BrowserCallKind kind_of(const BrowserCall& call) {
    return static_cast<BrowserCallKind>(call.index());
}

std::string describe(const BrowserCall& call) { return std::visit(Describer{}, call); }

FakeBrowserContext::FakeBrowserContext(std::filesystem::path profile_dir)
    : profile_dir_(std::move(profile_dir)) {}

FakeBrowser::FakeBrowser(BrowserSetup setup, std::filesystem::path profile_dir, WindowId parent)
    : setup_(std::move(setup)), profile_dir_(std::move(profile_dir)), parent_(parent) {
    // The state starts from the setup's visibility and bounds, so a test sees them before any set_
    // call; the other fields keep their defaults.
    state_.visible = setup_.visible;
    state_.bounds = setup_.bounds;
}

// Every call is logged and passed to the observer before the failure check, so a call that fails
// still appears in call_log and in the backend's journal; only the returned Status differs.
Status FakeBrowser::record(BrowserCall call) {
    const BrowserCallKind kind = kind_of(call);
    calls_.push_back(call);
    if (observer_) observer_(calls_.back());
    if (auto failing = failing_.find(kind); failing != failing_.end()) {
        return failing->second;
    }
    return ok_status();
}

Status FakeBrowser::set_visible(bool visible) {
    Status status = record(browser_call::SetVisible{visible});
    // The state changes only when the call succeeds, so an injected failure leaves the earlier
    // value in place; the set_ methods below follow the same rule.
    if (status) state_.visible = visible;
    return status;
}

Status FakeBrowser::set_bounds(LogicalBounds bounds) {
    Status status = record(browser_call::SetBounds{bounds});
    if (status) state_.bounds = bounds;
    return status;
}

Status FakeBrowser::set_zoom(double zoom) {
    Status status = record(browser_call::SetZoom{zoom});
    if (status) state_.zoom = zoom;
    return status;
}

Status FakeBrowser::set_muted(bool muted) {
    Status status = record(browser_call::SetMuted{muted});
    if (status) state_.muted = muted;
    return status;
}

Status FakeBrowser::set_memory_target(MemoryTarget target) {
    Status status = record(browser_call::SetMemoryTarget{target});
    if (status) state_.memory_target = target;
    return status;
}

// Navigation, reload, go_back and scripts change no state; the document address moves only through
// page_load.
Status FakeBrowser::navigate(std::string_view url) {
    return record(browser_call::Navigate{std::string(url)});
}

Status FakeBrowser::reload() { return record(browser_call::Reload{}); }

Status FakeBrowser::go_back() { return record(browser_call::GoBack{}); }

Status FakeBrowser::evaluate_script(std::string_view script) {
    return record(browser_call::EvaluateScript{std::string(script)});
}

Status FakeBrowser::focus() {
    Status status = record(browser_call::Focus{});
    if (status) state_.focused = true;
    return status;
}

Status FakeBrowser::give_focus_to_parent() {
    Status status = record(browser_call::GiveFocusToParent{});
    if (status) state_.focused = false;
    return status;
}

std::vector<std::string> FakeBrowser::call_log() const {
    std::vector<std::string> log;
    log.reserve(calls_.size());
    for (const BrowserCall& call : calls_) log.push_back(describe(call));
    return log;
}

std::size_t FakeBrowser::count(BrowserCallKind kind) const {
    return static_cast<std::size_t>(std::count_if(
        calls_.begin(), calls_.end(), [kind](const BrowserCall& call) { return kind_of(call) == kind; }));
}

std::vector<std::string> FakeBrowser::evaluated_scripts() const {
    std::vector<std::string> scripts;
    for (const BrowserCall& call : calls_) {
        if (const auto* evaluate = std::get_if<browser_call::EvaluateScript>(&call)) {
            scripts.push_back(evaluate->script);
        }
    }
    return scripts;
}

void FakeBrowser::mark_released() {
    // From here on every simulated event below returns without calling anything.
    released_ = true;
    // A released browser holds nothing the program gave it, as a real one
    // would drop its callbacks and whatever they captured.
    setup_.callbacks = BrowserCallbacks{};
}

// One error per kind, replacing an earlier one; record returns it until stop_failing erases it.
void FakeBrowser::fail_calls(BrowserCallKind kind, std::string message, ErrorKind error_kind) {
    failing_[kind] = make_error(error_kind, std::move(message));
}

void FakeBrowser::stop_failing(BrowserCallKind kind) { failing_.erase(kind); }

// The sender is the address of the last page load that Started, which stands in for the top-level
// document the engine would report.
void FakeBrowser::post_message(std::string text) { post_message_from(document_url_, std::move(text)); }

// The sender is taken as given, so a test can post as a document other than the current one.
void FakeBrowser::post_message_from(std::string sender, std::string text) {
    if (released_ || !setup_.callbacks.on_ipc_message) return;
    setup_.callbacks.on_ipc_message(std::move(text), std::move(sender));
}

void FakeBrowser::page_load(PageLoadKind kind, std::string url) {
    // The document address follows a Started load even when the browser is released or has no
    // on_page_load callback.
    if (kind == PageLoadKind::Started) document_url_ = url;
    if (released_ || !setup_.callbacks.on_page_load) return;
    setup_.callbacks.on_page_load(kind, std::move(url));
}

bool FakeBrowser::navigation_starting(std::string url) {
    // With no callback, or once released, the navigation counts as refused.
    if (released_ || !setup_.callbacks.on_navigation_starting) return false;
    return setup_.callbacks.on_navigation_starting(std::move(url));
}

void FakeBrowser::player_input() {
    if (!released_ && setup_.callbacks.on_player_input) setup_.callbacks.on_player_input();
}

void FakeBrowser::shortcut_key(std::string key) {
    if (!released_ && setup_.callbacks.on_shortcut_key) setup_.callbacks.on_shortcut_key(std::move(key));
}

bool FakeBrowser::new_window_request(std::string url) {
    // With no callback, or once released, the request counts as not handled.
    if (released_ || !setup_.callbacks.on_new_window_request) return false;
    return setup_.callbacks.on_new_window_request(std::move(url));
}

void FakeBrowser::process_failed(ProcessFailureKind kind, std::string reason) {
    if (released_ || !setup_.callbacks.on_process_failed) return;
    setup_.callbacks.on_process_failed(kind, std::move(reason));
}

void FakeBrowser::download_requested(std::string url) {
    if (released_ || !setup_.callbacks.on_download_requested) return;
    setup_.callbacks.on_download_requested(std::move(url));
}

// Replaces any earlier observer; FakeBackend sets one to feed its journal.
void FakeBrowser::set_call_observer(std::function<void(const BrowserCall&)> observer) {
    observer_ = std::move(observer);
}

}  // namespace brindova::platform::fake
