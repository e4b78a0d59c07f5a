#pragma once

// Pop-up links are opened one at a time on a single worker, so that a page
// that posts links in a loop cannot start the system browser hundreds of
// times at once, nor a thread per link.

#include <cstddef>
#include <functional>

#include "common/burst_limited_log.h"
#include "platform/default_browser.h"

namespace brindova {

// Links that may wait while one is being opened; later ones are dropped.
inline constexpr std::size_t EXTERNAL_LINK_QUEUE_CAPACITY = 8;

// An opener that never makes its caller wait, and what the program's end
// asks of it.
struct QueuedUrlOpener {
    platform::UrlOpener open;
    // Writes at once the counts that the queue holds back until their
    // bursts are over: the program's end waits neither for a burst nor for
    // the worker.
    std::function<void()> write_held_counts;
};

// Each address is queued for one worker thread that hands the queued
// addresses to `opener` in turn, writing an opener's failure to the standard
// error stream. While `capacity` addresses wait, further ones are dropped,
// and one line on the standard error stream tells of each run of dropped
// links; failures and runs of drops that follow each other within
// `quiet_gap` are one burst of their kind, of which the first line is
// written at once and the count once the burst is over (the worker wakes
// for it). The worker starts with the first address and ends once the last
// copy of the returned opener is gone and it has nothing left to open; it
// does not hold up the program's exit. A worker that cannot be started ends
// the program.
QueuedUrlOpener make_queued_url_opener(
    platform::UrlOpener opener, std::size_t capacity = EXTERNAL_LINK_QUEUE_CAPACITY,
    BurstLimitedLog::Clock::duration quiet_gap = BurstLimitedLog::DEFAULT_QUIET_GAP);

}  // namespace brindova
