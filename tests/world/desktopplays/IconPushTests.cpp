// The desktop-icon climb in virtual time: the start and its generation checks, the climb
// icon by icon with its pause, shadow and tap, each way it ends, and the hub's ways of
// ending it early.
#include <cmath>
#include <functional>
#include <ostream>
#include <string>

#include "IconPushFixture.hpp"
#include "world/ambient/IdleShift.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"

namespace nappaw::test {
namespace {

using F = DirectPlayFamilyKind;

// Within this file the name IconPush means this suite, so the play's own phases are reached
// through the base's `IPhase`.
class IconPush : public IconPushTest {
protected:
    void SetUp() override { buildIcons(700); }
};

// Follows one start through its two halves: the request, which moves nothing, and the answer,
// which fills the cache and starts the climb.
TEST_F(IconPush, TheScanSeesPastTheWindowsAndItsIconsBecomeThePath) {
    addWindow(1, Rect(900, 200, 400, 300));
    ASSERT_TRUE(start());
    ASSERT_EQ(iconScans.size(), 1u);
    EXPECT_EQ(iconScans[0].occluders, std::vector<Rect>{Rect(900, 200, 400, 300)}) << "windows hide icons";
    EXPECT_TRUE(w().iconPushFamily().iconPushScanPending());
    EXPECT_TRUE(w().directPlayHubFamily().directPlayFamilies().scanInFlight(F::iconPush));
    EXPECT_FALSE(climb()) << "nothing moves before the icons are known";

    const Rect low = iconRect(760, 0.9);
    const Rect higher = iconRect(840, 1.9);
    // Time passes between request and answer, so the cache stamp checked below can only match the
    // moment the icons arrived, not the moment they were asked for.
    loop.advance(0.5);
    deliverIcons(0, {low, higher});
    EXPECT_FALSE(w().iconPushFamily().iconPushScanPending());
    ASSERT_TRUE(climb());
    EXPECT_EQ(activity(), K::iconPush);
    EXPECT_EQ(climb()->phase, IPhase::walkToTakeoff) << "the pet stands on the floor";
    ASSERT_EQ(climb()->steps.size(), 2u);
    EXPECT_DOUBLE_EQ(climb()->steps[0].landingX, 760);
    // The landing is 4 pt under the icon's top edge, the same offset `iconRect` allows for.
    EXPECT_DOUBLE_EQ(climb()->steps[0].landingFootY, low.minY() + 4);
    EXPECT_DOUBLE_EQ(climb()->steps[1].landingX, 840);
    EXPECT_EQ(climb()->currentStepIndex, 0);
    EXPECT_FALSE(climb()->isDemo);
    EXPECT_EQ(w().directPlayHubFamily().cachedDesktopIcons().size(), 2u) << "the climb's scan refreshes the icon cache";
    EXPECT_DOUBLE_EQ(w().directPlayHubFamily().lastDesktopIconsScanAt(), loop.uptimeSeconds());
    EXPECT_TRUE(lineSeen("icon stepping: start icons=2 steps=2"));
}

// Two refusals at different points: an icon out of reach is dropped after its scan is answered,
// while a missing permission makes `start` fail before any scan is asked, so the count stays at 1.
TEST_F(IconPush, NoReachableIconOrNoPermissionStartsNothing) {
    ASSERT_TRUE(start());
    deliverIcons(0, {iconRect(760, 3.0)});  // beyond the first leap's 2.45 bodies
    EXPECT_FALSE(climb());
    EXPECT_EQ(activity(), K::groundPaused);
    EXPECT_FALSE(w().iconPushFamily().iconPushScanPending());

    capabilities.setAccessibilityGranted(false);
    EXPECT_FALSE(start());
    EXPECT_EQ(iconScans.size(), 1u) << "no scan without the permission";
}

// A scan's answer counts only while its request is the current one. The overtaken first answer
// must also leave the second scan pending, so dropping a stale result may not clear the pending
// state of its successor.
TEST_F(IconPush, AnOvertakenOrCancelledScanStartsNothing) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(start());
    ASSERT_EQ(iconScans.size(), 2u);
    deliverIcons(0, {iconRect(760, 0.9)});
    EXPECT_FALSE(climb()) << "the first scan was overtaken by the second";
    EXPECT_TRUE(w().iconPushFamily().iconPushScanPending());

    // Cancelling ends the pending state at once, without waiting for the callback, which still
    // arrives later and must do nothing.
    w().directPlayHubFamily().cancelDirectScanTasks();
    EXPECT_FALSE(w().iconPushFamily().iconPushScanPending());
    deliverIcons(1, {iconRect(760, 0.9)});
    EXPECT_FALSE(climb()) << "the hub cancelled the scan";
    EXPECT_EQ(activity(), K::groundPaused);
}

// The conditions for starting are checked again when the icons arrive, because the pet may have
// become busy in between. Caching the icons is separate from starting the climb, so it happens
// even though the start is refused.
TEST_F(IconPush, AResultTheGateNoLongerAllowsStartsNothing) {
    ASSERT_TRUE(start());
    w().setActivity(K::hopping);  // busy: not resting any more
    deliverIcons(0, {iconRect(760, 0.9)});
    EXPECT_FALSE(climb());
    EXPECT_EQ(w().directPlayHubFamily().cachedDesktopIcons().size(), 1u) << "the icons are kept all the same";
}

// Runs the same cycle on both icons: land, pause with shadow and tap, then move on. The second
// icon is 0.8 bodies above the first and 80 pt to its right.
TEST_F(IconPush, EachIconIsLandedOnWithAPauseAShadowAndATap) {
    const std::vector<Rect> icons{iconRect(760, 0.9), iconRect(840, 1.7)};
    ASSERT_TRUE(climbOver(icons));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // Counted anew for each icon, so the tap of the first landing cannot stand in for the
        // second.
        const std::size_t tapsBefore = haptics.taps.size();
        ASSERT_TRUE(runUntilClimbPhase(IPhase::pauseOnIcon));
        ASSERT_TRUE(climb());
        const MacIconStepNode& step = climb()->steps[static_cast<std::size_t>(i)];
        EXPECT_EQ(climb()->currentStepIndex, i);
        EXPECT_NEAR(w().petPos().value().x, step.landingX, 0.5);
        EXPECT_NEAR(footY(), step.landingFootY, 0.5) << "the feet on the icon";
        ASSERT_TRUE(shadow());
        EXPECT_EQ(*shadow(), (MacDirectIconStepShadowEffect{.centerX = step.landingX,
                                                            .surfaceY = step.landingFootY,
                                                            .intensity = 1.0}));
        EXPECT_GT(haptics.taps.size(), tapsBefore) << "a body tap on landing";
        // The pause varies, so it is checked as a range of 0.42 to 0.58 s; the 1e-9 absorbs
        // rounding in the subtraction of two clock times.
        const double pause = climb()->pauseUntil - climb()->phaseStartedAt;
        EXPECT_GE(pause, 0.42 - 1e-9);
        EXPECT_LE(pause, 0.58 + 1e-9);
        ASSERT_TRUE(runWhileClimbPhase(IPhase::pauseOnIcon, 1));
        // Only the first icon has a next one to leap to. What follows the last icon is covered by
        // the tests of the climb's end.
        if (i == 0) {
            ASSERT_TRUE(climb());
            EXPECT_EQ(climb()->phase, IPhase::leapingStep);
            EXPECT_FALSE(shadow()) << "the shadow goes with the pet";
        }
    }
}

TEST_F(IconPush, WithNoWindowNearTheTopIsALookAroundThenHome) {
    ASSERT_TRUE(climbOver({iconRect(760, 0.9)}));
    ASSERT_TRUE(runUntilClimbPhase(IPhase::finishOnTop));
    ASSERT_TRUE(climb());
    EXPECT_NEAR(climb()->pauseUntil - climb()->phaseStartedAt, 0.85, 1e-9);
    EXPECT_TRUE(shadow()) << "the pet still stands on its icon";
    // Copied now, because `climb()` returns null once the climb has ended.
    const double ends = climb()->pauseUntil;
    ASSERT_TRUE(runUntil([&] { return !climb(); }, 2));
    EXPECT_GE(loop.uptimeSeconds(), ends - 1e-9);
    EXPECT_FALSE(shadow());
    EXPECT_NE(activity(), K::iconPush);
    EXPECT_TRUE(lineSeen("icon stepping: end home")) << "one icon: never a step down";
}

// With steps 0, 1 and 2 the pet tops out on index 2, then goes back to index 1 before the climb
// ends. The icons rise by 0.9 bodies each, up to 2.7 above the floor.
TEST_F(IconPush, HighUpThePetComesDownOneIconFirst) {
    const std::vector<Rect> icons{iconRect(760, 0.9), iconRect(840, 1.8), iconRect(920, 2.7)};
    ASSERT_TRUE(climbOver(icons));
    ASSERT_EQ(climb()->steps.size(), 3u);
    ASSERT_TRUE(runUntilClimbPhase(IPhase::descendStep, 15));
    ASSERT_TRUE(climb());
    EXPECT_EQ(climb()->currentStepIndex, 1) << "back to the second-to-last icon";
    EXPECT_FALSE(shadow());
    // A copy, not a reference: the session that owns the steps is gone when the position is
    // compared.
    const MacIconStepNode below = climb()->steps[1];
    ASSERT_TRUE(runUntil([&] { return !climb(); }, 5));
    EXPECT_TRUE(lineSeen("icon stepping: end descended"));
    EXPECT_NE(activity(), K::iconPush);
    EXPECT_NEAR(w().petPos().value().x, below.landingX, 0.5);
}

// A pet 300 pt above the floor cannot begin with the walk to the take-off point, so the climb
// opens with a hop down.
TEST_F(IconPush, FromUpHighThePetFirstGetsDownToTheFloor) {
    w().setPetPos({700, w().floorY() - 300});
    ASSERT_TRUE(climbOver({iconRect(760, 0.9)}));
    EXPECT_EQ(climb()->phase, IPhase::hopToFloor);
    ASSERT_TRUE(runWhileClimbPhase(IPhase::hopToFloor));
    // `runWhileClimbPhase` also returns true when the climb ends, so this makes sure the hop led
    // on to the next phase.
    ASSERT_TRUE(climb());
    EXPECT_NEAR(w().petPos().value().y, w().floorY(), 1) << "on the floor";
    EXPECT_NE(climb()->phase, IPhase::hopToFloor);
}

// One start position and the take-off expected from it. The sign of `takeoffFromIconBodies` gives
// the side: negative is left of the icon, positive is right. It is not read when `walks` is false.
struct TakeoffCase {
    std::string name;
    double petX;
    double iconCxBodies;  // the icon's centre, in bodies from the canvas' left
    double takeoffFromIconBodies;  // where the pet takes off, in bodies from the icon's centre
    bool walks;
    friend void PrintTo(const TakeoffCase& c, std::ostream* os) { *os << c.name; }
};

// The pet's start is part of each case, so the world is built from the parameter and not at a
// fixed x.
class IconPushTakeoff : public IconPushTest, public ::testing::WithParamInterface<TakeoffCase> {
protected:
    void SetUp() override { buildIcons(GetParam().petX); }
};

TEST_P(IconPushTakeoff, ThePetLeapsFromAboutABodyBesideTheIcon) {
    const TakeoffCase& c = GetParam();
    const double B = body();
    // The table divides pet positions by 104, so its distances hold for a body of 104 pt. For
    // farOnTheLeft, 300 / 104 + 2 bodies gives an icon centre of 508, two bodies (208 pt) right of
    // the pet.
    const double cx = c.iconCxBodies * B;
    ASSERT_TRUE(climbOver({iconRect(cx, 0.9)}));
    // Even a pet that is near enough enters this phase; it just leaves it without having moved.
    ASSERT_EQ(climb()->phase, IPhase::walkToTakeoff);
    ASSERT_TRUE(runWhileClimbPhase(IPhase::walkToTakeoff));
    ASSERT_TRUE(climb());
    EXPECT_EQ(climb()->phase, IPhase::leapingStep);
    if (!c.walks) {
        EXPECT_DOUBLE_EQ(w().petPos().value().x, c.petX) << "near enough: no walk";
        return;
    }
    // For farOnTheLeft the target is 508 - 0.94 * 104, about 410. The 8 pt of slack allow for a
    // walk that stops close to its target rather than exactly on it.
    EXPECT_NEAR(w().petPos().value().x, cx + c.takeoffFromIconBodies * B, 8);
    EXPECT_NEAR(w().petPos().value().y, w().floorY(), 0.5);
}

INSTANTIATE_TEST_SUITE_P(
    Table, IconPushTakeoff,
    ::testing::Values(
        // 0.8 bodies beside the icon: within 0.72 to 1.22 bodies, it leaps from where it is.
        TakeoffCase{"nearEnough", 700, 700.0 / 104 + 0.8, 0, false},
        // 2 bodies away it walks to 0.94 bodies on its own side first.
        TakeoffCase{"farOnTheLeft", 300, 300.0 / 104 + 2, -0.94, true},
        TakeoffCase{"farOnTheRight", 1100, 1100.0 / 104 - 2, 0.94, true},
        // Too near and left of an icon at the canvas' left edge: its own side is outside the
        // take-off band, so it takes off from the icon's right.
        TakeoffCase{"leftEdge", 40, 1.0, 0.94, true}),
    [](const auto& info) { return info.param.name; });

// ---- the hub's ways of ending a climb ----

struct HubEndCase {
    // One way of ending a climb from outside. `clearsShadow` tells whether the icon's shadow must
    // be gone as soon as `end` returns, before another frame runs.
    std::string name;
    std::function<void(PlaygroundWorld&)> end;
    bool clearsShadow;
    friend void PrintTo(const HubEndCase& c, std::ostream* os) { *os << c.name; }
};

class IconPushHubEnds : public IconPushTest, public ::testing::WithParamInterface<HubEndCase> {
protected:
    void SetUp() override { buildIcons(700); }
};

// The climb is ended during the pause on the first icon, when the shadow is showing and a second
// icon is still ahead, so there is something to clear and something that could wrongly carry on.
TEST_P(IconPushHubEnds, TheClimbEndsAndNothingOfItComesBack) {
    ASSERT_TRUE(climbOver({iconRect(760, 0.9), iconRect(840, 1.8)}));
    ASSERT_TRUE(runUntilClimbPhase(IPhase::pauseOnIcon));
    ASSERT_TRUE(shadow());
    const auto before = w().directPlayHubFamily().directPlayFamilies().generation(F::iconPush);

    GetParam().end(w());

    EXPECT_FALSE(climb());
    EXPECT_GT(w().directPlayHubFamily().directPlayFamilies().generation(F::iconPush), before);
    // Compared before the loop advances, since the next frame would remove the shadow in the
    // cancel case as well and hide the difference.
    EXPECT_EQ(!shadow(), GetParam().clearsShadow);
    if (activity() == K::iconPush) {
        // A cancel leaves the activity to the next frame, which finds no climb.
        loop.advance(1.0 / 30);
        EXPECT_FALSE(shadow());
        EXPECT_EQ(activity(), K::returningToTree);
    }
    // Checked again in case the frame above ran: it may tidy up, but must not bring the climb
    // back.
    EXPECT_FALSE(climb());
}

// Cancel is the one row that keeps the shadow for the moment; the other four clear it within the
// call itself.
INSTANTIATE_TEST_SUITE_P(
    Paths, IconPushHubEnds,
    ::testing::Values(HubEndCase{"cancel", [](PlaygroundWorld& w) { w.directPlayHubFamily().cancelDirectPlaySessions(); }, false},
                      HubEndCase{"suspend", [](PlaygroundWorld& w) { w.directPlayHubFamily().suspendDirectPlays("test", false); }, true},
                      HubEndCase{"stopAll", [](PlaygroundWorld& w) { w.directPlayHubFamily().stopAllDirectPlays(); }, true},
                      HubEndCase{"grabbed", [](PlaygroundWorld& w) { w.setActivity(PlaygroundActivity::Kind::scruffHeld); }, true},
                      HubEndCase{"activityChanged",
                                 [](PlaygroundWorld& w) { w.setActivity(PlaygroundActivity::Kind::groundPaused); }, true}),
    [](const auto& info) { return info.param.name; });

// The switch is turned off after the climb has started, and the pet must still reach its icon and
// pause there: the setting does not break off a climb under way.
TEST_F(IconPush, ASwitchTurnedOffLetsTheRunningClimbFinish) {
    ASSERT_TRUE(climbOver({iconRect(760, 0.9)}));
    capabilities.setDesktopIconPlayEnabled(false);
    ASSERT_TRUE(runUntilClimbPhase(IPhase::pauseOnIcon));
    EXPECT_TRUE(climb());
    EXPECT_EQ(activity(), K::iconPush);
}

// Cleaning up belongs to leaving the activity. Setting iconPush while it is already iconPush is no
// change, so session and shadow must both survive.
TEST_F(IconPush, SettingTheSameActivityAgainCleansNothingUp) {
    ASSERT_TRUE(climbOver({iconRect(760, 0.9)}));
    ASSERT_TRUE(runUntilClimbPhase(IPhase::pauseOnIcon));
    w().setActivity(K::iconPush);
    EXPECT_TRUE(climb());
    EXPECT_TRUE(shadow());
}

// The idle shift on the tree with every draw high: under the rules' chances it starts no
// desktop play; with the chances certain it climbs to a window's top when one stands high
// enough, else it climbs the icons.
struct IdleShiftPlayCase {
    // The two counts are the scans that a single shift may ask for, not totals since the world was
    // built. In the certain case with a window, one scan of each kind is expected.
    const char* name;
    bool certain;
    bool withWindow;
    std::size_t windowScans;
    std::size_t iconScans;
};

// Has no `SetUp`, because each case must choose its chances before the world is built.
class IdleShiftPlays : public IconPushTest, public ::testing::WithParamInterface<IdleShiftPlayCase> {};

TEST_P(IdleShiftPlays, FollowTheChancesTheWorldIsBuiltWith) {
    const IdleShiftPlayCase& c = GetParam();
    // Has to come before `buildIcons`, as the world takes its chances when it is built.
    if (c.certain) idleShiftChances = PlaygroundIdleShiftChances::certain();
    buildIcons(700);
    if (c.withWindow) addWindow(1, Rect(500, 300, 600, 600));
    w().setActivity(K::perchedTop);
    w().setPetPos(w().homeSpotPoint());
    // Moves the clock to the very time the next shift is due, so the single tick below finds it
    // ready.
    loop.advance(w().idleShiftFamily().nextIdleShiftAt() - loop.uptimeSeconds());
    // The hub's own reading of the icons kept away from the shift.
    w().directPlayHubFamily().setLastDesktopIconsScanAt(loop.uptimeSeconds());
    // Taken after the clock has moved, so scans asked on the way there are not counted as the
    // shift's.
    const std::size_t windowsBefore = scans.size(), iconsBefore = iconScans.size();
    // A draw of 0.99 is still below a chance of 1.0, so it wins when the chances are certain,
    // while it loses against the smaller chances of the rules.
    random.push(0.99);
    w().ambientTick();
    EXPECT_EQ(scans.size() - windowsBefore, c.windowScans);
    EXPECT_EQ(iconScans.size() - iconsBefore, c.iconScans);
}

INSTANTIATE_TEST_SUITE_P(
    Table, IdleShiftPlays,
    ::testing::Values(IdleShiftPlayCase{"RulesWithAWindow", false, true, 0, 0},
                      IdleShiftPlayCase{"RulesWithoutWindows", false, false, 0, 0},
                      IdleShiftPlayCase{"CertainClimbsTheWindow", true, true, 1, 1},
                      IdleShiftPlayCase{"CertainWithoutWindowsClimbsTheIcons", true, false, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Default construction must match the rule constants, so a world that sets nothing plays by the
// rules. `certain()` raises the probabilities to 1.0 and lets the leaving choices cover all
// `kWindowChoices`, so whichever choice is drawn, the pet leaves.
TEST(IdleShiftChances, DefaultToTheRulesAndCertainWinsEveryDraw) {
    using S = PlaygroundIdleShiftRules;
    const PlaygroundIdleShiftChances rules;
    EXPECT_EQ(rules.desktopHop, S::kDesktopHopChance);
    EXPECT_EQ(rules.desktopHopAfterWindow, S::kDesktopHopAfterWindowChance);
    EXPECT_EQ(rules.iconPush, S::kIconPushChance);
    EXPECT_EQ(rules.windowLeaveChoices, 1u) << "one window choice in six leaves";
    constexpr auto certain = PlaygroundIdleShiftChances::certain();
    EXPECT_EQ(certain.desktopHop, 1.0);
    EXPECT_EQ(certain.desktopHopAfterWindow, 1.0);
    EXPECT_EQ(certain.iconPush, 1.0);
    EXPECT_EQ(certain.windowLeaveChoices, S::kWindowChoices);
}

}  // namespace
}  // namespace nappaw::test
