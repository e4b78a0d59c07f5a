#pragma once

// The web-view event channel: an unbounded first-in first-out queue of
// WebViewEvent. The slot callbacks hold copies of the sending end; the App
// holds the one receiving end. Both ends live on the main thread, so nothing
// here takes a lock.

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>

#include "shell_types/webview_event.h"

namespace brindova {

namespace detail {
struct WebViewEventQueue {
    std::deque<WebViewEvent> events;
    bool closed = false;
};
}  // namespace detail

class WebViewEventSender {
public:
    explicit WebViewEventSender(std::shared_ptr<detail::WebViewEventQueue> queue);

    // Queues the event; once the receiving end is gone the event is dropped
    // and the answer is false.
    bool send(WebViewEvent event) const;

private:
    std::shared_ptr<detail::WebViewEventQueue> queue_;
};

class WebViewEventReceiver {
public:
    explicit WebViewEventReceiver(std::shared_ptr<detail::WebViewEventQueue> queue);
    ~WebViewEventReceiver();
    WebViewEventReceiver(WebViewEventReceiver&& other) noexcept = default;
    WebViewEventReceiver& operator=(WebViewEventReceiver&& other) noexcept;
    WebViewEventReceiver(const WebViewEventReceiver&) = delete;
    WebViewEventReceiver& operator=(const WebViewEventReceiver&) = delete;

    // The oldest waiting event, or none when the queue is empty.
    std::optional<WebViewEvent> try_receive();
    std::size_t pending() const;

private:
    void close();

    std::shared_ptr<detail::WebViewEventQueue> queue_;
};

struct WebViewEventChannel {
    WebViewEventSender sender;
    WebViewEventReceiver receiver;
};

WebViewEventChannel make_webview_event_channel();

}  // namespace brindova
