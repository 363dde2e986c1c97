// The prop recoil envelope, the ball's pendulum and the paw-hit schedule of "tb1".
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "world/props/PlaygroundTreePhysics.hpp"
#include "world/props/PropRecoilState.hpp"
#include "world/props/TreeBallHitTracker.hpp"
#include "world/props/TreeBallPendulumState.hpp"

namespace nappaw {
namespace {

using Impulse = PropRecoilState::Impulse;

// Checks the physics behind the tree and its props as plain state objects, without a world or a
// clock. Impulses and kicks put energy in, and steps given a time in seconds move the state until
// it returns to its default value, which means rest. The hit tracker turns clip frame numbers into
// kick sizes, handing out each hit once until it is rewound. The last test checks the combined
// state that reports whether anything still moves.
struct ImpulseRow {
    const char* name;
    bool treeTap;  // else ballHit
    double strength, direction;
    Impulse expected;
};

class RecoilImpulseTest : public ::testing::TestWithParam<ImpulseRow> {};

// Both kinds of impulse share this check, and the row's flag picks the factory.
TEST_P(RecoilImpulseTest, StrengthAndDirectionAreLimitedThenScaled) {
    const ImpulseRow& row = GetParam();
    const Impulse got = row.treeTap ? Impulse::treeTap(row.strength, row.direction)
                                    : Impulse::ballHit(row.strength, row.direction);
    EXPECT_NEAR(got.amplitudeY, row.expected.amplitudeY, 1e-12);
    EXPECT_NEAR(got.amplitudeTiltDegrees, row.expected.amplitudeTiltDegrees, 1e-12);
    // Duration and elapsed time are compared exactly because strength and direction must not
    // affect them.
    EXPECT_EQ(got.duration, row.expected.duration);
    EXPECT_EQ(got.elapsed, 0);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A tree tap limits strength to 0.35 to 1.35 and direction to -1 to 1, then scales by 2.3 and
// 0.65: strength 2, direction -3 gives 2.3 × 1.35 = 3.105 and -0.65 × 1.35 = -0.8775. A strength
// that is not a number counts as the least, and such a direction as 0, so no NaN reaches the
// drawing.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecoilImpulseTest,
    ::testing::Values(ImpulseRow{"treeTapOverTheTop", true, 2, -3, {3.105, -0.8775, 0.3, 0}},
                      ImpulseRow{"treeTapInRange", true, 0.9, 0.5, {2.07, 0.2925, 0.3, 0}},
                      ImpulseRow{"treeTapBelowTheLeast", true, 0.1, 1, {0.805, 0.2275, 0.3, 0}},
                      ImpulseRow{"treeTapStrengthNotANumber", true, kNaN, 1, {0.805, 0.2275, 0.3, 0}},
                      ImpulseRow{"treeTapDirectionNotANumber", true, 1, kNaN, {2.3, 0, 0.3, 0}},
                      ImpulseRow{"ballHitBelowTheLeast", false, 0.1, 0.5, {0.3375, 0.0525, 0.22, 0}},
                      ImpulseRow{"ballHitOverTheTop", false, 3, 2, {1.215, 0.378, 0.22, 0}},
                      ImpulseRow{"ballHitStrengthNotANumber", false, kNaN, -1, {0.3375, -0.105, 0.22, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PropRecoilTest, ARecoilSinksWithinItsAmplitudeThenRestsAtItsEnd) {
    PropRecoilState recoil;
    recoil.impulse = Impulse::treeTap(1, 1);
    ASSERT_TRUE(recoil.step(0.05));
    EXPECT_GT(recoil.sinkY, 0);
    EXPECT_LT(recoil.sinkY, 2.3);
    // Sink and tilt follow the same envelope, so their ratio stays that of the amplitudes at every
    // moment.
    EXPECT_NEAR(recoil.tiltDegrees / recoil.sinkY, 0.65 / 2.3, 1e-12);
    // A negative or not-a-number step repeats the current values.
    const PropRecoilState before = recoil;
    EXPECT_TRUE(recoil.step(-1));
    EXPECT_EQ(recoil, before);
    EXPECT_TRUE(recoil.step(kNaN));
    EXPECT_EQ(recoil, before);
    // Past its duration: gone, and the outputs are zero.
    EXPECT_FALSE(recoil.step(0.3));
    // 0.05 + 0.3 s is past the 0.3 s duration. The whole state equals a default one, so no
    // leftover sink or tilt can stay on screen.
    EXPECT_EQ(recoil, PropRecoilState{});
    EXPECT_FALSE(recoil.step(0.01));
}

TEST(PropRecoilTest, TheEnvelopeRisesToNearlyOneAndIsBackAtZeroByThreeQuarters) {
    double peak = 0;
    // The argument is the fraction of the duration that has passed, sampled here from 0 to 1 with
    // both ends included.
    for (int i = 0; i <= 1000; ++i) peak = std::max(peak, PropRecoilState::envelope(i / 1000.0));
    EXPECT_GT(peak, 0.8);
    EXPECT_LE(peak, 1.0);
    // 1 / 1.35 is about 0.741. From there on the envelope stays at zero, so a prop stops moving
    // visibly before its impulse runs out.
    EXPECT_NEAR(PropRecoilState::envelope(1 / 1.35), 0, 1e-12);
    EXPECT_NEAR(PropRecoilState::envelope(0.9), 0, 1e-12);
    // Halfway through a prop's recoil of 0.3 s it sinks by about 0.58 pt.
    EXPECT_NEAR(1.656 * PropRecoilState::envelope(0.5), 0.58, 0.005);
}

TEST(PendulumTest, AKickAtRestSetsTheBallSwinging) {
    TreeBallPendulumState ball;
    EXPECT_FALSE(ball.step(0.016));  // at rest: nothing to step
    ball.kick(1, 1);
    // From rest, the speed is 1.65 times the strength.
    EXPECT_DOUBLE_EQ(ball.angularVelocity, 1.65);
    EXPECT_TRUE(ball.isActive);
    ball = {};
    ball.kick(0.1, -0.2);  // strength at least 0.25, negative direction
    // Only the sign of the direction counts: -0.2 pushes as hard as -1 would. The strength 0.1 is
    // raised to 0.25, giving -0.4125.
    EXPECT_DOUBLE_EQ(ball.angularVelocity, -1.65 * 0.25);
}

TEST(PendulumTest, KicksNeverPushThePastFourteen) {
    TreeBallPendulumState ball;
    // One kick of strength 1 from rest gives just 1.65, so it takes repeated kicks to run into the
    // limit.
    for (int i = 0; i < 10; ++i) ball.kick(1.35, 1);
    EXPECT_EQ(ball.angularVelocity, 14);
    for (int i = 0; i < 20; ++i) ball.kick(5, -1);
    EXPECT_EQ(ball.angularVelocity, -14);
    const TreeBallPendulumState before = ball;
    ball.kick(kNaN, 1);
    // A kick with a strength that is not a number is ignored as a whole and must not spoil the
    // speed.
    EXPECT_EQ(ball, before);
}

TEST(PendulumTest, ALongFrameAdvancesOnlyAFiftiethAndOddStepsDoNothing) {
    TreeBallPendulumState a;
    a.kick(1, 1);
    TreeBallPendulumState b = a;
    a.step(0.2);
    b.step(0.05);
    // Both steps end in exactly the same state: time beyond the cap is thrown away, so a stalled
    // frame cannot make the ball jump.
    EXPECT_EQ(a, b);
    const TreeBallPendulumState before = a;
    EXPECT_TRUE(a.step(-1));
    EXPECT_TRUE(a.step(kNaN));
    // The result says whether the ball is still swinging, not whether this step moved it, so a
    // step of zero still returns true.
    EXPECT_TRUE(a.step(0));
    EXPECT_EQ(a, before);
}

struct StopRow {
    const char* name;
    double velocity;
    double stop;
};

class PendulumStopTest : public ::testing::TestWithParam<StopRow> {};

TEST_P(PendulumStopTest, TheBallIsHeldAtTheStopAndBouncesBackAtFortyFivePercent) {
    const StopRow& row = GetParam();
    // Just inside the stop at full speed: the first of four short substeps reaches it.
    TreeBallPendulumState ball{row.stop - std::copysign(1e-5, row.stop), row.velocity, true};
    // At 14 rad/s a substep of 0.0001 s covers 0.0014 rad, far more than the 0.00001 rad left to
    // the stop.
    ASSERT_TRUE(ball.step(0.0004));
    EXPECT_LE(std::abs(ball.angleRadians), std::abs(row.stop));
    // After the bounce at 14 × 0.45 = 6.3 rad/s, the other three substeps carry the ball back by
    // about 0.0019 rad, which stays within 0.003.
    EXPECT_GT(std::abs(ball.angleRadians), std::abs(row.stop) - 0.003);
    EXPECT_NEAR(ball.angularVelocity, -0.45 * row.velocity, 0.02);
}

TEST_P(PendulumStopTest, HoweverHardItIsKickedTheBallNeverPassesItsStops) {
    const StopRow& row = GetParam();
    TreeBallPendulumState ball;
    for (int frame = 0; frame < 600; ++frame) {
        // 600 frames are ten seconds, with a new kick every third of a second. The row's velocity
        // serves only as a direction, always towards the stop under test.
        if (frame % 20 == 0) ball.kick(1.35, row.velocity);
        ball.step(1.0 / 60);
        ASSERT_LE(ball.angleRadians, TreeBallPendulumState::kPositiveStopRadians);
        ASSERT_GE(ball.angleRadians, TreeBallPendulumState::kNegativeStopRadians);
    }
}

// The two stops lie at different distances from rest, so each side needs its own row, with
// velocity and stop of the same sign.
INSTANTIATE_TEST_SUITE_P(Stops, PendulumStopTest,
                         ::testing::Values(StopRow{"twentyEightDegrees", 14, 28 * std::numbers::pi / 180},
                                           StopRow{"minusThirtyTwoDegrees", -14, -32 * std::numbers::pi / 180}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PendulumTest, ASwingingBallSettlesAndStops) {
    TreeBallPendulumState ball;
    ball.kick(1.35, 1);
    int frames = 0;
    while (ball.step(1.0 / 60) && frames < 60 * 30) ++frames;
    // The loop gives up after 30 seconds of frames, so a ball that never settles fails here and
    // does not hang the test.
    EXPECT_LT(frames, 60 * 30);
    EXPECT_EQ(ball, TreeBallPendulumState{});
    // Just inside the rest thresholds, one step brings it to rest.
    TreeBallPendulumState nearly{0.001, 0.01, true};
    // Once angle and speed are both small enough, the state snaps to zero and does not creep on
    // for many more frames.
    EXPECT_FALSE(nearly.step(0.001));
    EXPECT_EQ(nearly, TreeBallPendulumState{});
}

// Each call returns the summed kicks of the hits up to that frame that were not handed out before,
// or nothing if there are none.
TEST(TreeBallHitsTest, HitsAreConsumedOnceInFrameOrder) {
    TreeBallHitTracker tracker;
    EXPECT_EQ(tracker.consume(39), std::nullopt);
    EXPECT_EQ(tracker.consume(59), 5.4);
    EXPECT_EQ(tracker.consume(60), 3.6);
    EXPECT_EQ(tracker.consume(100), std::nullopt);
    const auto rest = tracker.consume(300);
    ASSERT_TRUE(rest);
    EXPECT_NEAR(*rest, 14.2, 1e-12);
    EXPECT_EQ(tracker.consume(1000), std::nullopt);
    tracker.rewind();
    // After a rewind, one jump over the whole clip returns everything at once: 5.4 + 3.6 + 14.2 =
    // 23.2. Skipped frames therefore lose no hit.
    EXPECT_NEAR(tracker.consume(1000).value_or(0), 23.2, 1e-12);
}

TEST(TreeBallHitsTest, ASchedulesIsSortedByFrameAndZeroSumsAreNothing) {
    TreeBallHitTracker tracker({{30, 1}, {10, 2}, {20, 0}});
    // The hits were given as 30, 10, 20. Consuming walks an index forward, which works only on a
    // sorted list.
    EXPECT_EQ(tracker.hits.front().frame, 10);
    EXPECT_EQ(tracker.hits.back().frame, 30);
    EXPECT_EQ(tracker.consume(10), 2);
    EXPECT_EQ(tracker.consume(25), std::nullopt);  // a hit of 0 is consumed and kicks nothing
    // The hits at frames 10 and 20 are used up although the second call returned nothing; only the
    // one at 30 remains.
    EXPECT_EQ(tracker.nextIndex, 2u);
}

TEST(TreePhysicsTest, MovesWhileAnyRecoilPendulumOrPlayRuns) {
    PlaygroundTreePhysics physics;
    EXPECT_FALSE(physics.isMoving());
    physics.propRecoils["mat2"] = PropRecoilState{};
    // An entry without an impulse is at rest, so the mere presence of a prop in the map does not
    // count as movement.
    EXPECT_FALSE(physics.isMoving());
    physics.propRecoils["mat2"].impulse = Impulse::ballHit(0.5, 0);
    EXPECT_TRUE(physics.isMoving());
    // Each earlier source is cleared before the next one is set, so every check rests on a single
    // cause.
    physics.propRecoils.clear();
    physics.treeBallPendulum.kick(1, 1);
    EXPECT_TRUE(physics.isMoving());
    physics.treeBallPendulum = {};
    physics.treeBallPlayActive = true;
    EXPECT_TRUE(physics.isMoving());
}

}  // namespace
}  // namespace nappaw
