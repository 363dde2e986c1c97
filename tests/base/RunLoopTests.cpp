#include <gtest/gtest.h>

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
