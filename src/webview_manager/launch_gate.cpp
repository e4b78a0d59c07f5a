/*
 * Decides each launch by the slot's rule: either a fresh player input is spent per launch, or a
 * sliding window of recent launch times caps them.
 */
#include "webview_manager/launch_gate.h"

namespace brindova {

void LaunchGate::note_player_input(Clock::time_point now) { unused_input_ = now; }

bool LaunchGate::admit(Clock::time_point now) {
    if (rule_ == LaunchRule::AfterPlayerInput) {
        // A clock that went back makes no input fresh.
        const bool fresh = unused_input_ && *unused_input_ <= now && now - *unused_input_ <= PLAYER_INPUT_FRESHNESS;
        if (!fresh) return false;
        unused_input_.reset();
        return true;
    }
    // With launches at 0, 10 and 20 s, one at 30 s is refused; at 60 s the 0 s entry expires and
    // it goes on.
    while (!recent_launches_.empty() && now - recent_launches_.front() >= RATE_BOUND_PERIOD) {
        recent_launches_.pop_front();
    }
    if (recent_launches_.size() >= RATE_BOUND_LAUNCHES) return false;
    recent_launches_.push_back(now);
    return true;
}

}  // namespace brindova
