#include "common/burst_limited_log.h"

#include <string>
#include <utility>

namespace brindova {
namespace {

// Other threads write lines of their own to the same stream (the link
// worker's and the main thread's logs each have their own lock), and an
// unbuffered stream writes each insertion at once: a line goes out in one
// piece, or another can land in the middle of it.
void write_line(std::ostream& out, std::string_view line) {
    std::string whole;
    whole.reserve(line.size() + 1);
    whole.append(line);
    whole.push_back('\n');
    out.write(whole.data(), static_cast<std::streamsize>(whole.size()));
}

}  // namespace

BurstLimitedLog::BurstLimitedLog(std::string kind, Clock::duration quiet_gap, Clock::duration count_interval)
    : kind_(std::move(kind)), quiet_gap_(quiet_gap), count_interval_(count_interval) {}

bool BurstLimitedLog::write(std::ostream& out, std::string_view line, Clock::time_point now) {
    std::unique_lock lock(mutex_);
    const bool burst_goes_on = in_burst_ && now - last_seen_ < quiet_gap_;
    last_seen_ = now;
    if (burst_goes_on) {
        const bool began_holding = held_back_ == 0;
        ++held_back_;
        if (now - last_written_ >= count_interval_) {
            write_count(out);
            last_written_ = now;
        }
        if (began_holding && count_held_) {
            const std::function<void()> notify = count_held_;
            lock.unlock();
            notify();
        }
        return false;
    }
    write_count(out);
    in_burst_ = true;
    last_written_ = now;
    write_line(out, line);
    out.flush();
    return true;
}

void BurstLimitedLog::write_count_if_ended(std::ostream& out, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (!in_burst_ || now - last_seen_ < quiet_gap_) return;
    write_count(out);
    in_burst_ = false;
}

void BurstLimitedLog::on_count_held(std::function<void()> notify) {
    std::lock_guard lock(mutex_);
    count_held_ = std::move(notify);
}

std::optional<BurstLimitedLog::Clock::time_point> BurstLimitedLog::count_due() const {
    std::lock_guard lock(mutex_);
    if (!in_burst_ || held_back_ == 0) return std::nullopt;
    return last_seen_ + quiet_gap_;
}

void BurstLimitedLog::write_held_count(std::ostream& out) {
    std::lock_guard lock(mutex_);
    write_count(out);
}

void BurstLimitedLog::write_count(std::ostream& out) {
    if (held_back_ == 0) return;
    write_line(out, kind_ + " (e mais " + std::to_string(held_back_) + (held_back_ == 1 ? " vez)" : " vezes)"));
    out.flush();
    held_back_ = 0;
}

}  // namespace brindova
