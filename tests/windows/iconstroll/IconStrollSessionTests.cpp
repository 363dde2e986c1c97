// The icon stroll's frame-by-frame gesture: hop, walk, rub or charge, bump and recoil.
#include <gtest/gtest.h>

#include <cmath>

#include "windows/DesktopIconStrollSession.hpp"

namespace nappaw {
namespace {

using Kind = DesktopIconStrollSession::Phase::Kind;

constexpr double kP = 100;        // pet size
constexpr double kWidth = 1440;   // canvas width
constexpr double kFloorY = 800;   // standing height on the floor
constexpr double kHopX = 1100;    // where a hop down lands

// Starts a session directly in the given phase. The approach point is at x 500 and the bump hits
// at 476, 24 pt further left.
DesktopIconStrollSession sessionFor(DesktopIconInteractionKind kind, DesktopIconStrollSession::Phase phase,
                                    bool iconSideIsLeft = true) {
    DesktopIconStrollSession s;
    s.target = {500, 476, iconSideIsLeft, kind};
    s.phase = phase;
    return s;
}

// The position goes in with each call and comes back in the result, so a test can place the pet
// anywhere. A run of moving steps must feed x and y back in.
DesktopIconStrollStepResult stepAt(DesktopIconStrollSession& s, double x, double y, double dt = 1.0 / 60,
                                   bool reduceMotion = false) {
    return s.step(reduceMotion, dt, x, y, kFloorY, kHopX, kP, kWidth);
}

// The flags are what the single step must report for that kind of interaction.
struct ReduceMotionCase {
    DesktopIconInteractionKind kind;
    bool rubStarted;
    bool bumpImpact;
};

class IconStrollReduceMotion : public ::testing::TestWithParam<ReduceMotionCase> {};

TEST_P(IconStrollReduceMotion, FinishesInTheFirstStepAtTheApproachPoint) {
    auto s = sessionFor(GetParam().kind, DesktopIconStrollSession::Phase::hopToFloor());
    const auto before = s.phase;
    // One frame takes the pet from (1200, 300) to (500, 800), skipping the hop and the walk.
    const auto r = stepAt(s, 1200, 300, 1.0 / 60, true);
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.rubStarted, GetParam().rubStarted);
    EXPECT_EQ(r.bumpImpact, GetParam().bumpImpact);
    EXPECT_DOUBLE_EQ(r.x, 500);
    EXPECT_DOUBLE_EQ(r.y, kFloorY);
    EXPECT_TRUE(r.facingLeft);
    // Even the bump reports its impact without a contact event here.
    EXPECT_FALSE(r.contactEvent);
    EXPECT_EQ(s.phase, before);  // no recoil, no phase change
}

INSTANTIATE_TEST_SUITE_P(Kinds, IconStrollReduceMotion,
                         ::testing::Values(ReduceMotionCase{DesktopIconInteractionKind::rub, true, false},
                                           ReduceMotionCase{DesktopIconInteractionKind::bumpAndBounce, false, true}));

TEST(IconStrollSession, HopMovesAlongTheLineAndLandsWithinTwelvePoints) {
    auto s = sessionFor(DesktopIconInteractionKind::rub, DesktopIconStrollSession::Phase::hopToFloor());
    // 300 pt right, 400 pt up of the landing point: 500 pt away, 52 pt this frame.
    const auto r = stepAt(s, kHopX - 300, kFloorY - 400, 0.1);
    // The direction is (300, 400) / 500, or (0.6, 0.8), so 52 pt of travel ends at (831.2, 441.6).
    EXPECT_NEAR(r.x, kHopX - 300 + 0.6 * 52, 1e-9);
    EXPECT_NEAR(r.y, kFloorY - 400 + 0.8 * 52, 1e-9);
    EXPECT_FALSE(r.facingLeft);  // the hop goes right
    EXPECT_EQ(r.scale, (Size{0.97, 1.04}));
    EXPECT_EQ(s.phase.kind, Kind::hopToFloor);

    // At the default frame time the hop covers about 8.7 pt, less than the 11.4 left, so it is the
    // landing distance that snaps the pet onto the point.
    const auto landed = stepAt(s, kHopX - 7, kFloorY - 9);  // hypot 11.4
    EXPECT_TRUE(landed.contactEvent);
    EXPECT_DOUBLE_EQ(landed.x, kHopX);
    EXPECT_DOUBLE_EQ(landed.y, kFloorY);
    EXPECT_EQ(s.phase.kind, Kind::walkToApproach);
}

TEST(IconStrollSession, HopTargetIsKeptOffTheCanvasEdge) {
    auto s = sessionFor(DesktopIconInteractionKind::rub, DesktopIconStrollSession::Phase::hopToFloor());
    // Calls step itself because stepAt always passes kHopX, and this test needs a landing point
    // beyond the left edge.
    const auto r = s.step(false, 1.0 / 60, 47, kFloorY, kFloorY, -200, kP, kWidth);
    EXPECT_DOUBLE_EQ(r.x, 46);  // 0.46 × P; 1 pt away counts as landed
    EXPECT_TRUE(r.contactEvent);
}

TEST(IconStrollSession, WalkSwaysTowardTheApproachPointAndStartsTheRubThere) {
    auto s = sessionFor(DesktopIconInteractionKind::rub, DesktopIconStrollSession::Phase::walkToApproach());
    const auto r = stepAt(s, 800, kFloorY, 0.1);
    // 235 pt per second over 0.1 s.
    EXPECT_DOUBLE_EQ(r.x, 800 - 23.5);
    EXPECT_TRUE(r.facingLeft);
    // The sway follows the x passed in, not the time or the x after the move. At 800 the sine is
    // about 0.035; at 776.5 it would be about -0.56, far outside the tolerance.
    const double w = std::sin(0.11 * 800);
    EXPECT_NEAR(r.tilt, 1.4 * w, 1e-9);
    EXPECT_NEAR(r.scale.width, 1 + 0.022 * w, 1e-9);
    EXPECT_NEAR(r.scale.height, 1 - 0.022 * w, 1e-9);

    // The walk covers only about 3.9 pt in this frame, so 7 pt away already counts as arrived, and
    // x snaps to the approach point.
    const auto arrived = stepAt(s, 507, kFloorY);
    EXPECT_DOUBLE_EQ(arrived.x, 500);
    EXPECT_TRUE(arrived.rubStarted);
    EXPECT_EQ(s.phase, DesktopIconStrollSession::Phase::rubGesture(0));
}

TEST(IconStrollSession, BumpImpactFiresOnlyAtTheFirstImpact) {
    auto s = sessionFor(DesktopIconInteractionKind::bumpAndBounce, DesktopIconStrollSession::Phase::bumpCharge());
    const auto charge = stepAt(s, 520, kFloorY, 0.01);
    // 330 pt per second over 0.01 s, towards the hit point at 476.
    EXPECT_DOUBLE_EQ(charge.x, 520 - 3.3);
    EXPECT_DOUBLE_EQ(charge.tilt, 2.6);

    // The 4 pt left are less than the 5.5 pt of one frame, and the pet stops exactly at 476
    // instead of running past it.
    const auto hit = stepAt(s, 480, kFloorY);
    EXPECT_TRUE(hit.bumpImpact);
    EXPECT_TRUE(hit.contactEvent);
    EXPECT_DOUBLE_EQ(hit.x, 476);
    EXPECT_DOUBLE_EQ(hit.tilt, -3.6);
    EXPECT_EQ(s.phase, DesktopIconStrollSession::Phase::bumpRecoil(0, 476, 504));  // window on the left: back right
    // The flag belongs to the session, not the phase, so setting the phase again below does not
    // clear it.
    EXPECT_TRUE(s.didFireImpactEvent);

    // A second charge in the same stroll touches but does not fire the impact again.
    s.phase = DesktopIconStrollSession::Phase::bumpCharge();
    const auto again = stepAt(s, 478, kFloorY);
    EXPECT_TRUE(again.contactEvent);
    EXPECT_FALSE(again.bumpImpact);
}

// Steps at dt until the session finishes; the number of steps before the finishing one.
int stepsUntilFinished(DesktopIconStrollSession& s, double dt) {
    for (int i = 0; i < 10000; ++i) {
        // The position stays at 500 throughout, so the gesture has to end by its elapsed time, not
        // by how far the pet has moved.
        const auto r = stepAt(s, 500, kFloorY, dt);
        // The finishing step returns before the limits on scale and tilt are checked, so they
        // cover only the steps before it.
        if (r.finished) return i;
        for (double v : {r.scale.width, r.scale.height}) {
            EXPECT_GE(v, 0.925);
            EXPECT_LE(v, 1.075);
        }
        EXPECT_LE(std::abs(r.tilt), 4.0);
    }
    // A session that never finishes gives -1, which the length test turns into -0.01 s and fails,
    // instead of looping forever.
    return -1;
}

struct DurationCase {
    DesktopIconStrollSession::Phase phase;
    double seconds;
};

class IconStrollGestureLength : public ::testing::TestWithParam<DurationCase> {};

TEST_P(IconStrollGestureLength, LastsItsSecondsOfSteps) {
    // The kind is rub for both rows, so the recoil must run from its phase alone.
    auto s = sessionFor(DesktopIconInteractionKind::rub, GetParam().phase);
    const double dt = 0.01;
    const int steps = stepsUntilFinished(s, dt);
    // The finishing step is the one whose elapsed time reaches the length.
    EXPECT_NEAR(steps * dt, GetParam().seconds, dt + 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Gestures, IconStrollGestureLength,
                         ::testing::Values(DurationCase{DesktopIconStrollSession::Phase::rubGesture(0), 1.28},
                                           DurationCase{DesktopIconStrollSession::Phase::bumpRecoil(0, 476, 504), 0.92}));

TEST(IconStrollSession, RubLeansIntoTheWindowMidway) {
    auto s = sessionFor(DesktopIconInteractionKind::rub, DesktopIconStrollSession::Phase::rubGesture(0));
    const auto r = stepAt(s, 480, kFloorY, 0.64);  // q = 0.5: w = 0, l = 1
    // Fed 480, the rub still returns the approach point; the lean shows in the offset, not in x.
    // With the sway at zero, the numbers below are the lean alone.
    EXPECT_DOUBLE_EQ(r.x, 500);
    EXPECT_NEAR(r.tilt, 2.4, 1e-9);
    EXPECT_NEAR(r.offset.width, 5.2, 1e-9);
    EXPECT_NEAR(r.offset.height, 2, 1e-9);
    EXPECT_NEAR(r.scale.width, 1.036, 1e-9);
    EXPECT_NEAR(r.scale.height, 0.958, 1e-9);
}

TEST(IconStrollSession, RecoilSettlesNearTheRestPoint) {
    auto s = sessionFor(DesktopIconInteractionKind::bumpAndBounce,
                        DesktopIconStrollSession::Phase::bumpRecoil(0, 476, 504));
    // One long step reaches 0.9 s of the 0.92 s recoil, by which time the pet must be within 0.1
    // pt of its rest point.
    const auto r = stepAt(s, 476, kFloorY, 0.9);
    EXPECT_NEAR(r.x, 504, 0.1);
}

TEST(IconStrollSession, AnApproachPointAtZeroIsKeptOffTheEdge) {
    auto s = sessionFor(DesktopIconInteractionKind::rub, DesktopIconStrollSession::Phase::walkToApproach());
    s.target.approachX = 0;
    const auto r = stepAt(s, 50, kFloorY);
    // The approach point is held to 46 as the hop target is, and the rub starts there; 50 is close
    // enough to arrive.
    EXPECT_DOUBLE_EQ(r.x, 46);
    EXPECT_TRUE(r.rubStarted);
}

TEST(IconStrollSession, AWholeBumpStrollFiresEachEventOnce) {
    auto s = sessionFor(DesktopIconInteractionKind::bumpAndBounce, DesktopIconStrollSession::Phase::hopToFloor(), false);
    double x = 1300;
    double y = 400;
    int contacts = 0;
    int impacts = 0;
    int rubs = 0;
    bool finished = false;
    // The cap is about 33 s of frames. The stroll needs roughly 4.4 s: 0.9 for the hop, 2.6 for
    // the walk, 0.1 for the charge and 0.9 for the recoil.
    for (int i = 0; i < 2000 && !finished; ++i) {
        const auto r = stepAt(s, x, y);
        x = r.x;
        y = r.y;
        // Each flag adds 0 or 1, so an event repeated on a later frame would raise the total.
        contacts += r.contactEvent;
        impacts += r.bumpImpact;
        rubs += r.rubStarted;
        finished = r.finished;
    }
    EXPECT_TRUE(finished);
    EXPECT_EQ(contacts, 2);  // the landing and the hit
    EXPECT_EQ(impacts, 1);
    EXPECT_EQ(rubs, 0);
    EXPECT_NEAR(x, 476 - 28, 0.5);  // window on the right: thrown back left
}

}  // namespace
}  // namespace nappaw
