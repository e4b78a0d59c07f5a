#pragma once

// When a slot without a working browser tries again. A failed creation waits
// a pause that doubles from one second up to thirty, so a runtime that
// refuses costs one attempt now and then instead of one per frame; a process
// that ends is recovered at once, unless the slot had only just been brought
// back from the last one, in which case it backs off the same way.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace brindova {

using SteadyTime = std::chrono::steady_clock::time_point;
// Where the slots read the time; tests pass a clock of their own.
using SteadyClock = std::function<SteadyTime()>;

inline constexpr std::chrono::milliseconds FIRST_RETRY_PAUSE{1000};
inline constexpr std::chrono::milliseconds LONGEST_RETRY_PAUSE{30000};
// A process that ends this soon after the slot was brought back from the
// last one ends for the same cause, most likely.
inline constexpr std::chrono::milliseconds QUICK_CRASH{30000};

struct SlotRecovery {
    // Why the slot has no working browser, as the player reads it in the
    // slot's area; none once a browser showed a page.
    std::optional<std::string> failure;
    // The creation failure last written out for the slot.
    std::optional<std::string> failure_written;
    // No attempt before this instant; none: the next frame may try.
    std::optional<SteadyTime> next_attempt;
    std::chrono::milliseconds pause = FIRST_RETRY_PAUSE;
    // When the slot was last brought back from an ended process (its page
    // reloaded, or its browser made again).
    std::optional<SteadyTime> recovered_at;
    // The browser was released after its process ended; the next one made
    // is its recovery.
    bool awaiting_browser = false;
    // Process failures in a row, each soon after the recovery before it.
    std::uint32_t quick_crashes = 0;

    bool attempt_due(SteadyTime now) const { return !next_attempt || now >= *next_attempt; }
    // A creation failed with `message` (as the player reads it): the next
    // attempt waits the pause, which doubles. Returns whether the message
    // differs from the one last written out, so that it is written.
    bool creation_failed(const std::string& message, SteadyTime now);
    // A browser was made.
    void browser_made(SteadyTime now) {
        if (std::exchange(awaiting_browser, false)) recovered_at = now;
    }
    // The page was reloaded after its process ended.
    void page_reloaded(SteadyTime now) { recovered_at = now; }
    // The browser showed a page: the failure is over, and a later one starts
    // again from the shortest pause.
    void page_shown();
    // A process ended at `now`. Returns the wait before recovering: zero for
    // at once, else the pause; `releasing` says the browser is released (it
    // is, always, after a pause), so the next one made is the recovery.
    std::chrono::milliseconds process_failed(SteadyTime now, bool releasing);
    // The slot was closed: reopening it tries at once.
    void slot_closed() { next_attempt.reset(); }
};

}  // namespace brindova
