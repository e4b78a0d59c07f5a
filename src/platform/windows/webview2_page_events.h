#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "common/result.h"
#include "platform/browser.h"
#include "platform/windows/webview2_com.h"

namespace brindova::platform::webview2 {

// What the engine's event handlers reach. The browser empties it when it
// goes, so an event that is still under way finds nothing to call.
struct PageEventTarget {
    BrowserCallbacks callbacks;
    std::string ctrl_shortcut_keys;
    bool allow_clipboard_read = false;
    // The virtual keys whose press was taken as a shortcut: their release is
    // taken too, whatever the modifiers are by then.
    std::set<UINT> shortcut_keys_down;
};

// Registers the page's events on a web view: messages, navigations, page
// loads, new windows, permission requests (the top document's and its
// frames'), downloads (every one cancelled) and ended processes.
Status add_page_event_handlers(ICoreWebView2* webview, const std::weak_ptr<PageEventTarget>& target);

// The controller sees the player's Ctrl keys before the page does: a
// shortcut key is marked handled, press and release, so the page never gets
// it (and cannot press one either), and reported once.
Status add_shortcut_key_handler(ICoreWebView2Controller* controller, const std::weak_ptr<PageEventTarget>& target);

struct ProcessFailure {
    ProcessFailureKind kind;
    std::string reason;
};

// What an ended process means for the slot; nothing for processes the
// runtime brings back by itself (GPU, utilities) and for a frame's renderer,
// whose page goes on.
std::optional<ProcessFailure> describe_process_failure(ProcessFailedKind kind,
                                                       std::optional<ProcessFailedReason> reason);

}  // namespace brindova::platform::webview2
