/*
 * Checks the pet's breathing scales and its ride on a recoiling tree, both computed from the
 * inputs and times handed in, so no clock or window is needed. The breathing object gets its
 * inputs, depths and the current time through update(), and is then sampled at any chosen moment.
 * A key made from the inputs decides whether an update keeps the running loop. Stepped sampling
 * rounds the scales to whole drawing steps, and a search over grid moments tells when the next
 * visible change is due. The ride-along functions keep no state between calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "desktop/LivingBreathModifier.hpp"
#include "desktop/PetRideAlong.hpp"

namespace nappaw {
namespace {

using Inputs = LivingBreathModifier::Inputs;

struct KeyCase {
    Inputs inputs;
    const char* key;
};

class BreathKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(BreathKey, JoinsActiveAsleepAndLevel) { EXPECT_EQ(LivingBreathModifier::taskKey(GetParam().inputs), GetParam().key); }

INSTANTIATE_TEST_SUITE_P(Inputs, BreathKey,
                         ::testing::Values(KeyCase{{1, false, false, false}, "true-false-20"},
                                           KeyCase{{1.7, true, false, false}, "true-true-20"},
                                           KeyCase{{0.5, false, false, false}, "true-false-10"},
                                           KeyCase{{0.0005, false, false, false}, "false-false-0"},
                                           KeyCase{{1, false, true, false}, "false-false-0"},
                                           KeyCase{{1, true, false, true}, "false-true-0"},
                                           KeyCase{{0.025, false, false, false}, "true-false-1"}));

// Starts inside out, with the minimum above and the maximum below any scale near 1, so the first
// sample replaces all four values.
struct Range {
    double minX = 10, maxX = 0, minY = 10, maxY = 0;
};

// Samples every 0.01 s, with the end left out. The true extreme can fall between two samples,
// which is why callers compare with a tolerance of 1e-4.
Range sweep(const LivingBreathModifier& b, double from, double to) {
    Range r;
    for (double t = from; t < to; t += 0.01) {
        const BreathScale s = b.sample(t);
        r.minX = std::min(r.minX, s.x);
        r.maxX = std::max(r.maxX, s.x);
        r.minY = std::min(r.minY, s.y);
        r.maxY = std::max(r.maxY, s.y);
    }
    return r;
}

TEST(LivingBreath, AwakeAndAsleepDepthsAndPeriods) {
    LivingBreathModifier awake;
    // The two depths are the awake one, 0.022, and the asleep one, 0.025. The last argument is the
    // time at which the loop starts.
    awake.update({1, false, false, false}, 0.022, 0.025, 100);
    // Begins one second after the start, past the first rise, and runs for 9 s, which is more than
    // three full breaths.
    const Range a = sweep(awake, 101, 110);
    EXPECT_NEAR(a.minY, 0.978, 1e-4);
    EXPECT_NEAR(a.maxY, 1.022, 1e-4);
    // The width moves against the height by 0.4 of its depth: 0.022 × 0.4 = 0.0088 on either side
    // of 1.
    EXPECT_NEAR(a.minX, 0.9912, 1e-4);
    EXPECT_NEAR(a.maxX, 1.0088, 1e-4);
    // One full breath every 2.380952 s: the top at d, again at d + 2 × 2d.
    const double d = 25.0 / 42.0;
    EXPECT_NEAR(awake.sample(100 + d).y, 1.022, 1e-9);
    EXPECT_NEAR(awake.sample(100 + 3 * d).y, 0.978, 1e-9);
    EXPECT_NEAR(awake.sample(100 + 5 * d).y, 1.022, 1e-9);

    LivingBreathModifier asleep;
    asleep.update({1, true, false, false}, 0.022, 0.025, 0);
    const Range s = sweep(asleep, 1, 20);
    EXPECT_NEAR(s.minY, 0.975, 1e-4);
    EXPECT_NEAR(s.maxY, 1.025, 1e-4);
    // Asleep, the first rise takes 1.3 s and a full breath 5.2 s, so the second top comes at 6.5
    // s.
    EXPECT_NEAR(asleep.sample(1.3 + 5.2).y, 1.025, 1e-9);
}

TEST(LivingBreath, WeightAboveOneBreathesAsOne) {
    LivingBreathModifier one, more;
    one.update({1, false, false, false}, 0.022, 0.025, 0);
    more.update({1.7, false, false, false}, 0.022, 0.025, 0);
    for (double t = 0; t < 5; t += 0.37) EXPECT_EQ(one.sample(t), more.sample(t));
}

TEST(LivingBreath, ReduceMotionOrNegligibleWeightEasesBackAndStops) {
    for (const Inputs off : {Inputs{1, false, false, true}, Inputs{0.0005, false, false, false}}) {
        LivingBreathModifier b;
        b.update({1, false, false, false}, 0.022, 0.025, 0);
        // Taken during the first rise, so the scale is away from rest and there is something to
        // ease back from.
        const BreathScale mid = b.sample(0.3);
        ASSERT_NE(mid, BreathScale{});
        b.update(off, 0.022, 0.025, 0.3);
        EXPECT_EQ(b.sample(0.3), mid) << "continues from where it was";
        EXPECT_TRUE(b.isAnimating(0.4));
        // Easing back takes 0.18 s. At exactly that moment the scales are at rest and the
        // animation already counts as over.
        EXPECT_EQ(b.sample(0.3 + 0.18), BreathScale{});
        EXPECT_FALSE(b.isAnimating(0.3 + 0.18));
        EXPECT_EQ(b.sample(50), BreathScale{});
    }
}

TEST(LivingBreath, SameKeyKeepsTheRunningLoop) {
    LivingBreathModifier b;
    b.update({1, false, false, false}, 0.022, 0.025, 0);
    const BreathScale at = b.sample(1.0);
    // 0.99 × 20 = 19.8 rounds to 20, so the key is unchanged. A loop started anew at 0.8 would
    // give another scale at 1.0.
    b.update({0.99, false, false, false}, 0.022, 0.025, 0.8);  // still level 20
    EXPECT_EQ(b.sample(1.0), at);
}

TEST(LivingBreath, SteppedScalesTakeWholeStepsAndKeepTheWidthsShare) {
    LivingBreathModifier b;
    b.update({1, false, false, false}, 0.022, 0.025, 0);
    const double step = 0.5 / 104;  // half a pixel of a 104 px pet
    // Collects the distinct levels. The depth is 0.022 / (0.5 / 104) = 4.576 steps, which rounds
    // to 5.
    std::set<long> levels;
    for (double t = 0; t < 5; t += 1.0 / 240) {
        const BreathScale exact = b.sample(t);
        const BreathScale stepped = b.steppedSample(t, step);
        const double level = (stepped.y - 1) / step;
        EXPECT_NEAR(level, std::round(level), 1e-9) << t;
        // Rounding to the nearest step moves the height by at most half a step.
        EXPECT_LE(std::abs(stepped.y - exact.y), step / 2 + 1e-12) << t;
        // At rest both differences are zero and the ratio below would be 0 / 0.
        if (stepped.y != 1) {
            EXPECT_NEAR((stepped.x - 1) / (stepped.y - 1), -LivingBreathModifier::kWidthShare, 1e-9);
        }
        levels.insert(std::lround(level));
    }
    // 2.2 % each way of 208 half pixels: levels -5 … 5.
    EXPECT_EQ(levels.size(), 11u);
    EXPECT_EQ(b.steppedSample(3, 0), b.sample(3)) << "no step: the exact scales";
}

TEST(LivingBreath, TheNextStepIsTheFirstGridMomentThatDrawsDifferently) {
    LivingBreathModifier b;
    b.update({1, false, false, false}, 0.022, 0.025, 0);
    const double step = 0.5 / 104, grid = 1.0 / 60;
    for (const double now : {0.0, 0.3, 0.6, 1.0, 1.79, 2.2}) {
        const auto next = b.nextStepChange(now, step, grid, 0.5);
        ASSERT_TRUE(next) << now;
        EXPECT_NE(b.steppedSample(*next, step), b.steppedSample(now, step)) << now;
        // Each earlier grid moment must still draw the same picture. Stopping half a grid step
        // short keeps rounding errors in t from including the found moment itself.
        for (double t = now + grid; t < *next - grid / 2; t += grid)
            EXPECT_EQ(b.steppedSample(t, step), b.steppedSample(now, step)) << now << " " << t;
    }
    // Easing back: the steps down, then the moment it stops.
    b.update({1, false, false, true}, 0.022, 0.025, 1.0);
    double t = 1.0;
    // Follows the changes as a caller would, from one to the next. The limit of 20 ends the test
    // if the steps never reach the stop.
    for (int i = 0; i < 20 && b.isAnimating(t); ++i) {
        const auto next = b.nextStepChange(t, step, grid, 0.5);
        ASSERT_TRUE(next);
        t = *next;
    }
    EXPECT_FALSE(b.isAnimating(t));
    // The stop is found on the grid, so it may come up to one grid step after the easing ends.
    EXPECT_LE(t, 1.0 + LivingBreathModifier::kEaseBackSeconds + grid + 1e-9);
}

TEST(PetRideAlong, PerchedPetRidesTheRecoilingTree) {
    PetRideAlongInputs in{.treeRecoilTiltDegrees = 10,
                          .treeRecoilSinkY = 3,
                          .catTreeMaxY = 500,
                          .petPos = {0, 450}};
    in.perchedOnTree = true;
    EXPECT_DOUBLE_EQ(PetRideAlong::propTiltDegrees(in), 10);
    const Size offset = PetRideAlong::propOffset(in);
    // The pet sits 500 - 450 = 50 points from the tree's catTreeMaxY, and 50 × sin 10° = 8.68. The
    // height is the tree's sink, passed on unchanged.
    EXPECT_NEAR(offset.width, 8.68, 0.005);
    EXPECT_DOUBLE_EQ(offset.height, 3);

    // Each variant changes one flag of the riding case, so a leap or reduced motion alone is
    // enough to cancel both the tilt and the offset.
    PetRideAlongInputs leaping = in;
    leaping.leapInProgress = true;
    EXPECT_EQ(PetRideAlong::propTiltDegrees(leaping), 0);
    EXPECT_EQ(PetRideAlong::propOffset(leaping), (Size{0, 0}));
    PetRideAlongInputs reduced = in;
    reduced.reduceMotion = true;
    EXPECT_EQ(PetRideAlong::propTiltDegrees(reduced), 0);
    EXPECT_EQ(PetRideAlong::propOffset(reduced), (Size{0, 0}));
}

TEST(PetRideAlong, SyncKeyMovesWithATenthOfAPoint) {
    auto key = [](Point p) { return PetRideAlong::enclosureSyncKey(p, {}, false, {}, 0, std::nullopt); };
    // Positions are compared in tenths: 100.01 and 100.03 both become 100.0, and 50.02 and 49.98
    // both become 50.0. A move of 0.2 gives a new key.
    EXPECT_EQ(key({100.01, 50.02}), key({100.03, 49.98}));
    EXPECT_NE(key({100.0, 50.0}), key({100.2, 50.0}));
    EXPECT_NE(PetRideAlong::enclosureSyncKey({}, {}, false, {}, 0, std::nullopt),
              PetRideAlong::enclosureSyncKey({}, {}, true, {}, 0, std::nullopt));
    // A motion with default values still differs from no motion at all.
    EXPECT_NE(PetRideAlong::enclosureSyncKey({}, {}, false, {}, 0, std::nullopt),
              PetRideAlong::enclosureSyncKey({}, {}, false, {}, 0, PetRideAlong::EnclosureMotion{}));
}

}  // namespace
}  // namespace nappaw
