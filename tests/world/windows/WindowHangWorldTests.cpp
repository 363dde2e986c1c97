// The hang from a window's top edge in the world: the ledge hang's hold, the hang's start,
// the climb once the window rests, the drop when it is shaken or lost, and the paw.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <numbers>

#include "HangWorldFixture.hpp"
#include "characters/CharacterDirector.hpp"
#include "world/falls/Falls.hpp"
#include "world/windows/WindowPlays.hpp"

namespace nappaw::hangtest {
namespace {

class WindowHangWorld : public HangWorldTest {
protected:
    void SetUp() override { buildWorld(); }
    double petSize() const { return w().petSize(); }
    double standY() const { return windowRect().minY() - 0.44 * petSize(); }
    double hangY() const { return windowRect().minY() + 0.34 * petSize(); }
    void hang(Point delta = {0, 0}) { w().windowPlaysFamily().startWindowHang(anchor(), false, delta, kFrame); }
};

// MARK: - Ledge hang

struct LedgeHoldRow {
    const char* name;
    enum class Flow : std::uint8_t { none, full, withoutHangMovie } flow;
    double hold;
    const char* mark;
};
void PrintTo(const LedgeHoldRow& row, std::ostream* os) { *os << row.name; }

class LedgeHangHold : public WindowHangWorld, public ::testing::WithParamInterface<LedgeHoldRow> {};

TEST_P(LedgeHangHold, HoldsForTheKickBeforeClimbing) {
    const LedgeHoldRow row = GetParam();
    switch (row.flow) {
        case LedgeHoldRow::Flow::none: break;
        case LedgeHoldRow::Flow::full: installFlowClips(); break;
        case LedgeHoldRow::Flow::withoutHangMovie: installFlowClips(2, false); break;
    }
    const double start = w().now();
    w().windowPlaysFamily().startLedgeHang(anchor(), kFrame);
    ASSERT_TRUE(w().windowPlaysFamily().ledgeKickUntil().value());
    EXPECT_NEAR(*w().windowPlaysFamily().ledgeKickUntil().value() - start, row.hold, 1e-9);
    EXPECT_TRUE(logged(row.mark));
    EXPECT_EQ(kind(), K::windowHanging);
    ASSERT_TRUE(w().windowPlaysFamily().windowHangSim());
    EXPECT_EQ(w().windowPlaysFamily().windowHangSim()->dropProgress, 1);  // caught below the edge

    // The window holds still, yet the pet kicks at the ledge until the hold is over.
    EXPECT_FALSE(framesUntil([&] { return kind() != K::windowHanging; }, row.hold - 0.1));
    EXPECT_NEAR(w().petPos().value().y, hangY(), 1e-6);
    EXPECT_TRUE(framesUntil([&] { return kind() == K::windowClimbingUp; }, 0.5));
    EXPECT_GE(w().now(), start + row.hold);
    EXPECT_FALSE(w().windowPlaysFamily().ledgeKickUntil().value());
}

INSTANTIATE_TEST_SUITE_P(
    Table, LedgeHangHold,
    ::testing::Values(LedgeHoldRow{"noFlowClips", LedgeHoldRow::Flow::none, 3.8, "扒边挂住 3.8s 后爬上去"},
                      LedgeHoldRow{"hangAndClimbClips", LedgeHoldRow::Flow::full, 1.2, "扒边挂住 1.2s 后爬上去"},
                      // The kick clip's 2.5 s and a breath.
                      LedgeHoldRow{"noHangMovie", LedgeHoldRow::Flow::withoutHangMovie, 2.9, "扒边挂住 2.9s 后爬上去"}));

TEST_F(WindowHangWorld, LedgeTakeoffIsShortOfTheCatchTowardThePet) {
    const double s = petSize();
    w().setPetPos({1000, 700});
    EXPECT_NEAR(w().windowPlaysFamily().ledgeTakeoffPoint(anchor()), 500 + 0.6 * s, 1e-9);
    w().setPetPos({100, 700});
    EXPECT_NEAR(w().windowPlaysFamily().ledgeTakeoffPoint(anchor()), 500 - 0.6 * s, 1e-9);
    // Near the canvas side the take-off stays 0.48 bodies inside it.
    WindowPerchAnchor nearEdge = anchor();
    nearEdge.windowRect.origin.x = -170;  // the catch at x 30 is held 0.46 bodies in
    w().setPetPos({1000, 700});
    EXPECT_NEAR(w().windowPlaysFamily().ledgeTakeoffPoint(nearEdge), 0.46 * s + 0.6 * s, 1e-9);
    nearEdge.windowRect.origin.x = 1300;  // caught at 1440 - 0.46 bodies; the pet beyond it
    w().setPetPos({1420, 700});
    EXPECT_NEAR(w().windowPlaysFamily().ledgeTakeoffPoint(nearEdge), 1440 - 0.48 * s, 1e-9);
}

TEST_F(WindowHangWorld, LedgeRouteNeedsTheRecordedClipsAndTheRaisedReach) {
    const Point target{500, 400 + 0.34 * petSize()};
    const double s = petSize();
    // Far too high for any leap; a little too high is reached with the ledge's extra reach.
    const Point floor{560, target.y + 1.8 * s + 0.3 * s};
    EXPECT_FALSE(w().windowPlaysFamily().canUseLedgeHangClip(floor.x, floor.y, target, 1.8 * s));  // no flow clips
    installFlowClips();
    EXPECT_TRUE(w().windowPlaysFamily().canUseLedgeHangClip(floor.x, floor.y, target, 1.8 * s));
    EXPECT_FALSE(w().windowPlaysFamily().canUseLedgeHangClip(floor.x, target.y + 1.8 * s + 0.7 * s, target, 1.8 * s));
    w().setFlowWindowMotionEnabled(false);
    EXPECT_FALSE(w().windowPlaysFamily().canUseLedgeHangClip(floor.x, floor.y, target, 1.8 * s));
    w().setFlowWindowMotionEnabled(true);
    reduceMotion.set(true);
    EXPECT_FALSE(w().windowPlaysFamily().canUseLedgeHangClip(floor.x, floor.y, target, 1.8 * s));
}

// MARK: - Starting a hang

struct StartVelocityRow {
    Point delta;
    double dt;
    Point velocity;
};

void PrintTo(const StartVelocityRow& r, std::ostream* os) { *os << r.delta.x << "," << r.delta.y << "_over_" << r.dt; }

class HangStartVelocity : public WindowHangWorld, public ::testing::WithParamInterface<StartVelocityRow> {};

TEST_P(HangStartVelocity, TheWindowsRecentVelocitySeedsTheHang) {
    const StartVelocityRow row = GetParam();
    w().windowPlaysFamily().startWindowHang(anchor(), false, row.delta, row.dt);
    ASSERT_TRUE(w().windowPlaysFamily().windowHangSim());
    EXPECT_NEAR(w().windowPlaysFamily().windowHangSim()->smoothedVelocity.x, row.velocity.x, 1e-9);
    EXPECT_NEAR(w().windowPlaysFamily().windowHangSim()->smoothedVelocity.y, row.velocity.y, 1e-9);
    EXPECT_EQ(w().windowPlaysFamily().windowHangSim()->dropProgress, 0);
    EXPECT_EQ(w().activeWindowPerch(), anchor());
}

INSTANTIATE_TEST_SUITE_P(Table, HangStartVelocity,
                         ::testing::Values(StartVelocityRow{{3, 3}, 0.0005, {0, 0}},
                                           StartVelocityRow{{1, 0}, 0.004, {120, 0}},
                                           StartVelocityRow{{100, 0}, 1.0 / 60, {2400, 0}},
                                           StartVelocityRow{{-5, 2}, 1.0 / 60, {-300, 120}}));

TEST_F(WindowHangWorld, APressNotYetADragIsDroppedWhenTheHangStarts) {
    w().setPetPointerDown(true, w().now());
    const auto token = w().dragResetToken().value();
    hang();
    EXPECT_FALSE(w().isPetPointerDown());
    EXPECT_EQ(w().dragResetToken().value(), token + 1);
}

TEST_F(WindowHangWorld, WithoutAHangClipThePetLooksStartled) {
    hang();
    EXPECT_EQ(w().director().state().value(), CharacterState::poke);
}

// MARK: - The hang in virtual time

TEST_F(WindowHangWorld, AWindowThatRestsIsClimbedAndSatOnAtItsNewPlace) {
    hang({5, 0});
    // The user drags the window right, 5 pt a frame, for half a second; the pet hangs on.
    for (int i = 0; i < 30; ++i) {
        frame([&] { setWindowRect(windowRect().offsetBy(5, 0)); });
        ASSERT_EQ(kind(), K::windowHanging) << i;
        EXPECT_NEAR(w().petPos().value().x, windowRect().minX() + 200, 7);  // trails by at most 6 pt
    }
    EXPECT_GT(w().petPos().value().y, windowRect().minY());  // below the edge
    EXPECT_TRUE(framesUntil([&] { return kind() == K::windowClimbingUp; }, 1));
    EXPECT_TRUE(w().windowPlaysFamily().windowClimbSim());  // no clips: the simulated climb
    EXPECT_FALSE(w().windowPlaysFamily().flowWindowClimb());
    EXPECT_TRUE(framesUntil([&] { return kind() == K::windowPerched; }, 1));
    ASSERT_TRUE(w().activeWindowPerch());
    EXPECT_EQ(w().activeWindowPerch()->windowRect, windowRect());
    EXPECT_EQ(w().activeWindowPerch()->restPosture, WindowRestPosture::sitting);
    EXPECT_NEAR(w().petPos().value().x, 450 + 200, 1e-6);
    EXPECT_NEAR(w().petPos().value().y, standY(), 1e-6);
}

TEST_F(WindowHangWorld, AShakenWindowThrowsThePetOff) {
    // Thrown, not startled: the fall starts at once.
    hang();
    for (int i = 0; i < 60 && kind() == K::windowHanging; ++i) {
        const double dx = (i / 3) % 2 == 0 ? 12 : -12;
        frame([&] { setWindowRect(windowRect().offsetBy(dx, 0)); });
        ASSERT_NE(kind(), K::windowClimbingUp);
    }
    EXPECT_EQ(kind(), K::falling);
    EXPECT_FALSE(w().windowPlaysFamily().windowHangSim());
}

// What becomes of the hang: it holds, the pet sits on the window, the startled pause before
// the fall (the window went off screen or collapsed), or the fall at once (the window is gone).
enum class HangOutcome : std::uint8_t { holds, perches, pausesThenFalls, falls };

struct LossRow {
    const char* name;
    std::function<void(std::vector<DesktopWindow>& stack)> change;
    bool mouseDown;
    HangOutcome after;
};
void PrintTo(const LossRow& row, std::ostream* os) { *os << row.name; }

class HangWindowChange : public WindowHangWorld, public ::testing::WithParamInterface<LossRow> {};

TEST_P(HangWindowChange, TheHangFollowsOrLetsGo) {
    const LossRow row = GetParam();
    hang();
    frame();
    ASSERT_EQ(kind(), K::windowHanging);
    if (row.mouseDown) pointer.press(pointer::kLeftButton);
    frame([&] { row.change(windows.stack); });
    switch (row.after) {
        case HangOutcome::holds: EXPECT_EQ(kind(), K::windowHanging); break;
        case HangOutcome::perches:
            EXPECT_EQ(kind(), K::windowPerched);
            EXPECT_FALSE(w().fallsFamily().isMinimizePauseRunning());
            break;
        case HangOutcome::pausesThenFalls:
            EXPECT_TRUE(w().fallsFamily().isMinimizePauseRunning());
            EXPECT_FALSE(w().windowPlaysFamily().windowHangSim());
            EXPECT_TRUE(framesUntil([&] { return kind() == K::falling; }, 3));
            break;
        case HangOutcome::falls:
            EXPECT_EQ(kind(), K::falling);
            EXPECT_FALSE(w().fallsFamily().isMinimizePauseRunning());
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, HangWindowChange,
    ::testing::Values(
        LossRow{"minimised", [](auto& stack) { stack.front().isOnscreen = false; }, false, HangOutcome::pausesThenFalls},
        LossRow{"closed", [](auto& stack) { stack.clear(); }, false, HangOutcome::falls},
        // 20 pt narrower and 9 pt beyond the old left edge: it collapsed, the pet lets go.
        LossRow{"collapsed", [](auto& stack) { stack.front().bounds = Rect(291, 400, 580, 300); }, false,
                HangOutcome::pausesThenFalls},
        // The same with the mouse down is the user's hand at work: the pet holds on.
        LossRow{"draggedByTheUser", [](auto& stack) { stack.front().bounds = Rect(291, 400, 580, 300); }, true,
                HangOutcome::holds},
        // Made smaller where it stands: the pet sits on the new top at once.
        LossRow{"shrunkInPlace", [](auto& stack) { stack.front().bounds = Rect(300, 420, 580, 280); }, false,
                HangOutcome::perches},
        // Jumped 48 pt without the mouse (snapped away): the pet lets go.
        LossRow{"jumped", [](auto& stack) { stack.front().bounds = Rect(348, 400, 600, 300); }, false,
                HangOutcome::pausesThenFalls},
        LossRow{"jumpedLess", [](auto& stack) { stack.front().bounds = Rect(340, 400, 600, 300); }, false,
                HangOutcome::holds}));

TEST_F(WindowHangWorld, AnInPlaceShrinkReperchesOnTheNewTop) {
    hang();
    frame();
    const Rect shrunk(300, 420, 580, 280);
    frame([&] { setWindowRect(shrunk); });
    ASSERT_EQ(kind(), K::windowPerched);
    EXPECT_EQ(w().activeWindowPerch()->windowRect, shrunk);
    EXPECT_NEAR(w().petPos().value().y, 420 - 0.44 * petSize(), 1e-6);
}

TEST_F(WindowHangWorld, AHangThatStartsNearTheScreenTopDropsWhenTheWindowRests) {
    setWindowRect(Rect(300, 60, 600, 300));  // 60 pt below the canvas top: less than 0.86 P
    hang();
    EXPECT_TRUE(framesUntil([&] { return kind() != K::windowHanging; }, 1));
    EXPECT_EQ(kind(), K::falling);
}

// MARK: - The paw at the edge

class WindowPawWorld : public WindowHangWorld {
protected:
    void SetUp() override {
        WindowHangWorld::SetUp();
        w().commitWindowPerch(anchor(), false);
        w().windowPlaysFamily().startWindowPaw();
        ASSERT_EQ(kind(), K::windowPawingEdge);
    }
    static double stroke(double t) {
        if (t >= 0.08 && t <= 0.44) return std::sin(std::numbers::pi * (t - 0.08) / 0.36);
        if (t >= 0.48 && t <= 0.84) return 0.88 * std::sin(std::numbers::pi * (t - 0.48) / 0.36);
        return 0;
    }
};

TEST_F(WindowPawWorld, TwoStrokesThenTheCatSitsAgain) {
    double firstPeak = 0;
    double secondPeak = 0;
    for (int i = 0; i < 120 && kind() == K::windowPawingEdge; ++i) {
        frame();
        if (kind() != K::windowPawingEdge) break;
        const double t = w().windowPlaysFamily().windowPawGesture()->elapsed;
        EXPECT_NEAR(w().perchProceduralTilt().value(), std::clamp(3.6 * stroke(t), -4.0, 4.0), 1e-9);
        EXPECT_NEAR(w().petPos().value().y, standY(), 1e-9);
        (t < 0.46 ? firstPeak : secondPeak) = std::max(t < 0.46 ? firstPeak : secondPeak, w().perchProceduralTilt().value());
    }
    EXPECT_EQ(kind(), K::windowPerched);
    EXPECT_GT(firstPeak, 3.4);
    EXPECT_LT(secondPeak, 0.89 * 3.6);
    EXPECT_GT(secondPeak, 0.8 * 3.6);
    EXPECT_EQ(w().perchProceduralTilt().value(), 0);
}

TEST_F(WindowPawWorld, ReduceMotionEndsThePawAtOnce) {
    reduceMotion.set(true);
    frame();
    EXPECT_EQ(kind(), K::windowPerched);
}

TEST_F(WindowPawWorld, AWindowThatGrowsALittleIsFollowed) {
    frame();
    const Rect grown(300, 400, 603, 303);
    frame([&] { setWindowRect(grown); });
    EXPECT_EQ(kind(), K::windowPawingEdge);
    EXPECT_EQ(w().activeWindowPerch()->windowRect, grown);
}

TEST_F(WindowPawWorld, AMovingWindowTurnsThePawIntoAHangThatReturnsIfTheWindowGoesAway) {
    frame();
    const Point before = w().petPos().value();
    frame([&] { setWindowRect(windowRect().offsetBy(0, 2)); });
    ASSERT_EQ(kind(), K::windowHanging);
    EXPECT_EQ(w().windowPlaysFamily().preHangOriginSpot(), before);
    frame([&] { setWindowOnScreen(false); });
    EXPECT_TRUE(w().fallsFamily().isMinimizePauseRunning());
    EXPECT_EQ(w().petPos().value(), before);
}

}  // namespace
}  // namespace nappaw::hangtest
