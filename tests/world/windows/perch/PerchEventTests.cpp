// The perched window's reported changes: the pet follows small moves, drops into a hang when
// its spot moves, is startled off by a jump or a minimise, falls when the window closes, and a
// typing companion on the window is flung off by a fast drag.
#include <cmath>
#include <string>

#include "PerchWorldFixture.hpp"
#include "platform/PointerState.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/falls/Falls.hpp"
#include "world/windows/WindowPlays.hpp"

namespace nappaw::test {
namespace {

using Event = WindowPerchTracker::PerchEvent;

constexpr Rect kWindow{300, 400, 600, 300};

// Each test starts with the pet sitting 200 pt in from the left edge of window 7, at x = 300 + 200
// = 500. There are no clips and no polling, so the window reports come from the test itself.
class PerchEvents : public PerchWorldTest {
protected:
    void SetUp() override {
        buildPerch(false);
        addWindow(7, kWindow);
        perchOn(7, 200);
        // Read after perchOn, which is what puts the pet on the window.
        committed = w().petPos().value();
    }
    Point committed;
};

// The activity alone can't tell follows from startled: both leave the pet windowPerched. The pause
// flag separates them, which is why both branches below check it.
enum class Outcome { follows, hangs, startled };

struct MoveCase {
    const char* name;
    Rect to;
    bool mouseDown;
    Outcome outcome;
};

class PerchMoves : public PerchEvents, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(PerchMoves, TheReportDecidesBetweenFollowingHangingAndFalling) {
    const MoveCase& c = GetParam();
    if (c.mouseDown) pointer.press(pointer::kLeftButton);
    reportMove(7, c.to);
    switch (c.outcome) {
        case Outcome::follows:
            EXPECT_EQ(kind(), K::windowPerched);
            ASSERT_TRUE(w().activeWindowPerch());
            EXPECT_EQ(w().activeWindowPerch()->windowRect, c.to);
            EXPECT_FALSE(w().fallsFamily().isMinimizePauseRunning());
            break;
        case Outcome::hangs:
            EXPECT_EQ(kind(), K::windowHanging);
            ASSERT_TRUE(w().activeWindowPerch());
            EXPECT_EQ(w().activeWindowPerch()->windowRect, c.to);
            // The pet hangs from where it sat: a drag with the mouse keeps no origin to return to.
            EXPECT_EQ(w().windowPlaysFamily().preHangOriginSpot(), c.mouseDown ? std::nullopt : std::optional<Point>(committed));
            break;
        case Outcome::startled:
            EXPECT_EQ(kind(), K::windowPerched);
            EXPECT_TRUE(w().fallsFamily().isMinimizePauseRunning());
            EXPECT_EQ(w().petPos().value(), committed);
            break;
    }
}

// The cases sit on both sides of the limits. A 1 pt shift is followed and 1.5 pt already hangs;
// without the mouse 47 pt hangs and 48 pt startles, while 48 pt with the button down hangs.
// Widening by 3 pt leaves the origin in place, so the reported delta is (0, 0). The collapse has a
// zero delta too, so there the new size alone startles the pet.
INSTANTIATE_TEST_SUITE_P(
    Table, PerchMoves,
    ::testing::Values(MoveCase{"OnePointWobble", {301, 400, 600, 300}, false, Outcome::follows},
                      MoveCase{"OneAndAHalfPoints", {301.5, 400, 600, 300}, false, Outcome::hangs},
                      MoveCase{"FortySevenPointsWithoutTheMouse", {347, 400, 600, 300}, false, Outcome::hangs},
                      MoveCase{"FortyEightPointsWithoutTheMouse", {348, 400, 600, 300}, false, Outcome::startled},
                      MoveCase{"FortyEightPointsDraggedByTheMouse", {348, 400, 600, 300}, true, Outcome::hangs},
                      MoveCase{"ThreePointsWiderWithoutTheMouse", {300, 400, 603, 300}, false, Outcome::follows},
                      MoveCase{"CollapsedWithoutTheMouse", {300, 400, 250, 150}, false, Outcome::startled}),
    [](const auto& info) { return info.param.name; });

// With the pet drawn for 301, a report at 301.04 is too small to redraw. The one at 301.1 is just
// 0.06 past the last report, yet the pet lands at committed.x + 1.1, so the skipped 0.04 isn't
// lost. The committed spot stays where the pet first sat.
TEST_F(PerchEvents, AWobbleKeepsTheCommittedSpotAndRedrawsOnlyRealChanges) {
    reportMove(7, {301, 400, 600, 300});
    EXPECT_EQ(w().windowPlaysFamily().perchedCommittedSpot(), std::optional<Point>(committed));
    EXPECT_EQ(w().petPos().value(), (Point{committed.x + 1, committed.y}));
    reportMove(7, {301.04, 400, 600, 300});
    EXPECT_EQ(w().petPos().value(), (Point{committed.x + 1, committed.y}));
    reportMove(7, {301.1, 400, 600, 300});
    EXPECT_DOUBLE_EQ(w().petPos().value().x, committed.x + 1.1);
}

TEST_F(PerchEvents, AMinimisedWindowGivesAStartledPauseThenAFall) {
    w().windowPlaysFamily().handlePerchEvent(Event::minimized());
    EXPECT_EQ(kind(), K::windowPerched);
    EXPECT_TRUE(w().fallsFamily().isMinimizePauseRunning());
    EXPECT_EQ(w().perchTracker().mode().kind, WindowPerchTracker::TrackingMode::Kind::inactive);
    // The pause leaves the window out of the landing surfaces.
    for (const auto& surface : w().fallsFamily().fallLandingSurfaces()) EXPECT_NE(surface.id, "window");
    // The two steps bracket the pause: it still holds at 0.37 s and is over by 0.39 s.
    loop.advance(0.37);
    EXPECT_EQ(kind(), K::windowPerched);
    loop.advance(0.02);
    EXPECT_EQ(kind(), K::falling);
    EXPECT_EQ(w().fallingIgnoredWindowID(), std::optional<std::uint32_t>(7));
    EXPECT_EQ(w().fallingFlowWindowRect(), std::optional<Rect>(kWindow));
    ASSERT_TRUE(runUntil([&] { return kind() != K::falling; }, 5));
    EXPECT_EQ(kind(), K::groundPaused);
    EXPECT_DOUBLE_EQ(w().petPos().value().y, w().floorY());
}

// Unlike a minimise, a close has no pause: the fall starts inside handlePerchEvent, with no
// loop.advance in between. Window 7 is still named as the one to ignore after the perch is gone.
TEST_F(PerchEvents, AClosedWindowDropsThePetAtOnce) {
    w().windowPlaysFamily().handlePerchEvent(Event::closedOrHidden());
    EXPECT_EQ(kind(), K::falling);
    EXPECT_FALSE(w().activeWindowPerch());
    EXPECT_EQ(w().fallingIgnoredWindowID(), std::optional<std::uint32_t>(7));
}

TEST_F(PerchEvents, AnOccludedReportChangesNothing) {
    w().windowPlaysFamily().handlePerchEvent(Event::occluded());
    EXPECT_EQ(kind(), K::windowPerched);
    EXPECT_EQ(w().petPos().value(), committed);
}

// The anchor offset of 200 is kept on the new frame: 350 + 200 = 550. The committed spot moves
// too, unlike in a wobble.
TEST_F(PerchEvents, ARestoredWindowTakesThePetToItsNewTop) {
    w().windowPlaysFamily().handlePerchEvent(Event::restoredVisible({350, 380, 600, 300}));
    EXPECT_EQ(w().petPos().value(), (Point{550, 380 - 0.44 * body()}));
    EXPECT_EQ(w().windowPlaysFamily().perchedCommittedSpot(), std::optional<Point>(w().petPos().value()));
}

TEST_F(PerchEvents, AWindowDraggedOffTheCanvasDropsThePet) {
    pointer.press(pointer::kLeftButton);
    // With the top at 5 the pet's centre would be at 5 - 0.44 bodies, above the canvas for a body
    // of 12 pt or more. The dt of one second keeps the drag slow, at 395 pt/s.
    reportMove(7, {300, 5, 600, 300}, 1.0);
    EXPECT_EQ(kind(), K::falling);
}

TEST_F(PerchEvents, ReportsOutsideAPerchAreIgnored) {
    // The activity decides: a closing report that would drop a perched pet does nothing while it
    // strolls.
    w().setActivity(K::windowStrolling);
    w().windowPlaysFamily().handlePerchEvent(Event::closedOrHidden());
    EXPECT_EQ(kind(), K::windowStrolling);
}

struct ShrinkCase {
    const char* name;
    double topBodies;
    bool stays;
};

// Built on PerchWorldTest, since these cases need a window near the canvas top in place of the one
// PerchEvents adds.
class PerchShrinks : public PerchWorldTest, public ::testing::WithParamInterface<ShrinkCase> {};

TEST_P(PerchShrinks, AnInPlaceShrinkKeepsThePetOnlyWithHeadroom) {
    buildPerch(false);
    addWindow(7, {300, 85, 600, 300});
    perchOn(7, 200);
    const double top = GetParam().topBodies * body();
    // The bottom ends at 379 whatever the top is: top + 300 - (top - 85) - 6. It was 385 before,
    // while the left edge and width stay. With a body of 104 pt, 0.85 bodies puts the top at 88.4
    // and 0.86 at 89.44.
    reportMove(7, {300, top, 600, 300 - (top - 85) - 6});
    EXPECT_EQ(kind(), GetParam().stays ? K::windowPerched : K::falling);
}

INSTANTIATE_TEST_SUITE_P(Table, PerchShrinks,
                         ::testing::Values(ShrinkCase{"EightyFiveHundredthsOfABody", 0.85, false},
                                           ShrinkCase{"EightySixHundredthsOfABody", 0.86, true}),
                         [](const auto& info) { return info.param.name; });

// MARK: - The typing companion on the window

class TypingOnPerch : public PerchEvents {
protected:
    void SetUp() override {
        // The base SetUp comes first: its commit sets the activity to windowPerched and would
        // overwrite typingCompanion.
        PerchEvents::SetUp();
        w().setActivity(K::typingCompanion);
    }
};

TEST_F(TypingOnPerch, AFastDragFlingsThePetOff) {
    pointer.press(pointer::kLeftButton);
    reportMove(7, {330, 400, 600, 300});  // 30 pt in 1/60 s: 1800 pt/s
    EXPECT_EQ(kind(), K::falling);
    // The pet keeps the drag's direction but not its 1800 pt/s: it gets 420 sideways and 60
    // upward, as y grows downwards.
    EXPECT_EQ(w().fall().petVelocity, (Point{420, -60}));
}

TEST_F(TypingOnPerch, AFastDragLeftFlingsLeftWithinTheLimit) {
    pointer.press(pointer::kLeftButton);
    reportMove(7, {270, 400, 600, 300});
    EXPECT_EQ(kind(), K::falling);
    EXPECT_EQ(w().fall().petVelocity, (Point{-420, -60}));
}

TEST_F(TypingOnPerch, AJustSlowerDragIsFollowed) {
    pointer.press(pointer::kLeftButton);
    // 29.9 pt in 1/60 s is 1794 pt/s, just under the 1800 that flings. The companion is carried
    // the full distance and the committed spot goes with it, unlike in a wobble of the perched
    // pet.
    reportMove(7, {329.9, 400, 600, 300});
    EXPECT_EQ(kind(), K::typingCompanion);
    EXPECT_DOUBLE_EQ(w().petPos().value().x, committed.x + 29.9);
    EXPECT_EQ(w().windowPlaysFamily().perchedCommittedSpot(), std::optional<Point>(w().petPos().value()));
}

TEST_F(TypingOnPerch, AMinimiseRightAfterADesktopSwitchKeepsTheCompanion) {
    w().windowPlaysFamily().handleSpaceChanged();
    // Half a second after the switch the minimise still counts as part of it and latches window 7;
    // in the next test three seconds are too long.
    loop.advance(0.5);
    w().windowPlaysFamily().handlePerchEvent(Event::minimized());
    EXPECT_EQ(kind(), K::typingCompanion);
    EXPECT_TRUE(w().windowPlaysFamily().typingSpaceLatch().isLatchedOffSpace);
    EXPECT_EQ(w().windowPlaysFamily().typingSpaceLatch().latchedWindowID, std::optional<std::uint32_t>(7));
    // The same window reported again much later: still latched, nothing changes.
    loop.advance(10);
    w().windowPlaysFamily().handlePerchEvent(Event::minimized());
    EXPECT_EQ(kind(), K::typingCompanion);
}

TEST_F(TypingOnPerch, AMinimiseLongAfterADesktopSwitchStartlesThePetOff) {
    w().windowPlaysFamily().handleSpaceChanged();
    loop.advance(3);
    w().windowPlaysFamily().handlePerchEvent(Event::minimized());
    EXPECT_EQ(kind(), K::windowPerched);
    EXPECT_TRUE(w().fallsFamily().isMinimizePauseRunning());
    EXPECT_FALSE(w().windowPlaysFamily().typingSpaceLatch().isLatchedOffSpace);
}

// Fires the signal through the window list, while the tests above call handleSpaceChanged
// directly, so this one checks the connection between the two.
TEST_F(PerchEvents, TheDesktopSwitchSignalReachesTheLatch) {
    windows.fireSpaceChanged();
    EXPECT_EQ(w().windowPlaysFamily().typingSpaceLatch().pendingSpaceSwitchAt, loop.uptimeSeconds());
}

}  // namespace
}  // namespace nappaw::test

namespace nappaw::test {
namespace {

// The tracker's own poll on its query thread reports the minimised window to the world.
TEST_F(PerchWorldTest, TheTrackersPollOfAMinimisedWindowStartlesThePetOff) {
    buildPerch(false, true);
    addWindow(7, kWindow);
    perchOn(7, 200);
    ASSERT_EQ(w().perchTracker().mode().kind, WindowPerchTracker::TrackingMode::Kind::perched);
    window(7)->isOnscreen = false;  // the query thread's copy is taken on its first poll
    // Advancing the loop alone isn't enough, as the poll answers from its own thread. waitForPost
    // waits for the answer to be queued and runPending handles it here.
    loop.advance(0.1);
    ASSERT_TRUE(loop.waitForPost(5));
    loop.runPending();
    EXPECT_EQ(kind(), K::windowPerched);
    EXPECT_TRUE(w().fallsFamily().isMinimizePauseRunning());
    loop.advance(0.4);
    EXPECT_EQ(kind(), K::falling);
}

// A transition clip that ends with the feet shifted moves the perch with them, so the pet
// keeps its new place on the window when the window moves next; while a leap flies, the perch
// stays where it was.
struct FootShiftCase {
    const char* name;
    bool leapInFlight;
    bool anchorMoves;
};

class FootShiftOnAPerch : public PerchEvents, public ::testing::WithParamInterface<FootShiftCase> {};

TEST_P(FootShiftOnAPerch, TheShiftMovesTheAnchorOnlyWithNothingInFlight) {
    const FootShiftCase c = GetParam();
    if (c.leapInFlight) w().locomotion().leap = PetLeap{};
    const double before = w().petPos().value().x;
    w().clipStage().onTransitionEndShift("tr.sitToStandR", 10, std::nullopt);
    const double shifted = w().petPos().value().x;
    ASSERT_GT(shifted, before);
    ASSERT_TRUE(w().activeWindowPerch());
    // The pet itself shifts in both cases. At rest the offset becomes shifted - 300; in a leap it
    // stays 500 - 300 = 200.
    EXPECT_DOUBLE_EQ(w().activeWindowPerch()->anchorOffsetX, (c.anchorMoves ? shifted : before) - kWindow.minX());
    if (!c.anchorMoves) return;
    // The window is dragged: the pet holds on where its feet are now, not where they were.
    reportMove(7, {kWindow.minX() + 40, kWindow.minY(), kWindow.width(), kWindow.height()});
    EXPECT_EQ(kind(), K::windowHanging);
    ASSERT_TRUE(w().activeWindowPerch());
    // The new left edge is 340, so an offset left at 200 would give 540 and lose the shift.
    EXPECT_DOUBLE_EQ(w().activeWindowPerch()->windowRect.minX() + w().activeWindowPerch()->anchorOffsetX,
                     shifted + 40);
}

INSTANTIATE_TEST_SUITE_P(PerchEvents, FootShiftOnAPerch,
                         ::testing::Values(FootShiftCase{"resting", false, true},
                                           FootShiftCase{"leaping", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nappaw::test
