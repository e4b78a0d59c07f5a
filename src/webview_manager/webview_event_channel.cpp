/*
 * Sender and receiver share one heap queue through shared_ptr: send appends at the back and
 * try_receive takes from the front, so events come out in the order they were sent. When the
 * receiver is destroyed or moved over, it closes the queue and clears what waits. From then on
 * every send drops its event and returns false. A moved-from receiver holds no queue and does
 * nothing on close.
 */
#include "webview_manager/webview_event_channel.h"

#include <utility>

namespace brindova {

WebViewEventSender::WebViewEventSender(std::shared_ptr<detail::WebViewEventQueue> queue)
    : queue_(std::move(queue)) {}

bool WebViewEventSender::send(WebViewEvent event) const {
    if (!queue_ || queue_->closed) return false;
    queue_->events.push_back(std::move(event));
    return true;
}

WebViewEventReceiver::WebViewEventReceiver(std::shared_ptr<detail::WebViewEventQueue> queue)
    : queue_(std::move(queue)) {}

WebViewEventReceiver::~WebViewEventReceiver() { close(); }

WebViewEventReceiver& WebViewEventReceiver::operator=(WebViewEventReceiver&& other) noexcept {
    if (this != &other) {
        // The queue held until now is closed before this receiver takes the other's, so senders of
        // the old channel see it gone instead of filling a queue no one reads.
        close();
        queue_ = std::move(other.queue_);
    }
    return *this;
}

void WebViewEventReceiver::close() {
    if (!queue_) return;  // moved from
    queue_->closed = true;
    queue_->events.clear();
}

std::optional<WebViewEvent> WebViewEventReceiver::try_receive() {
    if (!queue_ || queue_->events.empty()) return std::nullopt;
    WebViewEvent event = std::move(queue_->events.front());
    queue_->events.pop_front();
    return event;
}

std::size_t WebViewEventReceiver::pending() const { return queue_ ? queue_->events.size() : 0; }

WebViewEventChannel make_webview_event_channel() {
    auto queue = std::make_shared<detail::WebViewEventQueue>();
    return WebViewEventChannel{WebViewEventSender(queue), WebViewEventReceiver(queue)};
}

}  // namespace brindova
