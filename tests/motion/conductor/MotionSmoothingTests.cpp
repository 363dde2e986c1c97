/*
 * Tests the small numeric helpers that keep motion looking continuous: breathing scale, shadow
 * smoothing, limits on seam shifts, and the yes-or-no rules for poses and handoffs. Apart from the
 * shadow filter these are static functions whose result depends on their arguments alone. The
 * filter carries its last sample from call to call, so the steps of its test build on each other
 * and must stay in order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "motion/LivingBreathSample.hpp"
#include "motion/MotionSeamPolicies.hpp"
#include "motion/MotionSeamShift.hpp"
#include "motion/SmoothShadowFilter.hpp"

using namespace nappaw;

TEST(LivingBreath, SamplesAndIdentities) {
    // A strength this close to zero, a negative one or the suppressed mode must give exactly the
    // identity, hence the comparison without tolerance.
    EXPECT_EQ(LivingBreathSample::sample(1.3, 0.0005, BreathMode::awake), LivingBreathSample::identity);
    EXPECT_EQ(LivingBreathSample::sample(1.3, 1, BreathMode::suppressed), LivingBreathSample::identity);
    EXPECT_EQ(LivingBreathSample::sample(1.3, -2, BreathMode::asleep), LivingBreathSample::identity);
    // A quarter of a 0.42 Hz cycle is the crest of the wave. Height grows by 0.012 while width
    // shrinks by 0.0048, which is 0.4 times as much.
    const auto peak = LivingBreathSample::sample(1 / (4 * 0.42), 1, BreathMode::awake);
    EXPECT_NEAR(peak.scaleY, 1.012, 1e-12);
    EXPECT_NEAR(peak.scaleX, 0.9952, 1e-12);
    // Strength is capped at 1, and NaN is treated like full strength.
    EXPECT_EQ(LivingBreathSample::sample(0.7, 2, BreathMode::asleep), LivingBreathSample::sample(0.7, 1, BreathMode::asleep));
    EXPECT_EQ(LivingBreathSample::sample(0.7, NAN, BreathMode::awake), LivingBreathSample::sample(0.7, 1, BreathMode::awake));
    // Asleep the cycle lasts 5.2 seconds, so its crest is at 1.3. The optional last argument
    // replaces the amplitude: 0.05 gives 1.05.
    const auto asleep = LivingBreathSample::sample(5.2 / 4, 1, BreathMode::asleep, 0.05);
    EXPECT_NEAR(asleep.scaleY, 1.05, 1e-12);
}

TEST(SmoothShadow, FirstSampleFactorAndFrameClamp) {
    SmoothShadowFilter filter;
    // The first sample is adopted whole, whatever the factor, so the shadow does not slide in from
    // zero.
    EXPECT_EQ(filter.update(10, 20, 30, 0.016, 0.22), (SmoothShadowFilter::Sample{10, 20, 30}));
    EXPECT_EQ(filter.update(50, 60, 70, 0.016, 1), (SmoothShadowFilter::Sample{50, 60, 70}));
    // One second counts as six frames: blend = 1 − 0.5^6.
    const auto slow = filter.update(114, 60, 70, 1.0, 0.5);
    // With 64 to cover, six halvings leave 1 open, so the centre lands on 113.
    EXPECT_NEAR(slow.centerX, 50 + 64 * (1 - std::pow(0.5, 6)), 1e-9);
    // A broken clock does not poison the filter.
    const auto hiccup = filter.update(0, 0, 0, NAN, 0.22);
    EXPECT_TRUE(std::isfinite(hiccup.centerX));
    filter.reset();
    // After a reset the next sample counts as a first one again; without it the result would be
    // blended with the old position.
    EXPECT_EQ(filter.update(1, 2, 3, 0.016, 0.22), (SmoothShadowFilter::Sample{1, 2, 3}));
}

TEST(SeamShift, ClampsAndSupports) {
    struct Case {
        double position, shift;
        PositionRange range;
        double expected;
    };
    // A position already outside the range is not pulled back in: 320 + 10 stays at 320, but a
    // shift of -50 may still bring it to 270.
    const Case cases[] = {
        {280, 50, {100, 300}, 300}, {320, 10, {100, 300}, 320}, {320, -50, {100, 300}, 270},
        {150, -80, {100, 300}, 100}, {50, 20, {100, 300}, 70},  {200, 0, {100, 300}, 200},
        {200, 100, {300, 100}, 200},  // inverted range: capped at its midpoint
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(MotionSeamShift::clampedShift(c.position, c.shift, c.range), c.expected)
            << c.position << " + " << c.shift;
    }
    // With 100 and 400 as the last two values the result is held between 48 and 352, each 48 in
    // from 0 and 400. With 80 in place of 400 no such room is left, and the plain sum 40 + 500
    // comes through.
    EXPECT_DOUBLE_EQ(MotionSeamShift::shiftOnSupport(40, 500, 100, 80), 540);
    EXPECT_DOUBLE_EQ(MotionSeamShift::shiftOnSupport(300, 100, 100, 400), 352);
    EXPECT_DOUBLE_EQ(MotionSeamShift::shiftOnSupport(100, -100, 100, 400), 48);
    EXPECT_DOUBLE_EQ(MotionSeamShift::shiftOnSupport(300, 100, 100, 400, PositionRange{0, 320}), 320);
    // An allowed range that leaves nothing falls back to the support's own range.
    EXPECT_DOUBLE_EQ(MotionSeamShift::shiftOnSupport(300, 100, 100, 400, PositionRange{380, 390}), 352);
    // Mirroring flips the sign, so 12 at scale 0.5 becomes -6; a missing shift counts as 0.
    EXPECT_DOUBLE_EQ(MotionSeamShift::transitionShift(12, true, 0.5), -6);
    EXPECT_DOUBLE_EQ(MotionSeamShift::transitionShift(std::nullopt, false, 0.5), 0);
}

TEST(SeamPolicies, RulesAreExact) {
    EXPECT_TRUE(SideFacingSitBackPolicy::shouldSitBack(true, false, 1, 2));
    EXPECT_FALSE(SideFacingSitBackPolicy::shouldSitBack(true, false, 2, 2));
    // The second flag overrides the number comparison, since 3 against 2 would fail without it. It
    // cannot make up for a false first flag, as the next line shows.
    EXPECT_TRUE(SideFacingSitBackPolicy::shouldSitBack(true, true, 3, 2));
    EXPECT_FALSE(SideFacingSitBackPolicy::shouldSitBack(false, true, 1, 2));
    // A missing first value counts as near, whereas 13 is more than 1 away from both 10 and 11.
    EXPECT_TRUE(SideFacingSitBackPolicy::isNearReference(std::nullopt, 10, 11, 1));
    EXPECT_FALSE(SideFacingSitBackPolicy::isNearReference(13, 10, 11, 1));
    EXPECT_TRUE(ClipHubRenderPolicy::showsHubPose(false, false, false));
    EXPECT_FALSE(ClipHubRenderPolicy::showsHubPose(false, true, false));
    EXPECT_TRUE(ClipHubRenderPolicy::rendersClipHub(false, true, true, true));
    EXPECT_FALSE(ClipHubRenderPolicy::rendersClipHub(true, true, true, true));
    EXPECT_TRUE(ClipHubRenderPolicy::keepsStillFrame(false, false, false, false, false, false));
    EXPECT_FALSE(ClipHubRenderPolicy::keepsStillFrame(false, false, false, false, false, true));
    EXPECT_TRUE(GuidedLeapHandoffPolicy::mayHandOff(false, false, 0, -5));
    EXPECT_FALSE(GuidedLeapHandoffPolicy::mayHandOff(false, false, -1, -5));
    EXPECT_TRUE(GuidedLeapHandoffPolicy::handsOffToClip(true, false, false, true, true, false));
    EXPECT_FALSE(GuidedLeapHandoffPolicy::handsOffToClip(true, false, false, false, true, false));
    // Offsets of 3 and 4 make a distance of exactly 5, so the limit itself is still within reach
    // and 4.9 is not.
    EXPECT_TRUE(GuidedLeapHandoffPolicy::isWithinReach(0, 0, false, true, 3, 4, 5));
    EXPECT_FALSE(GuidedLeapHandoffPolicy::isWithinReach(0, 0, false, true, 3, 4, 4.9));
    EXPECT_FALSE(GuidedLeapHandoffPolicy::isWithinReach(std::nullopt, 0, false, true, 0, 0, 5));
    EXPECT_FALSE(GuidedLeapHandoffPolicy::isWithinReach(0, 0, true, true, 0, 0, 5));
    EXPECT_TRUE(GuidedLeapHandoffPolicy::keepsHandoffPoint(true, false, true));
    EXPECT_FALSE(GuidedLeapHandoffPolicy::keepsHandoffPoint(false, true, true));
}
