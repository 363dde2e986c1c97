// The hit check: capture over the pet's pixels, pass through elsewhere, the timer's
// cadence, presses that belong to the playground, external drags and the ghost.
#include <cmath>
#include <tuple>

#include "CoordinatorFixture.hpp"

namespace nappaw::test {

namespace {
constexpr double kFast = 1.0 / 30;
constexpr double kRelaxed = 1.0 / 20;
constexpr double kResting = 0.25;
}  // namespace

TEST_F(CoordinatorTest, OverEmptyDesktopClicksPassWithTheArrowAndTheRelaxedTimer) {
    show();
    pointAt({100, 100});
    tick();
    EXPECT_TRUE(panel().ignoresMouseEvents());
    EXPECT_EQ(coordinator->appliedCursor(), PlaygroundHoverCursor::arrow);
    EXPECT_EQ(coordinator->activeHitCheckInterval(), std::optional<double>(kRelaxed));
}

struct CadenceCase {
    const char* name;
    bool overPet;
    bool needsHitPolling;
    bool capturedPress;
    double interval;
};

class CadenceTest : public CoordinatorTest, public ::testing::WithParamInterface<CadenceCase> {};

TEST_P(CadenceTest, TheTimerRunsFastWhileAnythingIsGoingOn) {
    const auto& c = GetParam();
    show();
    world.hitPolling = c.needsHitPolling;
    pointAt(c.overPet ? Point{1550, 650} : Point{100, 100});
    if (c.capturedPress) {
        pointer.press(pointer::kLeftButton);
        world.dragging = true;
    }
    tick();
    EXPECT_EQ(coordinator->activeHitCheckInterval(), std::optional<double>(c.interval));
    // In virtual time, with a hand on the mouse (the pointer creeps a tenth of a point
    // every 10 ms), the ticks come at that rate: one pointer reading each.
    const TimerHandle hand = loop.scheduleRepeating(0.01, [&] {
        pointer.moveTo({pointer.snapshot.location.x + 0.1, pointer.snapshot.location.y});
    });
    const int before = pointer.queries;
    loop.advance(1.0);
    EXPECT_NEAR(pointer.queries - before, 1.0 / c.interval, 1.0);
}

TEST_F(CoordinatorTest, AStillPointerAwayFromEverythingSlowsTheChecksUntilItMovesOrTheWorldChanges) {
    show();
    pointAt({100, 100});
    tick();
    tick();  // the same reading twice: nothing for the timer to notice soon
    EXPECT_EQ(coordinator->activeHitCheckInterval(), std::optional<double>(kResting));
    int before = pointer.queries;
    int aheadBefore = pointer.aheadQueries;
    loop.advance(2.0);
    EXPECT_NEAR(pointer.queries - before, 2.0 / kResting, 1.0);
    // Each resting check may take the answer to a question its last one sent ahead, and a
    // change of the world away from the pointer (a clip's frame) takes a reading as old.
    EXPECT_EQ(pointer.aheadQueries - aheadBefore, pointer.queries - before);
    EXPECT_EQ(pointer.lastAheadAgeSeconds, PlaygroundCoordinator::kRestingPointerAgeSeconds);
    world.onHitGeometryChanged();
    EXPECT_EQ(pointer.lastReuseSeconds, PlaygroundCoordinator::kRestingPointerAgeSeconds);
    EXPECT_EQ(coordinator->activeHitCheckInterval(), std::optional<double>(kResting));

    // A pointer moved without a device (warped: no move is reported) is found by the
    // slow check all the same.
    pointAt({kPetRect.midX(), kPetRect.midY()});
    loop.advance(kResting + 0.01);
    EXPECT_FALSE(panel().ignoresMouseEvents()) << "the warped pointer on the pet takes its clicks";
    EXPECT_EQ(coordinator->activeHitCheckInterval(), std::optional<double>(kFast));

    // Away again and still: the checks slow down; a move anywhere on the desktop checks at
    // once and brings the rate back until the pointer stands still again.
    pointAt({100, 100});
    global.move();
    loop.advance(0.2);
    EXPECT_EQ(coordinator->activeHitCheckInterval(), std::optional<double>(kResting));
    pointAt({110, 100});
    global.move();
    EXPECT_EQ(coordinator->activeHitCheckInterval(), std::optional<double>(kRelaxed));
    loop.advance(0.2);
    EXPECT_EQ(coordinator->activeHitCheckInterval(), std::optional<double>(kResting));

    // The pet walking up to the still pointer: its geometry change checks, and near what
    // takes clicks the timer runs at its rate.
    world.interactive = {Rect{60, 60, 120, 120}};
    world.onHitGeometryChanged();
    EXPECT_EQ(coordinator->activeHitCheckInterval(), std::optional<double>(kFast));
    before = pointer.queries;
    aheadBefore = pointer.aheadQueries;
    loop.advance(1.0);
    EXPECT_NEAR(pointer.queries - before, 30, 1.0);
    // The fast timer's checks too, as old as a still pointer's reading may be.
    EXPECT_EQ(pointer.aheadQueries - aheadBefore, pointer.queries - before);
    EXPECT_EQ(pointer.lastAheadAgeSeconds, PlaygroundCoordinator::kStillPointerReuseSeconds);
    // A geometry change checks at once and asks as such checks do.
    aheadBefore = pointer.aheadQueries;
    world.onHitGeometryChanged();
    EXPECT_EQ(pointer.aheadQueries, aheadBefore);
    EXPECT_EQ(pointer.lastReuseSeconds, PlaygroundCoordinator::kStillPointerReuseSeconds);
}

// The resting checks keep their rate but wait for the ticks of the pet's resting clock (on
// the tenths of a second of uptime, the sixths while it dozes) instead of waking the loop
// between them.
class RestingChecks : public CoordinatorTest, public ::testing::WithParamInterface<double> {};

TEST_P(RestingChecks, RunInTheRestingClocksWakeUps) {
    const double period = GetParam();
    loop.setSharesWakeUps(true);
    // The clock keeps to its grid of uptime, as the real loop's coarse timers do.
    loop.advance(std::ceil(loop.uptimeSeconds() / period) * period - loop.uptimeSeconds());
    const TimerHandle clock = loop.scheduleRepeating(period, [] {}, period / 20);
    show();
    pointAt({100, 100});
    tick();
    tick();
    ASSERT_EQ(coordinator->activeHitCheckInterval(), std::optional<double>(kResting));
    loop.advance(0.5);
    const int before = pointer.queries;
    const std::size_t wakeUps = loop.wakeUps();
    loop.advance(2.0);
    EXPECT_NEAR(pointer.queries - before, 2.0 / kResting, 1.0);
    EXPECT_LE(loop.wakeUps() - wakeUps, std::llround(2.0 / period) + 1u) << "a resting check woke the loop by itself";
}

INSTANTIATE_TEST_SUITE_P(Clocks, RestingChecks, ::testing::Values(0.1, 1.0 / 6));

enum class StillBut { nearThePet, nearANote, buttonDown, keyDown, dragging, noDesktopMoves };

class RestBlockedTest : public CoordinatorTest, public ::testing::WithParamInterface<StillBut> {};

// Whatever a still pointer may still be doing keeps the checks at their rate.
TEST_P(RestBlockedTest, KeepsTheTimersRate) {
    show();
    world.overlays = {kNoteRect};
    pointAt({100, 100});
    switch (GetParam()) {
        case StillBut::nearThePet: pointAt({kPetRect.minX() - 30, kPetRect.midY()}); break;
        case StillBut::nearANote: pointAt({kNoteRect.midX(), kNoteRect.minY() - 30}); break;
        case StillBut::buttonDown: pointer.press(pointer::kLeftButton); break;
        case StillBut::keyDown: pointer.setModifiers(pointer::kShift); break;
        case StillBut::dragging: world.dragging = true; break;
        case StillBut::noDesktopMoves: global.isAvailable = false; break;
    }
    tick();
    tick();
    loop.advance(0.5);
    ASSERT_TRUE(coordinator->activeHitCheckInterval().has_value());
    EXPECT_LT(*coordinator->activeHitCheckInterval(), kResting);
}

INSTANTIATE_TEST_SUITE_P(Rest, RestBlockedTest,
                         ::testing::Values(StillBut::nearThePet, StillBut::nearANote, StillBut::buttonDown,
                                           StillBut::keyDown, StillBut::dragging, StillBut::noDesktopMoves));

// A pet that is busy (walking, perched on a row of another program) wants the pointer
// polled eagerly, but a pointer standing still away from everything has nothing to tell
// the fast timer: the pet's own moves check at once, and near the pointer the rate is back.
TEST_F(CoordinatorTest, ABusyPetAwayFromAStillPointerRestsTheChecksToo) {
    show();
    world.hitPolling = true;
    pointAt({100, 100});
    tick();
    EXPECT_EQ(coordinator->activeHitCheckInterval(), std::optional<double>(kFast)) << "a first reading";
    tick();
    EXPECT_EQ(coordinator->activeHitCheckInterval(), std::optional<double>(kResting));
    const int before = pointer.queries;
    loop.advance(2.0);
    EXPECT_NEAR(pointer.queries - before, 2.0 / kResting, 1.0);

    // The pet comes near the pointer: its move checks, and the fast rate is back.
    world.interactive = {Rect{60, 60, 120, 120}};
    world.onHitGeometryChanged();
    EXPECT_EQ(coordinator->activeHitCheckInterval(), std::optional<double>(kFast));
}

INSTANTIATE_TEST_SUITE_P(Cadence, CadenceTest,
                         ::testing::Values(CadenceCase{"idle", false, false, false, kRelaxed},
                                           CadenceCase{"worldPolls", false, true, false, kFast},
                                           CadenceCase{"capturing", true, false, false, kFast},
                                           CadenceCase{"pressing", false, false, true, kFast}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoordinatorTest, OnlyThePetsPixelsCaptureInsideItsRectangle) {
    show();
    // The pet's drawn pixels: the left half of its rectangle.
    world.pixels = [](Point p) { return p.x < kPetRect.midX() && kPetRect.contains(p); };
    pointAt({1510, 650});
    tick();
    EXPECT_FALSE(panel().ignoresMouseEvents());
    EXPECT_EQ(coordinator->appliedCursor(), PlaygroundHoverCursor::openHand);
    EXPECT_EQ(cursor.sets.back(), PlaygroundHoverCursor::openHand);
    EXPECT_GT(panel().captureRefreshes, 0);

    pointAt({1610, 650});  // inside the rectangle, outside the silhouette
    tick();
    EXPECT_TRUE(panel().ignoresMouseEvents());
    EXPECT_EQ(coordinator->appliedCursor(), PlaygroundHoverCursor::arrow);
}

// A move onto what takes clicks changes the panel's region before anything slower: the
// window-stack questions (round trips to a busy X server) and the world's hover work come
// after it, so a click close behind the move is the playground's.
struct RegionFirstCase {
    const char* name;
    Point at;
    bool onNote;  // a note over another program's window: the pass-through hint is looked up too
};

class RegionFirstTest : public CoordinatorTest, public ::testing::WithParamInterface<RegionFirstCase> {};

TEST_P(RegionFirstTest, TheRegionChangesBeforeTheWindowsAreAskedOrTheWorldHearsOfTheMove) {
    const auto& c = GetParam();
    if (c.onNote) {
        world.interactive = {kPetRect, kNoteRect};
        world.overlays = {kNoteRect};
    }
    show();
    ASSERT_TRUE(panel().ignoresMouseEvents());
    const int queries = windows.queries;
    const int moves = world.count("handleMouseMoved");
    std::optional<int> queriesAtCapture;
    std::optional<int> movesAtCapture;
    panel().onIgnoresChanged = [&](bool ignores) {
        if (ignores || queriesAtCapture) return;
        queriesAtCapture = windows.queries;
        movesAtCapture = world.count("handleMouseMoved");
    };
    pointAt(c.at);
    global.move();
    ASSERT_TRUE(queriesAtCapture) << "the panel never took clicks";
    EXPECT_EQ(*queriesAtCapture, queries);
    EXPECT_EQ(*movesAtCapture, moves);
    // The rest of the check still runs, and leaves the clicks with the panel.
    EXPECT_FALSE(panel().ignoresMouseEvents());
    EXPECT_GT(windows.queries, queries);
    EXPECT_EQ(world.count("handleMouseMoved"), moves + 1);
    if (c.onNote) EXPECT_EQ(world.count("showPassThroughHint"), 1);
}

INSTANTIATE_TEST_SUITE_P(RegionFirst, RegionFirstTest,
                         ::testing::Values(RegionFirstCase{"pet", {1550, 650}, false},
                                           RegionFirstCase{"noteOverAWindow", {420, 320}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// While clicks pass through, the pointer backend holds the pet's shapes in desktop points
// and the region capturing sets; a move the backend caught onto the pet hands the region
// over, and the next check still has the last word.
TEST_F(CoordinatorTest, ThePointerBackendHoldsThePetsShapeAndTheCheckUndoesAnArrivalThatMissed) {
    world.petShapes = {ArrivalHitShape::filling(kPetRect)};
    show();
    pointAt({100, 100});
    tick();
    ASSERT_TRUE(panel().ignoresMouseEvents());
    ASSERT_TRUE(global.armed) << "nothing armed while clicks pass through";
    EXPECT_EQ(global.armed->window, static_cast<std::uint64_t>(kPanelID));
    EXPECT_EQ(global.armed->regionPixels, (std::vector<Rect>{kPetRect}));
    // Near the pet's top: the stage point lies above the pet on the desktop.
    EXPECT_FALSE(global.armed->hits({1550, 610})) << "the shape is in stage points, not the desktop's";
    EXPECT_TRUE(global.armed->hits(desktop({1550, 610})));
    EXPECT_EQ(global.armed->heldModifiersThatPass, pointer::kCommand);

    // The backend caught a move onto the pet; by the time the check reads the pointer it is
    // beside the pet again, so the region the backend set goes.
    pointAt({1450, 650});
    const int writes = panel().ignoreWrites;
    global.arrive(desktop({1550, 650}));
    ASSERT_TRUE(global.capturedRegion);
    EXPECT_EQ(global.capturedRegion->first, static_cast<std::uint64_t>(kPanelID));
    EXPECT_EQ(panel().elsewhereSets, 1);
    EXPECT_TRUE(panel().ignoresMouseEvents());
    EXPECT_EQ(panel().ignoreWrites, writes + 1) << "the region the backend set stayed";
    ASSERT_TRUE(global.armed) << "not armed again after an arrival";

    // Over the pet the panel captures itself and nothing needs arming.
    pointAt({1550, 650});
    tick();
    EXPECT_FALSE(panel().ignoresMouseEvents());
    EXPECT_FALSE(global.armed);
}

// Clicks go through only once the backend holds the pet's shapes: a pointer that comes
// back the moment they go through is the backend's to catch, and its click never falls to
// the window below while the check is still on its way.
TEST_F(CoordinatorTest, TheBackendHoldsThePetsShapeBeforeClicksGoThrough) {
    world.petShapes = {ArrivalHitShape::filling(kPetRect)};
    show();
    pointAt({1550, 650});
    tick();
    ASSERT_FALSE(panel().ignoresMouseEvents());
    ASSERT_FALSE(global.armed);
    std::optional<bool> armedAsClicksWent;
    panel().onIgnoresChanged = [&](bool ignores) {
        if (ignores) armedAsClicksWent = global.armed.has_value();
    };
    pointAt({100, 100});
    tick();
    ASSERT_TRUE(armedAsClicksWent) << "clicks never went through";
    EXPECT_TRUE(*armedAsClicksWent) << "clicks went through before the backend held the pet's shapes";
    ASSERT_TRUE(global.armed);
    EXPECT_EQ(global.armed->regionPixels, (std::vector<Rect>{kPetRect}));
}

struct UnarmedCase {
    const char* name;
    void (*set)(FakeShellWorld&);
};

class UnarmedTest : public CoordinatorTest, public ::testing::WithParamInterface<UnarmedCase> {};

TEST_P(UnarmedTest, NothingIsArmedWhereAnArrivalMustNotTakeClicks) {
    world.petShapes = {ArrivalHitShape::filling(kPetRect)};
    show();
    pointAt({100, 100});
    tick();
    ASSERT_TRUE(global.armed);
    GetParam().set(world);
    tick();
    EXPECT_FALSE(global.armed);
}

INSTANTIATE_TEST_SUITE_P(
    Unarmed, UnarmedTest,
    ::testing::Values(UnarmedCase{"passThroughMode", [](FakeShellWorld& w) { w.passThroughMode = true; }},
                      UnarmedCase{"dragging", [](FakeShellWorld& w) { w.dragging = true; }},
                      UnarmedCase{"hidden", [](FakeShellWorld& w) { w.hidden = true; }},
                      UnarmedCase{"screenLocked", [](FakeShellWorld& w) { w.locked = true; }},
                      UnarmedCase{"noPetShape", [](FakeShellWorld& w) { w.petShapes.clear(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoordinatorTest, APressOnThePetKeepsThePanelsClicksUntilRelease) {
    show();
    pointAt({1550, 650});
    tick();
    pointer.press(pointer::kLeftButton);
    EXPECT_FALSE(coordinator->handleLocalPointerEvent(mouse(LocalPointerEvent::Kind::leftDown, true, {1550, 650})));
    EXPECT_TRUE(coordinator->isLeftMouseCapturedByPanel());
    EXPECT_EQ(world.mouseDowns, (std::vector<Point>{{1550, 650}}));
    // Dragged far off the pet, button still down: every tick keeps capturing.
    pointAt({300, 900});
    loop.advance(0.5);
    EXPECT_FALSE(panel().ignoresMouseEvents());
    EXPECT_TRUE(panel().providers.forceCapture());
    // Released: the next tick lets clicks through again.
    pointer.release(pointer::kLeftButton);
    loop.advance(0.1);
    EXPECT_FALSE(coordinator->isLeftMouseCapturedByPanel());
    EXPECT_TRUE(panel().ignoresMouseEvents());
}

TEST_F(CoordinatorTest, ADragOfTheWorldCapturesWhereverThePointerIs) {
    show();
    world.dragging = true;
    world.cursor = PlaygroundHoverCursor::closedHand;
    pointAt({10, 10});
    tick();
    EXPECT_FALSE(panel().ignoresMouseEvents());
    EXPECT_EQ(coordinator->appliedCursor(), PlaygroundHoverCursor::closedHand);
    EXPECT_EQ(coordinator->activeHitCheckInterval(), std::optional<double>(kFast));
}

// The window manager may hold a press on the panel a moment before the panel's own event of
// it arrives (its click-to-focus grab lets the press go on only then): a hit check in
// between sees the button down where the panel takes clicks and keeps taking them there, or
// the held press would fall through to the desktop.
TEST_F(CoordinatorTest, APressWhereThePanelTakesClicksIsThePanelsBeforeItsOwnEventArrives) {
    show();
    pointAt({1550, 650});
    tick();
    ASSERT_FALSE(panel().ignoresMouseEvents());
    pointer.press(pointer::kLeftButton);
    tick();
    EXPECT_FALSE(panel().ignoresMouseEvents());
    EXPECT_TRUE(coordinator->isLeftMouseCapturedByPanel());
    // Its event, late, is a press on the pet.
    coordinator->handleLocalPointerEvent(mouse(LocalPointerEvent::Kind::leftDown, true, {1550, 650}));
    EXPECT_EQ(world.mouseDowns, (std::vector<Point>{{1550, 650}}));

    // One that went to another of the app's windows, above the panel there, is not the panel's.
    pointer.release(pointer::kLeftButton);
    tick();
    pointer.press(pointer::kLeftButton);
    tick();
    ASSERT_TRUE(coordinator->isLeftMouseCapturedByPanel());
    coordinator->handleLocalPointerEvent(mouse(LocalPointerEvent::Kind::leftDown, false, {1550, 650}));
    EXPECT_FALSE(coordinator->isLeftMouseCapturedByPanel());
    EXPECT_TRUE(panel().ignoresMouseEvents());
}

TEST_F(CoordinatorTest, APressThatBeganElsewhereIsNeverCaughtByThePanel) {
    show();
    pointAt({100, 100});
    pointer.press(pointer::kLeftButton);
    tick();
    EXPECT_EQ(coordinator->externalDragTracker().origin.kind,
              MacExternalDragPassThroughTracker::PressOriginKind::outsideStage);
    // The drag crosses the pet: the panel keeps passing clicks through.
    pointAt({1550, 650});
    tick();
    EXPECT_TRUE(panel().ignoresMouseEvents());
    EXPECT_FALSE(coordinator->isLeftMouseCapturedByPanel());
    EXPECT_EQ(world.lastPointerActivityAt, loop.uptimeSeconds());
    pointer.release(pointer::kLeftButton);
    tick();
    EXPECT_EQ(coordinator->externalDragTracker().origin.kind, MacExternalDragPassThroughTracker::PressOriginKind::none);
}

TEST_F(CoordinatorTest, AnExternalDragOfEightPointsOverANoteWithAWindowBehindFadesThePanel) {
    show();
    world.overlays = {kNoteRect};  // with its 18 pt margin: x 382..568, y 282..378
    pointAt({381, 290});           // just outside it
    pointer.press(pointer::kLeftButton);
    tick();
    pointAt({386, 290});  // over the margin, 5 pt from the start
    tick();
    EXPECT_FALSE(coordinator->isDesktopGhostPassThrough());
    pointAt({389, 290});  // 8 pt
    tick();
    EXPECT_TRUE(coordinator->isDesktopGhostPassThrough());
    EXPECT_EQ(panel().alpha(), 0.08);
    EXPECT_NEAR(panel().lastAlphaSeconds, 0.14, 1e-9);
    EXPECT_TRUE(panel().ignoresMouseEvents());
}

TEST_F(CoordinatorTest, WithoutAWindowBehindAnExternalDragLeavesTheNoteAlone) {
    windows.stack = {ownPanel()};
    show();
    world.overlays = {kNoteRect};
    pointAt({300, 200});
    pointer.press(pointer::kLeftButton);
    tick();
    pointAt({420, 320});
    tick();
    EXPECT_FALSE(coordinator->isDesktopGhostPassThrough());
}

TEST_F(CoordinatorTest, ThePassThroughKeyOverANoteGhostsAtOnceAndLeavingEndsItAfterADelay) {
    show();
    world.overlays = {kNoteRect};
    pointAt({420, 320});
    pointer.setModifiers(pointer::kCommand);
    tick();
    EXPECT_TRUE(coordinator->isDesktopGhostPassThrough());
    EXPECT_TRUE(panel().ignoresMouseEvents());

    // Out of the ghost area (30 pt while on) with the key still held: off after 0.12 s.
    pointAt({420, 450});
    tick();
    EXPECT_TRUE(coordinator->isDesktopGhostPassThrough());
    loop.advance(0.1);
    tick();
    EXPECT_TRUE(coordinator->isDesktopGhostPassThrough());
    loop.advance(0.05);
    tick();
    EXPECT_FALSE(coordinator->isDesktopGhostPassThrough());
    EXPECT_EQ(panel().alpha(), 1.0);
    EXPECT_NEAR(panel().lastAlphaSeconds, 0.18, 1e-9);

    // Back over the note, then the key released (mode off): off at the next tick.
    pointAt({420, 320});
    tick();
    ASSERT_TRUE(coordinator->isDesktopGhostPassThrough());
    pointer.setModifiers(0);
    tick();
    EXPECT_FALSE(coordinator->isDesktopGhostPassThrough());
}

TEST_F(CoordinatorTest, AKeyChangeSeenByTheGlobalMonitorGhostsWithoutWaitingForTheTimer) {
    show();
    world.overlays = {kNoteRect};
    pointAt({420, 320});
    tick();
    ASSERT_FALSE(coordinator->isDesktopGhostPassThrough());
    pointer.setModifiers(pointer::kCommand);
    global.changeModifiers(pointer::kCommand);
    EXPECT_TRUE(coordinator->isDesktopGhostPassThrough());
}

TEST_F(CoordinatorTest, UnderReduceMotionTheGhostFadesAtOnce) {
    reduceMotion.set(true);
    show();
    world.overlays = {kNoteRect};
    pointAt({420, 320});
    pointer.setModifiers(pointer::kCommand);
    tick();
    EXPECT_EQ(panel().lastAlphaSeconds, 0.0);
}

TEST_F(CoordinatorTest, TheGhostNeverStartsWhileTheWandOrTheTreeCardIsOut) {
    show();
    world.overlays = {kNoteRect};
    world.treeCard = true;
    pointAt({420, 320});
    pointer.setModifiers(pointer::kCommand);
    tick();
    EXPECT_FALSE(coordinator->isDesktopGhostPassThrough());
}

struct PassKeyCase {
    WandInputMonitor::ModifierKey wandKey;
    std::uint32_t held;
    bool passThrough;
};

class PassKeyTest : public CoordinatorTest, public ::testing::WithParamInterface<PassKeyCase> {};

TEST_P(PassKeyTest, ThePassThroughKeyIsCommandOrControlWhenTheWandUsesCommand) {
    world.wand.modifierKey = GetParam().wandKey;
    EXPECT_EQ(coordinator->isPassThroughModifierHeld(GetParam().held), GetParam().passThrough);
}

using MK = WandInputMonitor::ModifierKey;
INSTANTIATE_TEST_SUITE_P(
    Keys, PassKeyTest,
    ::testing::Values(PassKeyCase{MK::option, pointer::kCommand, true}, PassKeyCase{MK::option, pointer::kControl, false},
                      PassKeyCase{MK::option, pointer::kCommand | pointer::kOption, false},
                      PassKeyCase{MK::command, pointer::kControl, true}, PassKeyCase{MK::command, pointer::kCommand, false},
                      PassKeyCase{MK::control, pointer::kControl, false},
                      PassKeyCase{MK::shift, pointer::kCommand | pointer::kControl, true}));

TEST_F(CoordinatorTest, TheWindowBehindIsAskedAtMostOnceIn55MillisecondsWithin8Points) {
    show();
    const Point mouse{420, 344};
    EXPECT_TRUE(coordinator->isOtherWindowBehind(mouse, 10.0));
    const int queries = windows.queries;
    EXPECT_TRUE(coordinator->isOtherWindowBehind({425, 344}, 10.05));
    EXPECT_EQ(windows.queries, queries);
    EXPECT_TRUE(coordinator->isOtherWindowBehind({425, 344}, 10.06));
    EXPECT_EQ(windows.queries, queries + 1);
    EXPECT_FALSE(coordinator->isOtherWindowBehind({50, 50}, 10.07));  // 8 pt away: asked again
    EXPECT_EQ(windows.queries, queries + 2);
}

TEST_F(CoordinatorTest, TheWindowsBehindAndAboveAreReadRelativeToThePanel) {
    show();
    EXPECT_TRUE(coordinator->queryWindowBehind({500, 400}));
    EXPECT_FALSE(coordinator->queryWindowAbove({500, 400}));
    // The editor raised above the panel covers the point instead.
    windows.stack = {ownPanel(), editor()};
    EXPECT_FALSE(coordinator->queryWindowBehind({500, 400}));
    EXPECT_TRUE(coordinator->queryWindowAbove({500, 400}));
    // No window manager to ask: neither.
    windows.failReads = true;
    EXPECT_FALSE(coordinator->queryWindowAbove({500, 400}));
}

TEST_F(CoordinatorTest, AWindowAboveThePetStopsTheHoverFeedback) {
    windows.stack = {ownPanel(),
                     window(9, "Viewer", 501, {1400, 500, 400, 400})};
    show();
    pointAt({1550, 650});
    const int moves = world.count("handleMouseMoved");
    tick();
    EXPECT_EQ(world.count("handleMouseMoved"), moves);
    EXPECT_GT(world.count("resetHoverDetectors"), 0);
    pointAt({100, 100});  // nothing interactive near: the world follows the pointer
    tick();
    EXPECT_EQ(world.count("handleMouseMoved"), moves + 1);
}

TEST_F(CoordinatorTest, WithTheScreenLockedOneTickResetsEverythingAndStopsTheTimer) {
    show();
    world.overlays = {kNoteRect};
    pointAt({420, 320});
    pointer.setModifiers(pointer::kCommand);
    tick();
    ASSERT_TRUE(coordinator->isDesktopGhostPassThrough());
    world.locked = true;
    tick();
    EXPECT_FALSE(coordinator->isDesktopGhostPassThrough());
    EXPECT_EQ(panel().alpha(), 1.0);
    EXPECT_EQ(panel().lastAlphaSeconds, 0.0);  // without animation
    EXPECT_TRUE(panel().ignoresMouseEvents());
    EXPECT_EQ(coordinator->appliedCursor(), PlaygroundHoverCursor::arrow);
    EXPECT_FALSE(coordinator->activeHitCheckInterval());
    const int queries = pointer.queries;
    loop.advance(1.0);
    EXPECT_EQ(pointer.queries, queries);
}

TEST_F(CoordinatorTest, TheArrowIsSetOnceWhateverTheSystemShows) {
    coordinator->applyCursor(PlaygroundHoverCursor::openHand);
    coordinator->applyCursor(PlaygroundHoverCursor::arrow);
    cursor.shown = PlaygroundHoverCursor::pointingHand;  // changed behind our back
    coordinator->applyCursor(PlaygroundHoverCursor::arrow);
    EXPECT_EQ(cursor.sets, (std::vector<PlaygroundHoverCursor>{PlaygroundHoverCursor::openHand, PlaygroundHoverCursor::arrow}));
}

TEST_F(CoordinatorTest, TheWandKeyIsPolledWhileItsMonitorHasNoTimer) {
    show();
    world.wand.isStarted = true;
    pointer.setModifiers(pointer::kOption);
    tick();
    EXPECT_EQ(world.count("pollWand"), 1);
    world.wand.hasOwnPollTimer = true;
    tick();
    EXPECT_EQ(world.count("pollWand"), 1);
}

TEST_F(CoordinatorTest, TheHitGeometryCallbackRunsTheCheckAtOnce) {
    show();
    pointAt({1550, 650});
    world.hidden = false;
    world.interactive = {};
    tick();
    ASSERT_TRUE(panel().ignoresMouseEvents());
    world.interactive = {kPetRect};  // the pet moved under the pointer
    world.onHitGeometryChanged();
    EXPECT_FALSE(panel().ignoresMouseEvents());
}

// Every check, the world's changes', the timer's and the moves', will take a still pointer's
// reading that is young enough (the backend asks the server again once input came); the
// timer's may also take one a check before sent ahead.
TEST_F(CoordinatorTest, EveryCheckTakesAStillPointersReadingWhileItIsYoungEnough) {
    show();
    pointAt({1550, 650});
    const auto sinceQueries = [&, queries = pointer.queries, reusing = pointer.reusingQueries,
                               ahead = pointer.aheadQueries] {
        return std::tuple{pointer.queries - queries, pointer.reusingQueries - reusing, pointer.aheadQueries - ahead};
    };
    tick();
    world.onHitGeometryChanged();
    global.move();
    loop.advance(1.0);
    const auto [asked, reusing, ahead] = sinceQueries();
    EXPECT_GT(asked, 30) << "the fast timer's checks over the pet";
    EXPECT_GT(ahead, 29) << "the fast timer's checks";
    EXPECT_EQ(reusing + ahead, asked);
    EXPECT_EQ(pointer.lastReuseSeconds, PlaygroundCoordinator::kStillPointerReuseSeconds);
    EXPECT_EQ(pointer.lastAheadAgeSeconds, PlaygroundCoordinator::kStillPointerReuseSeconds);
}

// The fast checks over an active pet may each wait a screen frame for another timer's
// wake-up (the pet's frame tick or motion clock) and keep their rate.
TEST_F(CoordinatorTest, TheFastChecksMayShareAFramesWakeUpAndKeepTheirRate) {
    show();
    world.hitPolling = true;
    pointAt({kPetRect.minX() - 30, kPetRect.midY()});
    tick();
    ASSERT_EQ(coordinator->activeHitCheckInterval(), std::optional<double>(kFast));
    const std::size_t askedBefore = loop.sharingTimersAsked();
    const int queriesBefore = pointer.queries;
    loop.advance(1.0);
    EXPECT_NEAR(static_cast<double>(loop.sharingTimersAsked() - askedBefore), 30.0, 1.0);
    EXPECT_EQ(loop.lastSharingLateSeconds(), PlaygroundCoordinator::kFastHitCheckShareSeconds);
    EXPECT_NEAR(pointer.queries - queriesBefore, 30, 1) << "checks in a second";
}

}  // namespace nappaw::test
