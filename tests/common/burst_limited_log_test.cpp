#include "common/burst_limited_log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <vector>

namespace brindova {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

class BurstLimitedLogTest : public ::testing::Test {
protected:
    BurstLimitedLog::Clock::time_point at(milliseconds offset) const { return start + offset; }

    const BurstLimitedLog::Clock::time_point start = BurstLimitedLog::Clock::now();
    BurstLimitedLog log{"Falha X", seconds(5), seconds(60)};
    std::ostringstream out;
};

TEST_F(BurstLimitedLogTest, BurstIsOneLineAndItsCountFollowsTheNextBurst) {
    EXPECT_TRUE(log.write(out, "primeira", at(milliseconds(0))));
    for (int i = 1; i <= 57; ++i) EXPECT_FALSE(log.write(out, "repetida", at(milliseconds(i * 100))));
    EXPECT_EQ(out.str(), "primeira\n");

    // The burst goes on as long as each repeat comes within the gap.
    EXPECT_FALSE(log.write(out, "repetida", at(milliseconds(5700 + 4900))));
    EXPECT_EQ(out.str(), "primeira\n");

    EXPECT_TRUE(log.write(out, "depois da pausa", at(milliseconds(5700 + 4900 + 5000))));
    EXPECT_EQ(out.str(), "primeira\nFalha X (e mais 58 vezes)\ndepois da pausa\n");
}

TEST_F(BurstLimitedLogTest, EndedBurstWritesItsCountOnceWhenAsked) {
    log.write(out, "primeira", at(milliseconds(0)));
    log.write(out, "repetida", at(milliseconds(10)));
    log.write_count_if_ended(out, at(milliseconds(4000)));
    EXPECT_EQ(out.str(), "primeira\n");

    log.write_count_if_ended(out, at(milliseconds(5010)));
    log.write_count_if_ended(out, at(milliseconds(9000)));
    EXPECT_EQ(out.str(), "primeira\nFalha X (e mais 1 vez)\n");

    EXPECT_TRUE(log.write(out, "nova", at(milliseconds(9000))));
    EXPECT_EQ(out.str(), "primeira\nFalha X (e mais 1 vez)\nnova\n");
}

// The owner sleeps until the instant the log names and writes the count
// then, with no further failure to carry it.
TEST_F(BurstLimitedLogTest, HeldCountIsDueOneQuietGapAfterTheLastRepeat) {
    log.write(out, "primeira", at(milliseconds(0)));
    EXPECT_EQ(log.count_due(), std::nullopt);  // nothing held back yet

    log.write(out, "repetida", at(milliseconds(300)));
    EXPECT_EQ(log.count_due(), at(milliseconds(5300)));
    log.write(out, "repetida", at(milliseconds(1200)));
    EXPECT_EQ(log.count_due(), at(milliseconds(6200)));

    log.write_count_if_ended(out, *log.count_due() - milliseconds(1));
    EXPECT_EQ(out.str(), "primeira\n");
    log.write_count_if_ended(out, *log.count_due());
    EXPECT_EQ(out.str(), "primeira\nFalha X (e mais 2 vezes)\n");
    EXPECT_EQ(log.count_due(), std::nullopt);
}

// An owner that looks only when woken is told once per burst, when the
// first repeat is held back, and may then ask when the count is due.
TEST_F(BurstLimitedLogTest, OwnerIsToldWhenTheLogBeginsToHoldACount) {
    std::vector<std::optional<BurstLimitedLog::Clock::time_point>> dues_told;
    log.on_count_held([&] { dues_told.push_back(log.count_due()); });
    log.write(out, "primeira", at(milliseconds(0)));
    EXPECT_TRUE(dues_told.empty());
    for (int i = 1; i <= 3; ++i) log.write(out, "repetida", at(milliseconds(i * 100)));
    log.write_count_if_ended(out, at(milliseconds(5300)));
    log.write(out, "nova", at(milliseconds(9000)));
    log.write(out, "repetida", at(milliseconds(9100)));
    EXPECT_EQ(dues_told, (std::vector<std::optional<BurstLimitedLog::Clock::time_point>>{
                             at(milliseconds(5100)), at(milliseconds(14100))}));
}

TEST_F(BurstLimitedLogTest, HeldCountIsWrittenAtOnceAtTheEndAndTheBurstGoesOn) {
    log.write(out, "primeira", at(milliseconds(0)));
    log.write(out, "repetida", at(milliseconds(100)));
    log.write(out, "repetida", at(milliseconds(200)));
    log.write_held_count(out);
    log.write_held_count(out);
    EXPECT_EQ(out.str(), "primeira\nFalha X (e mais 2 vezes)\n");
    EXPECT_EQ(log.count_due(), std::nullopt);

    // Still the same burst: a repeat is counted, not written.
    EXPECT_FALSE(log.write(out, "repetida", at(milliseconds(300))));
    EXPECT_EQ(log.count_due(), at(milliseconds(5300)));
}

TEST_F(BurstLimitedLogTest, BurstWithoutPauseStillCountsEachInterval) {
    int written = 0;
    for (int i = 0; i <= 1500; ++i) written += log.write(out, "repetida", at(milliseconds(i * 100))) ? 1 : 0;
    EXPECT_EQ(written, 1);
    // 150 s of repeats: the count goes out at 60 s and 120 s.
    EXPECT_EQ(out.str(), "repetida\nFalha X (e mais 600 vezes)\nFalha X (e mais 600 vezes)\n");
}

}  // namespace
}  // namespace brindova
