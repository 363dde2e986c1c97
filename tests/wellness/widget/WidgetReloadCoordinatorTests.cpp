/*
 * Drives the reload coordinator with a simulated clock and counts the reloads that reach the
 * center. A first or forced request reloads at once and stores its time; a later one inside the
 * same 60 seconds leaves a single piece of pending work that runs when the minute is over. The
 * last tests use the scheduling calls directly, without a reload.
 */
#include <thread>

#include "wellness/widget/WidgetFixture.hpp"

namespace nappaw::widgettest {
namespace {

class ReloadTest : public WidgetTest {
protected:
    // Asks at the loop's current wall-clock time.
    bool ask(bool force = false) { return reloads.reloadTimelinesIfNeeded(store, loop.epochMillis(), force); }
    // Stored in seconds, while the loop counts milliseconds, hence the division by 1000 in the
    // comparisons; a missing value reads as 0.
    double storedReloadAt() const { return store.number(WidgetReloadCoordinator::kLastReloadAtKey).value_or(0); }
};

TEST_F(ReloadTest, FirstRequestEverReloadsAtOnceAndStoresTheTime) {
    EXPECT_TRUE(ask());
    EXPECT_EQ(center.kinds, (std::vector<std::string>{"PelkoToday", "PelkoWater", "PelkoStretch"}));
    EXPECT_DOUBLE_EQ(storedReloadAt(), static_cast<double>(loop.epochMillis()) / 1000.0);
}

// Requests at 10, 20 and 30 s share one deferred reload at 60 s, and the 300 s after it bring no
// more.
TEST_F(ReloadTest, ABurstInsideTheMinuteGivesOneReloadAtItsEnd) {
    ASSERT_TRUE(ask());
    for (int i = 0; i < 3; ++i) {
        loop.advance(10);
        EXPECT_FALSE(ask());
    }
    loop.advance(29.9);  // 59.9 s after the reload
    EXPECT_EQ(center.reloads(), 1u);
    loop.advance(0.1);
    EXPECT_EQ(center.reloads(), 2u);
    loop.advance(300);
    EXPECT_EQ(center.reloads(), 2u);
    EXPECT_FALSE(reloads.hasPending());
}

TEST_F(ReloadTest, ASingleLateRequestWaitsForTheRestOfTheMinute) {
    ASSERT_TRUE(ask());
    loop.advance(10);
    EXPECT_FALSE(ask());
    loop.advance(49.9);
    EXPECT_EQ(center.reloads(), 1u);
    loop.advance(0.1);
    EXPECT_EQ(center.reloads(), 2u);
}

TEST_F(ReloadTest, ForcedRequestReloadsAtOnceAndDropsTheWaitingOne) {
    ASSERT_TRUE(ask());
    loop.advance(5);
    EXPECT_FALSE(ask());
    loop.advance(5);
    // Forced at 10 s, which starts a new minute: the next request comes at 65 s, and its reload
    // runs at 70 s.
    EXPECT_TRUE(ask(/*force=*/true));
    EXPECT_EQ(center.reloads(), 2u);
    EXPECT_FALSE(reloads.hasPending());
    loop.advance(55);  // the dropped one would have run at 60 s
    EXPECT_EQ(center.reloads(), 2u);
    EXPECT_FALSE(ask());  // 55 s after the forced reload: deferred again
    loop.advance(5);
    EXPECT_EQ(center.reloads(), 3u);
}

TEST_F(ReloadTest, DeferralIsNeverShorterThanHalfASecond) {
    ASSERT_TRUE(ask());
    // Only 0.2 s of the minute remain, but the wait is raised to 0.5 s, so the reload comes at
    // 60.3 s.
    loop.advance(59.8);
    EXPECT_FALSE(ask());
    loop.advance(0.49);
    EXPECT_EQ(center.reloads(), 1u);
    loop.advance(0.01);
    EXPECT_EQ(center.reloads(), 2u);
}

TEST_F(ReloadTest, StoredTimeInTheFutureOrNotPositiveReloadsAtOnce) {
    // An accepted request overwrites the stored time, so each odd value has to be put in right
    // before its own request.
    store.setNumber(WidgetReloadCoordinator::kLastReloadAtKey, static_cast<double>(loop.epochMillis()) / 1000.0 + 300);
    EXPECT_TRUE(ask());
    store.setNumber(WidgetReloadCoordinator::kLastReloadAtKey, -5);
    EXPECT_TRUE(ask());
    store.setString(WidgetReloadCoordinator::kLastReloadAtKey, "soon");  // not a number: never reloaded
    EXPECT_TRUE(ask());
    EXPECT_EQ(center.reloads(), 3u);
}

TEST_F(ReloadTest, DeferredReloadReopensTheStandardSuiteWhenThatWasGiven) {
    ASSERT_TRUE(reloads.reloadTimelinesIfNeeded(standard, loop.epochMillis(), false));
    loop.advance(30);
    EXPECT_FALSE(reloads.reloadTimelinesIfNeeded(standard, loop.epochMillis(), false));
    loop.advance(30);
    EXPECT_EQ(center.reloads(), 2u);
    // The time stored is that of the deferred run, 30 s after the request that caused it.
    EXPECT_DOUBLE_EQ(standard.number(WidgetReloadCoordinator::kLastReloadAtKey).value_or(0),
                     static_cast<double>(loop.epochMillis()) / 1000.0);
    EXPECT_FALSE(store.contains(WidgetReloadCoordinator::kLastReloadAtKey));
}

TEST_F(ReloadTest, ScheduledWorkRunsOnceAndCancelledWorkNever) {
    int ran = 0;
    reloads.schedule([&] { ++ran; }, 0.1);  // at least 0.5 s
    loop.advance(0.4);
    EXPECT_EQ(ran, 0);
    loop.advance(0.1);
    EXPECT_EQ(ran, 1);
    reloads.schedule([&] { ran += 10; }, 1);
    reloads.schedule([&] { ran += 100; }, 2);  // replaces the first
    // Passes the first work's due time of 1 s but not the second's 2 s, so neither has run when
    // the cancel comes.
    loop.advance(1.5);
    EXPECT_EQ(ran, 1);
    reloads.cancelPending();
    loop.advance(10);
    EXPECT_EQ(ran, 1);
}

TEST_F(ReloadTest, CancellingFromAnotherThreadIsSafe) {
    reloads.schedule([] {}, 5);
    std::thread other([this] { reloads.cancelPending(); });
    // Joining first makes sure the cancel has finished before the pending state is read.
    other.join();
    EXPECT_FALSE(reloads.hasPending());
    loop.advance(10);
}

}  // namespace
}  // namespace nappaw::widgettest
