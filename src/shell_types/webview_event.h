#pragma once

#include <cstddef>
#include <string>
#include <variant>

#include "platform/browser.h"

namespace brindova {

namespace webview_event {
struct UrlChanged {
    std::string url;
    std::size_t slot = 0;
    bool operator==(const UrlChanged&) const = default;
};
struct Loading {
    std::size_t slot = 0;
    bool loading = false;
    bool operator==(const Loading&) const = default;
};
struct Shortcut {
    std::string key;
    bool operator==(const Shortcut&) const = default;
};
struct CredentialCaptured {
    std::string origin;  // as the page named it
    std::string username;
    std::string password;
    std::size_t slot = 0;
    // The address or origin of the document that sent it, as the browser
    // engine knows it; the page cannot choose it.
    std::string sender;
    bool operator==(const CredentialCaptured&) const = default;
};
// A navigation of the top-level document started or was redirected: the
// document that is there may be replaced at any moment.
struct Leaving {
    std::size_t slot = 0;
    bool operator==(const Leaving&) const = default;
};
// A new top-level document committed at this address.
struct Committed {
    std::string url;
    std::size_t slot = 0;
    bool operator==(const Committed&) const = default;
};
// A process of the slot's running browser ended, with the engine's reason.
struct ProcessFailed {
    std::size_t slot = 0;
    platform::ProcessFailureKind kind = platform::ProcessFailureKind::PageProcess;
    std::string reason;
    bool operator==(const ProcessFailed&) const = default;
};
}  // namespace webview_event

// What a slot's callbacks report. A plain value: copying it is the deep copy
// that the channel and the proxy each get.
using WebViewEvent = std::variant<webview_event::UrlChanged, webview_event::Loading,
                                  webview_event::Shortcut, webview_event::CredentialCaptured,
                                  webview_event::Leaving, webview_event::Committed,
                                  webview_event::ProcessFailed>;

}  // namespace brindova
