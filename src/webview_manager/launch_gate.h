#pragma once

// A page starts the system browser only for the player: every launch (a
// pop-up, an external link, a download handed on) takes one click or key
// press that the player gave the slot shortly before, as the backend saw it
// where the page cannot forge it. An engine that cannot tell the player's
// input from the page's gets a few launches a minute instead.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

namespace brindova {

enum class LaunchRule : std::uint8_t {
    AfterPlayerInput,  // one launch per click or key press, while it is fresh
    RateBound,         // the backend cannot tell: a few a minute
};

// How long a click or key press lets the page open one link.
inline constexpr std::chrono::seconds PLAYER_INPUT_FRESHNESS{5};
// The bound where the player's input cannot be told apart.
inline constexpr std::size_t RATE_BOUND_LAUNCHES = 3;
inline constexpr std::chrono::seconds RATE_BOUND_PERIOD{60};

// One slot's gate. Used on the main thread only.
class LaunchGate {
public:
    using Clock = std::chrono::steady_clock;

    explicit LaunchGate(LaunchRule rule) : rule_(rule) {}

    LaunchRule rule() const { return rule_; }
    // The player clicked or pressed a key in the slot's page.
    void note_player_input(Clock::time_point now);
    // Whether a launch asked for at `now` may go on; one that may uses up
    // the player's input it rode on.
    bool admit(Clock::time_point now);

private:
    LaunchRule rule_;
    std::optional<Clock::time_point> unused_input_;
    std::deque<Clock::time_point> recent_launches_;
};

}  // namespace brindova
