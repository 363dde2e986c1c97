// Reaching a window top, committing the perch, the paw at the edge, the busy test and the
// panel's pointer band, on the fake window list with the real tracker in virtual time.
#include <cmath>
#include <limits>
#include <string>

#include "PerchWorldFixture.hpp"
#include "characters/CharacterDirector.hpp"
#include "world/locomotion/Settling.hpp"
#include "world/windows/WindowPlays.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;

// Starts with the pet on the floor at x = 300 and no clips loaded. From there the reach in the
// first test begins with a leap, without a walk before it.
class WindowReach : public PerchWorldTest {
protected:
    void SetUp() override {
        buildPerch(false);
        standOnFloor(300);
    }
};

TEST_F(WindowReach, ALeapFromTheFloorEndsPerchedWithTheFeetOnTheFrameTop) {
    addWindow(7, {250, 700, 500, 140});
    w().windowPlaysFamily().planWindowReach(anchorOn(7, 200));
    ASSERT_EQ(kind(), K::jumpingToWindow);
    ASSERT_TRUE(w().windowPlaysFamily().windowApproach());
    EXPECT_EQ(w().windowPlaysFamily().windowApproach()->kind, PlaygroundWindowApproach::Kind::leapUp);
    ASSERT_TRUE(runUntil([&] { return kind() != K::jumpingToWindow; }, 5));
    // Landing may go straight into a stroll, so both activities pass. The checks below therefore
    // read the committed spot and not the pet's own position.
    EXPECT_TRUE(kind() == K::windowPerched || kind() == K::windowStrolling) << caseName(kind());
    ASSERT_TRUE(w().activeWindowPerch());
    EXPECT_EQ(w().activeWindowPerch()->windowID, 7u);
    ASSERT_TRUE(w().windowPlaysFamily().perchedCommittedSpot());
    EXPECT_DOUBLE_EQ(w().windowPlaysFamily().perchedCommittedSpot()->y + 0.44 * body(), 700.0);
    EXPECT_DOUBLE_EQ(w().windowPlaysFamily().perchedCommittedSpot()->x, 450.0);
    EXPECT_TRUE(w().windowPerchedSince());
}

TEST_F(WindowReach, AWindowMovedDuringTheLeapIsFollowedToItsNewTop) {
    addWindow(7, {250, 700, 500, 140});
    w().windowPlaysFamily().planWindowReach(anchorOn(7, 200));
    loop.advance(1.0 / 60);
    // The frame is changed in the list with no report sent, so the leap has to pick up the new top
    // for itself. Landing on the old top would give 700.
    window(7)->bounds = {270, 690, 500, 140};
    ASSERT_TRUE(runUntil([&] { return kind() != K::jumpingToWindow; }, 5));
    ASSERT_TRUE(w().windowPlaysFamily().perchedCommittedSpot());
    EXPECT_DOUBLE_EQ(w().windowPlaysFamily().perchedCommittedSpot()->y + 0.44 * body(), 690.0);
}

TEST_F(WindowReach, AWindowClosedDuringTheApproachDropsThePet) {
    addWindow(7, {250, 700, 500, 140});
    w().windowPlaysFamily().planWindowReach(anchorOn(7, 200));
    windows.stack.clear();
    // Standing on the floor, the pet's fall ends where it starts.
    ASSERT_TRUE(runUntil([&] { return kind() != K::jumpingToWindow && kind() != K::falling; }, 2));
    EXPECT_EQ(kind(), K::groundPaused);
    EXPECT_FALSE(w().activeWindowPerch());
    EXPECT_FALSE(w().windowPlaysFamily().perchedCommittedSpot());
}

TEST_F(WindowReach, UnderReduceMotionTheReachIsAnImmediateHappyCommit) {
    addWindow(7, {250, 300, 500, 140});
    // Set before planning. The pet is on the window when planWindowReach returns, with no frame
    // run in between. The happy pose and the squash mark this as a commit with a wake; perchOn,
    // which commits without one, gives neither.
    reduceMotion.set(true);
    w().windowPlaysFamily().planWindowReach(anchorOn(7, 200));
    EXPECT_EQ(kind(), K::windowPerched);
    EXPECT_EQ(w().petPos().value(), (Point{450, 300 - 0.44 * body()}));
    EXPECT_EQ(w().director().state().value(), CharacterState::happy);
    EXPECT_TRUE(w().settleSquash().value());
}

TEST_F(WindowReach, ATooHighWindowIsGivenUpWithItsNumber) {
    addWindow(7, {250, 100, 500, 140});
    const Point before = w().petPos().value();
    w().windowPlaysFamily().planWindowReach(anchorOn(7, 200));
    // The log line ends in the window's id. The pet stays where it stood, so the reach is refused
    // before it causes any motion.
    EXPECT_TRUE(logged("窗口太高够不着，放弃这次跳窗 7"));
    EXPECT_EQ(kind(), K::groundPaused);
    EXPECT_EQ(w().petPos().value(), before);
    EXPECT_FALSE(w().activeWindowPerch());
}

TEST_F(WindowReach, AGiveUpDuringALiftWaitCooldownSaysSo) {
    addWindow(7, {250, 100, 500, 140});
    // The lift wait brings on the cooldown that the log line must mention. The pet is then put
    // back on the floor, so the reach is planned from the same place as in the test before.
    w().settlingFamily().startLiftWait(7, {250, 100, 500, 140}, 200);
    standOnFloor(300);
    w().windowPlaysFamily().planWindowReach(anchorOn(7, 200));
    EXPECT_TRUE(logged("窗口太高够不着，放弃这次跳窗 7（冷却中）"));
}

TEST_F(WindowReach, NotOnThisComputerNothingIsPlanned) {
    addWindow(7, {250, 700, 500, 140});
    // The window is the one the leap in the first test reaches, so hiding the pet is what stops
    // the plan.
    w().setManuallyHidden(true);
    w().windowPlaysFamily().planWindowReach(anchorOn(7, 200));
    EXPECT_NE(kind(), K::jumpingToWindow);
    EXPECT_FALSE(w().activeWindowPerch());
}

// MARK: - Commit

class WindowCommit : public PerchWorldTest {
protected:
    void SetUp() override {
        buildPerch(false);
        addWindow(7, {300, 400, 600, 300});
        addWindow(8, {1000, 300, 400, 300});
    }
};

// The clock restarts when the pet changes windows, not when it moves along one. Five seconds after
// the first commit a new offset on window 7 keeps the old time, and the commit on window 8 gives
// since + 5.
TEST_F(WindowCommit, ASecondCommitOnTheSameWindowKeepsTheTimeOnIt) {
    perchOn(7, 200);
    const auto since = w().windowPerchedSince();
    ASSERT_TRUE(since);
    loop.advance(5);
    perchOn(7, 300);
    EXPECT_EQ(w().windowPerchedSince(), since);
    perchOn(8, 200);
    EXPECT_EQ(w().windowPerchedSince(), std::optional<double>(*since + 5));
}

TEST_F(WindowCommit, TheOffsetIsClampedAndThePetStandsOnTheTop) {
    perchOn(7, 10);  // inside the title bar's buttons: moved to the margin
    // With a 104 pt body the margin is 62.4 + 92 = 154.4, so an offset of 10 becomes 154.4. The
    // stored anchor, the pet and the committed spot must agree on the clamped value.
    const double margin = 0.6 * body() + 92;
    ASSERT_TRUE(w().activeWindowPerch());
    EXPECT_DOUBLE_EQ(w().activeWindowPerch()->anchorOffsetX, margin);
    EXPECT_EQ(w().petPos().value(), (Point{300 + margin, 400 - 0.44 * body()}));
    EXPECT_EQ(w().windowPlaysFamily().perchedCommittedSpot(), std::optional<Point>(w().petPos().value()));
    EXPECT_EQ(kind(), K::windowPerched);
}

TEST_F(WindowCommit, ALyingCommitNeverSchedulesAPaw) {
    WindowPerchAnchor lying = anchorOn(7, 200);
    lying.restPosture = WindowRestPosture::lying;
    // The commit asks for a wake, yet the lying pet ends up dozing. Infinity stands for no paw
    // planned, as no uptime ever reaches it.
    w().commitWindowPerch(lying, true);
    EXPECT_EQ(w().windowPlaysFamily().nextWindowPawAt(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(w().director().presence().value(), PelkoPresence::dozing);
}

TEST_F(WindowCommit, ASittingCommitWithoutWakeSchedulesAPawButNoHappyPose) {
    const double t = loop.uptimeSeconds();
    perchOn(7, 200);
    // The paw may fall anywhere from 20 to 40 seconds after the commit, so the test checks a
    // range.
    EXPECT_GE(w().windowPlaysFamily().nextWindowPawAt(), t + 20);
    EXPECT_LE(w().windowPlaysFamily().nextWindowPawAt(), t + 40);
    EXPECT_NE(w().director().state().value(), CharacterState::happy);
    EXPECT_FALSE(w().settleSquash().value());
}

TEST_F(WindowCommit, OnACanvasNarrowerThanTwoMarginsThePetStandsAtTheMargin) {
    w().setCanvasSize({80, 860});
    const Point spot = w().windowPlaysFamily().windowPerchSpot(anchorOn(7, 200));
    // The margin is 0.46 bodies on each side. With a 104 pt body that is 47.84, and two of them
    // need 95.68, more than the 80 available. The upper limit then lies below the lower one, and
    // the lower one wins.
    EXPECT_DOUBLE_EQ(spot.x, 0.46 * body());
}

TEST_F(WindowCommit, TheResetEmptiesEveryWindowMotionAndIdlesTheTracker) {
    perchOn(7, 200);
    // Proves the tracker was running; otherwise the last check could pass without the reset doing
    // anything.
    ASSERT_NE(w().perchTracker().mode().kind, WindowPerchTracker::TrackingMode::Kind::inactive);
    w().resetWindowMotion(false);
    EXPECT_FALSE(w().activeWindowPerch());
    EXPECT_FALSE(w().windowPlaysFamily().perchedCommittedSpot());
    EXPECT_FALSE(w().windowPerchedSince());
    EXPECT_EQ(w().windowPlaysFamily().nextWindowPawAt(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(w().perchTracker().mode().kind, WindowPerchTracker::TrackingMode::Kind::inactive);
}

TEST_F(WindowCommit, AFullStopPutsThePetHome) {
    perchOn(7, 200);
    w().resetMotionForInterrupt();
    EXPECT_EQ(kind(), K::perchedTop);
    EXPECT_EQ(w().petPos().value(), w().homeSpotPoint());
    EXPECT_FALSE(w().activeWindowPerch());
}

// MARK: - Paw

TEST_F(WindowCommit, UnderReduceMotionAPawIsOnlyAPoke) {
    perchOn(7, 200);
    reduceMotion.set(true);
    // No gesture is stored and the activity stays windowPerched, so the poke pose is the whole
    // reaction.
    w().windowPlaysFamily().startWindowPaw();
    EXPECT_EQ(kind(), K::windowPerched);
    EXPECT_EQ(w().director().state().value(), CharacterState::poke);
    EXPECT_FALSE(w().windowPlaysFamily().windowPawGesture());
}

TEST_F(WindowCommit, WithoutAPawClipTheProceduralPawStarts) {
    perchOn(7, 200);
    // The fixture was built without clips, which leads to the procedural paw. The gesture keeps
    // its own anchor and the frame it last saw, here unchanged since the commit.
    w().windowPlaysFamily().startWindowPaw();
    EXPECT_EQ(kind(), K::windowPawingEdge);
    ASSERT_TRUE(w().windowPlaysFamily().windowPawGesture());
    EXPECT_EQ(w().windowPlaysFamily().windowPawGesture()->anchor.windowID, 7u);
    EXPECT_EQ(w().windowPlaysFamily().windowPawGesture()->lastWindowRect, (Rect{300, 400, 600, 300}));
}

TEST_F(WindowCommit, NoPawWithoutAPerch) {
    // Sets the activity without committing an anchor: windowPerched alone must not be enough to
    // start a paw.
    w().setActivity(K::windowPerched);
    w().windowPlaysFamily().startWindowPaw();
    EXPECT_EQ(kind(), K::windowPerched);
    EXPECT_FALSE(w().windowPlaysFamily().windowPawGesture());
}

// MARK: - Busy test and pointer band

struct IdleCase {
    const char* name;
    PlaygroundActivity::Kind kind;
    bool busy;
};

class WindowMotionBusy : public PerchWorldTest, public ::testing::WithParamInterface<IdleCase> {};

TEST_P(WindowMotionBusy, OnlyMovingActivitiesCountWithoutAWindowField) {
    buildPerch(false);
    // No window is added or committed, so the answer rests on the activity. windowPerched counts
    // as busy even then.
    w().setActivity(GetParam().kind);
    EXPECT_EQ(w().isWindowMotionActive(), GetParam().busy);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WindowMotionBusy,
    ::testing::Values(IdleCase{"PerchedTop", K::perchedTop, false}, IdleCase{"ScruffHeld", K::scruffHeld, false},
                      IdleCase{"WandChasing", K::wandChasing, false}, IdleCase{"CursorPlay", K::cursorPlay, false},
                      IdleCase{"Falling", K::falling, true}, IdleCase{"GroundPaused", K::groundPaused, true},
                      IdleCase{"WindowPerched", K::windowPerched, true}),
    [](const auto& info) { return info.param.name; });

struct BandCase {
    const char* name;
    Point p;
    bool near;
};

// The band reaches 24 pt past the window's left and right edges, 24 pt above its top and 64 pt
// below it: x from 300 - 24 = 276 to 900 + 24 = 924, y from 376 to 464. The limits themselves are
// inside; 0.1 pt beyond the left, upper or lower one is outside.
class PointerBand : public PerchWorldTest, public ::testing::WithParamInterface<BandCase> {};

TEST_P(PointerBand, AroundThePerchedWindowsTopEdge) {
    buildPerch(false);
    addWindow(7, {300, 400, 600, 300});
    perchOn(7, 200);
    EXPECT_EQ(w().windowPlaysFamily().isNearPerchedWindowTop(GetParam().p.x, GetParam().p.y, loop.uptimeSeconds()), GetParam().near);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PointerBand,
    ::testing::Values(BandCase{"OnTheEdge", {500, 400}, true}, BandCase{"LeftOfTheBand", {275.9, 400}, false},
                      BandCase{"LeftEdgeOfTheBand", {276, 400}, true}, BandCase{"RightEdgeOfTheBand", {924, 400}, true},
                      BandCase{"AboveTheBand", {500, 375.9}, false}, BandCase{"TopOfTheBand", {500, 376}, true},
                      BandCase{"BottomOfTheBand", {500, 464}, true}, BandCase{"BelowTheBand", {500, 464.1}, false}),
    [](const auto& info) { return info.param.name; });

TEST_F(WindowCommit, TheWholeScreenCountsJustAfterTheWindowMoved) {
    perchOn(7, 200);
    reportMove(7, {301, 400, 600, 300});
    const double t = loop.uptimeSeconds();
    // The point is far outside the band, so it counts because of the recent move, which still
    // holds at 0.44 s and no longer at 0.46 s. The time is passed in, so the loop needn't advance.
    EXPECT_TRUE(w().windowPlaysFamily().isNearPerchedWindowTop(1400, 850, t + 0.44));
    EXPECT_FALSE(w().windowPlaysFamily().isNearPerchedWindowTop(1400, 850, t + 0.46));
    w().setActivity(K::windowHanging);
    // While the pet hangs, the whole screen counts even long after the move.
    EXPECT_TRUE(w().windowPlaysFamily().isNearPerchedWindowTop(1400, 850, t + 5));
}

}  // namespace
}  // namespace nappaw::test

namespace nappaw::test {
namespace {

// With clips the pet walks along the floor to the take-off below the window, then leaps up.
TEST_F(PerchWorldTest, AFarWindowIsReachedByAWalkAndALeap) {
    buildPerch(true);
    standOnFloor(500);
    addWindow(9, {700, 700, 500, 160});
    // The target is at x = 700 + 200 = 900, 400 pt to the right of the pet.
    w().windowPlaysFamily().planWindowReach(anchorOn(9, 200));
    ASSERT_EQ(kind(), K::jumpingToWindow);
    ASSERT_TRUE(w().windowPlaysFamily().windowApproach());
    EXPECT_EQ(w().windowPlaysFamily().windowApproach()->kind, PlaygroundWindowApproach::Kind::walk);
    // The walk is over by the time the loop ends, so the watcher has to remember having seen it.
    bool walked = false;
    ASSERT_TRUE(runWatching([&] { return kind() != K::jumpingToWindow; },
                            [&] { walked = walked || w().locomotion().moveLeg == PlaygroundMoveLeg::walk; }, 20));
    EXPECT_TRUE(walked);
    EXPECT_TRUE(kind() == K::windowPerched || kind() == K::windowStrolling) << caseName(kind());
    ASSERT_TRUE(w().windowPlaysFamily().perchedCommittedSpot());
    EXPECT_DOUBLE_EQ(w().windowPlaysFamily().perchedCommittedSpot()->y + 0.44 * body(), 700.0);
}

}  // namespace
}  // namespace nappaw::test
