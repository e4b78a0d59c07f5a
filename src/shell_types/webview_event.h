#pragma once

#include <cstddef>
#include <string>
#include <variant>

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
    std::string origin;
    std::string username;
    std::string password;
    std::size_t slot = 0;
    bool operator==(const CredentialCaptured&) const = default;
};
}  // namespace webview_event

// What a slot's callbacks report. A plain value: copying it is the deep copy
// that the channel and the proxy each get.
using WebViewEvent = std::variant<webview_event::UrlChanged, webview_event::Loading,
                                  webview_event::Shortcut, webview_event::CredentialCaptured>;

}  // namespace brindova
