#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/geometry.h"

namespace brindova::platform {

enum class PageLoadKind { Started, Finished };

// Which process of a running browser ended: the page's own (a reload brings
// the page back) or the browser's (the browser has to be made again).
enum class ProcessFailureKind { PageProcess, BrowserProcess };

// Called on the main thread, inside the event loop's dispatch.
struct BrowserCallbacks {
    // A message the page posted with window.ipc.postMessage(text), with the
    // address or origin of the top-level document that posted it, as the
    // engine knows it at the moment the message arrives: never a text the
    // page chose.
    std::function<void(std::string text, std::string sender)> on_ipc_message;
    // Content started loading, or the navigation completed; the browser's
    // current address at that moment.
    std::function<void(PageLoadKind kind, std::string url)> on_page_load;
    // Returns whether the navigation may go on.
    std::function<bool(std::string url)> on_navigation_starting;
    // The page asked for a new window. Returns true when the request is
    // handled, so that no window opens.
    std::function<bool(std::string url)> on_new_window_request;
    // The player pressed a mouse button or a key in the page: real input,
    // seen by the backend before the page, never an event the page made.
    // Backends that cannot tell (Backend::reports_player_input) never call it.
    std::function<void()> on_player_input;
    // The player pressed Ctrl with one of BrowserSetup::ctrl_shortcut_keys
    // while the page had the keyboard; `key` is that key's character. The
    // page never sees such a key, so it cannot press one either.
    std::function<void(std::string key)> on_shortcut_key;
    // The page started a download. The backend has already cancelled it, so
    // no byte of it reached the disk; the address is handed on instead.
    std::function<void(std::string url)> on_download_requested;
    // A process of a browser that had started ended (crash, out of memory,
    // killed), with the engine's reason.
    std::function<void(ProcessFailureKind kind, std::string reason)> on_process_failed;
};

struct BrowserSetup {
    std::string start_url;
    LogicalBounds bounds;
    bool visible = true;
    Rgba8 background{0x0F, 0x11, 0x17, 0xFF};
    bool zoom_controls_enabled = false;      // Ctrl+wheel, Ctrl+plus/minus, pinch
    bool allow_clipboard_read = true;
    bool autoplay_without_gesture = true;
    // Engine switches for browsers that take them; other engines apply the
    // equivalent settings where they have them.
    std::string additional_browser_arguments;
    // Runs in every document before the document's own scripts, after the
    // backend's window.ipc bridge.
    std::string page_script;
    // Keys that, pressed with Ctrl alone (no Shift, Alt or Meta), are the
    // program's and not the page's: lower-case ASCII characters, e.g. "12g".
    std::string ctrl_shortcut_keys;
    BrowserCallbacks callbacks;
};

enum class MemoryTarget { Normal, Low };

// A browser profile: one folder of cookies, storage and cache.
class BrowserContext {
public:
    virtual ~BrowserContext() = default;
};

// One slot's embedded browser. Every call can fail; a call the engine cannot
// do at all fails with an error of kind ErrorKind::Unsupported.
class Browser {
public:
    virtual ~Browser() = default;

    virtual Status set_visible(bool visible) = 0;
    virtual Status set_bounds(LogicalBounds bounds) = 0;
    virtual Status set_zoom(double zoom) = 0;
    virtual Status set_muted(bool muted) = 0;
    virtual Status set_memory_target(MemoryTarget target) = 0;
    virtual Status navigate(std::string_view url) = 0;
    virtual Status reload() = 0;
    virtual Status go_back() = 0;
    // Fire and forget: the result is not awaited.
    virtual Status evaluate_script(std::string_view script) = 0;
    // Gives the page the keyboard focus.
    virtual Status focus() = 0;
    // Hands the keyboard back to the window that holds the browser.
    virtual Status give_focus_to_parent() = 0;
    // Why a browser that was created could not start after all (an engine
    // that starts its page process later: the process ended before a first
    // page showed); nothing while it runs. Such a browser is of no more use.
    virtual std::optional<std::string> start_failure() const { return std::nullopt; }
};

}  // namespace brindova::platform
