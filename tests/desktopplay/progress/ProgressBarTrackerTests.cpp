/*
 * Exercises a progress-bar tracker with invented readings and times and checks what it tells the
 * pet to do. The tracker has two sides: observe confirms that a bar under some key is really
 * moving, and decide turns a sample, the pet's position and size and the time into an action, a
 * target and a facing. Both remember earlier calls, so the order of calls and their times matter,
 * and every test starts from a new tracker. Time is always passed in, which lets seconds of
 * watching run at once.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

#include "desktopplay/MacProgressBarTracker.hpp"

namespace nappaw {
namespace {

using A = MacProgressBarAction;

}  // namespace
// Defined outside the unnamed namespace because GoogleTest finds PrintTo through the action type's
// own namespace, and that lookup does not enter an unnamed one. Failures then show the action's
// name.
void PrintTo(MacProgressBarAction action, std::ostream* os) { *os << caseName(action); }
namespace {

constexpr double kPet = 100;  // pet size: lead 35, paw reach 45
// The bar spans x 100 to 500, so its filled edge is at 100 + 400 × value.
MacProgressBarSample sample(double value, std::int64_t window = 7) {
    return {.left = 100, .top = 500, .width = 400, .height = 12, .normalizedValue = value, .windowID = window};
}
// Where the pet stands for a value: 0.35 pet sizes ahead of the edge, at most the bar's end.
double targetFor(double value) { return std::min(100 + 400 * value + 35, 500.0); }

// ---- live confirmation ----

struct ObserveCase {
    const char* name;
    std::vector<double> values;  // offered one second apart under one key
    // One answer per value; the loop indexes both by the same position, so the lengths must match.
    std::vector<bool> answers;
};

class Confirmation : public ::testing::TestWithParam<ObserveCase> {};

TEST_P(Confirmation, ConfirmsABarOnlyOnceItHasRisen) {
    const ObserveCase& c = GetParam();
    MacProgressBarTracker tracker;
    for (std::size_t i = 0; i < c.values.size(); ++i) {
        EXPECT_EQ(tracker.observe(11, c.values[i], static_cast<double>(i)), c.answers[i]) << c.name << " offer " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Confirmation,
    ::testing::Values(
        ObserveCase{"rises_by_the_live_step_on_the_third_offer", {0.30, 0.305, 0.312}, {false, false, true}},
        ObserveCase{"stays_confirmed_through_a_small_dip", {0.30, 0.32, 0.29}, {false, true, true}},
        ObserveCase{"a_fall_of_more_than_the_dip_starts_over", {0.30, 0.24, 0.25, 0.252}, {false, false, false, true}},
        ObserveCase{"still_bar_never", {0.30, 0.30, 0.30, 0.30}, {false, false, false, false}},
        ObserveCase{"nearly_full_never", {0.95, 0.98, 0.99}, {false, false, false}},
        ObserveCase{"values_are_clamped", {-0.5, 0.02}, {false, true}}));

// Key 0, a value that is not a number and an infinite time are turned away before anything is
// stored, so the count stays at 0.
TEST(Tracker, ObserveRefusesABadKeyOrReading) {
    MacProgressBarTracker tracker;
    EXPECT_FALSE(tracker.observe(0, 0.1, 0));
    EXPECT_FALSE(tracker.observe(5, std::numeric_limits<double>::quiet_NaN(), 0));
    EXPECT_FALSE(tracker.observe(5, 0.1, std::numeric_limits<double>::infinity()));
    EXPECT_EQ(tracker.observedCount(), 0u);
}

TEST(Tracker, BarsAreConfirmedByTheirOwnKeyOnly) {
    // Two still bars of one window at 0.30 and 0.80: under one shared key the second offer
    // reads as a rise of 0.50; each under its own key neither ever rises.
    MacProgressBarTracker shared;
    shared.observe(7, 0.30, 0);
    EXPECT_TRUE(shared.observe(7, 0.80, 0)) << "what a window-wide key makes of two still bars";
    MacProgressBarTracker tracker;
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(tracker.observe(101, 0.30, i));
        EXPECT_FALSE(tracker.observe(202, 0.80, i));
    }
}

// Sixteen is the size that triggers pruning, not a cap: the seventeen entries made at time 0 all
// stay because none is old yet. The offer at 61 s finds them past the age limit and leaves only
// its own.
TEST(Tracker, PrunesOldEntriesOnceTheMapHoldsMoreThanSixteen) {
    MacProgressBarTracker tracker;
    for (int k = 1; k <= 17; ++k) tracker.observe(k, 0.1, 0);
    EXPECT_EQ(tracker.observedCount(), 17u);
    tracker.observe(100, 0.1, 61);  // everything older than 60 s goes
    EXPECT_EQ(tracker.observedCount(), 1u);
}

// ---- decisions ----

TEST(Tracker, ApproachesOnceThenTracksThenPawsOnItsIntervals) {
    MacProgressBarTracker tracker;
    // Far away: approach first, then trackLeadingEdge.
    auto d = tracker.decide(sample(0.10), 900, kPet, 0);
    EXPECT_EQ(d.action, A::approach);
    EXPECT_DOUBLE_EQ(d.targetX, targetFor(0.10));
    EXPECT_FALSE(d.faceRight) << "the pet stands ahead of the edge and looks back at it";
    EXPECT_EQ(tracker.decide(sample(0.10), 900, kPet, 0.1).action, A::trackLeadingEdge);

    // At the target with the bar rising: paws at 3.2 s, then 4.2 s later, then 3.4 s later.
    double value = 0.10;
    std::vector<double> pawTimes;
    // The loop runs to 11.95 s, just long enough for the paws due at about 3.2, 7.4 and 10.8 s.
    // The value grows by 0.0005 a step, which counts as a rise and keeps the pawing alive.
    for (int i = 4; i < 240; ++i) {
        const double t = i * 0.05;
        value += 0.0005;
        const auto step = tracker.decide(sample(value), targetFor(value), kPet, t);
        if (step.action == A::pawLeadingEdge) pawTimes.push_back(t);
        else EXPECT_EQ(step.action, A::none) << t;
    }
    ASSERT_GE(pawTimes.size(), 3u);
    // The tolerance is one 0.05 s step plus a little for rounding, since a paw can only fall on a
    // step.
    EXPECT_NEAR(pawTimes[0], 3.2, 0.051);
    EXPECT_NEAR(pawTimes[1] - pawTimes[0], 4.2, 0.051);
    EXPECT_NEAR(pawTimes[2] - pawTimes[1], 3.4, 0.051);
}

TEST(Tracker, PawIntervalsRunThroughNineStepsAndRepeat) {
    MacProgressBarTracker tracker;
    double t = 0;
    double value = 0.1;
    tracker.decide(sample(value), targetFor(value), kPet, t);
    // The first wait of 3.2 s has passed before the first check, so the list starts with the
    // second. It fits 3.2 + 0.2 × (5n mod 9) after paw n: n = 2 gives 10 mod 9 = 1 and 3.4. At n =
    // 9 it is back at 3.2, and the tenth entry begins the round again.
    const std::vector<double> expected{4.2, 3.4, 4.4, 3.6, 4.6, 3.8, 4.8, 4.0, 3.2, 4.2};
    for (const double interval : expected) {
        // Advance just far enough for the next paw (the bar keeps rising).
        for (;;) {
            t += 0.05;
            // Keeps the inner loop from running for ever if the paws stop. Ten paws need about 39
            // s, by which time the value is near 0.5, well below its 0.9 ceiling.
            ASSERT_LT(t, 200) << "no paw came";
            value = std::min(value + 0.0005, 0.9);
            if (tracker.decide(sample(value), targetFor(value), kPet, t).action == A::pawLeadingEdge) break;
        }
        EXPECT_NEAR(tracker.nextPawInterval(), interval, 1e-9) << "after paw " << tracker.pawCount();
    }
}

TEST(Tracker, NoPawWithoutARiseInTheLastFiveSeconds) {
    MacProgressBarTracker tracker;
    tracker.decide(sample(0.2), targetFor(0.2), kPet, 0);  // taking the bar up counts as its rise
    // These times are past the first paw's 3.2 s and past five seconds from the start, but short
    // of the 12 s stall, so only the missing rise can hold the paw back.
    for (double t = 5.5; t <= 11.5; t += 0.5) {
        EXPECT_NE(tracker.decide(sample(0.2), targetFor(0.2), kPet, t).action, A::pawLeadingEdge) << t;
    }
}

struct StallCase {
    const char* name;
    // The time of the second decision; the bar is taken up at time 0.
    double lastDecisionAt;
    double value;
    A expected;
};

class Stall : public ::testing::TestWithParam<StallCase> {};

// The pet stands at its target of 295 throughout, so distance plays no part in the outcome.
TEST_P(Stall, GivesUpAfterTwelveSecondsWithoutARise) {
    const StallCase& c = GetParam();
    MacProgressBarTracker tracker;
    tracker.decide(sample(0.4), targetFor(0.4), kPet, 0);
    EXPECT_EQ(tracker.decide(sample(c.value), targetFor(0.4), kPet, c.lastDecisionAt).action, c.expected) << c.name;
}

// Exactly 12 s is still patience; the limit has to be exceeded. A gain of 0.00009 is treated as
// noise, while 0.0002 restarts the wait, and as the first paw is long overdue the pet paws at
// once.
INSTANTIATE_TEST_SUITE_P(Table, Stall,
                         ::testing::Values(StallCase{"at_12_s_still_watching", 12.0, 0.4, A::none},
                                           StallCase{"at_12_01_s_gives_up_even_close", 12.01, 0.4, A::giveUp},
                                           StallCase{"noise_is_no_rise", 12.01, 0.40009, A::giveUp},
                                           StallCase{"a_real_rise_keeps_it_and_lets_it_paw", 12.01, 0.4002, A::pawLeadingEdge}));

TEST(Tracker, CelebratesOnceAtCompletion) {
    MacProgressBarTracker tracker;
    // The reading 1.2 is held to 1, and completion takes precedence over approaching, although the
    // pet is 300 points away. A later 0.995 still counts as the finished bar, so it neither
    // celebrates again nor gives up.
    auto d = tracker.decide(sample(1.2), 200, kPet, 0);
    EXPECT_EQ(d.action, A::celebrateComplete);
    EXPECT_DOUBLE_EQ(d.targetX, 500) << "held at the bar's end";
    EXPECT_EQ(tracker.decide(sample(1.0), 200, kPet, 1).action, A::none);
    EXPECT_EQ(tracker.decide(sample(0.995), 200, kPet, 30).action, A::none) << "no stall at the end";
}

// Facing depends first on the gap between edge and target. At 0.999 the gap is 0.4, so the pet's
// side of the edge decides; at 0.5 the edge is 300 and the target 335, and the pet faces left even
// from x 0.
TEST(Tracker, FacingNearTheEnd) {
    MacProgressBarTracker tracker;
    // Edge at 499.6, target 500: within 1 pt, so the pet faces right when at or left of the edge.
    EXPECT_TRUE(tracker.decide(sample(0.999), 499, kPet, 0).faceRight);
    EXPECT_FALSE(tracker.decide(sample(0.999), 500, kPet, 0.1).faceRight);
    // Far from the end the edge is more than 1 pt behind the target: it faces back (left).
    EXPECT_FALSE(tracker.decide(sample(0.5), 0, kPet, 0.2).faceRight);
}

TEST(Tracker, ALostBarEndsTheWatchOnce) {
    MacProgressBarTracker tracker;
    EXPECT_EQ(tracker.decide(std::nullopt, 50, kPet, 0).action, A::none) << "nothing taken up yet";
    tracker.decide(sample(0.3), 50, kPet, 1);
    const auto d = tracker.decide(std::nullopt, 50, kPet, 2);
    EXPECT_EQ(d.action, A::giveUp);
    // Giving up targets the pet's own position, so it stays where it is.
    EXPECT_DOUBLE_EQ(d.targetX, 50);
    EXPECT_EQ(tracker.decide(std::nullopt, 50, kPet, 3).action, A::none);
    MacProgressBarSample thin = sample(0.3);
    thin.width = 1;
    // The bar has to be taken up again first: the tracker has let go of the last one, and a lost
    // bar with nothing being watched gives none.
    tracker.decide(sample(0.3), 50, kPet, 4);
    EXPECT_EQ(tracker.decide(thin, 50, kPet, 5).action, A::giveUp) << "a bar 1 pt wide counts as lost";
}

// Place and value are identical, so only the window ID can cause the second approach.
TEST(Tracker, ASampleOfAnotherWindowIsTakenUpAfresh) {
    MacProgressBarTracker tracker;
    EXPECT_EQ(tracker.decide(sample(0.3, 1), 900, kPet, 0).action, A::approach);
    EXPECT_EQ(tracker.decide(sample(0.3, 1), 900, kPet, 1).action, A::trackLeadingEdge);
    EXPECT_EQ(tracker.decide(sample(0.3, 2), 900, kPet, 2).action, A::approach);
    EXPECT_EQ(tracker.activeWindowID(), 2);
}

// Both sides are cleared, the observed keys and the bar being watched. Without the reset the last
// call would give trackLeadingEdge, since this bar had already been approached.
TEST(Tracker, ResetForgetsEverything) {
    MacProgressBarTracker tracker;
    tracker.observe(3, 0.1, 0);
    tracker.decide(sample(0.3), 900, kPet, 0);
    tracker.reset();
    EXPECT_EQ(tracker.observedCount(), 0u);
    EXPECT_FALSE(tracker.activeWindowID());
    EXPECT_EQ(tracker.decide(sample(0.3), 900, kPet, 1).action, A::approach);
}

}  // namespace
}  // namespace nappaw
