#pragma once

// Stands in for the default-browser opener. Copies share one record, and it
// may be called from any thread, as the link workers do.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/default_browser.h"

namespace brindova::platform::fake {

class FakeUrlOpener {
public:
    FakeUrlOpener();

    // Records the address; fails with the injected message, if any.
    Status open(const std::string& url) const;
    // An opener function bound to this record.
    UrlOpener opener() const;

    void fail_with(std::optional<std::string> message) const;
    std::vector<std::string> opened() const;
    // Waits until at least `count` addresses were opened or the time is up;
    // returns whether they were.
    bool wait_for(std::size_t count,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    struct Shared {
        mutable std::mutex mutex;
        std::condition_variable opened_changed;
        std::vector<std::string> opened;
        std::optional<std::string> error;
    };
    std::shared_ptr<Shared> shared_;
};

}  // namespace brindova::platform::fake
