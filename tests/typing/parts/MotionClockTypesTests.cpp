// The motion loop's clock values: the link watchdog's frame steps and its rebuild-then-timer
// rule in virtual time, and the frame-interval summaries.
#include <gtest/gtest.h>

#include <optional>

#include "support/NumberLimits.hpp"
#include "typing/MotionClockTypes.hpp"

namespace nappaw::test {
namespace {

using nappaw::numbers::kInf;
using nappaw::numbers::kNaN;
using Action = MacDisplayLinkWatchdog::Action;

struct CallbackCase {
    const char* name;
    std::optional<double> previousStamp;
    double stamp;
    double duration;
    double expectedStep;
    std::optional<double> expectedReference;
};

class WatchdogCallback : public ::testing::TestWithParam<CallbackCase> {};

// Each row starts from a fresh watchdog with the previous stamp set by hand, then makes one
// callback. The step is compared with DOUBLE_EQ because it may come from a subtraction, while the
// reference is compared exactly because a stamp is stored, not computed.
TEST_P(WatchdogCallback, YieldsABoundedStepAndKeepsAUsableReference) {
    const CallbackCase& c = GetParam();
    MacDisplayLinkWatchdog dog;
    dog.lastLinkTimestamp = c.previousStamp;
    // Starts at one so that the zero expected below shows that a callback clears the count; a
    // fresh watchdog would pass without any clearing.
    dog.rebuildAttempts = 1;
    EXPECT_DOUBLE_EQ(dog.recordCallback(c.stamp, c.duration, 7), c.expectedStep);
    EXPECT_EQ(dog.lastLinkTimestamp, c.expectedReference);
    EXPECT_EQ(dog.lastCallbackUptime, std::optional<double>(7));
    EXPECT_EQ(dog.rebuildAttempts, 0);
}

// Without a usable previous stamp the step is the link's duration, or 1/60 when that is zero or
// not finite. With one it is the difference: 1.03125 − 1.0 = 0.03125, a binary fraction without
// rounding. Both are held at 0.05, so 1.2 − 1.0 = 0.2 becomes 0.05. A finite stamp that runs
// backwards takes the duration and becomes the new reference, whereas NaN or infinity would spoil
// later differences and is not kept. The row names become test names, so they must be unique and
// hold letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, WatchdogCallback,
    ::testing::Values(CallbackCase{"FirstUsesTheDuration", std::nullopt, 1.0, 1.0 / 120, 1.0 / 120, 1.0},
                      CallbackCase{"FirstWithoutADurationIsASixtieth", std::nullopt, 1.0, 0, 1.0 / 60, 1.0},
                      CallbackCase{"FirstWithANaNDuration", std::nullopt, 1.0, kNaN, 1.0 / 60, 1.0},
                      CallbackCase{"LongDurationIsCapped", std::nullopt, 1.0, 0.2, 0.05, 1.0},
                      CallbackCase{"MeasuredStep", 1.0, 1.03125, 0.5, 0.03125, 1.03125},
                      CallbackCase{"SameStampIsNoStep", 1.0, 1.0, 0.5, 0.0, 1.0},
                      CallbackCase{"AGapOfAFifthIsCapped", 1.0, 1.2, 1.0 / 60, 0.05, 1.2},
                      CallbackCase{"BackwardsBecomesTheReference", 2.0, 1.0, 0.02, 0.02, 1.0},
                      CallbackCase{"NaNStampKeepsTheOldReference", 2.0, kNaN, 0.02, 0.02, 2.0},
                      CallbackCase{"InfiniteStampKeepsTheOldReference", 2.0, kInf, kInf, 1.0 / 60, 2.0}),
    [](const auto& info) { return info.param.name; });

TEST(MacDisplayLinkWatchdog, ANonFiniteUptimeIsNotRecorded) {
    MacDisplayLinkWatchdog dog;
    dog.recordCallback(1.0, 1.0 / 60, 3);
    dog.recordCallback(1.1, 1.0 / 60, kNaN);
    EXPECT_EQ(dog.lastCallbackUptime, std::optional<double>(3));
}

// Had begin(5) kept the stamp 1.0, the next step would be 5.0 − 1.0 = 4, capped to 0.05, and not
// the 1/120 expected here. An unusable start time is stored as 0.
TEST(MacDisplayLinkWatchdog, TheFirstCallbackAfterBeginNeverMeasuresFromAnOldStamp) {
    MacDisplayLinkWatchdog dog;
    dog.begin(0);
    dog.recordCallback(1.0, 1.0 / 60, 1.0);
    dog.begin(5);
    EXPECT_EQ(dog.startedAtUptime, 5);
    EXPECT_FALSE(dog.lastCallbackUptime);
    EXPECT_DOUBLE_EQ(dog.recordCallback(5.0, 1.0 / 120, 5.0), 1.0 / 120);
    dog.begin(kNaN);
    EXPECT_EQ(dog.startedAtUptime, 0);
}

// A virtual clock: each step says at what uptime the world's one-second tick runs the check
// and whether a callback came just before it.
struct Moment {
    double uptime;
    bool callback = false;
    bool beginAgain = false;  // the link is rebuilt at this uptime
    // A row that leaves this out still asserts something: that the check asks for nothing.
    Action expected = Action::none;
};

// Within a moment the order is begin, callback, check, so a callback at the same uptime already
// counts for the check. Link stamps run on their own count from zero, 1/60 per callback, and are
// unrelated to the uptimes.
void play(MacDisplayLinkWatchdog& dog, std::initializer_list<Moment> moments) {
    double stamp = 0;
    for (const Moment& m : moments) {
        SCOPED_TRACE(::testing::Message() << "at " << m.uptime);
        if (m.beginAgain) dog.begin(m.uptime);
        if (m.callback) dog.recordCallback(stamp += 1.0 / 60, 1.0 / 60, m.uptime);
        EXPECT_EQ(dog.check(true, m.uptime), m.expected) << caseName(m.expected);
    }
}

TEST(MacDisplayLinkWatchdog, RebuildsOncePerSilenceThenFallsBackToTheTimer) {
    MacDisplayLinkWatchdog dog;
    dog.begin(10);
    // Silence counts from begin(10) here, as no callback comes. At 10.6 it has lasted 0.6 s and
    // spends the one rebuild; at 10.7 it still lasts with that attempt used, so the timer is next.
    // Falling back does not raise the count.
    play(dog, {{.uptime = 10.5},  // exactly half a second is not yet silence
               {.uptime = 10.6, .expected = Action::rebuildDisplayLink},
               {.uptime = 10.7, .expected = Action::fallbackToTimer}});
    EXPECT_EQ(dog.rebuildAttempts, 1);
}

TEST(MacDisplayLinkWatchdog, ACallbackInBetweenMakesTheNextSilenceRebuildAgain) {
    MacDisplayLinkWatchdog dog;
    dog.begin(0);
    // The callback at 0.7 clears the attempt and restarts the silence, so 1.3 is 0.6 s later and
    // earns a rebuild, not the timer.
    play(dog, {{.uptime = 0.6, .expected = Action::rebuildDisplayLink},
               {.uptime = 0.7, .callback = true},
               {.uptime = 1.3, .expected = Action::rebuildDisplayLink}});
}

TEST(MacDisplayLinkWatchdog, ARebuiltLinkThatNeverCallsBackEndsOnTheTimer) {
    MacDisplayLinkWatchdog dog;
    dog.begin(0);
    // Beginning again restarts the silence but keeps the spent attempt: 1.0 is 0.4 s after the
    // rebuild and still quiet enough, 1.2 is 0.6 s after it and goes to the timer. If begin
    // cleared the count, a dead link would be rebuilt forever.
    play(dog, {{.uptime = 0.6, .expected = Action::rebuildDisplayLink},
               {.uptime = 0.6, .beginAgain = true},
               {.uptime = 1.0},
               {.uptime = 1.2, .expected = Action::fallbackToTimer}});
}

TEST(MacDisplayLinkWatchdog, WithoutARunningLinkOrAUsableClockNothingIsAsked) {
    MacDisplayLinkWatchdog dog;
    dog.begin(0);
    // A hundred seconds of silence would ask for a rebuild if the link were running.
    EXPECT_EQ(dog.check(false, 100), Action::none);
    EXPECT_EQ(dog.check(true, kNaN), Action::none);
    EXPECT_EQ(dog.check(true, kInf), Action::none);
    EXPECT_EQ(dog.rebuildAttempts, 0);
    dog.rebuildAttempts = 3;
    dog.reset();
    EXPECT_EQ(dog, MacDisplayLinkWatchdog{});
}

TEST(MotionFrameIntervalStats, SummaryPicksRoundedRanks) {
    MotionFrameIntervalStats stats;
    EXPECT_FALSE(stats.summary());
    for (double s : {0.040, 0.010, 0.030, 0.020}) stats.record(s);
    EXPECT_DOUBLE_EQ(stats.samplesMs.front(), 40);  // arrival order kept
    const auto summary = stats.summary();
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->count, 4);
    EXPECT_DOUBLE_EQ(summary->p50Ms, 30);  // index round(1.5) = 2
    // Rank round(0.95 × 3) = round(2.85) = 3, the last of the four sorted samples.
    EXPECT_DOUBLE_EQ(summary->p95Ms, 40);
    EXPECT_DOUBLE_EQ(summary->maxMs, 40);
    stats.reset();
    EXPECT_FALSE(stats.summary());
}

TEST(MotionFrameIntervalStats, OnlyPositiveFiniteIntervalsCount) {
    MotionFrameIntervalStats stats;
    for (double s : {0.0, -0.01, kNaN, kInf, 0.016}) stats.record(s);
    ASSERT_EQ(stats.samplesMs.size(), 1u);
    // With a single sample all ranks fall on it: 0.016 s is 16 ms. The four refused values must
    // not raise the count either.
    EXPECT_EQ(stats.summary(), (MotionFrameIntervalStats::Summary{1, 16, 16, 16}));
}

TEST(MotionClockMode, LowPowerModesGatherSteps) {
    EXPECT_EQ(caseName(MotionClockMode::lowPower10Hz), "lowPower10Hz");
    // The thresholds lie a little under the frame time, 0.15 against 1/6 ≈ 0.167 and 0.09 against
    // 0.1, so a slightly early frame still passes. Full speed has none and gathers nothing.
    EXPECT_EQ(motionClockAccumulationThreshold(MotionClockMode::lowPower6Hz), std::optional<double>(0.15));
    EXPECT_EQ(motionClockAccumulationThreshold(MotionClockMode::lowPower10Hz), std::optional<double>(0.09));
    EXPECT_FALSE(motionClockAccumulationThreshold(MotionClockMode::full));
    EXPECT_DOUBLE_EQ(motionClockFallbackInterval(MotionClockMode::lowPower6Hz), 1.0 / 6);
    EXPECT_EQ(motionClockFramesPerSecond(MotionClockMode::stopped), 0);
}

}  // namespace
}  // namespace nappaw::test
