/*
 * Checks plain functions against fixed values: the panel tint chosen from a state, and the idle
 * movement of the box and the small window. The movement is tested at two levels, from a phase in
 * seconds within a beat and from a time in epoch milliseconds that is first reduced to such a
 * phase. No run loop or fixture is needed, since the results depend on the arguments alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "onboarding/MacOnboardingRootModel.hpp"
#include "onboarding/OnboardingCurves.hpp"
#include "wellness/ReferenceDate.hpp"

namespace nappaw {
namespace {

TEST(OnboardingTintTest, FollowsTheActAndItsProgress) {
    using State = MacOnboardingRootModel::State;
    struct Case {
        const char* name;
        State state;
        PaperColor expected;
    };
    // Starts from a default state, sets the act and then applies the row's change, so a row names
    // just the field that matters. Typing turns green at five keystrokes, not at four.
    auto with = [](OnboardingAct act, auto&& change) {
        State s;
        s.act = act;
        change(s);
        return s;
    };
    const auto none = [](State&) {};
    const Case cases[] = {
        {"unbox", with(OnboardingAct::unbox, none), {255, 213, 140}},
        {"pet untested", with(OnboardingAct::petTest, none), {255, 201, 211}},
        {"pet passed", with(OnboardingAct::petTest, [](State& s) { s.petPassed = true; }), {168, 224, 192}},
        {"hang", with(OnboardingAct::windowHang, none), {180, 224, 247}},
        {"hang dragged", with(OnboardingAct::windowHang, [](State& s) { s.miniDraggedEnough = true; }),
         {168, 224, 192}},
        {"typing 4", with(OnboardingAct::typing, [](State& s) { s.typingTapCount = 4; }), {255, 213, 140}},
        {"typing 5", with(OnboardingAct::typing, [](State& s) { s.typingTapCount = 5; }), {168, 224, 192}},
        {"sedentary", with(OnboardingAct::sedentaryQA, none), {218, 205, 247}},
        {"future", with(OnboardingAct::futureAndCustom, none), {168, 224, 192}},
        {"future jealous", with(OnboardingAct::futureAndCustom, [](State& s) { s.customJealous = true; }),
         {255, 201, 211}},
        {"button blocked", with(OnboardingAct::sitOnButton, none), {255, 213, 140}},
        {"button free", with(OnboardingAct::sitOnButton, [](State& s) { s.catBlockingButton = false; }),
         {168, 224, 192}},
    };
    for (const auto& c : cases) EXPECT_EQ(onboardingActPanelTint(c.state), c.expected) << c.name;
}

// Rounds to the nearest millisecond. A sum such as 3.1 + 0.2 may fall a hair below its decimal
// value, and truncating would then lose a whole millisecond.
std::int64_t atReference(double seconds) {
    return kReferenceDateEpochMillis + static_cast<std::int64_t>(std::llround(seconds * 1000));
}

TEST(OnboardingCurvesTest, PhaseRepeatsEveryBeatFromTheReferenceDate) {
    EXPECT_NEAR(onboardingWigglePhase(atReference(0.2)), 0.2, 1e-9);
    // A beat is 1.55 s, so 3.3 s is two beats plus 0.2 s.
    EXPECT_NEAR(onboardingWigglePhase(atReference(3.1 + 0.2)), 0.2, 1e-9);
    // Before the reference date the phase is negative, and both curves must treat that as rest.
    EXPECT_LT(onboardingWigglePhase(atReference(-1)), 0);
    EXPECT_EQ(sealedBoxKnock(atReference(-1)), SealedBoxKnock{});
    EXPECT_EQ(miniWindowShake(atReference(-1), true), MiniWindowShake{});
}

TEST(OnboardingCurvesTest, KnockMatchesItsCurveAndRestsOutsideIt) {
    struct Case {
        double t, dx, dy, angle;
    };
    const Case cases[] = {
        {0.05, 1.381446198900549, -0.4439696861267293, 0.8841255672963514},
        {0.2, 1.1203092304884983, -0.2484269514209576, 0.716997907512639},
        {0.4, 1.8832509460368214, -0.4277538829451923, 1.2052806054635659},
        {0, 0, 0, 0},
        {0.56, 0, 0, 0},
        {1.2, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const auto k = sealedBoxKnockAtPhase(c.t);
        EXPECT_NEAR(k.dx, c.dx, 1e-9) << c.t;
        EXPECT_NEAR(k.dy, c.dy, 1e-9) << c.t;
        EXPECT_NEAR(k.angle, c.angle, 1e-9) << c.t;
    }
    // Four beats plus 0.2 s must match the 0.2 s row. The tolerance is wider because the phase
    // comes from a large timestamp.
    EXPECT_NEAR(sealedBoxKnock(atReference(1.55 * 4 + 0.2)).dx, 1.1203092304884983, 1e-6);
    // The highest lift falls where the swing and the tilt pass through zero.
    for (const double t : {1 / 10.4, 3 / 10.4, 5 / 10.4}) {
        const auto k = sealedBoxKnockAtPhase(t);
        EXPECT_NEAR(k.dx, 0, 1e-9);
        EXPECT_NEAR(k.angle, 0, 1e-9);
        EXPECT_NEAR(k.dy, -2.2 * std::sin(std::numbers::pi * t / 0.56), 1e-9);
    }
}

TEST(OnboardingCurvesTest, ShakeIsLargerWhilePerched) {
    struct Case {
        double t;
        bool perched;
        double dx, angle;
    };
    // Perching scales dx by 1.625 but the angle by about 1.571, so one common factor would not fit
    // both. The shake is over at 0.6 s, and the rest of the beat is still.
    const Case cases[] = {
        {0.1, true, 3.1924335648682383, 0.5402579879007788},
        {0.1, false, 1.9645745014573774, 0.34380053775504105},
        {0.45, true, 4.587124538600862, 0.7762826142247613},
        {0.45, false, 2.822845869908223, 0.493998027233939},
        {0, true, 0, 0},
        {0.6, true, 0, 0},
        {0.6, false, 0, 0},
        {1.5, false, 0, 0},
    };
    for (const auto& c : cases) {
        const auto s = miniWindowShakeAtPhase(c.t, c.perched);
        EXPECT_NEAR(s.dx, c.dx, 1e-9) << c.t;
        EXPECT_NEAR(s.angle, c.angle, 1e-9) << c.t;
    }
}

}  // namespace
}  // namespace nappaw
