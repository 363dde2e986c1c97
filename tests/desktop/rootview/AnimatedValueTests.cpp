// The spring and the ease the paper layer moves with, read in closed form at any instant.
#include <gtest/gtest.h>

#include "desktop/view/AnimatedValue.hpp"

namespace nappaw::test {
namespace {

TEST(SquishSpringValue, RisesPastItsTargetSwingsBackAndComesToRest) {
    SpringValue spring;
    spring.setTarget(1, 10);
    EXPECT_DOUBLE_EQ(spring.value(10), 0);
    EXPECT_TRUE(spring.isMoving(10));
    // Response 0.32 s, damping 0.55: half way within a tenth of a second, past the end (by
    // about an eighth) near 0.19 s, and at rest well within a second.
    const double early = spring.value(10.05);
    EXPECT_GT(early, 0.2);
    EXPECT_LT(early, 0.8);
    const double peak = spring.value(10 + 0.19);
    EXPECT_GT(peak, 1.08);
    EXPECT_LT(peak, 1.16);
    EXPECT_FALSE(spring.isMoving(10.8));
    EXPECT_DOUBLE_EQ(spring.value(10.8), 1);
}

TEST(SquishSpringValue, ARetargetKeepsWhereItIsAndHowFastItGoes) {
    SpringValue spring;
    spring.setTarget(1, 0);
    const double at = spring.value(0.05);
    const double before = spring.value(0.049);
    spring.setTarget(0, 0.05);
    // No jump at the turn, and it still moves up for a moment (its velocity carries it).
    EXPECT_NEAR(spring.value(0.05), at, 1e-12);
    EXPECT_GT(spring.value(0.051), at);
    EXPECT_GT(at, before);
    EXPECT_FALSE(spring.isMoving(1.0));
    EXPECT_DOUBLE_EQ(spring.value(1.0), 0);
    // Aiming again where it already rests starts nothing.
    spring.setTarget(0, 2);
    EXPECT_FALSE(spring.isMoving(2));
}

TEST(SquishSpringValue, ASnapStandsStill) {
    SpringValue spring;
    spring.setTarget(1, 0);
    spring.snap(0.25);
    EXPECT_FALSE(spring.isMoving(0.01));
    EXPECT_DOUBLE_EQ(spring.value(0.01), 0.25);
}

TEST(EasedFade, EasesInAndOutOverItsDuration) {
    EasedValue fade(0.48, 0);
    fade.setTarget(1, 5);
    EXPECT_DOUBLE_EQ(fade.value(5), 0);
    // Slow at first, half way at half time, slow at the end.
    EXPECT_LT(fade.value(5 + 0.12), 0.2);
    EXPECT_NEAR(fade.value(5 + 0.24), 0.5, 1e-6);
    EXPECT_GT(fade.value(5 + 0.36), 0.8);
    EXPECT_TRUE(fade.isMoving(5.47));
    EXPECT_FALSE(fade.isMoving(5.48));
    EXPECT_DOUBLE_EQ(fade.value(5.48), 1);
    // Turned back half way: from where it is, no jump.
    fade.setTarget(0, 6);
    fade.setTarget(1, 6.24);
    const double turn = fade.value(6.24);
    EXPECT_NEAR(turn, 0.5, 1e-6);
    EXPECT_NEAR(fade.value(6.2401), turn, 1e-3);
}

}  // namespace
}  // namespace nappaw::test
