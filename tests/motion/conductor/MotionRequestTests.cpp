/*
 * Pins down the plain value types that requests are built from, without a stage or a running
 * conductor. Construction is where input is normalised: rates and wait budgets are forced into
 * range and omitted fields are filled from given ones, so code that reads a step or action later
 * sees final values. The remaining tests cover conversion to and from text, equality, exit
 * commands and the generation counter. The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "motion/MotionConductor.hpp"
#include "motion/MotionRequest.hpp"

using namespace nappaw;
using H = MotionHub;

TEST(MotionRequestValues, RatesAreClampedExceptOnSegments) {
    for (double rate : {3.0, 0.5}) {
        // The two rates lie outside both bounds: 3.0 comes down to 2.5 and 0.5 goes up to 0.8.
        // Steps, actions and physical preempts must agree on these limits.
        const double expected = rate > 1 ? 2.5 : 0.8;
        EXPECT_EQ(MotionClipStep({.clipID = "c", .rate = rate}).rate, expected);
        EXPECT_EQ(MotionAction({.clipID = "c", .rate = rate}).rate, expected);
        EXPECT_EQ(MotionPhysicalPreempt({.rate = rate}).rate, expected);
    }
    // A segment keeps the rate it was given, so 3 stays 3 here although the same value on a step
    // becomes 2.5.
    EXPECT_EQ(MotionClipSegment{.rate = 3}.rate, 3);
}

TEST(MotionRequestValues, WaitBudgetIsNormalised) {
    struct Case {
        std::optional<double> given;
        bool bounded;
        std::optional<double> expected;
    };
    // Negative waits become 0 and anything above 30, infinite or NaN becomes 30. A missing wait
    // stays missing unless the bounded flag is set, which turns it into 30.
    const Case cases[] = {
        {-1, false, 0.0},
        {45, false, 30.0},
        {std::numeric_limits<double>::infinity(), false, 30.0},
        {NAN, false, 30.0},
        {12.5, false, 12.5},
        {std::nullopt, true, 30.0},
        {std::nullopt, false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MotionAction::normalizedMaxWait(c.given, c.bounded), c.expected);
        // The constructor must apply the same rule as the static function, so each row runs
        // through both.
        EXPECT_EQ(MotionAction({.clipID = "c", .maxWaitSeconds = c.given, .boundedDefaultWait = c.bounded}).maxWaitSeconds,
                  c.expected);
    }
}

TEST(MotionRequestValues, ActionDefaults) {
    const MotionAction action({.clipID = "act.groom", .startHub = H::fallAir});
    EXPECT_EQ(action.id, "act.groom");
    // An omitted end hub takes the start hub, which is how this action counts as airborne without
    // naming fallAir twice.
    EXPECT_EQ(action.endHub, H::fallAir);
    EXPECT_TRUE(action.isAirborne);
    EXPECT_FALSE(action.isCallerPlanned);
    EXPECT_FALSE(MotionAction({.clipID = "x", .startHub = H::sit, .endHub = H::loaf}).isAirborne);
    EXPECT_TRUE(MotionPhysicalPreempt({.hub = H::fallAir}).isAirborne);
    EXPECT_FALSE(MotionPhysicalPreempt({.hub = H::hang}).isAirborne);
}

TEST(MotionRequestValues, CallerPlannedActions) {
    // With no segments there is no first or last hub to read, so both fall back to sit, the clip
    // is empty and the rate is 1.
    const auto empty = MotionAction::fromSegments("a", {}, true);
    EXPECT_EQ(empty.clipID, "");
    EXPECT_EQ(empty.startHub, H::sit);
    EXPECT_EQ(empty.endHub, H::sit);
    EXPECT_EQ(empty.rate, 1.0);
    EXPECT_EQ(empty.facingLeft, true);
    EXPECT_TRUE(empty.isCallerPlanned);

    const auto chain = MotionAction::fromSegments(
        "b",
        {MotionClipSegment{.clipID = "one", .rate = 1.6, .fromHub = H::sit, .toHub = H::standR, .facingLeft = true},
         MotionClipSegment{.clipID = "two", .loops = true, .rate = 0.5, .fromHub = H::standR, .toHub = H::standL}},
        std::nullopt);
    // Clip, start hub and rate come from the first segment and the end hub from the last. The
    // chain loops although the first segment does not.
    EXPECT_EQ(chain.clipID, "one");
    EXPECT_EQ(chain.startHub, H::sit);
    EXPECT_EQ(chain.endHub, H::standL);
    EXPECT_EQ(chain.rate, 1.6);
    EXPECT_TRUE(chain.loops);
    EXPECT_EQ(chain.facingLeft, true);
    EXPECT_EQ(chain.maxWaitSeconds, std::nullopt);

    const auto stop = MotionAction::plannedStop("s", H::loaf, false);
    // A planned stop has no segments yet is still caller planned, so an empty segment list cannot
    // be used to tell the two sorts of action apart.
    EXPECT_TRUE(stop.isCallerPlanned);
    EXPECT_TRUE(stop.segments.empty());
    EXPECT_EQ(stop.endHub, H::loaf);
}

TEST(MotionRequestValues, TextValuesConvertBothWays) {
    EXPECT_EQ(motionConductorPhaseFromRawValue("physicalHold"), MotionConductorPhase::physicalHold);
    EXPECT_EQ(motionDispatchStatusFromRawValue("deferredUntilLanded"), MotionDispatchResult::Status::deferredUntilLanded);
    EXPECT_EQ(motionClipStepKindFromRawValue("physical"), MotionClipStepKind::physical);
    // Matching is exact: a capital letter, an empty text or an unknown word gives no value instead
    // of a default.
    EXPECT_EQ(motionConductorPhaseFromRawValue("PhysicalHold"), std::nullopt);
    EXPECT_EQ(motionDispatchStatusFromRawValue(""), std::nullopt);
    EXPECT_EQ(motionClipStepKindFromRawValue("move"), std::nullopt);
    EXPECT_EQ(rawValue(MotionDispatchResult::Status::exitingThenRun), "exitingThenRun");
}

TEST(MotionRequestValues, EqualityCoversFrameRangeAndCommands) {
    const MotionClipStep a({.clipID = "c"});
    MotionClipStep b = a;
    // A range from frame 0 with an open end is not equal to having no range.
    b.frameRange = MotionFrameRange{0, std::nullopt};
    EXPECT_NE(a, b);
    EXPECT_EQ(MotionExitCommand::waitNaturalExit(3).rate(), 1.0);
    EXPECT_EQ(MotionExitCommand::retractBackward(3, 2.3).rate(), 2.3);
    EXPECT_TRUE(MotionExitCommand::reverseTransitionToOrigin(0, 2.3).playsBackward());
    EXPECT_FALSE(MotionExitCommand::finishTransitionForward(9, 2.3).playsBackward());
    EXPECT_EQ(MotionCompletion::completed(H::sit), MotionCompletion::completed(H::sit));
    EXPECT_NE(MotionCompletion::completed(H::sit), MotionCompletion::completed(H::loaf));
}

TEST(MotionRequestValues, GenerationsSkipZero) {
    EXPECT_EQ(MotionConductor::followingGeneration(0), 1u);
    EXPECT_EQ(MotionConductor::followingGeneration(41), 42u);
    // Adding one to the largest value would wrap to 0, so the counter goes on at 1.
    EXPECT_EQ(MotionConductor::followingGeneration(std::numeric_limits<std::uint64_t>::max()), 1u);
}
