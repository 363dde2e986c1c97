#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "platform/fake/ManualRunLoop.hpp"

using namespace nappaw;

TEST(ManualRunLoop, TimersFireInDeadlineOrderInVirtualTime) {
    ManualRunLoop loop(100.0);
    std::vector<std::string> fired;
    auto c = loop.schedule(3.0, [&] { fired.push_back("c@" + std::to_string(int(loop.uptimeSeconds()))); });
    auto a = loop.schedule(1.0, [&] { fired.push_back("a@" + std::to_string(int(loop.uptimeSeconds()))); });
    auto b = loop.schedule(1.0, [&] { fired.push_back("b@" + std::to_string(int(loop.uptimeSeconds()))); });

    loop.advance(0.5);
    EXPECT_TRUE(fired.empty());
    loop.advance(2.0);
    EXPECT_EQ(fired, (std::vector<std::string>{"a@101", "b@101"}));
    loop.advance(10.0);
    EXPECT_EQ(fired.back(), "c@103");
    EXPECT_DOUBLE_EQ(loop.uptimeSeconds(), 112.5);
    EXPECT_FALSE(a.active()) << "a one-shot timer that fired is no longer active";
}

TEST(ManualRunLoop, RepeatingTimerFiresEveryIntervalUntilHandleDropped) {
    ManualRunLoop loop;
    int ticks = 0;
    {
        auto handle = loop.scheduleRepeating(0.1, [&] { ++ticks; });
        for (int i = 0; i < 10; ++i) loop.advance(0.1);
        EXPECT_EQ(ticks, 10);
        loop.advance(1.05);
        EXPECT_EQ(ticks, 20);
    }
    loop.advance(5.0);
    EXPECT_EQ(ticks, 20) << "dropping the handle cancels the timer";
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST(ManualRunLoop, TimerCancelledFromItsOwnCallbackAndByMoveAssignment) {
    ManualRunLoop loop;
    int ticks = 0;
    TimerHandle handle;
    handle = loop.scheduleRepeating(1.0, [&] {
        if (++ticks == 3) handle.cancel();
    });
    loop.advance(10.0);
    EXPECT_EQ(ticks, 3);

    int first = 0, second = 0;
    TimerHandle slot = loop.schedule(1.0, [&] { ++first; });
    slot = loop.schedule(1.0, [&] { ++second; });  // replacing the handle cancels the old timer
    loop.advance(2.0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST(ManualRunLoop, PostedWorkRunsInOrderAndTimersScheduledFromCallbacksRunLater) {
    ManualRunLoop loop;
    std::vector<int> order;
    TimerHandle inner;
    loop.post([&] {
        order.push_back(1);
        loop.post([&] { order.push_back(3); });
    });
    loop.post([&] { order.push_back(2); });
    auto outer = loop.schedule(1.0, [&] {
        order.push_back(4);
        inner = loop.schedule(0.5, [&] { order.push_back(5); });
    });
    loop.runPending();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    loop.advance(1.2);
    EXPECT_EQ(order.back(), 4);
    EXPECT_TRUE(loop.runNextTimer());
    EXPECT_EQ(order.back(), 5);
    EXPECT_DOUBLE_EQ(loop.uptimeSeconds(), 1001.5);
    EXPECT_FALSE(loop.runNextTimer());
}

TEST(ManualRunLoop, WallClockFollowsVirtualTimeAndCanBeSet) {
    ManualRunLoop loop(0, 1'000'000);
    loop.advance(1.5);
    EXPECT_EQ(loop.epochMillis(), 1'001'500);
    loop.setEpochMillis(5'000);
    loop.advance(0.25);
    EXPECT_EQ(loop.epochMillis(), 5'250);
    EXPECT_DOUBLE_EQ(loop.uptimeSeconds(), 1.75);
}

// Chains on a grid are due on the multiples of their period in uptime: two started apart
// run at the same moments, and one whose wake-up came past its next due time returns to the
// grid's next point instead of keeping a phase of its own.
TEST(ManualRunLoop, SharingChainsOnAGridKeepToTheMultiplesOfTheirPeriod) {
    ManualRunLoop loop(100.0);
    std::vector<double> first, second;
    loop.advance(0.03);
    auto a = loop.scheduleSharingRepeatingOnGrid(0.25, [&] { first.push_back(loop.uptimeSeconds()); }, 0.05);
    loop.advance(0.17);
    auto b = loop.scheduleSharingRepeatingOnGrid(0.25, [&] { second.push_back(loop.uptimeSeconds()); }, 0.05);
    loop.advance(1.0);
    // a: the first point half a period or more after 100.03; b: after 100.20.
    ASSERT_GE(first.size(), 4u);
    EXPECT_NEAR(first[0], 100.25, 1e-9);
    ASSERT_GE(second.size(), 3u);
    EXPECT_NEAR(second[0], 100.50, 1e-9);
    for (double at : first) EXPECT_NEAR(std::remainder(at, 0.25), 0.0, 1e-9) << at;
    for (double at : second) EXPECT_NEAR(std::remainder(at, 0.25), 0.0, 1e-9) << at;

    // A link that waited past the next due time for another timer's wake-up: the chain goes
    // on from the grid's next point, not a period after that wake-up.
    a.cancel();
    b.cancel();
    loop.setSharesWakeUps(true);
    const double start = std::ceil(loop.uptimeSeconds()) + 0.01;  // 0.01 past a whole second
    loop.advance(start - loop.uptimeSeconds());
    std::vector<double> late;
    auto other = loop.schedule(0.85, [] {});  // in reach of the first link, 0.6 after it is due
    auto c = loop.scheduleSharingRepeatingOnGrid(0.25, [&] { late.push_back(loop.uptimeSeconds() - start); }, 0.7);
    loop.advance(0.9);
    ASSERT_EQ(late.size(), 1u);
    EXPECT_NEAR(late[0], 0.85, 1e-9) << "it did not wait for the other timer";
    loop.advance(0.5);
    ASSERT_GE(late.size(), 2u);
    EXPECT_NEAR(late[1], 0.99, 1e-9) << "the next one left the grid";
}

TEST(ManualRunLoop, SharingRepeatingWorkKeepsItsPeriodAsksToShareAndEndsWithItsHandle) {
    ManualRunLoop loop;
    const double start = loop.uptimeSeconds();
    std::vector<double> at;
    TimerHandle handle;
    handle = loop.scheduleSharingRepeating(0.25, [&] {
        at.push_back(loop.uptimeSeconds() - start);
        if (at.size() == 4) handle.cancel();  // the work may end its own chain
    }, 0.05);
    EXPECT_TRUE(handle.active());
    EXPECT_DOUBLE_EQ(loop.lastSharingLateSeconds(), 0.05);
    loop.advance(3.0);
    ASSERT_EQ(at.size(), 4u);
    for (std::size_t i = 0; i < at.size(); ++i) EXPECT_NEAR(at[i], 0.25 * static_cast<double>(i + 1), 1e-9);
    EXPECT_EQ(loop.pendingTimers(), 0u);

    int ticks = 0;
    {
        auto dropped = loop.scheduleSharingRepeating(0.5, [&] { ++ticks; }, 0.1);
        loop.advance(1.0);
    }
    loop.advance(5.0);
    EXPECT_EQ(ticks, 2) << "dropping the handle ends the chain";
    EXPECT_EQ(loop.pendingTimers(), 0u);
}
