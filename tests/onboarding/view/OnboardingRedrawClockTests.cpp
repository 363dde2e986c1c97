// The redraw clock of the idly moving pictures: about 60 ticks a second with the wall
// clock's time while it runs, one still tick when it pauses and none after, and ticking
// again at once when it resumes.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "onboarding/view/OnboardingViewKit.hpp"
#include "platform/fake/ManualRunLoop.hpp"

namespace nappaw::test {
namespace {

TEST(OnboardingRedrawClock, TicksWhileRunningAndSettlesWhenPaused) {
    ManualRunLoop loop;
    std::vector<std::pair<std::int64_t, bool>> ticks;
    OnboardingRedrawClock clock(loop, [&] { return loop.epochMillis(); },
                                [&](std::int64_t at, bool paused) { ticks.emplace_back(at, paused); });
    EXPECT_FALSE(clock.started());
    loop.advance(1);
    EXPECT_TRUE(ticks.empty());

    clock.setPaused(false);
    ASSERT_EQ(ticks.size(), 1u);
    loop.advance(1.0 + 1e-6);
    EXPECT_EQ(ticks.size(), 61u);
    EXPECT_EQ(ticks.back().first - ticks.front().first, 1000);
    EXPECT_FALSE(ticks.back().second);

    clock.setPaused(true);
    EXPECT_EQ(ticks.size(), 62u);
    EXPECT_TRUE(ticks.back().second);
    clock.setPaused(true);  // no change, no tick
    loop.advance(1);
    EXPECT_EQ(ticks.size(), 62u);

    clock.setPaused(false);
    EXPECT_EQ(ticks.size(), 63u);
    EXPECT_FALSE(ticks.back().second);
    EXPECT_EQ(ticks.back().first, loop.epochMillis());
}

}  // namespace
}  // namespace nappaw::test
