// The word drop and swat animations at the times that mark their phases.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "webplay/WebWordPhysics.hpp"
#include "webplay/core/NonFinite.hpp"

namespace nappaw {
namespace {

using webplay_core_test::kInf;
using webplay_core_test::kNaN;
namespace Drop = WebWordDropPhysics;
namespace Swat = WebWordSwatPhysics;

TEST(WordDrop, SlidesTwentyEightPointsWithAFourDegreeTilt) {
    EXPECT_EQ(Drop::sample(0, 1, 40, 3), (WebWordDropSample{0, 0, 0, 1, 1, false}));
    // Only the sign of the direction matters: -2 slides no further than -1 would, and 0 counts as
    // right.
    for (double d : {1.0, 0.0, -2.0}) {
        const double sign = d >= 0 ? 1 : -1;
        const WebWordDropSample end = Drop::sample(0.28, d, 40, 3);
        EXPECT_DOUBLE_EQ(end.offsetX, 28 * sign);
        EXPECT_DOUBLE_EQ(end.angleDegrees, 4 * sign);
        EXPECT_EQ(end.offsetY, 0);
        EXPECT_EQ(end.opacity, 1);
    }
    // Eased: half the time covers more than half the way.
    EXPECT_NEAR(Drop::sample(0.14, 1, 40, 3).offsetX, 28 * (1 - std::pow(0.5, 2.2)), 1e-12);
    // A NaN direction goes left; a negative or NaN time is the start.
    EXPECT_DOUBLE_EQ(Drop::sample(0.28, kNaN, 40, 3).offsetX, -28);
    // Whole samples are compared, so opacity, cover and the done flag must also match the start.
    EXPECT_EQ(Drop::sample(-1, 1, 40, 3), Drop::sample(0, 1, 40, 3));
    EXPECT_EQ(Drop::sample(kNaN, 1, 40, 3), Drop::sample(0, 1, 40, 3));
}

TEST(WordDrop, FallsAtLeastTwentyFourPointsThenBounces) {
    // Solves 24 = 1150 / 2 * t^2, a fall from rest. The slide's 0.28 s come before it, so times
    // passed to sample need both added.
    const double fallTime = std::sqrt(48.0 / 1150);  // about 0.204 s for the least height
    ASSERT_NEAR(fallTime, 0.204, 0.001);
    // 10 and NaN are raised to the 24 point minimum, so all three drops land at the same moment
    // and place.
    for (double drop : {10.0, kNaN, 24.0}) {
        // Just before touching the landing line.
        const WebWordDropSample landing = Drop::sample(0.28 + fallTime - 1e-9, 1, drop, 3);
        EXPECT_NEAR(landing.offsetY, 24, 1e-6);
        // Sideways motion goes on at 68 points per second after the slide's 28, which gives about
        // 41.9 here.
        EXPECT_NEAR(landing.offsetX, 28 + 68 * fallTime, 1e-6);
        EXPECT_NEAR(landing.angleDegrees, 22 * fallTime + 4, 1e-6);
    }
    // After the bounce the word rises again at 0.28 of the impact speed.
    const double u = 0.05;
    const WebWordDropSample bounced = Drop::sample(0.28 + fallTime + u, -1, 10, 3);
    // Impact speed is 1150 * 0.204, about 235, and 0.28 of it, about 66, points upwards. After
    // 0.05 s the word is at 24 - 3.29 + 1.44, about 22.15, so it has risen although gravity
    // already pulls it back.
    EXPECT_NEAR(bounced.offsetY, 24 - 0.28 * 1150 * fallTime * u + 575 * u * u, 1e-9);
    EXPECT_LT(bounced.offsetY, 24);
    // The tilt restarts from 10 degrees at the bounce and grows by 18 per second, where the fall
    // started from 4 and grew by 22. The sign follows the direction, here left.
    EXPECT_NEAR(bounced.angleDegrees, -(18 * u + 10), 1e-9);
    EXPECT_NEAR(bounced.offsetX, -(28 + 68 * (fallTime + u)), 1e-9);
}

TEST(WordDrop, FadesOutLateInTheFallAndJumpsHomeInvisible) {
    // The fall stage runs from 0.28 to 1.2 s, which is 0.92 s. Fading starts 0.506 s into it and
    // takes the remaining 0.414, so the half value comes 0.207 s after that.
    EXPECT_NEAR(Drop::sample(0.28 + 0.505, 1, 200, 3).opacity, 1, 1e-12);
    EXPECT_NEAR(Drop::sample(0.28 + 0.506 + 0.207, 1, 200, 3).opacity, 0.5, 1e-9);
    const WebWordDropSample fallEnd = Drop::sample(1.2, 1, 200, 3);
    EXPECT_NEAR(fallEnd.opacity, 0, 1e-9);
    EXPECT_EQ(fallEnd.coverOpacity, 1);
    EXPECT_NE(fallEnd.offsetX, 0);
    // The offset drops from a nonzero value to zero in one step. That goes unseen only because the
    // opacity has reached 0 first, so the fade must not end later than the fall.
    EXPECT_EQ(Drop::sample(1.2001, 1, 200, 3), (WebWordDropSample{0, 0, 0, 0, 1, false}));
}

TEST(WordDrop, RestoresAfterTheClampedDelay) {
    struct Case {
        double delay;
        double restoreAt;
    };
    // The delay is held between 2 and 4 s and added to the 1.2 s of slide and fall: 10 becomes 4
    // and gives 5.2, 1 becomes 2 and gives 3.2. NaN takes the upper bound, while minus infinity
    // takes the lower.
    for (const Case c : {Case{10, 5.2}, Case{1, 3.2}, Case{3, 4.2}, Case{kNaN, 5.2}, Case{-kInf, 3.2}}) {
        SCOPED_TRACE(c.delay);
        EXPECT_EQ(Drop::sample(c.restoreAt - 0.001, 1, 40, c.delay).opacity, 0);
        // 0.175 s is half of the 0.35 s restore, during which the word fades in as the cover fades
        // out.
        const WebWordDropSample halfway = Drop::sample(c.restoreAt + 0.175, 1, 40, c.delay);
        EXPECT_NEAR(halfway.opacity, 0.5, 1e-9);
        EXPECT_NEAR(halfway.coverOpacity, 0.5, 1e-9);
        EXPECT_FALSE(halfway.isDone);
        EXPECT_FALSE(Drop::sample(c.restoreAt + 0.349, 1, 40, c.delay).isDone);
        EXPECT_EQ(Drop::sample(c.restoreAt + 0.3501, 1, 40, c.delay), (WebWordDropSample{0, 0, 0, 1, 0, true}));
        EXPECT_DOUBLE_EQ(Drop::totalDuration(c.delay), c.restoreAt + 0.35);
    }
    EXPECT_TRUE(Drop::sample(kInf, 1, 40, 3).isDone);
}

TEST(WordDrop, TotalDurationAddsLeadAndTrail) {
    EXPECT_DOUBLE_EQ(Drop::totalDuration(kNaN), 5.55);
    // With three arguments the first is the lead and the last the trail: 0.88 + (1.2 + 4 + 0.35) +
    // 0.35 = 6.78. A delay of 9 is clamped to 4 and gives the same sum.
    EXPECT_DOUBLE_EQ(Drop::totalDuration(0.88, 4, 0.35), 6.78);
    EXPECT_DOUBLE_EQ(Drop::totalDuration(0.88, 9, 0.35), 6.78);
    // Negative or NaN lead and trail count as 0, leaving 1.2 + 3 + 0.35.
    EXPECT_DOUBLE_EQ(Drop::totalDuration(-1, 3, -1), 4.55);
    EXPECT_DOUBLE_EQ(Drop::totalDuration(kNaN, 3, kNaN), 4.55);
}

TEST(WordSwat, ShakesFromRestAndIsDoneAtTheEnd) {
    EXPECT_EQ(Swat::sample(0, 1, 1), (WebWordSwatSample{0, 0, 0, false}));
    EXPECT_EQ(Swat::sample(-3, 1, 1), (WebWordSwatSample{0, 0, 0, false}));
    EXPECT_EQ(Swat::sample(kNaN, 1, 1), (WebWordSwatSample{0, 0, 0, false}));
    // The end time itself already counts as done, and the word is back at rest.
    EXPECT_EQ(Swat::sample(0.48, 1, 1), (WebWordSwatSample{0, 0, 0, true}));
    EXPECT_TRUE(Swat::sample(5, -1, 0.5).isDone);
    EXPECT_FALSE(Swat::sample(0.4799, 1, 1).isDone);
}

TEST(WordSwat, FollowsTheDampedWave) {
    const double t = 0.05;
    const double u = t / 0.48;
    const double a = (1 - u) * std::exp(-6.2 * u);
    const double w = std::sin(3.5 * std::numbers::pi * u);
    // The tilt is scaled differently on each half of the wave, so the formulas below hold only if
    // this moment lies in the positive half.
    ASSERT_GT(w, 0);
    const WebWordSwatSample right = Swat::sample(t, 1, 1);
    EXPECT_NEAR(right.offsetX, 5 * a * w, 1e-12);
    EXPECT_NEAR(right.offsetY, 2 * a * w, 1e-12);
    EXPECT_NEAR(right.angleDegrees, 8 * a * w, 1e-12);
    const WebWordSwatSample left = Swat::sample(t, -1, 1);
    // Direction mirrors the sideways shift and the tilt, but the vertical shift is the same both
    // ways.
    EXPECT_NEAR(left.offsetX, -right.offsetX, 1e-12);
    EXPECT_NEAR(left.offsetY, right.offsetY, 1e-12);
    EXPECT_NEAR(left.angleDegrees, -right.angleDegrees, 1e-12);

    // The backswing (the wave's first negative half, u in (2/7, 4/7)) tilts 0.72 as far.
    const double tb = 0.48 * 0.4;
    // u is 0.4 here, and sin(1.4 pi) is about -0.95, well inside the negative half.
    const double ub = tb / 0.48;
    const double ab = (1 - ub) * std::exp(-6.2 * ub);
    const double wb = std::sin(3.5 * std::numbers::pi * ub);
    ASSERT_LT(wb, 0);
    const WebWordSwatSample back = Swat::sample(tb, 1, 1);
    EXPECT_NEAR(back.angleDegrees, 8 * ab * wb * 0.72, 1e-12);
    // The vertical shift uses the size of the wave, so it is positive on the backswing too.
    EXPECT_NEAR(back.offsetY, 2 * ab * -wb, 1e-12);
}

TEST(WordSwat, IntensityIsClampedAndTheTiltStaysWithinEightDegrees) {
    // Intensity is held between 0.25 and 1, and NaN takes the lower bound, so a swat still moves
    // the word.
    EXPECT_EQ(Swat::sample(0.05, 1, 5), Swat::sample(0.05, 1, 1));
    EXPECT_EQ(Swat::sample(0.05, 1, 0), Swat::sample(0.05, 1, 0.25));
    EXPECT_EQ(Swat::sample(0.05, 1, kNaN), Swat::sample(0.05, 1, 0.25));
    for (double t = 0; t < 0.48; t += 0.001) {
        const double angle = Swat::sample(t, 1, 1).angleDegrees;
        EXPECT_LE(std::abs(angle), 8.0) << t;
    }
}

TEST(WordSwat, ACombosLengthAndStrengths) {
    EXPECT_DOUBLE_EQ(Swat::totalDuration(0), 0.48);
    EXPECT_DOUBLE_EQ(Swat::totalDuration(1), 0.48);
    // Each further swat adds 0.34 s to the first one's 0.48, and the count is held between 1 and
    // 3.
    EXPECT_DOUBLE_EQ(Swat::totalDuration(2), 0.82);
    EXPECT_DOUBLE_EQ(Swat::totalDuration(3), 1.16);
    EXPECT_DOUBLE_EQ(Swat::totalDuration(7), 1.16);
    // Takes the index of the swat from 0, not a count: 0.72 plus 0.14 per step, which reaches the
    // cap of 1.0 at index 2.
    EXPECT_DOUBLE_EQ(Swat::comboIntensity(0), 0.72);
    EXPECT_DOUBLE_EQ(Swat::comboIntensity(1), 0.86);
    EXPECT_DOUBLE_EQ(Swat::comboIntensity(2), 1.0);
    EXPECT_DOUBLE_EQ(Swat::comboIntensity(3), 1.0);
}

}  // namespace
}  // namespace nappaw
