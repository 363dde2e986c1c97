/*
 * Drives WindowHangSimulator frame by frame with a window that rests, is dragged, is shaken or
 * becomes too small, and checks how the hang ends. begin sets the starting state from an anchor,
 * and each step takes the window's present rectangle, updates timers, smoothed velocity and drop
 * progress, and returns Hanging, Climb or Fall. A window at rest leads to a climb or a plain fall,
 * while fast or shaking motion throws the pet off. Some tests write the simulator's fields before
 * stepping, to start just short of a limit instead of playing all the frames before it.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <variant>

#include "windows/WindowHangSimulator.hpp"

namespace nappaw {
namespace {

constexpr double kHangP = 100;
constexpr double kHangW = 1200;
constexpr double kHangH = 800;
constexpr double kHangFrame = 1.0 / 60;

// With P at 100, the offset of 300 puts the pet at x 500, well inside the window, so it isn't
// clamped unless a test changes it.
WindowPerchAnchor hangAnchor(Rect window = {200, 300, 600, 400}) {
    return WindowPerchAnchor{7, window, 300, WindowRestPosture::sitting};
}

using Hanging = WindowHangStepResult::Hanging;
using Climb = WindowHangStepResult::Climb;
using Fall = WindowHangStepResult::Fall;

TEST(WindowHangSimulator, BeginsOnTheEdgeOrFullyDropped) {
    const WindowPerchAnchor a = hangAnchor();
    const WindowHangSimulator edge = WindowHangSimulator::begin(a, false, {120, -40});
    EXPECT_EQ(edge.anchor, a);
    EXPECT_EQ(edge.dropProgress, 0);
    EXPECT_EQ(edge.smoothedVelocity, (Point{120, -40}));
    EXPECT_EQ(edge.lastSampledRect, a.windowRect);
    EXPECT_EQ(edge.horizontalShakeDetector, WindowHorizontalShakeDetector{});
    EXPECT_EQ(edge.totalHangDuration, 0);
    // The second argument chooses the start: false begins on the edge with progress 0, true skips
    // the drop and begins at 1.
    EXPECT_EQ(WindowHangSimulator::begin(a, true, {}).dropProgress, 1);
}

struct VelocityCase {
    Point delta;
    double dt;
    Point expected;
};

void PrintTo(const VelocityCase& c, std::ostream* os) { *os << c.delta.x << "," << c.delta.y << "_over_" << c.dt; }

class HangRecentVelocity : public ::testing::TestWithParam<VelocityCase> {};

TEST_P(HangRecentVelocity, FromTheLastMove) {
    const VelocityCase c = GetParam();
    const Point v = WindowHangSimulator::recentWindowVelocity(c.delta, c.dt);
    EXPECT_NEAR(v.x, c.expected.x, 1e-9);
    EXPECT_NEAR(v.y, c.expected.y, 1e-9);
}

// Frames of 1 ms or less give no velocity, and shorter frames than 1/120 s count as 1/120 s, so 1
// pt in 4 ms is 120 pt/s and not 250. Each axis is limited to 2400 pt/s, and a NaN gives zero on
// both axes.
INSTANTIATE_TEST_SUITE_P(
    Table, HangRecentVelocity,
    ::testing::Values(VelocityCase{{10, 5}, 0.0005, {0, 0}},            // no real frame behind it
                      VelocityCase{{10, 5}, 0.001, {0, 0}},
                      VelocityCase{{1, -2}, 0.004, {120, -240}},       // divided by 1/120 s, not 4 ms
                      VelocityCase{{100, -100}, 1.0 / 60, {2400, -2400}},  // 6000 limited
                      VelocityCase{{10, 0}, 1.0 / 60, {600, 0}},
                      VelocityCase{{NAN, 0}, 1.0 / 60, {0, 0}}));

TEST(WindowHangSimulator, StillWindowClimbsAfterTheStillTime) {
    WindowHangSimulator sim = WindowHangSimulator::begin(hangAnchor(), false, {});
    const Rect window = sim.anchor.windowRect;
    for (int i = 1; i <= 21; ++i) {  // 0.35 s
        const WindowHangStepResult r = sim.step(false, kHangFrame, window, kHangP, kHangW, kHangH);
        ASSERT_TRUE(std::holds_alternative<Hanging>(r.value)) << i;
    }
    // After 21 frames the window has been still for just 0.35 s and the pet still hangs; the 22nd
    // frame brings it to about 0.367 s and starts the climb.
    const WindowHangStepResult r = sim.step(false, kHangFrame, window, kHangP, kHangW, kHangH);
    ASSERT_TRUE(std::holds_alternative<Climb>(r.value));
    EXPECT_EQ(std::get<Climb>(r.value).anchor.windowRect, window);
    EXPECT_EQ(std::get<Climb>(r.value).anchor.windowID, 7u);
}

struct StillEndCase {
    double windowTop;
    double hangSecondsBefore;
    double peakEnergyBefore;
    bool climbs;
};

void PrintTo(const StillEndCase& c, std::ostream* os) {
    *os << "top" << c.windowTop << "_after" << c.hangSecondsBefore << "s_peak" << c.peakEnergyBefore;
}

class HangStillEnd : public ::testing::TestWithParam<StillEndCase> {};

// The same still window ends the hang in a climb or in a fall without speed. The fall is chosen
// when there is too little room above the window, the hang has lasted too long or the shaking
// before was too strong.
TEST_P(HangStillEnd, ClimbsOnlyAfterAShortCalmHangWithHeadroom) {
    const StillEndCase c = GetParam();
    WindowHangSimulator sim = WindowHangSimulator::begin(hangAnchor({200, c.windowTop, 600, 400}), false, {});
    sim.totalHangDuration = c.hangSecondsBefore;
    sim.peakShakeEnergy = c.peakEnergyBefore;
    // Puts the still timer at its limit, so the single step below must end the hang one way or the
    // other.
    sim.stillDuration = 0.35;
    const WindowHangStepResult r = sim.step(false, kHangFrame, sim.anchor.windowRect, kHangP, kHangW, kHangH);
    if (c.climbs) {
        EXPECT_TRUE(std::holds_alternative<Climb>(r.value));
    } else {
        ASSERT_TRUE(std::holds_alternative<Fall>(r.value));
        EXPECT_EQ(std::get<Fall>(r.value), (Fall{Point{0, 0}, false}));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, HangStillEnd,
                         ::testing::Values(StillEndCase{300, 0, 0, true},
                                           StillEndCase{86, 0, 0, true},       // exactly 0.86 P
                                           StillEndCase{50, 0, 0, false},      // 0.5 P: no room above
                                           StillEndCase{300, 6.4, 0, true},
                                           StillEndCase{300, 6.49, 0, false},  // reaches 6.5 s this step
                                           StillEndCase{300, 0, 0.73, true},
                                           StillEndCase{300, 0, 0.74, false}));

TEST(WindowHangSimulator, SteadyFastDragThrowsThePetOff) {
    // 1400 pt/s to the right; the throw comes once raw and smoothed speed have both stayed
    // at 1360 pt/s or more for 0.045 s.
    WindowHangSimulator sim = WindowHangSimulator::begin(hangAnchor({100, 300, 600, 400}), false, {});
    Rect window = sim.anchor.windowRect;
    // -1 means that no fast frame has been seen yet.
    double fastSince = -1;
    double t = 0;
    for (int i = 0; i < 60; ++i) {
        window = window.offsetBy(1400 * kHangFrame, 0);
        t += kHangFrame;
        // The width of 5000 keeps the window inside: at 23.3 pt a frame it travels up to 1400 pt
        // in the 60 frames, more than kHangW would leave room for.
        const WindowHangStepResult r = sim.step(false, kHangFrame, window, kHangP, 5000, kHangH);
        // The raw speed is 1400 from the first frame, but the smoothed speed starts at zero and
        // needs some frames to reach 1360. The time noted is the start of the first frame that
        // gets there, as that whole frame already counts as fast.
        if (fastSince < 0 && std::hypot(sim.smoothedVelocity.x, sim.smoothedVelocity.y) >= 1360) fastSince = t - kHangFrame;
        if (std::holds_alternative<Fall>(r.value)) {
            const Fall f = std::get<Fall>(r.value);
            EXPECT_TRUE(f.shakenOff);
            EXPECT_GE(sim.highSpeedDuration, 0.045);
            ASSERT_GE(fastSince, 0);
            // Two fast frames make only 0.033 s, short of 0.045, so the third one throws, 0.05 s
            // after the fast stretch began.
            EXPECT_NEAR(t - fastSince, 0.05, 1e-9);  // three frames of 1/60 s
            EXPECT_NEAR(f.velocity.x, sim.smoothedVelocity.x * 0.34, 1e-9);
            EXPECT_NEAR(f.velocity.y, 0, 1e-9);
            return;
        }
        EXPECT_TRUE(std::holds_alternative<Hanging>(r.value)) << i;
    }
    FAIL() << "never thrown off";
}

TEST(WindowHangSimulator, SteadyDragBelowTheFlingSpeedKeepsThePet) {
    WindowHangSimulator sim = WindowHangSimulator::begin(hangAnchor({100, 300, 600, 400}), false, {});
    Rect window = sim.anchor.windowRect;
    for (int i = 0; i < 60; ++i) {
        window = window.offsetBy(1300 * kHangFrame, 0);
        const WindowHangStepResult r = sim.step(false, kHangFrame, window, kHangP, 5000, kHangH);
        // One second of dragging is far longer than the still time, so this also shows that a
        // moving window doesn't start a climb.
        ASSERT_TRUE(std::holds_alternative<Hanging>(r.value)) << i;
        // The first frames are left out because the smoothed velocity is still building up from
        // zero.
        if (i > 10) {
            EXPECT_EQ(std::get<Hanging>(r.value).facingLeft, std::optional<bool>(false));
        }
    }
}

struct ReleaseCase {
    Point smoothed;
    bool usable;
    Fall expected;
};

void PrintTo(const ReleaseCase& c, std::ostream* os) {
    *os << c.smoothed.x << "," << c.smoothed.y << (c.usable ? "_shaken" : "_lost");
}

class HangRelease : public ::testing::TestWithParam<ReleaseCase> {};

// Reaches the Fall in two ways. A usable window gets a throw by speed, with shakenOff true; a
// window made 219 wide is lost, with shakenOff false. Both must scale the smoothed velocity in the
// same manner.
TEST_P(HangRelease, ReleaseVelocityIsScaledAndLimited) {
    const ReleaseCase c = GetParam();
    WindowHangSimulator sim = WindowHangSimulator::begin(hangAnchor(), true, c.smoothed);
    // Moves the window just as far as the starting velocity covers in one frame. At 1000 pt/s the
    // raw speed then equals the smoothed one, and smoothing leaves it unchanged.
    Rect window = sim.anchor.windowRect.offsetBy(c.smoothed.x * kHangFrame, c.smoothed.y * kHangFrame);
    if (c.usable) {
        // 0.04 s plus this frame's 0.0167 s passes the 0.045 s a throw needs.
        sim.highSpeedDuration = 0.04;  // one more fast frame throws
    } else {
        window.size.width = 219;
    }
    const WindowHangStepResult r = sim.step(false, kHangFrame, window, kHangP, 100000, 100000);
    ASSERT_TRUE(std::holds_alternative<Fall>(r.value));
    const Fall f = std::get<Fall>(r.value);
    EXPECT_EQ(f.shakenOff, c.expected.shakenOff);
    EXPECT_NEAR(f.velocity.x, c.expected.velocity.x, 1e-6);
    EXPECT_NEAR(f.velocity.y, c.expected.velocity.y, 1e-6);
}

// Sideways speed is kept at 0.34 and vertical speed at 0.28, so 1000 pt/s becomes 340 or 280, and
// the outcome is limited to 880. The raw limit of 2400 alone would give 816 sideways, so the large
// cases need the faster smoothed velocity set by begin.
INSTANTIATE_TEST_SUITE_P(Table, HangRelease,
                         ::testing::Values(ReleaseCase{{10000, 0}, true, Fall{{880, 0}, true}},  // 3400 limited
                                           ReleaseCase{{0, 10000}, true, Fall{{0, 880}, true}},
                                           ReleaseCase{{0, 1000}, false, Fall{{0, 280}, false}},
                                           ReleaseCase{{1000, 0}, false, Fall{{340, 0}, false}}));

TEST(WindowHangSimulator, ShakingTheWindowThrowsThePetOff) {
    // Side to side, 30 pt each way in three frames: a shake, long before the pet could climb.
    WindowHangSimulator sim = WindowHangSimulator::begin(hangAnchor(), false, {});
    Rect window = sim.anchor.windowRect;
    // 10 pt a frame is 600 pt/s, too slow for a throw by speed, so only the changes of direction
    // can do it. They come with i at 3, 6 and 9, the third about 0.17 s into the hang.
    for (int i = 0; i < 120; ++i) {
        const double dir = (i / 3) % 2 == 0 ? 1 : -1;
        window = window.offsetBy(dir * 10, 0);
        const WindowHangStepResult r = sim.step(false, kHangFrame, window, kHangP, kHangW, kHangH);
        if (std::holds_alternative<Fall>(r.value)) {
            EXPECT_TRUE(std::get<Fall>(r.value).shakenOff);
            EXPECT_LT(sim.totalHangDuration, 0.5);
            return;
        }
        ASSERT_TRUE(std::holds_alternative<Hanging>(r.value)) << i;
    }
    FAIL() << "never shaken off";
}

TEST(WindowHangSimulator, DropsFromTheEdgeIntoTheHang) {
    WindowHangSimulator sim = WindowHangSimulator::begin(hangAnchor(), false, {});
    const Rect window = sim.anchor.windowRect;
    WindowHangStepResult r = sim.step(false, 0.05, window, kHangP, kHangW, kHangH);
    ASSERT_TRUE(std::holds_alternative<Hanging>(r.value));
    // 0.05 / 0.11 of the way from 0.44 P above the edge to 0.34 P below it.
    EXPECT_NEAR(std::get<Hanging>(r.value).point.y, 300 - 44 + 78 * (0.05 / 0.11), 1e-9);
    EXPECT_NEAR(std::get<Hanging>(r.value).point.x, 500, 1e-9);
    r = sim.step(false, 0.05, window, kHangP, kHangW, kHangH);
    // Three steps of 0.05 s make 0.15 s, more than the 0.11 s the drop takes, so progress must
    // stop at 1. It is also less than the still time, so the pet is still hanging.
    r = sim.step(false, 0.05, window, kHangP, kHangW, kHangH);
    ASSERT_TRUE(std::holds_alternative<Hanging>(r.value));
    EXPECT_EQ(sim.dropProgress, 1);
    EXPECT_NEAR(std::get<Hanging>(r.value).point.y, 300 + 34, 1e-9);
}

// A step counts for at least 1/240 s and at most 0.05 s, so a long pause can't use up the still or
// hang time at once and a zero step still moves time on.
TEST(WindowHangSimulator, StepTimeIsClamped) {
    WindowHangSimulator sim = WindowHangSimulator::begin(hangAnchor(), false, {});
    sim.step(false, 1.0, sim.anchor.windowRect, kHangP, kHangW, kHangH);
    EXPECT_DOUBLE_EQ(sim.totalHangDuration, 0.05);
    sim.step(false, 0, sim.anchor.windowRect, kHangP, kHangW, kHangH);
    EXPECT_DOUBLE_EQ(sim.totalHangDuration, 0.05 + 1.0 / 240);
}

TEST(WindowHangSimulator, ReduceMotionNeitherSwingsNorStretches) {
    for (const bool reduce : {false, true}) {
        WindowHangSimulator sim = WindowHangSimulator::begin(hangAnchor(), true, {});
        Rect window = sim.anchor.windowRect;
        // Only a starting value; the first pass of the loop replaces it.
        WindowHangStepResult r{Fall{}};
        for (int i = 0; i < 10; ++i) {
            window = window.offsetBy(4, 0);  // 240 pt/s sideways
            r = sim.step(reduce, kHangFrame, window, kHangP, kHangW, kHangH);
            ASSERT_TRUE(std::holds_alternative<Hanging>(r.value));
        }
        // Reduced motion must give exactly zero swing and a scale of 1, not just small values.
        // Otherwise the drawing is stretched taller and narrower while the lag points against the
        // movement.
        const Hanging h = std::get<Hanging>(r.value);
        if (reduce) {
            EXPECT_EQ(h.swingAngle, 0);
            EXPECT_EQ(h.scale, (Size{1, 1}));
            EXPECT_EQ(sim.horizontalLag, 0);
        } else {
            EXPECT_NE(h.swingAngle, 0);
            EXPECT_GT(h.scale.height, 1);
            EXPECT_LT(h.scale.width, 1);
            EXPECT_LT(sim.horizontalLag, 0);  // trails the window moving right
        }
    }
}

TEST(WindowHangSimulator, SwingAndScaleStayInTheirBounds) {
    // Violent vertical and sideways jolts must never push the drawing past its limits.
    WindowHangSimulator sim = WindowHangSimulator::begin(hangAnchor(), true, {});
    Rect window = sim.anchor.windowRect;
    for (int i = 0; i < 40; ++i) {
        // Swings of 15 pt at 900 pt/s stay below the fling speed. Turning round on every frame
        // strains the lag and the swing the most.
        const double dx = (i % 2 == 0 ? 1 : -1) * 15.0;
        window = window.offsetBy(dx, i % 2 == 0 ? -6 : 6);
        WindowHangStepResult r = sim.step(false, kHangFrame, window, kHangP, kHangW, kHangH);
        // A Fall carries no swing or scale, so the checks end with the hang.
        if (!std::holds_alternative<Hanging>(r.value)) break;
        const Hanging h = std::get<Hanging>(r.value);
        EXPECT_LE(std::abs(h.swingAngle), 4);
        EXPECT_GE(h.scale.width, 0.925);
        EXPECT_LE(h.scale.height, 1.075);
        EXPECT_LE(std::abs(sim.horizontalLag), 6);
    }
}

TEST(WindowHangSimulator, TakesTheWindowAndClampsTheOffset) {
    WindowPerchAnchor a = hangAnchor();
    a.anchorOffsetX = 5;  // too near the left end: the title bar's buttons
    WindowHangSimulator sim = WindowHangSimulator::begin(a, false, {});
    const Rect moved{210, 300, 600, 400};
    sim.step(false, kHangFrame, moved, kHangP, kHangW, kHangH);
    EXPECT_EQ(sim.anchor.windowRect, moved);
    EXPECT_EQ(sim.lastSampledRect, moved);
    // The left end keeps 0.6 P plus 92 pt free, so with P at 100 the offset of 5 is raised to 152.
    // The anchor also takes over the moved rectangle in the same step.
    EXPECT_EQ(sim.anchor.anchorOffsetX, 0.6 * kHangP + 92);
}

}  // namespace
}  // namespace nappaw
