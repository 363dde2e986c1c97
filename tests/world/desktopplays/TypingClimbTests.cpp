// The typing climb: a typing streak brings the pet up the front window's rows and the typing
// companion takes it where the climb lands; the start's refusals; the result's checks and the
// way back to the ordinary come-over or the end of the typing stage.
#include "ClimbFixture.hpp"
#include "world/desktopplays/TypingClimb.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"
#include "world/typing/TypingCompanion.hpp"

namespace nappaw::test {
namespace {

using State = MacTypingCompanion::InternalState;

// The front application is set to 201, the owner of window 1, so the climb finds a window to scan.
class TypingClimb : public ClimbTest {
protected:
    void SetUp() override {
        buildClimb(700, true, true);
        addWindow(1, windowRect());
        probes.frontmost = 201;
        w().setActivity(K::waitingForLift);  // an activity the companion may take the pet from
    }
    // The front application's window, its top four rows of 0.8 body above the ground.
    Rect windowRect() {
        // Four rises of 0.8 body put the top 3.2 bodies above the ground; the height then brings
        // the bottom edge to y 900.
        const double top = groundLine() - 4 * 0.8 * body();
        return Rect(500, top, 600, 900 - top);
    }
    // Rows at 0.8, 1.6 and 2.4 bodies, leaving one more rise of 0.8 to the window top, so a plan
    // can end there.
    MacDirectWindowUiScan rowsUp() {
        std::vector<double> tops;
        for (int i = 1; i < 4; ++i) tops.push_back(groundLine() - i * 0.8 * body());
        return rowsAt(700, tops);
    }
    State companion() { return w().typingCompanionFamily().typingCompanion().state(); }
};

// Up to the result only the scan is under way and the pet has not moved. Delivering it makes the
// session and stops the companion's own approach in one go, with the reason kept in
// lastAbortReason.
TEST_F(TypingClimb, AStreakClimbsTheFrontWindowInsteadOfComingOver) {
    ASSERT_TRUE(typeUntilClimbScan());
    ASSERT_EQ(scans.size(), 1u);
    EXPECT_EQ(scans[0].ownerPID, 201);
    EXPECT_EQ(companion(), State::approach) << "the companion waits for the climb";
    EXPECT_EQ(activity(), K::waitingForLift) << "the ordinary come-over was not made";
    deliver(0, rowsUp());

    ASSERT_TRUE(session()) << "the climb commits while the companion approaches";
    const UiStepping::Session& s = *session();
    EXPECT_EQ(activity(), K::uiStepping);
    EXPECT_TRUE(s.startTypingOnLanding);
    EXPECT_TRUE(s.includeWindowTop);
    EXPECT_FALSE(s.steps.back().surface) << "toward the window top";
    EXPECT_EQ(s.hostOwnerPID, 0) << "the host window is not followed";
    EXPECT_EQ(s.hostWindowQuartzRect, Rect());
    EXPECT_TRUE(s.allSurfaces.empty());
    EXPECT_FALSE(s.hadScannedSurfaces);
    EXPECT_EQ(s.lastHostWindowRect, windowRect());
    EXPECT_EQ(s.phase, Phase::walkToTakeoff);
    EXPECT_NE(companion(), State::approach) << "its own approach was stopped";
    EXPECT_EQ(w().typingCompanionFamily().typingCompanion().lastAbortReason(), "typing-climb-start");
}

TEST_F(TypingClimb, TheLandingHandsOverToTheCompanion) {
    ASSERT_TRUE(typeUntilClimbScan());
    deliver(0, rowsUp());
    ASSERT_TRUE(session());
    // Two waits, as the session ends first and the companion may take the pet only some ticks
    // later.
    ASSERT_TRUE(runUntil([&] { return !session(); }, 20));
    EXPECT_TRUE(runUntil([&] { return activity() == K::typingCompanion; }, 10))
        << "the companion takes the pet on the window top";
}

TEST_F(TypingClimb, NoPlanComesOverTheOrdinaryWay) {
    ASSERT_TRUE(typeUntilClimbScan());
    // An empty scan gives no plan, and the come-over that was held back is then made instead of
    // being lost.
    deliver(0, {});
    EXPECT_FALSE(session());
    EXPECT_NE(activity(), K::waitingForLift) << "the ordinary come-over moves the pet";
    EXPECT_NE(activity(), K::uiStepping);
}

enum class StartRefusal { noAccessibility, noFrontApplication, frontIsOurs, onlySmallWindows };

class TypingClimbStart : public TypingClimb, public ::testing::WithParamInterface<StartRefusal> {};

// A refused start leaves no trace: it returns false, asks for no scan and does not move the
// generation, so a result awaited under the present generation is not made stale.
TEST_P(TypingClimbStart, RefusesAndLeavesTheComeOverToTheStage) {
    switch (GetParam()) {
        case StartRefusal::noAccessibility:
            permission.setSystemState(false);
            capabilities.refreshPermissions();
            break;
        case StartRefusal::noFrontApplication: probes.frontmost.reset(); break;
        case StartRefusal::frontIsOurs: probes.frontmost = probes.pid; break;
        case StartRefusal::onlySmallWindows:
            // SetUp's full-size window has to go first, as it would let the climb start.
            windows.stack.clear();
            addWindow(1, Rect(500, 500, 259, 300));
            addWindow(3, Rect(500, 500, 400, 199));
            break;
    }
    const auto before = generation();
    EXPECT_FALSE(w().typingClimbFamily().startTypingClimbScan());
    EXPECT_TRUE(scans.empty());
    EXPECT_EQ(generation(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, TypingClimbStart,
                         ::testing::Values(StartRefusal::noAccessibility, StartRefusal::noFrontApplication,
                                           StartRefusal::frontIsOurs, StartRefusal::onlySmallWindows));

// Aborting takes the companion out of its approach, so the late result finds nobody to climb for:
// neither a session nor the come-over may follow.
TEST_F(TypingClimb, AResultAfterTheCompanionMovedOnDoesNothing) {
    ASSERT_TRUE(typeUntilClimbScan());
    (void)w().typingCompanionFamily().typingCompanion().abort("test", loop.uptimeSeconds());
    deliver(0, rowsUp());
    EXPECT_FALSE(session());
    EXPECT_EQ(activity(), K::waitingForLift);
}

// deliver() calls the stored callback although the tasks were cancelled, so the result arrives
// stale. From groundPaused the pet can still go over the ordinary way, and the companion keeps its
// stage.
TEST_F(TypingClimb, AnOvertakenClimbComesOverTheOrdinaryWay) {
    ASSERT_TRUE(typeUntilClimbScan());
    w().setActivity(K::groundPaused);
    w().directPlayHubFamily().cancelDirectScanTasks();
    deliver(0, rowsUp());
    EXPECT_FALSE(session());
    EXPECT_NE(activity(), K::groundPaused) << "the ordinary come-over moves the pet";
    EXPECT_NE(companion(), State::off) << "the companion goes on with its own approach";
}

// With the activity left at waitingForLift a stale result makes no come-over, unlike an empty one,
// and ends the companion's approach with an abort reason of its own.
TEST_F(TypingClimb, AbandonedWhileWaitingForALiftTheTypingStageEnds) {
    ASSERT_TRUE(typeUntilClimbScan());
    w().directPlayHubFamily().cancelDirectScanTasks();
    deliver(0, rowsUp());
    EXPECT_FALSE(session());
    EXPECT_NE(companion(), State::approach);
    EXPECT_EQ(w().typingCompanionFamily().typingCompanion().lastAbortReason(), "typing-climb-aborted");
}

// The approach alone, with the climb's scan still out, is enough to make the two other starts
// refuse.
TEST_F(TypingClimb, WhileTheCompanionIsEngagedOtherClimbsDoNotStart) {
    ASSERT_TRUE(typeUntilClimbScan());
    EXPECT_FALSE(w().uiSteppingFamily().startDesktopHop(false));
    EXPECT_FALSE(w().uiSteppingFamily().startDownwardUiStepping(false, std::nullopt, {}));
}

}  // namespace
}  // namespace nappaw::test
