// The per-frame step of a committed session, in virtual time: the staircase leap by leap,
// the walk to the take-off point, and each way a staircase ends.
#include <cmath>

#include "UiSteppingFixture.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"

namespace nappaw::test {
namespace {

class Step : public UiSteppingTest {
protected:
    void SetUp() override { buildStepping(700); }
    // Runs the motion loop until the session leaves `phase` for another (or ends).
    bool runWhilePhase(Phase phase, double seconds = 10) {
        return runUntil([&] { return !session() || session()->phase != phase; }, seconds);
    }
};

TEST_F(Step, TheStaircaseIsLeaptStepByStepAndEndsInARowPerch) {
    const double B = body();
    const double foot = footY();
    const std::vector<MacUiHopStep> steps{rowStep(760, foot - 0.8 * B), rowStep(820, foot - 1.6 * B),
                                          rowStep(880, foot - 2.4 * B)};
    w().uiSteppingFamily().commitUiSteppingSession(sessionOf(steps));
    ASSERT_TRUE(session());
    ASSERT_EQ(activity(), K::uiStepping);

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(runUntil([&] { return !session() || session()->phase == Phase::pauseOnStep; }, 10));
        ASSERT_TRUE(session());
        EXPECT_EQ(session()->currentStepIndex, i);
        EXPECT_NEAR(w().petPos().value().x, steps[static_cast<std::size_t>(i)].x, 0.5);
        EXPECT_NEAR(footY(), steps[static_cast<std::size_t>(i)].footY, 0.5) << "the feet on the element's top";
        // At least 0.08 s from the arrival's frame (the wave began at the touchdown before it).
        EXPECT_GE(session()->settleUntil - loop.uptimeSeconds(), 0.08 - 1.0 / 60);
        ASSERT_TRUE(runWhilePhase(Phase::pauseOnStep, 2));
    }
    ASSERT_TRUE(session());
    EXPECT_EQ(session()->phase, Phase::rowPerchSitting);
    EXPECT_EQ(session()->currentStepIndex, 2) << "the pet stays on the last step";
    EXPECT_GE(session()->rowRestUntil - loop.uptimeSeconds(), 2.5 - 0.05);
    EXPECT_LE(session()->rowRestUntil - loop.uptimeSeconds(), 4.5);
    EXPECT_EQ(activity(), K::uiStepping);
    const UiSteppingFamily* family = w().directPlayHubFamily().directPlayFamilies().uiStepping();
    ASSERT_TRUE(family);
    EXPECT_EQ(family->rowPerchPhase(), DirectRowPerchPhase::sitting);
    EXPECT_EQ(family->rowPerchWindowID(), 9u);
}

TEST_F(Step, TheElementReactsWhenThePawsTouchItNotWhenTheLandingIsOver) {
    const double foot = footY();
    w().uiSteppingFamily().commitUiSteppingSession(sessionOf({rowStep(760, foot - 0.8 * body())}));
    ASSERT_TRUE(runUntil([&] { return !session() || session()->touchdownFiredStepIndex.has_value(); }, 10));
    ASSERT_TRUE(session());
    EXPECT_EQ(session()->touchdownFiredStepIndex, 0);
    EXPECT_EQ(session()->phase, Phase::leapingStep) << "the touchdown comes from the leap, before the arrival";
    EXPECT_EQ(session()->activeWaveStepIndex, 0) << "the row's wave runs from the touchdown";
}

TEST_F(Step, WithoutRowPerchTheLastTextIsARestThenThePetGoesBack) {
    const double foot = footY();
    // A plan ending on a desktop icon allows no row perch.
    std::vector<MacUiHopStep> iconSteps{rowStep(760, foot - 0.8 * body())};
    iconSteps[0].surface->kind = MacUiSurfaceKind::desktopIcon;
    w().uiSteppingFamily().commitUiSteppingSession(sessionOf(iconSteps));
    ASSERT_TRUE(session());
    EXPECT_FALSE(session()->allowRowPerch);
    ASSERT_TRUE(runUntil([&] { return !session() || session()->phase == Phase::restOnTopText; }, 10));
    ASSERT_TRUE(session());
    const double restEnd = session()->settleUntil;
    EXPECT_NEAR(restEnd - loop.uptimeSeconds(), 2.2, 0.05);
    ASSERT_TRUE(runUntil([&] { return !session(); }, 4));
    EXPECT_GE(loop.uptimeSeconds(), restEnd - 1e-9);
    EXPECT_NE(activity(), K::uiStepping);
}

TEST_F(Step, ADescentEndsInAFloorPause) {
    const double B = body();
    const double floorFoot = footY();
    // The pet stands on a row; the staircase leads to the floor (last step without a surface).
    w().setPetPos({700, floorFoot - 1.6 * B - 0.44 * B});
    UiStepping::Session s = sessionOf({rowStep(760, floorFoot - 0.8 * B), bareStep(820, floorFoot)});
    s.isDescending = true;
    w().uiSteppingFamily().commitUiSteppingSession(s);
    ASSERT_TRUE(session());
    EXPECT_FALSE(session()->allowRowPerch) << "a descent never perches on a row";
    ASSERT_TRUE(runUntil([&] { return !session(); }, 10));
    EXPECT_EQ(activity(), K::groundPaused);
    EXPECT_NEAR(footY(), floorFoot, 0.5);
}

TEST_F(Step, AStaircaseToTheWindowTopCommitsTheWindowPerch) {
    const double B = body();
    const double foot = footY();
    UiStepping::Session s = sessionOf({rowStep(760, foot - 0.8 * B), bareStep(820, foot - 1.6 * B)});
    s.includeWindowTop = true;
    s.anchor.anchorOffsetX = 820 - 400;
    w().uiSteppingFamily().commitUiSteppingSession(s);
    ASSERT_TRUE(runUntil([&] { return !session(); }, 10));
    EXPECT_EQ(activity(), K::windowPerched);
    ASSERT_TRUE(w().activeWindowPerch());
    EXPECT_EQ(w().activeWindowPerch()->windowID, 9u);
}

// The typing climb: a plan toward the window top with startTypingOnLanding ends perched on
// the window (the typing companion, unavailable here, declines and the perch stays).
TEST_F(Step, TheTypingClimbCommitsTheWindowPerchOnLanding) {
    const double foot = footY();
    const double B = body();
    UiStepping::Session s = sessionOf({rowStep(760, foot - 0.8 * B), bareStep(820, foot - 1.6 * B)});
    s.includeWindowTop = true;
    s.startTypingOnLanding = true;
    w().uiSteppingFamily().commitUiSteppingSession(s);
    ASSERT_TRUE(runUntil([&] { return !session(); }, 10));
    EXPECT_EQ(activity(), K::windowPerched);
    ASSERT_TRUE(w().activeWindowPerch());
    EXPECT_EQ(w().activeWindowPerch()->windowID, 9u);
}

struct TakeoffCase {
    const char* name;
    double petX;
    double stepX;
    bool leapsAtOnce;
    double takeoffX;  // where the walk ends (when it walks)
    bool atEdge = false;
};

class Takeoff : public Step, public ::testing::WithParamInterface<TakeoffCase> {};

// Body 104: a step within 0.9 × 1.8 B = 168.5 pt is leapt to at once; farther, the pet walks
// to 0.85 B short of it on its own side, kept 0.6 B inside the canvas.
TEST_P(Takeoff, WalksOnlyWhenTheFirstStepIsOutOfLeapingReach) {
    const TakeoffCase c = GetParam();
    const double B = body();
    w().setPetPos({c.petX, w().floorY()});
    UiStepping::Session s = sessionOf({rowStep(c.stepX, footY() - 0.8 * B, 120)});
    s.phase = Phase::walkToTakeoff;
    w().uiSteppingFamily().commitUiSteppingSession(s);
    ASSERT_TRUE(runUntil([&] { return !session() || session()->phase != Phase::walkToTakeoff; }, 20));
    ASSERT_TRUE(session());
    EXPECT_EQ(session()->phase, Phase::leapingStep);
    const double x = w().petPos().value().x;
    if (c.leapsAtOnce) {
        EXPECT_NEAR(x, c.petX, 0.5);
    } else if (c.atEdge) {
        // The walk itself may keep further from the edge; never beyond the take-off bound.
        EXPECT_GE(x, 0.6 * B - 8);
        EXPECT_LE(x, 1440 - 0.6 * B + 8);
        EXPECT_LT(std::abs(x - c.takeoffX), std::abs(c.petX - c.takeoffX)) << "it walked toward the bound";
    } else {
        EXPECT_NEAR(x, c.takeoffX, 8.5);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Takeoff,
    ::testing::Values(TakeoffCase{"near", 700, 700 + 0.8 * 104, true, 0},
                      TakeoffCase{"farRight", 700, 700 + 2 * 104, false, 700 + 2 * 104 - 0.85 * 104},
                      TakeoffCase{"farLeft", 700, 700 - 2 * 104, false, 700 - 2 * 104 + 0.85 * 104},
                      TakeoffCase{"rightEdge", 1000, 1440 - 10, false, 1440 - 0.6 * 104, true},
                      TakeoffCase{"leftEdge", 400, 10, false, 0.6 * 104, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Step, ASessionRemovedMidLeapSendsThePetBackToItsTree) {
    const double foot = footY();
    w().uiSteppingFamily().commitUiSteppingSession(sessionOf({rowStep(860, foot - 0.8 * body())}));
    ASSERT_TRUE(runUntil([&] { return w().locomotion().moveLeg.has_value(); }, 1));
    w().directPlayHubFamily().cancelDirectPlaySessions();
    EXPECT_FALSE(session());
    ASSERT_TRUE(runUntil([&] { return activity() != K::uiStepping; }, 1));
    EXPECT_EQ(activity(), K::returningToTree);
}

TEST_F(Step, AStaleCopyNeverOverwritesANewerSession) {
    const double foot = footY();
    w().uiSteppingFamily().commitUiSteppingSession(sessionOf({rowStep(760, foot - 0.8 * body())}));
    ASSERT_TRUE(session());
    UiStepping::Session stale = *session();
    w().uiSteppingFamily().commitUiSteppingSession(sessionOf({rowStep(900, foot - 0.8 * body())}));
    ASSERT_TRUE(session());
    EXPECT_GT(session()->generation, stale.generation) << "a commit ends the old session's generation";
    EXPECT_DOUBLE_EQ(session()->steps[0].x, 900);
}

}  // namespace
}  // namespace nappaw::test
