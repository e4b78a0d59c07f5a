#pragma once

// A failure that a page or a broken system can repeat without end (a link
// the system browser keeps failing to open, a refused download) is written
// once per burst, so that a flood leaves a handful of lines instead of
// thousands: the first line of a burst goes out, the repeats are counted,
// and the count follows in one line of its own.

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace brindova {

class BurstLimitedLog {
public:
    using Clock = std::chrono::steady_clock;
    // A pause this long without the failure ends its burst.
    static constexpr Clock::duration DEFAULT_QUIET_GAP = std::chrono::seconds(5);
    // A burst that never pauses still has its count written this often.
    static constexpr Clock::duration DEFAULT_COUNT_INTERVAL = std::chrono::seconds(60);

    // `kind` names the failure in the count line: "<kind> (e mais 57 vezes)".
    explicit BurstLimitedLog(std::string kind, Clock::duration quiet_gap = DEFAULT_QUIET_GAP,
                             Clock::duration count_interval = DEFAULT_COUNT_INTERVAL);

    // Writes `line` and a line end to `out` when it starts a burst (first
    // writing the count the previous burst held back); a repeat within the
    // burst is only counted. Text the program did not choose must come
    // through printable_text. Answers whether `line` was written. Safe to
    // call from several threads.
    bool write(std::ostream& out, std::string_view line, Clock::time_point now = Clock::now());

    const std::string& kind() const { return kind_; }

    // The instant at which the count held back is due, its burst being over
    // unless the failure comes again before; none while no count is held
    // back. An owner wakes then and calls write_count_if_ended, so the count
    // of a flood's last burst is written without a further failure.
    std::optional<Clock::time_point> count_due() const;

    // `notify` is called, outside the log's lock, whenever the log begins
    // to hold back a count: an owner that sleeps until count_due() and looks
    // only now and then learns that it has something to wake for.
    void on_count_held(std::function<void()> notify);

    // Writes the held-back count once the burst has ended by `now`.
    void write_count_if_ended(std::ostream& out, Clock::time_point now = Clock::now());

    // Writes the held-back count at once, whether or not its burst is over:
    // the program's end waits for no burst.
    void write_held_count(std::ostream& out);

private:
    void write_count(std::ostream& out);

    const std::string kind_;
    const Clock::duration quiet_gap_;
    const Clock::duration count_interval_;
    mutable std::mutex mutex_;
    bool in_burst_ = false;
    Clock::time_point last_seen_{};
    Clock::time_point last_written_{};
    std::size_t held_back_ = 0;
    std::function<void()> count_held_;
};

}  // namespace brindova
