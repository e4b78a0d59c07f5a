/*
 * Exercises the launch gate that decides whether a page's external link, pop-up or download may
 * reach the system browser. The table test replays each case on a fresh gate, with every step
 * offset from one shared start time: input steps call note_player_input and the others call admit
 * and compare its answer. LinkFlood drives slot 1 of a SlotHarness the way a hostile page would
 * and reads the captured standard error. LaunchRuleChoice checks that each slot's gate rule and
 * drop line follow whether the backend reports the player's input.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "slot_test_support.h"
#include "webview_manager/launch_gate.h"

namespace brindova {
namespace {

using namespace std::chrono_literals;
using Clock = LaunchGate::Clock;
using testing::SlotHarness;

// One step of a case: the player's input, or a launch and whether it may go
// on, at a time from the start.
struct Step {
    // Offset from the shared start time. Equal offsets name the same instant, and an offset
    // earlier than a previous step models a clock that stepped back.
    std::chrono::milliseconds at;
    // When true the step only records input, and its opens value is never read.
    bool input = false;
    bool opens = false;
};
// Aggregate order is at, input, opens, so these three helpers spell out both flags for each kind
// of step.
Step input(std::chrono::milliseconds at) { return {at, true}; }
Step opens(std::chrono::milliseconds at) { return {at, false, true}; }
Step dropped(std::chrono::milliseconds at) { return {at, false, false}; }

struct Case {
    const char* name;
    LaunchRule rule;
    std::vector<Step> steps;
};

TEST(LaunchGate, OpensOnlyWhatItsRuleAllows) {
    // Player-input cases: one input lets one launch through however many inputs came before it. A
    // launch at exactly PLAYER_INPUT_FRESHNESS after the input still opens, and one a millisecond
    // later does not. An input stamped after the launch's time does not count, and a dropped
    // launch leaves nothing that a later input could add to.
    constexpr auto A = LaunchRule::AfterPlayerInput;
    constexpr auto R = LaunchRule::RateBound;
    // Rate cases traced with a period P: launches at 0, 10 s and 20 s fill the three places. At P
    // − 1 ms the first still counts, and at P it has aged out, so one opens. At P + 1 ms the
    // places hold 10 s, 20 s and P, and at P + 10 s the 10 s launch frees one. Dropped launches
    // take no place, and input frees none.
    const Case cases[] = {
        {"no input, nothing", A, {dropped(0ms), dropped(50ms), dropped(9s)}},
        {"one input, one launch", A, {input(0ms), opens(100ms), dropped(150ms)}},
        {"inputs do not add up", A, {input(0ms), input(10ms), opens(20ms), dropped(30ms)}},
        {"each input one launch", A, {input(0ms), opens(1ms), input(2ms), opens(3ms), dropped(4ms)}},
        {"fresh up to its limit", A, {input(0ms), opens(PLAYER_INPUT_FRESHNESS)}},
        {"stale input", A, {input(0ms), dropped(PLAYER_INPUT_FRESHNESS + 1ms)}},
        {"input before a clock step back", A, {input(1s), dropped(500ms)}},
        {"drops keep no input", A, {dropped(0ms), input(1s), opens(1s)}},
        {"rate: a few, then none", R, {opens(0ms), opens(1ms), opens(2ms), dropped(3ms), dropped(4ms)}},
        {"rate: the period frees one at a time", R,
         {opens(0ms), opens(10s), opens(20s), dropped(RATE_BOUND_PERIOD - 1ms), opens(RATE_BOUND_PERIOD),
          dropped(RATE_BOUND_PERIOD + 1ms), opens(RATE_BOUND_PERIOD + 10s)}},
        {"rate: drops do not count", R,
         {opens(0ms), opens(0ms), opens(0ms), dropped(1s), dropped(2s), opens(RATE_BOUND_PERIOD)}},
        {"rate: input buys nothing", R, {opens(0ms), opens(0ms), opens(0ms), input(1ms), dropped(2ms)}},
    };
    // If the limit changes, the build fails here rather than letting the rate cases test the wrong
    // boundary.
    static_assert(RATE_BOUND_LAUNCHES == 3, "the cases above open three");
    const Clock::time_point start = Clock::now();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new gate per case, so no input or counted launch carries over from one case into the
        // next.
        LaunchGate gate(c.rule);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.at.count());
            if (step.input) {
                gate.note_player_input(start + step.at);
            } else {
                EXPECT_EQ(gate.admit(start + step.at), step.opens);
            }
        }
    }
}

class LinkFlood : public SlotHarness {
protected:
    void SetUp() override { create(1); }
    // Slot 1, which the log lines name as window 2.
    platform::fake::FakeBrowser& browser() { return fake_browser(1); }

    // Posts, opens windows and starts downloads as a hostile page does in a
    // loop.
    void flood(int rounds) {
        for (int i = 0; i < rounds; ++i) {
            // Each round uses a new address, so any link that opens can be traced back to its
            // round.
            const std::string address = "https://ads.test/" + std::to_string(i);
            browser().post_message("open-external:" + address);
            (void)browser().new_window_request(address + "?w");
            browser().download_requested(address + ".zip");
        }
    }

    // Counts the drop-line prefix anywhere in the captured text. Searching again from one past
    // each hit counts every occurrence once.
    static long dropped_lines(const std::string& told) {
        long lines = 0;
        for (std::size_t at = told.find("Links externos"); at != std::string::npos;
             at = told.find("Links externos", at + 1)) {
            ++lines;
        }
        return lines;
    }
};

TEST_F(LinkFlood, WithoutThePlayerNothingOpensAndOneLineTellsOfIt) {
    ::testing::internal::CaptureStderr();
    // Two hundred rounds make six hundred launch attempts. The expected text holds a single drop
    // line for all of them and only the first cancelled download, with the rest of that burst held
    // back.
    flood(200);
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(told,
              "Links externos da janela 2 descartados: sem clique ou tecla do jogador pouco antes\n"
              "Download cancelado na janela 2: https://ads.test/0.zip\n");
    EXPECT_FALSE(opener.wait_for(1, 200ms));
}

TEST_F(LinkFlood, EachClickLetsOneLinkThroughAndABrowserMadeAgainGetsNoneFree) {
    ::testing::internal::CaptureStderr();
    browser().player_input();
    // Round 0's message spends this input, so its window request and download, and every later
    // round, are dropped.
    flood(50);
    browser().player_input();
    flood(50);
    // The browser is released and made again for the same slot. The third flood has no input
    // before it, so nothing more opens.
    manager.release_slot_webview(1);
    create(1);
    flood(50);
    const std::string told = ::testing::internal::GetCapturedStderr();
    // The test waits for two openings, then gives a third 200 ms to appear.
    ASSERT_TRUE(opener.wait_for(2));
    EXPECT_FALSE(opener.wait_for(3, 200ms));
    // Both openings are round 0's message, one per input.
    EXPECT_EQ(opener.opened(), (std::vector<std::string>{"https://ads.test/0", "https://ads.test/0"}));
    // One burst of drops, whatever opened within it.
    EXPECT_EQ(dropped_lines(told), 1);
}

TEST(LaunchRuleChoice, FollowsWhetherTheBackendSeesThePlayersInput) {
    for (const bool reports : {true, false}) {
        SCOPED_TRACE(reports);
        // Each pass builds its own backend, loop, channel and opener, so the manager sees only the
        // reporting setting under test.
        platform::fake::FakeBackend backend;
        backend.set_reports_player_input(reports);
        platform::fake::FakeEventLoop loop;
        WebViewEventChannel channel = make_webview_event_channel();
        platform::fake::FakeUrlOpener opener;
        const WebViewManager manager(backend, AppConfig::defaults(), channel.sender, AppEventProxy{loop.waker()},
                                     opener.opener());
        for (std::size_t slot = 0; slot < SLOT_COUNT; ++slot) {
            const SlotLaunches& launches = *manager.launches[slot];
            // The line numbers slots from one, so slot index 0 is named window 1.
            EXPECT_EQ(launches.gate.rule(), reports ? LaunchRule::AfterPlayerInput : LaunchRule::RateBound);
            // The line says which rule dropped the links.
            EXPECT_EQ(launches.drop_line, "Links externos da janela " + std::to_string(slot + 1) + " descartados: " +
                                              (reports ? "sem clique ou tecla do jogador pouco antes"
                                                       : "mais de 3 por minuto"));
        }
    }
}

}  // namespace
}  // namespace brindova
