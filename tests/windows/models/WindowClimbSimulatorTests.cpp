/*
 * Steps WindowClimbSimulator from hanging below a window's top edge to sitting on it. climbFrom
 * builds a hang and hands it over through fromHang; the tests then look at which result step
 * returns: Climbing on the way, Finished with the new anchor, WindowMoved or Lost. The simulator
 * remembers the last window rectangle, so every step has to be given the window's present one.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <variant>

#include "windows/WindowClimbSimulator.hpp"
#include "windows/WindowHangSimulator.hpp"

namespace nappaw {
namespace {

// With P at 100 and a window top at 300, the standing point is 0.44 P above the top, y 256, and
// the hanging point 0.34 P below it, y 334. The 78 in the expected values is the distance between
// them.
constexpr double kClimbP = 100;
constexpr double kClimbW = 1200;
constexpr double kClimbH = 800;

using Climbing = WindowClimbStepResult::Climbing;
using Finished = WindowClimbStepResult::Finished;
using WindowMoved = WindowClimbStepResult::WindowMoved;
using Lost = WindowClimbStepResult::Lost;

// The anchor starts out lying, so a sitting posture in a result can only come from the climb. Its
// offset of 300 puts x at 500 for the default window.
WindowClimbSimulator climbFrom(double dropProgress, double swingAngle, Rect window = {200, 300, 600, 400}) {
    WindowHangSimulator hang;
    hang.dropProgress = dropProgress;
    hang.swingAngle = swingAngle;
    const WindowPerchAnchor anchor{9, window, 300, WindowRestPosture::lying};
    return WindowClimbSimulator::fromHang(hang, anchor);
}

TEST(WindowClimbSimulator, StartsFromTheHang) {
    const WindowClimbSimulator sim = climbFrom(1.3, -2.5);
    // A drop progress past the end, here 1.3, is limited to 1, while the swing angle is taken over
    // as it is.
    EXPECT_EQ(sim.startDropProgress, 1);
    EXPECT_EQ(sim.startSwingAngle, -2.5);
    EXPECT_EQ(sim.elapsed, 0);
    EXPECT_EQ(sim.lastWindowRect, (Rect{200, 300, 600, 400}));
}

TEST(WindowClimbSimulator, RisesFromTheHangOntoTheTopAndSits) {
    WindowClimbSimulator sim = climbFrom(1, 3);
    const Rect window = sim.anchor.windowRect;
    // 0.16 s is half of the 0.32 s climb. The rise left to do is 78 times 0.5 to the power 2.4,
    // about 14.8, which gives y 270.8; the swing fades with the square of the remaining half, from
    // 3 to 0.75.
    WindowClimbStepResult r = sim.step(false, 0.16, window, kClimbP, kClimbW, kClimbH);
    ASSERT_TRUE(std::holds_alternative<Climbing>(r.value));
    const Climbing half = std::get<Climbing>(r.value);
    EXPECT_NEAR(half.point.x, 500, 1e-9);
    EXPECT_NEAR(half.point.y, 256 + 78 * std::pow(0.5, 2.4), 1e-9);
    EXPECT_NEAR(half.swingAngle, 0.25 * 3, 1e-9);
    // Halfway the height loses 0.052 and the width gains three quarters of that, so the drawing is
    // about 1.039 by 0.948.
    EXPECT_NEAR(half.scale.width, 1 + 0.75 * 0.052, 1e-9);
    EXPECT_NEAR(half.scale.height, 1 - 0.052, 1e-9);

    r = sim.step(false, 0.16, window, kClimbP, kClimbW, kClimbH);
    ASSERT_TRUE(std::holds_alternative<Finished>(r.value));
    const Finished done = std::get<Finished>(r.value);
    EXPECT_EQ(done.anchor.restPosture, WindowRestPosture::sitting);
    EXPECT_EQ(done.anchor.windowID, 9u);
    EXPECT_EQ(done.standPoint, (Point{500, 256}));
}

TEST(WindowClimbSimulator, ReduceMotionFinishesInTheFirstStep) {
    WindowClimbSimulator sim = climbFrom(1, 3);
    const WindowClimbStepResult r = sim.step(true, 1.0 / 60, sim.anchor.windowRect, kClimbP, kClimbW, kClimbH);
    ASSERT_TRUE(std::holds_alternative<Finished>(r.value));
    EXPECT_EQ(std::get<Finished>(r.value).anchor.restPosture, WindowRestPosture::sitting);
    EXPECT_EQ(std::get<Finished>(r.value).standPoint, (Point{500, 256}));
}

struct MoveCase {
    Point move;
    bool moved;
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.move.x << "," << c.move.y; }

class ClimbWindowMove : public ::testing::TestWithParam<MoveCase> {};

TEST_P(ClimbWindowMove, AMoveOf2Point2EndsTheClimb) {
    const MoveCase c = GetParam();
    WindowClimbSimulator sim = climbFrom(1, 0);
    const Rect moved = sim.anchor.windowRect.offsetBy(c.move.x, c.move.y);
    const WindowClimbStepResult r = sim.step(false, 1.0 / 60, moved, kClimbP, kClimbW, kClimbH);
    if (c.moved) {
        ASSERT_TRUE(std::holds_alternative<WindowMoved>(r.value));
        EXPECT_NEAR(std::get<WindowMoved>(r.value).delta.x, c.move.x, 1e-9);
        EXPECT_NEAR(std::get<WindowMoved>(r.value).delta.y, c.move.y, 1e-9);
        EXPECT_EQ(std::get<WindowMoved>(r.value).anchor.windowRect, moved);
    } else {
        EXPECT_TRUE(std::holds_alternative<Climbing>(r.value));
    }
    // The new rectangle is remembered whether or not the move ended the climb.
    EXPECT_EQ(sim.lastWindowRect, moved);
}

INSTANTIATE_TEST_SUITE_P(Table, ClimbWindowMove,
                         ::testing::Values(MoveCase{{2.2, 0}, true}, MoveCase{{2.1, 0}, false},
                                           MoveCase{{0, -2.2}, true}, MoveCase{{1.5, 1.5}, false},
                                           MoveCase{{1.6, 1.6}, true}));

struct LostCase {
    Rect window;
    bool lost;
};

void PrintTo(const LostCase& c, std::ostream* os) {
    *os << c.window.minX() << "," << c.window.minY() << "," << c.window.width() << "x" << c.window.height();
}

class ClimbLost : public ::testing::TestWithParam<LostCase> {};

TEST_P(ClimbLost, AnUnusableOrTooHighWindowLosesTheClimb) {
    const LostCase c = GetParam();
    // The anchor and the step get the same rectangle, so no WindowMoved result can hide the one
    // being tested.
    WindowClimbSimulator sim = climbFrom(1, 0, c.window);
    const WindowClimbStepResult r = sim.step(false, 1.0 / 60, c.window, kClimbP, kClimbW, kClimbH);
    EXPECT_EQ(std::holds_alternative<Lost>(r.value), c.lost);
}

INSTANTIATE_TEST_SUITE_P(Table, ClimbLost,
                         ::testing::Values(LostCase{{200, 86, 600, 400}, false},   // exactly 0.86 P
                                           LostCase{{200, 85, 600, 400}, true},
                                           LostCase{{200, 300, 219, 400}, true},   // too narrow
                                           LostCase{{200, 300, 600, 119}, true},   // too low
                                           LostCase{{200, 780, 600, 400}, true})); // top near the bottom

}  // namespace
}  // namespace nappaw
