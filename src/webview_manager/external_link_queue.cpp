#include "webview_manager/external_link_queue.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "common/earlier.h"
#include "common/printable_text.h"
#include "webview_manager/external_url.h"

namespace brindova {
namespace {

// Shared by the front and the worker; the worker keeps it alive while it runs.
struct LinkQueueState {
    LinkQueueState(platform::UrlOpener opener_, std::size_t capacity_, BurstLimitedLog::Clock::duration quiet_gap)
        : opener(std::move(opener_)),
          capacity(capacity_),
          failures(std::string(EXTERNAL_URL_FAILURE), quiet_gap),
          drops(std::string(DROPPED_LINKS), quiet_gap) {}

    static constexpr std::string_view DROPPED_LINKS = "Links externos demais de uma vez; descartado";

    // The earliest instant at which a count held back is due.
    std::optional<BurstLimitedLog::Clock::time_point> next_count_due() const {
        return earlier(failures.count_due(), drops.count_due());
    }

    const platform::UrlOpener opener;
    const std::size_t capacity;
    BurstLimitedLog failures;
    BurstLimitedLog drops;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> waiting;
    bool worker_started = false;
    bool closed = false;    // no front left: the worker ends when idle
    bool dropping = false;  // a run of dropped links has been reported
};

void run_link_worker(const std::shared_ptr<LinkQueueState>& state) {
    std::unique_lock lock(state->mutex);
    const auto has_work = [&] { return state->closed || !state->waiting.empty(); };
    while (true) {
        // A flood that is the last thing a page does still gets its count,
        // written once its burst is over rather than with the next failure.
        if (const auto due = state->next_count_due()) {
            state->changed.wait_until(lock, *due, has_work);
            const auto now = BurstLimitedLog::Clock::now();
            state->failures.write_count_if_ended(std::cerr, now);
            state->drops.write_count_if_ended(std::cerr, now);
        } else {
            state->changed.wait(lock, has_work);
        }
        if (state->waiting.empty()) {
            if (state->closed) return;
            continue;
        }
        std::string address = std::move(state->waiting.front());
        state->waiting.pop_front();
        lock.unlock();
        open_external_url_thread(std::move(address), state->opener, state->failures);
        lock.lock();
    }
}

// What the returned openers share; the last one gone lets the worker end.
class LinkQueueFront {
public:
    explicit LinkQueueFront(std::shared_ptr<LinkQueueState> state) : state_(std::move(state)) {}
    ~LinkQueueFront() {
        {
            std::lock_guard lock(state_->mutex);
            state_->closed = true;
        }
        state_->changed.notify_all();
    }
    LinkQueueFront(const LinkQueueFront&) = delete;
    LinkQueueFront& operator=(const LinkQueueFront&) = delete;

    void post(const std::string& address) {
        {
            std::lock_guard lock(state_->mutex);
            if (state_->waiting.size() >= state_->capacity) {
                if (!state_->dropping) {
                    state_->dropping = true;
                    state_->drops.write(std::cerr,
                                        std::string(LinkQueueState::DROPPED_LINKS) + ": " + address_for_log(address));
                }
            } else {
                if (state_->waiting.empty()) state_->dropping = false;
                state_->waiting.push_back(address);
                if (!state_->worker_started) {
                    start_worker();
                    state_->worker_started = true;
                }
            }
        }
        // Also after a drop: the worker may now have a count to wake for.
        state_->changed.notify_one();
    }

private:
    void start_worker() {
        try {
            std::thread(run_link_worker, state_).detach();
        } catch (const std::exception& error) {
            // Every worker of the program is started the same way; one that
            // cannot be started means the process is out of resources.
            std::fprintf(stderr, "Falha ao iniciar a thread de abertura de link externo: %s\n",
                         printable_text(error.what()).c_str());
            std::fflush(stderr);
            std::_Exit(EXIT_FAILURE);
        }
    }

    std::shared_ptr<LinkQueueState> state_;
};

}  // namespace

QueuedUrlOpener make_queued_url_opener(platform::UrlOpener opener, std::size_t capacity,
                                       BurstLimitedLog::Clock::duration quiet_gap) {
    auto state = std::make_shared<LinkQueueState>(std::move(opener), capacity, quiet_gap);
    auto front = std::make_shared<LinkQueueFront>(state);
    QueuedUrlOpener queued;
    queued.open = [front](const std::string& url) {
        front->post(url);
        return ok_status();
    };
    // The state alone: this must not keep the worker waiting for links.
    queued.write_held_counts = [state] {
        state->failures.write_held_count(std::cerr);
        state->drops.write_held_count(std::cerr);
    };
    return queued;
}

}  // namespace brindova
