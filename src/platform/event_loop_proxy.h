#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/event_loop.h"

namespace brindova::platform {

// Posts values of T into the event loop from any thread and wakes it. Copies
// share one queue; the loop's handler takes the values on the main thread.
template <class T>
class EventLoopProxy {
public:
    explicit EventLoopProxy(std::shared_ptr<LoopWaker> waker)
        : shared_(std::make_shared<Shared>()) {
        shared_->waker = std::move(waker);
    }

    // False when the loop has ended; the value is then dropped.
    bool send_event(T value) const {
        {
            std::lock_guard lock(shared_->mutex);
            shared_->queue.push_back(std::move(value));
        }
        // Once the loop has ended nobody takes from the queue again, so a
        // value left there is simply dropped with it.
        return shared_->waker && shared_->waker->wake();
    }

    std::optional<T> take() const {
        std::lock_guard lock(shared_->mutex);
        if (shared_->queue.empty()) return std::nullopt;
        T value = std::move(shared_->queue.front());
        shared_->queue.pop_front();
        return value;
    }

private:
    struct Shared {
        std::mutex mutex;
        std::deque<T> queue;
        std::shared_ptr<LoopWaker> waker;
    };
    std::shared_ptr<Shared> shared_;
};

}  // namespace brindova::platform
