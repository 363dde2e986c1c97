// The pointer gesture trackers: head rub pulses, scruff carry cues and ball swipes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "world/HeadRubDetector.hpp"
#include "world/ScruffDragHapticTracker.hpp"
#include "world/TreeBallBrushDetector.hpp"

namespace nappaw {
namespace {

// ---- head rub ----

class HeadRubTest : public ::testing::Test {
protected:
    // Moves the pointer horizontally in 1 pt steps, 0.02 s apart; true when any step pulsed.
    bool stroke(int points, int dir) {
        bool pulsed = false;
        for (int i = 0; i < points; ++i) {
            x += dir;
            t += 0.02;
            // The update stands on the left of the "or" so that it runs at every step. The other
            // way round, a pulse would cut the expression short and the detector would miss the
            // rest of the stroke.
            pulsed = rub.update(true, {x, 50}, t) || pulsed;
        }
        return pulsed;
    }
    // Lets time pass without moving the pointer; with a dt of 0 it gives the detector its first
    // sample.
    bool sample(double dt, bool inHead = true) {
        t += dt;
        return rub.update(inHead, {x, 50}, t);
    }

    HeadRubDetector rub;
    // Position and time carry over from one helper call to the next, so a test reads as one
    // continuous movement.
    double x = 100;
    double t = 10;
};

// Ten points one way followed by three back make a reversal. The third point is fed by hand, not
// through stroke, so that the pulse is tied to that exact sample.
TEST_F(HeadRubTest, TenPointsRightThenThreeBackPulsesOnTheThirdPoint) {
    ASSERT_FALSE(sample(0));  // anchors
    EXPECT_FALSE(stroke(10, +1));
    EXPECT_FALSE(stroke(2, -1));
    x -= 1;
    t += 0.02;
    EXPECT_TRUE(rub.update(true, {x, 50}, t));
    EXPECT_EQ(rub.reversalCount, 1);
    EXPECT_EQ(rub.currentDirX, -1);
}

// Six points back are more than the three that were enough above, so it is the outward stroke that
// is too short to count here.
TEST_F(HeadRubTest, StrokesOfSixPointsEachWayNeverPulse) {
    sample(0);
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(stroke(6, i % 2 == 0 ? +1 : -1)) << i;
    EXPECT_EQ(rub.reversalCount, 0);
}

// The pointer turns every 0.1 s, faster than pulses may follow each other, so the spacing rule has
// to hold some of them back.
TEST_F(HeadRubTest, PulsesComeAtMostEverySixteenHundredthsHoweverFastTheRub) {
    sample(0);
    stroke(10, +1);
    std::vector<double> pulses;
    for (int i = 0; i < 60; ++i) {
        // Steps 0 to 9 go left, 10 to 19 go right, and so on.
        x += (i / 10) % 2 == 0 ? -1 : 1;  // back and forth, 10 pt strokes
        t += 0.01;
        if (rub.update(true, {x, 50}, t)) pulses.push_back(t);
    }
    // Without a few pulses the loop below would have nothing to compare and would pass on an empty
    // list.
    ASSERT_GE(pulses.size(), 3u);
    // The small allowance covers rounding from adding 0.01 again and again.
    for (std::size_t i = 1; i < pulses.size(); ++i) EXPECT_GE(pulses[i] - pulses[i - 1], 0.16 - 1e-9);
}

TEST_F(HeadRubTest, JitterAndVerticalMovesDoNotStroke) {
    sample(0);
    stroke(10, +1);
    // 0.3 pt wiggles are ignored entirely; a 1 pt move straight down counts as movement
    // but adds no horizontal travel.
    t += 0.02;
    // The shifted position is passed in without changing x, so the next sample is measured from
    // the end of the stroke.
    EXPECT_FALSE(rub.update(true, {x - 0.3, 50}, t));
    EXPECT_DOUBLE_EQ(rub.oppositeAccum, 0);
    t += 0.02;
    rub.update(true, {x, 51}, t);
    // The travel is still the ten points of the stroke, although the time of the last move has
    // advanced.
    EXPECT_DOUBLE_EQ(rub.accumTravelInDir, 10);
    EXPECT_DOUBLE_EQ(rub.lastMoveAt, t);
}

struct RubBreakRow {
    const char* name;
    double pause;      // seconds before the returning stroke
    bool offHead;      // the pause is spent off the head (at the same point)
    // Whether the reversal counted before the pause survives it.
    bool keepsCount;
};

class HeadRubBreakTest : public HeadRubTest, public ::testing::WithParamInterface<RubBreakRow> {};

// The rub already has one reversal when the pause comes. If it survives, one more point in the
// same direction pulses again and the count stays 1, as no new reversal is needed. If it is lost,
// the count is back at 0 and that point gives nothing.
TEST_P(HeadRubBreakTest, ARestOrAnExcursionKeepsOrLosesTheRub) {
    const RubBreakRow& row = GetParam();
    sample(0);
    stroke(10, +1);
    stroke(3, -1);
    ASSERT_EQ(rub.reversalCount, 1);
    // Time off the head needs a sample that says so; a rest on the head is simply a gap with no
    // samples.
    if (row.offHead) {
        sample(row.pause, false);
    } else {
        t += row.pause;
    }
    x -= 1;
    t += 0.02;
    const bool pulsed = rub.update(true, {x, 50}, t);
    EXPECT_EQ(pulsed, row.keepsCount);
    EXPECT_EQ(rub.reversalCount, row.keepsCount ? 1 : 0);
}

// The final step adds 0.02 s, so a rest on the head is kept at 0.42 s between samples and lost at
// 0.48 s. Off the head the patience is shorter: 0.2 s is kept and 0.3 s is lost.
INSTANTIATE_TEST_SUITE_P(Cases, HeadRubBreakTest,
                         ::testing::Values(RubBreakRow{"restOf046", 0.46, false, false},
                                           RubBreakRow{"restOf040", 0.40, false, true},
                                           RubBreakRow{"offHeadFor02", 0.2, true, true},
                                           RubBreakRow{"offHeadFor03", 0.3, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeadRubTest, AnExcursionFartherThanNinetyFivePointsResets) {
    sample(0);
    stroke(10, +1);
    stroke(3, -1);
    // Well inside the time allowed off the head, so the distance of 96 points must cause the
    // reset. The comparison with a new detector shows that no state is left.
    t += 0.05;
    EXPECT_FALSE(rub.update(false, {x + 96, 50}, t));
    EXPECT_EQ(rub, HeadRubDetector{});
}

// ---- scruff carry ----

TEST(ScruffCarryTest, WindowsEnteredAtZeroPointOneAndPointThreeCueTheFirstAndTheThird) {
    ScruffDragHapticTracker tracker;
    std::vector<std::optional<MacHapticCue>> cues;
    // Window 2 comes 0.1 s after the first cue, which is too soon. Window 3 comes 0.3 s after it
    // and cues, so the silent entry in between did not restart the spacing.
    cues.push_back(tracker.update(1u, 0, 0, 0.0));
    cues.push_back(tracker.update(2u, 0, 0, 0.1));
    cues.push_back(tracker.update(3u, 0, 0, 0.3));
    EXPECT_EQ(cues, (std::vector<std::optional<MacHapticCue>>{MacHapticCue::perchHover, std::nullopt,
                                                              MacHapticCue::perchHover}));
    EXPECT_EQ(tracker.lastHoveredWindowID, 3u);
    // Staying over the same window cues nothing more.
    EXPECT_EQ(tracker.update(3u, 0, 0, 1.0), std::nullopt);
}

// Time off counts from the first sample without a window, not from the last cue. The pet leaves at
// 1.0 s and returns at 1.15 s, so 0.15 s counts, although the cue was over a second ago.
TEST(ScruffCarryTest, ASlipOffAWindowTopShorterThanEighteenHundredthsGivesNoNewCue) {
    ScruffDragHapticTracker tracker;
    ASSERT_EQ(tracker.update(7u, 0, 0, 0.0), MacHapticCue::perchHover);
    EXPECT_EQ(tracker.update(std::nullopt, 0, 0, 1.0), std::nullopt);
    EXPECT_EQ(tracker.update(std::nullopt, 0, 0, 1.1), std::nullopt);
    EXPECT_EQ(tracker.update(7u, 0, 0, 1.15), std::nullopt);  // back in time: still the same top
    // Off for 0.2 s: forgotten, and coming back cues again.
    tracker.update(std::nullopt, 0, 0, 2.0);
    tracker.update(std::nullopt, 0, 0, 2.2);
    EXPECT_EQ(tracker.lastHoveredWindowID, std::nullopt);
    EXPECT_EQ(tracker.update(7u, 0, 0, 2.3), MacHapticCue::perchHover);
}

// Two samples of a carry, each with a swing in degrees and its velocity.
struct SwayRow {
    const char* name;
    double swing1, velocity1;
    double swing2, velocity2;
    bool secondSways;
};

class ScruffSwayTest : public ::testing::TestWithParam<SwayRow> {};

TEST_P(ScruffSwayTest, SwingsAndFastReversalsSway) {
    const SwayRow& row = GetParam();
    ScruffDragHapticTracker tracker;
    tracker.update(std::nullopt, row.swing1, row.velocity1, 1.0);
    // Half a second after the first sample, so the least spacing between sway cues cannot be what
    // silences a row.
    const auto second = tracker.update(std::nullopt, row.swing2, row.velocity2, 1.5);
    EXPECT_EQ(second, row.secondSways ? std::optional(MacHapticCue::scruffSway) : std::nullopt);
}

// A swing beyond ten degrees to the other side sways; exactly ten takes no side. Below that, or on
// the same side, the velocity must change sign at speed: 300 to -300 sways, 200 to -200 is too
// slow, and 300 to 320 is no reversal.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScruffSwayTest,
    ::testing::Values(SwayRow{"swingToTheOtherSide", 12, 0, -12, 0, true},
                      SwayRow{"swingFurtherOnTheSameSide", 12, 0, 30, 0, false},
                      SwayRow{"smallSwingDragReversedAtSpeed", 5, 300, 5, -300, true},
                      SwayRow{"smallSwingFastSameDirection", 5, 300, 5, 320, false},
                      SwayRow{"smallSwingSlowReversal", 5, 200, 5, -200, false},
                      SwayRow{"sameSideSwingReversedAtSpeed", 12, 300, 14, -300, true},
                      SwayRow{"tenDegreesIsNoSwing", 10, 0, -10, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The swing at 1.1 s is 0.1 s after the cue and stays silent, but its side is still noted.
// Otherwise the return to 12 at 1.3 s would look like the same side and give no cue, as the
// velocity is 0 throughout.
TEST(ScruffCarryTest, SwayCuesAreAtLeastTwentyTwoHundredthsApart) {
    ScruffDragHapticTracker tracker;
    EXPECT_EQ(tracker.update(std::nullopt, 12, 0, 1.0), MacHapticCue::scruffSway);
    EXPECT_EQ(tracker.update(std::nullopt, -12, 0, 1.1), std::nullopt);
    EXPECT_EQ(tracker.update(std::nullopt, 12, 0, 1.3), MacHapticCue::scruffSway);
    EXPECT_EQ(tracker.lastSwayAt, 1.3);
}

TEST(ScruffCarryTest, APerchHoverCueTakesTheFrameInsteadOfASway) {
    ScruffDragHapticTracker tracker;
    EXPECT_EQ(tracker.update(4u, 20, 0, 1.0), MacHapticCue::perchHover);
    EXPECT_EQ(tracker.lastSwaySide, 0);  // the swing was not looked at
    // The swing is the same as before, but its side has not been taken yet, so it now counts as
    // new and gives the sway.
    EXPECT_EQ(tracker.update(4u, 20, 0, 1.5), MacHapticCue::scruffSway);
}

// ---- ball brush ----

constexpr Point kBall{200, 100};
constexpr double kRadius = 32;

class BallBrushTest : public ::testing::Test {
protected:
    // A straight swipe through the ball's centre row, from x0 to x1 in dt seconds.
    std::optional<double> swipe(double x0, double x1, double dt, double y = 100) {
        // The first sample only sets the anchor; the flick can come from the second, judged by the
        // path and time between the two.
        detector.update({x0, y}, t, kBall, kRadius);
        t += dt;
        return detector.update({x1, y}, t, kBall, kRadius);
    }

    TreeBallBrushDetector detector;
    double t = 20;
};

// A swipe along the ball's centre row; no flick value means that none is expected.
struct SwipeRow {
    const char* name;
    double x0, x1, dt;
    std::optional<double> flick;
};

class BallSwipeTest : public BallBrushTest, public ::testing::WithParamInterface<SwipeRow> {};

TEST_P(BallSwipeTest, SpeedAndDirectionGiveTheFlick) {
    const SwipeRow& row = GetParam();
    const auto flick = swipe(row.x0, row.x1, row.dt);
    // Both must agree on having a value before either is read, since reading an empty optional is
    // undefined.
    ASSERT_EQ(flick.has_value(), row.flick.has_value());
    if (flick) {
        EXPECT_NEAR(*flick, *row.flick, 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BallSwipeTest,
    ::testing::Values(
        // 137.5 pt in 0.125 s = 1100 pt/s: the top magnitude; rightward is negative.
        SwipeRow{"at1100RightIsTheTop", 140, 277.5, 0.125, -7.2},
        SwipeRow{"at2200CapsAtTheTop", 140, 415, 0.125, -7.2},
        SwipeRow{"leftwardIsPositive", 260, 122.5, 0.125, 7.2},
        // 5 pt in 0.125 s = 40 pt/s exactly: the least magnitude.
        SwipeRow{"at40ExactlyIsTheLeast", 197.5, 202.5, 0.125, -2.6},
        SwipeRow{"at39IsNothing", 197.5, 202.375, 0.125, std::nullopt},
        // 570 pt/s: s = 0.5, magnitude 4.9.
        SwipeRow{"at570IsHalfway", 180, 251.25, 0.125, -4.9},
        SwipeRow{"missingTheBallIsNothing", 240, 377.5, 0.125, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A vertical path has no horizontal direction to give the sign, so the side decides: x = 210 is
// right of the centre at 200 and gives a positive flick, x = 190 a negative one.
TEST_F(BallBrushTest, ASlowVerticalSwipeTakesItsSignFromTheSideOfTheBall) {
    detector.update({210, 60}, t, kBall, kRadius);
    t += 0.125;
    const auto right = detector.update({210, 140}, t, kBall, kRadius);  // 640 pt/s down, right of centre
    ASSERT_TRUE(right);
    EXPECT_GT(*right, 0);
    // Long enough to clear the spacing between flicks and to make the next sample a new anchor
    // instead of the end of a long swipe.
    t += 1;
    detector.update({190, 140}, t, kBall, kRadius);
    t += 0.125;
    const auto left = detector.update({190, 60}, t, kBall, kRadius);
    ASSERT_TRUE(left);
    EXPECT_LT(*left, 0);
}

TEST_F(BallBrushTest, ASecondHitWithinTwentyTwoHundredthsGivesNothing) {
    ASSERT_TRUE(swipe(140, 277.5, 0.125));
    t += 0.1875;  // 0.1875 s after the flick: a hit, too soon
    EXPECT_EQ(detector.update({140, 100}, t, kBall, kRadius), std::nullopt);
    t += 0.0625;  // 0.25 s
    // The hit that came too soon still moved the anchor to x = 140. Otherwise this sample would
    // repeat the anchor's position and there would be no swipe across the ball.
    EXPECT_TRUE(detector.update({277.5, 100}, t, kBall, kRadius));
}

TEST_F(BallBrushTest, ASampleRepeatedWithinHalfAMillisecondChangesNothing) {
    detector.update({140, 100}, t, kBall, kRadius);
    const TreeBallBrushDetector before = detector;
    EXPECT_EQ(detector.update({277.5, 100}, t + 0.0004, kBall, kRadius), std::nullopt);
    // The whole state is compared: the early sample is not even remembered as the last position.
    EXPECT_EQ(detector, before);
}

TEST_F(BallBrushTest, AGapOfMoreThanAQuarterSecondReanchors) {
    detector.update({140, 100}, t, kBall, kRadius);
    t += 0.26;
    // Without the gap rule this would be a hit: 137.5 pt in 0.26 s is about 529 pt/s straight
    // through the ball. Instead the sample becomes the new anchor.
    EXPECT_EQ(detector.update({277.5, 100}, t, kBall, kRadius), std::nullopt);
    EXPECT_EQ(detector.lastPoint, (Point{277.5, 100}));
    EXPECT_EQ(detector.lastTime, t);
}

// While the pointer creeps, the anchor stays behind so that small steps can add up to a swipe.
// Once it has rested, the anchor catches up, so the rest does not count into the next swipe's
// time.
TEST_F(BallBrushTest, ACreepingPointerOnlyKeepsItsJitterBookkeeping) {
    detector.update({180, 100}, t, kBall, kRadius);
    t += 0.01;
    EXPECT_EQ(detector.update({180.3, 100}, t, kBall, kRadius), std::nullopt);  // moving, anchor stays
    EXPECT_EQ(detector.lastPoint, (Point{180, 100}));
    EXPECT_EQ(detector.lastMovingAt, t);
    const double moving = t;
    t += 0.05;
    // 0.02 pt is too little to count as moving, which is why lastMovingAt keeps its earlier time.
    detector.update({180.32, 100}, t, kBall, kRadius);  // still for 0.05 s: the anchor follows
    EXPECT_EQ(detector.lastPoint, (Point{180.32, 100}));
    EXPECT_EQ(detector.lastMovingAt, moving);
}

TEST_F(BallBrushTest, BadSamplesAndBadBallsGiveNothingAndResetNeedsAFiniteSample) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each call spoils one input: the pointer, the time, the ball's centre, then the radius. The
    // state must stay that of a new detector, or a bad number would enter the next speed.
    EXPECT_EQ(detector.update({nan, 100}, t, kBall, kRadius), std::nullopt);
    EXPECT_EQ(detector.update({100, 100}, inf, kBall, kRadius), std::nullopt);
    EXPECT_EQ(detector.update({100, 100}, t, {nan, 0}, kRadius), std::nullopt);
    EXPECT_EQ(detector.update({100, 100}, t, kBall, 0), std::nullopt);
    EXPECT_EQ(detector, TreeBallBrushDetector{});
    detector.reset({nan, 1}, t);
    EXPECT_EQ(detector, TreeBallBrushDetector{});
    detector.reset({5, 6}, t);
    EXPECT_EQ(detector.lastRawPoint, (Point{5, 6}));
    EXPECT_EQ(detector.lastMovingAt, t);
    // Set by hand to show that clear drops the anchor but keeps the time of the last flick, so
    // clearing does not shorten the wait before the next one.
    detector.lastTriggeredAt = 3;
    detector.clear();
    EXPECT_EQ(detector.lastPoint, std::nullopt);
    EXPECT_EQ(detector.lastTime, 0);
    EXPECT_EQ(detector.lastTriggeredAt, 3);
}

}  // namespace
}  // namespace nappaw
