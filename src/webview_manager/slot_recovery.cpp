/*
 * Keeps a slot's retry schedule. Creation failures and quick repeated crashes each push
 * next_attempt out by a pause that doubles up to LONGEST_RETRY_PAUSE, and a shown page resets it.
 */
#include "webview_manager/slot_recovery.h"

#include <algorithm>

namespace brindova {
namespace {

std::chrono::milliseconds doubled(std::chrono::milliseconds pause) {
    return std::min(pause * 2, LONGEST_RETRY_PAUSE);
}

}  // namespace

bool SlotRecovery::creation_failed(const std::string& message, SteadyTime now) {
    failure = message;
    next_attempt = now + pause;
    pause = doubled(pause);
    // The same message again returns false, so a runtime that keeps refusing in the same way is
    // written out once.
    if (failure_written == message) return false;
    failure_written = message;
    return true;
}

void SlotRecovery::page_shown() {
    failure.reset();
    failure_written.reset();
    next_attempt.reset();
    pause = FIRST_RETRY_PAUSE;
}

std::chrono::milliseconds SlotRecovery::process_failed(SteadyTime now, bool releasing) {
    const bool quick = recovered_at && now - *recovered_at < QUICK_CRASH;
    // A crash with no recovery in the last QUICK_CRASH resets the count to zero, which asks for no
    // wait.
    quick_crashes = quick ? quick_crashes + 1 : 0;
    awaiting_browser = releasing || quick_crashes > 0;
    if (quick_crashes == 0) return std::chrono::milliseconds{0};
    std::chrono::milliseconds wait = FIRST_RETRY_PAUSE;
    // With quick_crashes at 3 the wait doubles twice: 1 s, then 2 s, then 4 s.
    for (std::uint32_t i = 1; i < quick_crashes && wait < LONGEST_RETRY_PAUSE; ++i) wait = doubled(wait);
    next_attempt = now + wait;
    // A creation that fails after this goes on from the longer pause.
    pause = doubled(wait);
    return wait;
}

}  // namespace brindova
