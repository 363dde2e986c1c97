// The idle monitor reads the idle time and the screen saver every 2 s in virtual time.
#include <gtest/gtest.h>

#include <limits>

#include "platform/fake/FakeSystemIdle.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "wellness/MacIdleMonitor.hpp"

namespace nappaw {
namespace {

TEST(MacIdleMonitor, PollsEveryTwoSecondsWhileStartedAndNotAfterStop) {
    ManualRunLoop loop;
    FakeSystemIdle idle;
    MacIdleMonitor monitor(loop, idle);
    idle.idle = 12;
    monitor.start();
    EXPECT_EQ(idle.polls, 1);
    EXPECT_EQ(monitor.idleSeconds().value(), 12);
    idle.screenSaver = true;
    loop.advance(1.9);
    EXPECT_FALSE(monitor.isScreenAsleep().value());
    loop.advance(0.1);
    EXPECT_TRUE(monitor.isScreenAsleep().value());
    EXPECT_FALSE(monitor.isScreenAvailable());
    EXPECT_EQ(idle.polls, 2);
    monitor.stop();
    loop.advance(10);
    EXPECT_EQ(idle.polls, 2);
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

struct ReadingCase {
    bool available;
    std::optional<double> seconds;
    double expected;
    bool coarse;
};

class IdleReading : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(IdleReading, UnusableAnswersReadAsZeroAndAreFlagged) {
    ManualRunLoop loop;
    FakeSystemIdle idle;
    idle.isAvailable = GetParam().available;
    idle.idle = GetParam().seconds;
    MacIdleMonitor monitor(loop, idle);
    monitor.tick();
    EXPECT_EQ(monitor.idleSeconds().value(), GetParam().expected);
    EXPECT_EQ(monitor.usingCoarseFallback().value(), GetParam().coarse);
    EXPECT_FALSE(monitor.isScreenLocked().value());
    EXPECT_FALSE(monitor.isFullscreenOrSharing().value());
}

INSTANTIATE_TEST_SUITE_P(Table, IdleReading,
                         ::testing::Values(ReadingCase{true, 42.5, 42.5, false},
                                           ReadingCase{false, 42.5, 0, true},
                                           ReadingCase{true, std::nullopt, 0, true},
                                           ReadingCase{true, -3, 0, true},
                                           ReadingCase{true, std::numeric_limits<double>::quiet_NaN(), 0, true},
                                           ReadingCase{true, std::numeric_limits<double>::infinity(), 0, true}));

}  // namespace
}  // namespace nappaw
