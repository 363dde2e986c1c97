// The hand-over from the top of a desktop-icon climb to a window within reach: which window
// is scanned, the stepping session that takes over, and the fallback that finishes the climb
// when no staircase comes out, called once and only for a climb still waiting for it.
#include <ostream>
#include <string>

#include "IconPushFixture.hpp"

namespace nappaw::test {
namespace {

class IconBridge : public IconPushTest {
protected:
    void SetUp() override { buildIcons(700); }
    // The feet of a pet standing on the climb's icon (0.9 bodies up, centred at x 760).
    double iconFeet() { return floorFeet() - 0.9 * body(); }
    // A window right of the icon whose top is `riseBodies` above the icon's feet.
    void addWindowAbove(double riseBodies, double left = 800) {
        addWindow(1, Rect(left, iconFeet() - riseBodies * body(), 500, 400));
    }
    // Climbs the one icon and waits on it for the hand-over.
    void climbToBridge() {
        ASSERT_TRUE(climbOver({iconRect(760, 0.9)}));
        ASSERT_TRUE(runUntilClimbPhase(IPhase::bridgingScan));
        ASSERT_TRUE(climb());
        ASSERT_EQ(scans.size(), 1u) << "the window's interface is read";
        EXPECT_EQ(scans[0].ownerPID, 201);
        EXPECT_TRUE(shadow()) << "the pet still stands on its icon";
    }
    // One text row across the window, `riseBodies` above the icon's feet.
    MacDirectWindowUiScan rowScan(double riseBodies) {
        MacDirectWindowUiScan scan;
        const Rect r(820, iconFeet() - riseBodies * body(), 460, 20);
        scan.surfaces.push_back({.kind = "textLine", .quartzRect = r, .playgroundRect = r});
        return scan;
    }
};

TEST_F(IconBridge, AWindowTopInReachTakesOverAndTheClimbReachesIt) {
    addWindowAbove(1.5);
    climbToBridge();
    deliver(0, rowScan(0.75));

    EXPECT_FALSE(climb()) << "the climb ends as the stepping starts";
    EXPECT_FALSE(shadow());
    EXPECT_EQ(activity(), K::uiStepping);
    ASSERT_TRUE(session());
    EXPECT_TRUE(session()->includeWindowTop);
    EXPECT_EQ(session()->phase, Phase::leapingStep);
    EXPECT_EQ(session()->anchor.windowID, 1u);
    EXPECT_EQ(session()->hostOwnerPID, 0) << "no host surfaces are kept";
    EXPECT_TRUE(session()->allSurfaces.empty());
    EXPECT_FALSE(session()->hadScannedSurfaces);
    EXPECT_EQ(session()->quartzBySurface.size(), 1u);
    ASSERT_GE(session()->steps.size(), 2u);
    EXPECT_FALSE(session()->steps.back().surface) << "the staircase ends on the window top";
    EXPECT_NEAR(session()->anchor.anchorOffsetX, session()->steps.back().x - 800, 60);
    EXPECT_TRUE(lineSeen("bridge: took over window=1"));
    EXPECT_EQ(lineCount("bridge: fallback"), 0);

    ASSERT_TRUE(runUntil([&] { return activity() == K::windowPerched; }, 10));
    EXPECT_NEAR(footY(), iconFeet() - 1.5 * body(), 1) << "on the window's top edge";
}

TEST_F(IconBridge, NoStaircaseFinishesTheClimbOnTopOnce) {
    addWindowAbove(1.5);
    climbToBridge();
    deliver(0, {});  // nothing readable (Accessibility revoked meanwhile)

    EXPECT_EQ(lineCount("bridge: fallback"), 1);
    ASSERT_TRUE(climb());
    EXPECT_EQ(climb()->phase, IPhase::finishOnTop);
    EXPECT_NEAR(climb()->pauseUntil - loop.uptimeSeconds(), 0.85, 1e-9);
    EXPECT_FALSE(session());
    EXPECT_EQ(activity(), K::iconPush);
    ASSERT_TRUE(runUntil([&] { return !climb(); }, 3));
    EXPECT_TRUE(lineSeen("icon stepping: end home"));
}

TEST_F(IconBridge, AFirstStepBeyondOneLeapIsRefusedThoughTheWindowWasInSearch) {
    // 1.1 leap reaches to the side: still scanned, but its first element is out of reach.
    const double gap = 1.1 * 1.8 * body();
    addWindowAbove(1.5, 760 + gap);
    climbToBridge();
    MacDirectWindowUiScan scan;
    const Rect r(760 + gap + 20, iconFeet() - 0.75 * body(), 400, 20);
    scan.surfaces.push_back({.kind = "textLine", .quartzRect = r, .playgroundRect = r});
    deliver(0, scan);
    EXPECT_EQ(lineCount("bridge: fallback"), 1);
    EXPECT_FALSE(session());
    ASSERT_TRUE(climb());
    EXPECT_EQ(climb()->phase, IPhase::finishOnTop);
}

TEST_F(IconBridge, TheClimbWaitsAtMostOnePointTwoSecondsAndALateAnswerDoesNothing) {
    addWindowAbove(1.5);
    climbToBridge();
    const double asked = climb()->phaseStartedAt;
    ASSERT_TRUE(runUntilClimbPhase(IPhase::finishOnTop, 3));
    ASSERT_TRUE(climb());
    EXPECT_NEAR(loop.uptimeSeconds() - asked, 1.2, 1.0 / 30);

    deliver(0, rowScan(0.75));
    EXPECT_FALSE(session()) << "the climb has moved on: no staircase starts";
    EXPECT_EQ(lineCount("bridge: fallback"), 0) << "nor is the fallback called";
    EXPECT_FALSE(w().uiSteppingFamily().uiSteppingScanPending());
    ASSERT_TRUE(climb());
    EXPECT_EQ(climb()->phase, IPhase::finishOnTop);
}

struct NoBridgeCase {
    std::string name;
    double riseBodies;   // the window top above the icon's feet
    double leftGapBodies;  // the window's left edge right of the pet, in bodies
    bool steppingOn;
    friend void PrintTo(const NoBridgeCase& c, std::ostream* os) { *os << c.name; }
};

class IconBridgeRefused : public IconBridge, public ::testing::WithParamInterface<NoBridgeCase> {};

TEST_P(IconBridgeRefused, TheClimbFinishesAtOnceWithoutAScan) {
    const NoBridgeCase& c = GetParam();
    addWindowAbove(c.riseBodies, 760 + c.leftGapBodies * body());
    capabilities.setUiSteppingEnabled(c.steppingOn);
    ASSERT_TRUE(climbOver({iconRect(760, 0.9)}));
    ASSERT_TRUE(runUntilClimbPhase(IPhase::finishOnTop));
    ASSERT_TRUE(climb());
    EXPECT_TRUE(scans.empty());
    EXPECT_FALSE(w().uiSteppingFamily().uiSteppingScanPending());
}

INSTANTIATE_TEST_SUITE_P(
    Table, IconBridgeRefused,
    ::testing::Values(NoBridgeCase{"topTooLow", 0.5, 0.4, true},
                      NoBridgeCase{"tooFarToTheSide", 1.5, 1.8 * 1.15 + 0.05, true},
                      NoBridgeCase{"steppingSwitchedOff", 1.5, 0.4, false}),
    [](const auto& info) { return info.param.name; });

TEST_F(IconBridge, ABridgeAskedOutsideAClimbNeverCallsItsFallback) {
    w().setPetPos({760, iconFeet() - 0.44 * body()});
    addWindowAbove(1.5);
    int fallbacks = 0;
    ASSERT_TRUE(w().uiSteppingFamily().tryBridgeIconsToWindow([&] { ++fallbacks; }));
    ASSERT_EQ(scans.size(), 1u);
    deliver(0, {});
    EXPECT_EQ(fallbacks, 0);
    EXPECT_FALSE(w().uiSteppingFamily().uiSteppingScanPending());
}

}  // namespace
}  // namespace nappaw::test
