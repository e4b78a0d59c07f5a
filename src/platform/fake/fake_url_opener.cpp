/*
 * All copies share one Shared record through a shared_ptr, so the opener function handed out and
 * the test see the same list. A mutex guards the list and the injected error. A condition variable
 * wakes wait_for each time open records an address.
 */
#include "platform/fake/fake_url_opener.h"

#include <utility>

namespace brindova::platform::fake {

FakeUrlOpener::FakeUrlOpener() : shared_(std::make_shared<Shared>()) {}

Status FakeUrlOpener::open(const std::string& url) const {
    std::optional<std::string> error;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->opened.push_back(url);
        error = shared_->error;
    }
    shared_->opened_changed.notify_all();
    if (error) return make_error(*error);
    return ok_status();
}

UrlOpener FakeUrlOpener::opener() const {
    // Captures a copy of this object, so the function keeps the shared record alive after the
    // original is gone.
    return [shared = *this](const std::string& url) { return shared.open(url); };
}

void FakeUrlOpener::fail_with(std::optional<std::string> message) const {
    std::lock_guard lock(shared_->mutex);
    shared_->error = std::move(message);
}

std::vector<std::string> FakeUrlOpener::opened() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->opened;
}

bool FakeUrlOpener::wait_for(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(shared_->mutex);
    // The predicate makes a call with enough addresses already opened, or a count of 0, return
    // true at once.
    return shared_->opened_changed.wait_for(lock, timeout,
                                            [&] { return shared_->opened.size() >= count; });
}

}  // namespace brindova::platform::fake
