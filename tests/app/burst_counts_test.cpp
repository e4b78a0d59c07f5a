// A page's burst of downloads, all cancelled: its first is named at once and
// the others counted; the loop sleeps until the count is due and writes it
// then, with no further download and no frame, and the program's end writes
// a count still held back.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "shell_fixture.h"

namespace brindova::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr auto QUIET_GAP = BurstLimitedLog::DEFAULT_QUIET_GAP;
// Each download's address then goes to the slot's gate, which drops it, as
// no click of the player came before: two logs, each with its burst.
constexpr const char* FIRST_LINES =
    "Download cancelado na janela 1: https://a.test/1.zip\n"
    "Links externos da janela 1 descartados: sem clique ou tecla do jogador pouco antes\n";
constexpr const char* COUNT_LINES =
    "Download cancelado na janela 1 (e mais 2 vezes)\n"
    "Links externos da janela 1 descartados (e mais 2 vezes)\n";

class BurstCountTest : public ShellTest {
protected:
    // Starts the shell with its slots placed; the loop then sleeps without
    // a bound.
    void start_settled() {
        start();
        settle();
        ASSERT_EQ(sleep_until(), std::nullopt);
        ASSERT_FALSE(window().redraw_pending());
    }

    // Slot 1's page starts three downloads at once; the count is due one
    // quiet gap after the last, which came between the instants noted.
    void download_burst() {
        burst_began = std::chrono::steady_clock::now();
        for (const char* url : {"https://a.test/1.zip", "https://a.test/2.zip", "https://a.test/3.zip"}) {
            browser(0).download_requested(url);
        }
        burst_ended = std::chrono::steady_clock::now();
    }

    bool within_count_span(SteadyTime instant) const {
        return instant >= burst_began + QUIET_GAP && instant <= burst_ended + QUIET_GAP;
    }

    void expect_count_due(const std::optional<SteadyTime>& due) const {
        ASSERT_TRUE(due.has_value());
        EXPECT_TRUE(within_count_span(*due));
    }

    // Lets the loop wake at each instant it names within the span in which
    // the counts fall due (each log has its own); returns where it sleeps
    // after them.
    std::optional<SteadyTime> wake_for_the_counts() {
        std::optional<SteadyTime> next = sleep_until();
        for (int wakes = 0; wakes < 4 && next && within_count_span(*next); ++wakes) {
            wake_at(*next);
            next = sleep_until();
        }
        return next;
    }

    SteadyTime burst_began;
    SteadyTime burst_ended;
};

TEST_F(BurstCountTest, LoopSleepsUntilTheCountIsDueAndWritesItWithoutAFrame) {
    start_settled();
    ::testing::internal::CaptureStderr();
    const std::uint64_t wakes = loop().wake_count();
    download_burst();
    // The loop may be asleep with no bound: each log that begins to hold a
    // count back wakes it once, so that it learns when to wake again.
    EXPECT_EQ(loop().wake_count(), wakes + 2);
    loop().deliver_user_wake(*app);
    const std::optional<SteadyTime> due = sleep_until();
    expect_count_due(due);
    ASSERT_TRUE(due.has_value());

    now = *due - milliseconds(1);
    EXPECT_EQ(sleep_until(), due) << "woken before it, the loop sleeps on";
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), FIRST_LINES);

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(wake_for_the_counts(), std::nullopt) << "nothing is left to wake for";
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), COUNT_LINES);
    EXPECT_FALSE(window().redraw_pending()) << "the count asks for no frame";
}

// Slot 2's browser stops and cannot be made again: it tries after pauses of
// 1, 2 and 4 s, the last of which ends after the count is due.
TEST_F(BurstCountTest, LoopWakesForTheEarlierOfASlotRetryAndTheCount) {
    start_settled();
    ::testing::internal::CaptureStderr();
    download_burst();
    const SteadyTime failed_at = now;
    backend.fail_browser_creation("runtime ausente");
    browser(1).fail_start("runtime ausente");
    loop().deliver_about_to_wait(*app);
    ASSERT_TRUE(loop().deliver_redraw_if_requested(*app)) << "the reason is drawn";

    for (const SteadyTime retry : {failed_at + seconds(1), failed_at + seconds(3)}) {
        EXPECT_EQ(sleep_until(), retry);
        wake_at(retry);
    }
    expect_count_due(sleep_until());
    EXPECT_EQ(wake_for_the_counts(), failed_at + seconds(7));
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(written.find(COUNT_LINES), std::string::npos) << written;
}

TEST_F(BurstCountTest, ProgramsEndWritesTheHeldCountAtOnce) {
    start_settled();
    ::testing::internal::CaptureStderr();
    download_burst();
    app.reset();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string(FIRST_LINES) + COUNT_LINES);
}

}  // namespace
}  // namespace brindova::testing
