// The idle monitor's watch: the 2 s tick in virtual time, its step, the idle thresholds,
// the dark or locked screen and the session signals.
#include <gtest/gtest.h>

#include <limits>

#include "IdleRig.hpp"

namespace nappaw {
namespace {

using testing_idle::IdleRig;

TEST(MacIdleMonitor, TicksAtOnceThenEveryTwoSecondsUntilStopped) {
    IdleRig rig;
    rig.idle.idle = 12;
    rig.monitor.start();
    EXPECT_EQ(rig.idle.polls, 1);
    EXPECT_EQ(rig.monitor.idleSeconds().value(), 12);
    // The first tick counts no time: the step clock was set just before it.
    EXPECT_EQ(rig.monitor.sedentarySeconds().value(), 0);
    EXPECT_EQ(rig.probes.observerCount(), 1u);
    rig.monitor.start();  // a second start does nothing
    EXPECT_EQ(rig.idle.polls, 1);
    EXPECT_EQ(rig.probes.observerCount(), 1u);
    rig.run(1.9);
    EXPECT_EQ(rig.idle.polls, 1);
    // Reaches exactly 2 s after the start, when the timer is due.
    rig.run(0.1);
    EXPECT_EQ(rig.idle.polls, 2);
    EXPECT_EQ(rig.monitor.sedentarySeconds().value(), 2);
    rig.monitor.stop();
    EXPECT_EQ(rig.loop.pendingTimers(), 0u);
    EXPECT_EQ(rig.probes.observerCount(), 0u);
    // Five tick intervals without a poll: stopping removed the timer for good.
    rig.run(10);
    EXPECT_EQ(rig.idle.polls, 2);
    // Counters stay; a later start resumes with them.
    rig.monitor.start();
    rig.run(2);
    // 2 s from before the stop and 2 s after the restart. The 10 s in between add nothing, because
    // starting sets the step clock anew.
    EXPECT_EQ(rig.monitor.sedentarySeconds().value(), 4);
}

TEST(MacIdleMonitor, AStepNeverAddsMoreThanTenSeconds) {
    IdleRig rig;
    // Calls the tick directly without starting, so no timer can tick during the long gap.
    rig.monitor.tick();
    rig.loop.advance(600);  // no timer: a stalled tick
    rig.monitor.tick();
    // The gap was 600 s, but a single step is cut to 10.
    EXPECT_EQ(rig.monitor.sedentarySeconds().value(), 10);
    EXPECT_EQ(rig.monitor.continuousActiveSeconds().value(), 10);
}

TEST(MacIdleMonitor, ASetBackWallClockNeitherStopsNorSpeedsTheCounters) {
    IdleRig rig;
    rig.monitor.start();
    // Only the wall clock moves, one hour back here and two hours forward below. Each step still
    // counts 2 s, so steps are not measured by wall time.
    rig.loop.setEpochMillis(rig.loop.epochMillis() - 3'600'000);
    rig.run(2);
    EXPECT_EQ(rig.monitor.sedentarySeconds().value(), 2);
    rig.loop.setEpochMillis(rig.loop.epochMillis() + 7'200'000);
    rig.run(2);
    EXPECT_EQ(rig.monitor.sedentarySeconds().value(), 4);
}

struct ThresholdCase {
    double idle;
    // The tick made by start adds nothing, so two ticks give 4.
    double active;  // after two 2 s ticks
    double seated;
    int left;
};

class IdleThresholds : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(IdleThresholds, ActiveSeatedAndLeavingFollowTheIdleTime) {
    IdleRig rig;
    rig.idle.idle = GetParam().idle;
    rig.monitor.start();
    rig.run(4);
    EXPECT_EQ(rig.monitor.continuousActiveSeconds().value(), GetParam().active);
    EXPECT_EQ(rig.monitor.sedentarySeconds().value(), GetParam().seated);
    EXPECT_EQ(rig.leftCalls, GetParam().left);
    // Thirty more ticks in the same state. Leaving is reported on the change, not on every tick.
    rig.run(60);  // staying as they are calls nothing more
    EXPECT_EQ(rig.leftCalls, GetParam().left);
}

// The rows sit on both sides of the two limits. From 30 s the user is no longer active but still
// seated; from 300 s the seated time drops to 0 and leaving is called.
INSTANTIATE_TEST_SUITE_P(Table, IdleThresholds,
                         ::testing::Values(ThresholdCase{29, 4, 4, 0}, ThresholdCase{30, 0, 4, 0},
                                           ThresholdCase{299, 0, 4, 0}, ThresholdCase{300, 0, 0, 1}));

TEST(MacIdleMonitor, LeavingEndsTheStreakAndComingBackClearsTheAbsence) {
    IdleRig rig;
    rig.monitor.start();
    rig.run(100);
    EXPECT_EQ(rig.monitor.sedentarySeconds().value(), 100);
    // Exactly the leaving limit, so the next tick ends the streak of 100 s.
    rig.idle.idle = 300;
    rig.run(2);
    EXPECT_EQ(rig.monitor.sedentarySeconds().value(), 0);
    EXPECT_EQ(rig.leftCalls, 1);
    rig.idle.idle = 40;  // back, but not active yet: the absence latch holds
    rig.run(2);
    rig.idle.idle = 300;
    rig.run(2);
    EXPECT_EQ(rig.leftCalls, 1);
    // Being active again clears the latch, so the next absence is reported as a new one.
    rig.idle.idle = 1;
    rig.run(2);
    rig.idle.idle = 300;
    rig.run(2);
    EXPECT_EQ(rig.leftCalls, 2);
}

TEST(MacIdleMonitor, ReturnFromABreakIsCalledUnderThreeSecondsOnly) {
    IdleRig rig;
    rig.monitor.start();
    // A minute without input counts as a break and arms the return call.
    rig.idle.idle = 60;
    rig.run(2);
    // Exactly 3 s is not yet under the limit, so nothing is called.
    rig.idle.idle = 3.0;
    rig.run(2);
    EXPECT_EQ(rig.returnCalls, 0);  // the latch holds
    rig.idle.idle = 2.9;
    rig.run(2);
    EXPECT_EQ(rig.returnCalls, 1);
    // Still active, but the earlier call used up the latch, so there is no second one.
    rig.idle.idle = 0;
    rig.run(2);
    EXPECT_EQ(rig.returnCalls, 1);
}

struct SignalCase {
    ScreenSessionEvent off;
    ScreenSessionEvent on;
    // Tells which flag the signal sets: true for asleep, false for locked. The test expects the
    // other flag to stay false.
    bool asleep;
};

class SessionSignals : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SessionSignals, ADarkOrLockedScreenHoldsTheCountersAndTheWakeCountsNoGap) {
    IdleRig rig;
    rig.monitor.start();
    rig.run(20);
    // Moves off the 2 s grid, so the tick caused by the signal cannot be mistaken for a timer
    // tick.
    rig.loop.advance(0.5);
    rig.probes.emit(GetParam().off);  // ticks at once
    EXPECT_EQ(rig.monitor.isScreenAsleep().value(), GetParam().asleep);
    EXPECT_EQ(rig.monitor.isScreenLocked().value(), !GetParam().asleep);
    EXPECT_FALSE(rig.monitor.isScreenAvailable());
    // The 20 s collected so far are dropped as soon as the screen goes dark, without waiting for
    // the timer.
    EXPECT_EQ(rig.monitor.sedentarySeconds().value(), 0);
    EXPECT_EQ(rig.monitor.continuousActiveSeconds().value(), 0);
    EXPECT_EQ(rig.leftCalls, 1);
    rig.run(3600);
    EXPECT_EQ(rig.leftCalls, 1);  // one call however long it stays dark
    const int polls = rig.idle.polls;
    // The time is now 3621.5 s after the start. No timer tick falls in this second, so the one
    // extra poll below comes from the signal.
    rig.loop.advance(1.0);
    rig.probes.emit(GetParam().on);
    EXPECT_TRUE(rig.monitor.isScreenAvailable());
    EXPECT_EQ(rig.idle.polls, polls + 1);
    // The last tick was 1.5 s earlier, but time that began in the dark is not counted.
    EXPECT_EQ(rig.monitor.sedentarySeconds().value(), 0);
    rig.run(0.5);  // the next timer tick, 0.5 s after the signal
    // The timer tick at 3622 s counts from the signal at 3621.5 s, hence 0.5 and not 2.
    EXPECT_DOUBLE_EQ(rig.monitor.sedentarySeconds().value(), 0.5);
}

// Losing the active session is treated like a lock, not like sleep.
INSTANTIATE_TEST_SUITE_P(
    Table, SessionSignals,
    ::testing::Values(SignalCase{ScreenSessionEvent::displaysSlept, ScreenSessionEvent::displaysWoke, true},
                      SignalCase{ScreenSessionEvent::screenLocked, ScreenSessionEvent::screenUnlocked, false},
                      SignalCase{ScreenSessionEvent::sessionResignedActive, ScreenSessionEvent::sessionBecameActive,
                                 false}));

TEST(MacIdleMonitor, TheScreenSaverRunningCountsAsAsleep) {
    IdleRig rig;
    rig.monitor.start();
    rig.run(10);
    // No signal comes with this one; the monitor finds out at its next tick.
    rig.idle.screenSaver = true;
    rig.run(2);
    EXPECT_TRUE(rig.monitor.isScreenAsleep().value());
    EXPECT_EQ(rig.monitor.sedentarySeconds().value(), 0);
    EXPECT_EQ(rig.leftCalls, 1);
    rig.idle.screenSaver = false;
    rig.run(2);
    EXPECT_FALSE(rig.monitor.isScreenAsleep().value());
    // The waking tick counts no time.
    EXPECT_EQ(rig.monitor.sedentarySeconds().value(), 0);
    rig.run(2);
    EXPECT_EQ(rig.monitor.sedentarySeconds().value(), 2);
}

TEST(MacIdleMonitor, APauseStopsSeatedTimeAndTheChecksButNotActivity) {
    IdleRig rig;
    // 15 minutes are 900 s, well within the 1800 s run below. Without the pause a reminder would
    // be due, so the empty list means something.
    rig.settings([](ReminderSettings& s) { s.sedentaryMinutes = 15; });
    rig.monitor.start();
    rig.run(10);
    rig.monitor.pauseReminders(MacIdleMonitor::PauseSpan::oneHour);
    rig.run(1800);
    // Only the 10 s from before the pause.
    EXPECT_EQ(rig.monitor.sedentarySeconds().value(), 10);
    // Activity goes on through the pause: 10 + 1800.
    EXPECT_EQ(rig.monitor.continuousActiveSeconds().value(), 1810);
    EXPECT_TRUE(rig.sedentaryCalls.empty());
    // Leaving is still noticed while reminders are paused.
    rig.idle.idle = 300;
    rig.run(2);
    EXPECT_EQ(rig.leftCalls, 1);
}

TEST(MacIdleMonitor, FullScreenIsPublishedOnceWhileItLasts) {
    IdleRig rig;
    rig.probes.screenList = {testing_idle::screenOf(1, Rect(0, 0, 1920, 1080))};
    // Subscribed before the start, so a call for the initial false value would be counted too.
    int changes = 0;
    auto sub = rig.monitor.isFullscreenOrSharing().subscribe([&](const bool&) { ++changes; });
    rig.monitor.start();
    rig.probes.mirrored = {1};
    rig.run(10);
    EXPECT_TRUE(rig.monitor.isFullscreenOrSharing().value());
    // Five ticks saw the mirrored screen, but only the change from false to true was published.
    EXPECT_EQ(changes, 1);
    rig.probes.mirrored.clear();
    rig.run(2);
    EXPECT_FALSE(rig.monitor.isFullscreenOrSharing().value());
    EXPECT_EQ(changes, 2);
}

TEST(MacIdleMonitor, ADarkScreenReadsNoWindowsAndTheWakeReadsThemAtOnce) {
    IdleRig rig;
    rig.probes.screenList = {testing_idle::screenOf(1, Rect(0, 0, 1920, 1080))};
    rig.monitor.start();
    rig.run(4);
    ASSERT_GT(rig.probes.windowListReads, 0);
    rig.idle.screenSaver = true;
    rig.run(2);
    ASSERT_TRUE(rig.monitor.isScreenAsleep().value());
    // The ticks up to here did read windows, so an unchanged count after the dark minute shows
    // that reading stopped.
    const int reads = rig.probes.windowListReads;
    // A window going full screen (or mirroring) while the screen is dark is seen on waking.
    rig.probes.mirrored = {1};
    rig.run(60);
    EXPECT_EQ(rig.probes.windowListReads, reads);
    // While dark the last known value is kept, although the screen is mirrored by now.
    EXPECT_FALSE(rig.monitor.isFullscreenOrSharing().value());
    rig.idle.screenSaver = false;
    rig.run(2);
    EXPECT_FALSE(rig.monitor.isScreenAsleep().value());
    EXPECT_GT(rig.probes.windowListReads, reads);
    // The tick that notices the wake also reads the windows, so the value is not one tick late.
    EXPECT_TRUE(rig.monitor.isFullscreenOrSharing().value());
}

TEST(MacIdleMonitor, TheTargetScreenProviderWinsOverTheFirstScreen) {
    IdleRig rig;
    rig.probes.screenList = {testing_idle::screenOf(1, Rect(0, 0, 1920, 1080)),
                             testing_idle::screenOf(2, Rect(1920, 0, 1920, 1080))};
    // Only the second screen is mirrored, so the answer shows which screen was looked at: false
    // for the first, true for the second.
    rig.probes.mirrored = {2};
    rig.monitor.tick();
    EXPECT_FALSE(rig.monitor.isFullscreenOrSharing().value());
    // Asked during the tick, so it can be set after the monitor was built.
    rig.monitor.targetScreenProvider = [&]() -> std::optional<DesktopScreen> { return rig.probes.screenList[1]; };
    rig.monitor.tick();
    EXPECT_TRUE(rig.monitor.isFullscreenOrSharing().value());
}

struct ReadingCase {
    bool available;
    std::optional<double> seconds;
    double expected;
    bool coarse;
};

class IdleReading : public ::testing::TestWithParam<ReadingCase> {};

// Covers both ways to ask: the running monitor, which falls back to 0 idle seconds, and the direct
// reading, which is empty in exactly the same cases.
TEST_P(IdleReading, UnusableReadingsSwitchToTheCoarseFallback) {
    IdleRig rig;
    rig.idle.isAvailable = GetParam().available;
    rig.idle.idle = GetParam().seconds;
    rig.monitor.start();
    rig.run(4);
    EXPECT_EQ(rig.monitor.idleSeconds().value(), GetParam().expected);
    EXPECT_EQ(rig.monitor.usingCoarseFallback().value(), GetParam().coarse);
    // The fallback counts the user as seated on every tick.
    EXPECT_EQ(rig.monitor.sedentarySeconds().value(), 4);
    const auto direct = MacIdleMonitor::systemIdleSeconds(rig.idle);
    EXPECT_EQ(direct.has_value(), !GetParam().coarse);
}

// In the second row 12 would be a fine number, but the source says it is unavailable, and that
// decides. The later rows are a missing, a negative, an absurdly large and two non-finite
// readings.
INSTANTIATE_TEST_SUITE_P(Table, IdleReading,
                         ::testing::Values(ReadingCase{true, 12, 12, false},
                                           ReadingCase{false, 12, 0, true},
                                           ReadingCase{true, std::nullopt, 0, true},
                                           ReadingCase{true, -3, 0, true},
                                           ReadingCase{true, 2'000'000'000.0, 0, true},
                                           ReadingCase{true, std::numeric_limits<double>::quiet_NaN(), 0, true},
                                           ReadingCase{true, std::numeric_limits<double>::infinity(), 0, true}));

TEST(MacIdleMonitor, CallbacksMayBeMissing) {
    ManualRunLoop loop(1000.0, testing_idle::at(14, 10));
    FakeSystemIdle idle;
    // Neither screen probes nor settings are given, so the monitor has to work on its defaults
    // alone.
    MacIdleMonitor monitor({loop, idle, nullptr, nullptr, testing_idle::utc()});
    monitor.start();
    // An hour is longer than the 3000 s of the default reminder, so it falls due within this run.
    loop.advance(3600);
    // Without callbacks and settings the default 50-minute reminder counts as delivered.
    EXPECT_EQ(monitor.reminderStatusLine(), "本轮已提醒");
    // Past the leaving limit with no callback set. Calling an empty std::function throws, so the
    // monitor has to check first.
    idle.idle = 400;
    loop.advance(2);
    EXPECT_EQ(monitor.sedentarySeconds().value(), 0);
}

}  // namespace
}  // namespace nappaw
