// Watching the user write: the spot beside the caret and the facing, the direct leap against
// the staircase, the planner's back-off and cooldown for each way out, the task's own
// generation and slot, and the password field that gives no caret.
#include <cmath>
#include <limits>
#include <string>

#include "FollowWatchFixture.hpp"
#include "platform/fake/FakeAccessibilityTree.hpp"
#include "platform/fake/FakeInputActivitySource.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"

namespace nappaw::test {
namespace {

using F = DirectPlayFamilyKind;
// The value cooldownUntil is expected to hold until a task has ended: it lies before any finite
// time, so it sets no wait, and negative infinity equals itself, so EXPECT_EQ can compare it.
constexpr double kWatchNever = -std::numeric_limits<double>::infinity();
// Given as left, top, width and height, so it spans x 300 to 1200 and y 200 to 880, with y growing
// downwards. The step's surface may reach from 312 to 1188, 12 points inside each side.
const Rect kWatchWindow(300, 200, 900, 680);

// Base for the watch tests: a world with the pet at x 700 and process 201 in front. A test still
// has to add a window and give it owner 201, or the watch finds nothing to read.
class WatchWriting : public FollowWatchTest {
protected:
    void SetUp() override { buildWithPet(700); }
    void buildWithPet(double petX) {
        buildFollowWatch(petX);
        // Must match the ownerPID the tests write on their windows; the watch looks for a window
        // of the frontmost process.
        probes.frontmost = 201;
    }
    // The caret `above` points over the pet's feet, `height` high, centred on x.
    MacDirectCaretRect caretOverFeet(double x, double above, double height) {
        // The 2-point width starts at x - 1 so that x is the middle. With above 40 and height 16
        // the caret runs from 40 to 24 points over the feet.
        return caretAt(Rect(x - 1, footY() - above, 2, height));
    }
    // The synthetic step beside the caret.
    MacUiHopStep besideStep(const Rect& window, double x, double b, double caretHeight) {
        // Rebuilds the expected step from the spot alone, so a test can compare the whole struct
        // at once; b is both the height of the feet and the top of the surface.
        const double s = body();
        // A caret flatter than 18 points still gets a surface 18 high, which also covers the caret
        // of height zero.
        const double h = std::max(caretHeight, 18.0);
        MacUiHopStep step;
        step.x = x;
        step.footY = b;
        // Reaches 0.9 of a body to each side of the spot, then is cut 12 points inside the window,
        // so near an edge the surface is no longer centred on x.
        step.surface = MacUiSurfaceRect{.left = std::max(window.minX() + 12, x - 0.9 * s),
                                        .top = b,
                                        .right = std::min(x + 0.9 * s, window.maxX() - 12),
                                        .bottom = b + h,
                                        .kind = MacUiSurfaceKind::textLine};
        // 30 percent of the surface height, kept between 4 and 11: height 18 gives 5.4, height 30
        // gives 9, and from about 37 the upper bound holds.
        step.depressPt = std::min(std::max(0.3 * h, 4.0), 11.0);
        step.useStripWave = true;
        return step;
    }
    // The shared check for every failed way out: 30 seconds of cooldown counted from `at`, against
    // 300 after a planned watch, the typing forgotten, no session, and the scan slot free again.
    // `at` has to be the moment of the failure, not of the start.
    void expectBackedOff(double at) {
        EXPECT_EQ(watch().cooldownUntil, at + 30);
        EXPECT_FALSE(watch().hasTyped);
        EXPECT_FALSE(session());
        EXPECT_FALSE(w().watchWritingFamily().watchWritingScanPending());
    }
};

// ---- the spot ----

struct SpotCase {
    // Becomes the suffix of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    Rect window;
    double petX;
    double caretX;
    double caretHeight;
    // Signed: positive stands right of the caret, negative left of it, and 0 on the caret itself.
    double standBodies;     // x = caretX + standBodies × body
    // The rows fit the larger of the caret's height and 14: 16 gives 16, 30 gives 30, and 0 gives
    // 14.
    double footBelowTop;    // b = caret top + footBelowTop
    bool facingLeft;
};

class WatchSpot : public WatchWriting, public ::testing::WithParamInterface<SpotCase> {
protected:
    // Left empty so that the inherited set-up does not build a world with the pet at 700; the test
    // body builds it at the row's own petX.
    void SetUp() override {}
};

// Runs one row from start to session: both reads are requested together, answered one after the
// other, and the single step, the anchor, the facing and the cooldown are checked against values
// worked out from the row.
TEST_P(WatchSpot, StandsBesideTheCaretFacingItInOneLeap) {
    const SpotCase& c = GetParam();
    buildWithPet(c.petX);
    addWindow(1, c.window);
    windows.stack.back().ownerPID = 201;
    loop.advance(4);
    // A successful start only asks for the caret and the window's surfaces; the session is made
    // later, when both answers are in.
    ASSERT_TRUE(w().watchWritingFamily().tryStartWatchWriting());
    ASSERT_EQ(carets.size(), 1u);
    ASSERT_EQ(scans.size(), 1u);
    EXPECT_EQ(carets[0].ownerPID, 201);
    EXPECT_EQ(scans[0].quartzRect, c.window);
    EXPECT_TRUE(w().watchWritingFamily().watchWritingScanPending());
    EXPECT_FALSE(w().uiSteppingFamily().uiSteppingScanPending()) << "the watch has its own slot";

    // Declared before the subscription whose callback writes into it, so it is destroyed after the
    // subscription.
    std::vector<PetCursorGaze> gazes;
    const Subscription gazeWatch = w().petGaze().subscribe([&](const PetCursorGaze& g) { gazes.push_back(g); });
    const MacDirectCaretRect caret = caretOverFeet(c.caretX, 40, c.caretHeight);
    // The index picks the request being answered, in the order they were made.
    deliverCaret(0, caret);
    EXPECT_FALSE(session()) << "the task waits for both reads";
    deliver(0, {});

    ASSERT_TRUE(session());
    const UiStepping::Session& s = *session();
    // The worked spot: for the first row x is 650 plus 0.78 of a body, and b is the caret's top
    // plus 16, so 24 points over the pet's feet. The zero-height row lands 26 points over them.
    const double x = c.caretX + c.standBodies * body();
    const double b = caret.playgroundRect.minY() + c.footBelowTop;
    // The surface scan came back empty, so there is no staircase to use and the plan is the direct
    // leap alone.
    ASSERT_EQ(s.steps.size(), 1u);
    EXPECT_EQ(s.steps[0], besideStep(c.window, x, b, c.caretHeight));
    EXPECT_EQ(s.phase, Phase::leapingStep);
    EXPECT_EQ(s.anchor.windowID, 1u);
    EXPECT_EQ(s.anchor.windowRect, c.window);
    // Kept relative to the window's left edge, not as a position on the desktop.
    EXPECT_DOUBLE_EQ(s.anchor.anchorOffsetX, x - c.window.minX());
    EXPECT_EQ(s.anchor.restPosture, WindowRestPosture::sitting);
    EXPECT_EQ(s.hostOwnerPID, 201);
    EXPECT_EQ(s.lastHostWindowRect, c.window);
    EXPECT_TRUE(s.allowRowPerch);
    EXPECT_FALSE(s.includeWindowTop);
    EXPECT_FALSE(s.hadScannedSurfaces);
    // The session runs as a stepping session, so it carries the generation of uiStepping and not
    // that of watchWriting.
    EXPECT_EQ(s.generation, w().directPlayHubFamily().directPlayFamilies().generation(F::uiStepping));
    EXPECT_EQ(activity(), K::uiStepping);
    EXPECT_EQ(w().facingLeft().value(), c.facingLeft);
    // The pet looks up toward the caret as it sets off (the leap then takes the gaze over).
    ASSERT_FALSE(gazes.empty());
    EXPECT_EQ(gazes.front(), (PetCursorGaze{.normalizedX = c.facingLeft ? -0.55 : 0.55, .normalizedY = -0.45}));
    // A planned watch costs 300 seconds from the moment the reads return, ten times the back-off
    // after a failure.
    EXPECT_EQ(watch().cooldownUntil, loop.uptimeSeconds() + 300);
    EXPECT_FALSE(w().watchWritingFamily().watchWritingScanPending());
}

// The window runs from 300 to 1200. A caret at 650 leaves room on its right, so the pet stands
// there and faces left; one at 1150 is 50 points from the edge, so it stands left and faces right.
// In the window only 200 wide the spot falls on the caret itself and the expected facing is right.
// The last two rows vary only the caret's height.
INSTANTIATE_TEST_SUITE_P(
    Spots, WatchSpot,
    ::testing::Values(SpotCase{"rightOfTheCaret", kWatchWindow, 700, 650, 16, 0.78, 16, true},
                      SpotCase{"leftNearTheRightEdge", kWatchWindow, 1000, 1150, 16, -0.78, 16, false},
                      SpotCase{"onTheCaretWithNoRoom", Rect(600, 200, 200, 680), 700, 700, 16, 0, 16, false},
                      SpotCase{"tallCaretKeepsItsBottom", kWatchWindow, 700, 650, 30, 0.78, 30, true},
                      SpotCase{"zeroHeightCaret", kWatchWindow, 700, 650, 0, 0.78, 14, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The leap toward a spot right of the caret goes right; on landing the pet turns back to
// face the caret (and looks up at it) rather than keep the leap's direction.
TEST_F(WatchWriting, ThePetLandsBesideTheCaretFacingIt) {
    addWindow(1, kWatchWindow);
    windows.stack.back().ownerPID = 201;
    loop.advance(4);
    ASSERT_TRUE(w().watchWritingFamily().tryStartWatchWriting());
    deliverCaret(0, caretOverFeet(650, 40, 16));
    deliver(0, {});
    ASSERT_TRUE(session());
    const double x = 650 + 0.78 * body();
    // Guards the set-up: with the pet at 700 the spot at 650 + 0.78 × body lies to its right only
    // if the body is larger than about 64. Otherwise leap and final facing would agree and the
    // turn would go untested.
    ASSERT_GT(x, w().petPos().value().x) << "the spot lies right of the pet: the leap faces right";
    // Also stops when the session is gone, so a lost session fails at the next assertion instead
    // of using up the 10 seconds.
    ASSERT_TRUE(runUntil([&] { return !session() || session()->phase == Phase::pauseOnStep; }, 10));
    ASSERT_TRUE(session());
    EXPECT_NEAR(w().petPos().value().x, x, 0.5);
    EXPECT_TRUE(w().facingLeft().value()) << "landed facing the caret on its left";
    EXPECT_EQ(w().petGaze().value(), (PetCursorGaze{.normalizedX = -0.55, .normalizedY = -0.45}));
}

// The keys counted by the desktop's input source drive the watch also while the typing
// companion (whose monitor counts keys only while it is on) is switched off.
TEST_F(WatchWriting, KeysTypedWithTheTypingCompanionOffStartTheWatchAfterThePause) {
    addWindow(1, kWatchWindow);
    windows.stack.back().ownerPID = 201;
    capabilities.setTypingCompanionEnabled(false);
    FakeInputActivitySource input{loop};
    // Same hooks and probes as before, now with the input source as third argument; the scheduler
    // pass after it runs before any key is pressed, so the five keys arrive between two passes.
    w().directPlayHubFamily().attachDirectPlayDesktop(hooked, probes, &input);
    (void)w().directPlayHubFamily().runDirectPlayScheduler();
    ASSERT_TRUE(input.pressKeys(5));
    loop.advance(0.5);
    (void)w().directPlayHubFamily().runDirectPlayScheduler();
    EXPECT_TRUE(watch().hasTyped) << "a key anywhere on the desktop counts";
    EXPECT_TRUE(carets.empty()) << "no watch while the user types";
    // With the half second before it, 21.5 seconds have passed since the keys, long enough to
    // count as a pause.
    loop.advance(21);
    (void)w().directPlayHubFamily().runDirectPlayScheduler();
    EXPECT_EQ(carets.size(), 1u) << "the pause after the typing starts the watch";
    // The source is a local and goes away at the end of the test while the world lives on in the
    // fixture, so the hub must not keep a pointer to it.
    w().directPlayHubFamily().attachDirectPlayDesktop(hooked, probes, nullptr);
}

// ---- the staircase ----

TEST_F(WatchWriting, ACaretOutOfReachIsClimbedToAndTheLastHopLandsBesideIt) {
    addWindow(1, kWatchWindow);
    windows.stack.back().ownerPID = 201;
    ASSERT_TRUE(w().watchWritingFamily().tryStartWatchWriting());
    // Centred on 700 with its bottom at 416, far above a pet on the floor, so the direct leap is
    // out and the scan has to supply a way up.
    const MacDirectCaretRect caret = caretAt(Rect(699, 400, 2, 16));
    MacDirectWindowUiScan scan = staircaseScan(700, 5, 0.8 * body());
    // Spans y 300 to 320, entirely over the caret's top at 400. It must be left out of the steps
    // and yet stay known to the session.
    const Rect above(500, 300, 300, 20);  // above the caret's line
    scan.surfaces.push_back({.kind = "textLine", .quartzRect = above, .playgroundRect = above});
    // The scan is answered before the caret here, the reverse of the spot tests: the task joins
    // the two reads in either order.
    deliver(0, scan);
    deliverCaret(0, caret);

    ASSERT_TRUE(session());
    const UiStepping::Session& s = *session();
    const double x = 700 + 0.78 * body();
    ASSERT_GE(s.steps.size(), 2u);
    // The last hop is not a scanned row but the same synthetic step the direct leap uses, with its
    // feet at 400 + 16 = 416.
    EXPECT_EQ(s.steps.back(), besideStep(kWatchWindow, x, 416, 16)) << "the last row is near enough the spot";
    for (const MacUiHopStep& step : s.steps) {
        ASSERT_TRUE(step.surface);
        EXPECT_GE(step.surface->top, 410) << "nothing above the caret's line is stepped on";
    }
    // Five stairs and the row above the caret.
    EXPECT_EQ(s.allSurfaces.size(), 6u) << "every scanned surface stays in the session";
    EXPECT_TRUE(s.quartzRect(MacUiSurfaceRect::fromRect(above, MacUiSurfaceKind::textLine)));
    EXPECT_TRUE(s.hadScannedSurfaces);
    // A climb starts with a walk to the take-off point, where the direct leap starts in
    // leapingStep at once.
    EXPECT_EQ(s.phase, Phase::walkToTakeoff);
    EXPECT_TRUE(s.allowRowPerch);
    EXPECT_EQ(watch().cooldownUntil, loop.uptimeSeconds() + 300);
}

// A partial climb still counts as a watch: the one scanned stair is kept, no synthetic step is
// added because the gap to the spot is too large, and the full 300 seconds of cooldown apply.
TEST_F(WatchWriting, AStaircaseEndingFarFromTheSpotIsKeptWithoutTheLastHop) {
    addWindow(1, kWatchWindow);
    windows.stack.back().ownerPID = 201;
    // Lifts the pet 40 points off the floor, which is what makes the session begin with the hop
    // down.
    w().setPetPos({700, w().floorY() - 40});
    ASSERT_TRUE(w().watchWritingFamily().tryStartWatchWriting());
    deliverCaret(0, caretAt(Rect(699, 400, 2, 16)));
    deliver(0, staircaseScan(700, 1, 0.8 * body()));
    ASSERT_TRUE(session());
    const UiStepping::Session& s = *session();
    ASSERT_EQ(s.steps.size(), 1u);
    ASSERT_TRUE(s.steps[0].surface);
    EXPECT_NE(s.steps[0].footY, 416) << "it ends below the caret's line";
    EXPECT_EQ(s.phase, Phase::hopToFloor) << "40 pt above the floor: first down";
    // The offset is the spot's x minus the window's left edge at 300, although the last step ends
    // elsewhere.
    EXPECT_DOUBLE_EQ(s.anchor.anchorOffsetX, 700 + 0.78 * body() - 300) << "the anchor is still the spot";
    EXPECT_EQ(watch().cooldownUntil, loop.uptimeSeconds() + 300);
}

// ---- back-off ----

enum class StartFailure { gateRefuses, noAccessibility, noFrontApp, frontAppIsUs, onlySmallWindows };

struct StartFailureCase {
    const char* name;
    StartFailure failure;
};

class WatchStartFailure : public WatchWriting, public ::testing::WithParamInterface<StartFailureCase> {};

// Each row breaks one condition of an otherwise valid start. The start must then return false, ask
// for neither read, and still back off, so the planner does not try again at once.
TEST_P(WatchStartFailure, BacksOffWithoutReadingAnything) {
    addWindow(1, kWatchWindow);
    windows.stack.back().ownerPID = 201;
    switch (GetParam().failure) {
        case StartFailure::gateRefuses: reduceMotion.set(true); break;
        case StartFailure::noAccessibility: capabilities.setAccessibilityGranted(false); break;
        case StartFailure::noFrontApp: probes.frontmost.reset(); break;
        // The pet's own process is in front, so there is no other application to watch.
        case StartFailure::frontAppIsUs: probes.frontmost = probes.pid; break;
        // One point too narrow: the spot tests start in a window 200 wide, while 199 is refused.
        case StartFailure::onlySmallWindows: windows.stack.back().bounds = Rect(300, 200, 199, 680); break;
    }
    loop.advance(7);
    EXPECT_FALSE(w().watchWritingFamily().tryStartWatchWriting());
    EXPECT_TRUE(carets.empty());
    EXPECT_TRUE(scans.empty());
    expectBackedOff(loop.uptimeSeconds());
}

INSTANTIATE_TEST_SUITE_P(Failures, WatchStartFailure,
                         ::testing::Values(StartFailureCase{"gateRefuses", StartFailure::gateRefuses},
                                           StartFailureCase{"noAccessibility", StartFailure::noAccessibility},
                                           StartFailureCase{"noFrontApp", StartFailure::noFrontApp},
                                           StartFailureCase{"frontAppIsUs", StartFailure::frontAppIsUs},
                                           StartFailureCase{"onlySmallWindows", StartFailure::onlySmallWindows}),
                         [](const auto& info) { return std::string(info.param.name); });

// The front window of the process is 150 wide, below the 200 that is needed. The search goes on to
// the next window of the same owner instead of giving up.
TEST_F(WatchWriting, SmallerWindowsOfTheFrontAppAreSkipped) {
    addWindow(1, kWatchWindow);
    windows.stack.back().ownerPID = 201;
    DesktopWindow palette;
    palette.id = 7;
    palette.ownerPID = 201;
    palette.bounds = Rect(350, 250, 150, 300);
    windows.stack.push_back(palette);  // in front
    ASSERT_TRUE(w().watchWritingFamily().tryStartWatchWriting());
    ASSERT_EQ(scans.size(), 1u);
    EXPECT_EQ(scans[0].quartzRect, kWatchWindow);
}

// One flag is set in each row. noCaret and nanCaret must not be combined, since the second writes
// through the optional that the first has emptied.
struct ResultFailureCase {
    const char* name;
    bool noCaret;
    bool refuseGate;
    bool nanCaret;
};

class WatchResultFailure : public WatchWriting, public ::testing::WithParamInterface<ResultFailureCase> {};

// The start succeeds and the failure shows up only when the answers arrive, so this covers the
// checks made at that later point.
TEST_P(WatchResultFailure, BacksOffWhenTheReadsReturn) {
    const ResultFailureCase& c = GetParam();
    addWindow(1, kWatchWindow);
    windows.stack.back().ownerPID = 201;
    const bool facing = w().facingLeft().value();
    ASSERT_TRUE(w().watchWritingFamily().tryStartWatchWriting());
    loop.advance(3);
    // Turned on after the start was accepted: the gate is asked again before anything is planned.
    if (c.refuseGate) reduceMotion.set(true);
    std::optional<MacDirectCaretRect> caret = caretOverFeet(650, 40, 16);
    if (c.noCaret) caret.reset();
    // Only x is not a number; top and size stay valid, so the caret is refused for that one value.
    if (c.nanCaret) caret->playgroundRect = Rect(std::numeric_limits<double>::quiet_NaN(), 400, 2, 16);
    deliverCaret(0, caret);
    // A usable staircase is supplied, so the lack of a way up cannot be the cause of the back-off.
    deliver(0, staircaseScan(700, 3, 0.8 * body()));
    // Counted from the return of the reads, 3 seconds after the start.
    expectBackedOff(loop.uptimeSeconds());
    EXPECT_EQ(w().facingLeft().value(), facing) << "nothing was planned: the pet does not turn";
}

INSTANTIATE_TEST_SUITE_P(Failures, WatchResultFailure,
                         ::testing::Values(ResultFailureCase{"noCaret", true, false, false},
                                           ResultFailureCase{"gateRefuses", false, true, false},
                                           ResultFailureCase{"degenerateCaret", false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WatchWriting, NoStaircaseBacksOff) {
    addWindow(1, kWatchWindow);
    windows.stack.back().ownerPID = 201;
    ASSERT_TRUE(w().watchWritingFamily().tryStartWatchWriting());
    // Too high for the direct leap, and the empty scan offers no stairs, so with both ways closed
    // the task backs off despite a valid caret.
    deliverCaret(0, caretAt(Rect(699, 400, 2, 16)));
    deliver(0, {});
    expectBackedOff(loop.uptimeSeconds());
}

// ---- generations ----

TEST_F(WatchWriting, OnlyTheLastStartsReadsCountAndACancelledTaskChangesNothing) {
    addWindow(1, kWatchWindow);
    windows.stack.back().ownerPID = 201;
    ASSERT_TRUE(w().watchWritingFamily().tryStartWatchWriting());
    // A second start while the first is waiting is accepted and takes over the slot; the first
    // task's requests stay open and can still be answered.
    ASSERT_TRUE(w().watchWritingFamily().tryStartWatchWriting());
    ASSERT_EQ(carets.size(), 2u);
    deliverCaret(0, caretOverFeet(650, 40, 16));
    deliver(0, {});
    EXPECT_FALSE(session()) << "the first task was overtaken";
    // Neither 30 nor 300 seconds were set: a stale answer must not touch the state that the
    // running task will write.
    EXPECT_EQ(watch().cooldownUntil, kWatchNever);
    EXPECT_TRUE(w().watchWritingFamily().watchWritingScanPending());

    w().directPlayHubFamily().cancelDirectScanTasks();
    EXPECT_FALSE(w().watchWritingFamily().watchWritingScanPending());
    EXPECT_FALSE(w().directPlayHubFamily().directPlayFamilies().scanInFlight(F::watchWriting));
    // Valid answers that would have led to a leap, delivered after the cancel, so the outdated
    // generation is what stops them.
    deliverCaret(1, caretOverFeet(650, 40, 16));
    deliver(1, {});
    EXPECT_FALSE(session());
    EXPECT_EQ(watch().cooldownUntil, kWatchNever) << "no back-off for an overtaken task";
}

TEST_F(WatchWriting, TheTaskIsIndependentOfTheSteppingScan) {
    addWindow(1, kWatchWindow);
    windows.stack.back().ownerPID = 201;
    // Takes scan request 0. The watch started below takes scan 1 but caret 0, because stepping
    // asks for no caret.
    ASSERT_TRUE(w().uiSteppingFamily().startNearbyUiHop(true));
    ASSERT_EQ(scans.size(), 1u);
    DirectPlayFamily* family = w().directPlayHubFamily().directPlayFamilies().get(F::watchWriting);
    ASSERT_TRUE(family);
    ASSERT_TRUE(family->start(loop.uptimeSeconds(), std::nullopt));
    EXPECT_TRUE(family->scanInFlight());
    EXPECT_TRUE(w().uiSteppingFamily().uiSteppingScanPending()) << "a watch start leaves the stepping scan alone";
    ASSERT_EQ(scans.size(), 2u);

    deliverCaret(0, caretOverFeet(650, 40, 16));
    deliver(1, {});
    ASSERT_TRUE(session());
    // Remembered to show that the late staircase, which could build a session of its own, does not
    // replace the running one.
    const double offset = session()->anchor.anchorOffsetX;
    deliver(0, staircaseScan(700, 3, 0.8 * body()));
    ASSERT_TRUE(session());
    EXPECT_DOUBLE_EQ(session()->anchor.anchorOffsetX, offset) << "the older stepping scan became stale";
    EXPECT_FALSE(family->scanInFlight());
}

// ---- the password field, with the real caret reader ----

class WatchWritingReader : public WatchWriting {
protected:
    // Must stay above the scanner, which is built from it; members are constructed in the order
    // they are declared.
    FakeAccessibilityTree tree;
    MacAXDesktopScanner scanner{loop, tree, capabilities.accessibilityGranted()};
};

TEST_F(WatchWritingReader, AFocusedPasswordFieldGivesNoWatch) {
    addWindow(1, kWatchWindow);
    windows.stack.back().ownerPID = 201;
    w().directPlayHubFamily().attachDesktopScanner(scanner);
    w().watchWritingFamily().setCaretScan(nullptr);  // the attached scanner reads the caret
    // Answers at once with no surfaces, so the result depends on the caret alone and a watch can
    // only be the direct leap.
    w().uiSteppingFamily().setUiSurfaceScan([](std::int32_t, Rect, EdgeInsets, PlaygroundQuartzSpace,
                            std::function<void(MacDirectWindowUiScan)> done) { done({}); });
    const AccessibleElement app = tree.addApplication(201);
    AccessibleStates active;
    active.active = true;
    const AccessibleElement window = tree.add(app, AccessibleUiRole::window, kWatchWindow, active);
    const Rect fieldRect(500, footY() - 50, 300, 30);
    // Builds both fields with the same place, text and caret, so the role is the one thing that
    // differs between the two attempts.
    const auto field = [&](AccessibleUiRole role) {
        const AccessibleElement e = tree.add(window, role, fieldRect);
        auto& n = tree.node(e);
        n.characterCount = 4;
        n.caretOffset = 2;
        // The box of the caret at offset 2: no width, 20 high, with its top 45 points over the
        // feet.
        n.caretBoxes[2] = Rect(640, footY() - 45, 0, 20);
        return e;
    };

    tree.focus(field(AccessibleUiRole::passwordText));
    ASSERT_TRUE(w().watchWritingFamily().tryStartWatchWriting());
    // The real reader answers through the loop, so the caret arrives only once the pending work
    // has run.
    loop.runPending();
    expectBackedOff(loop.uptimeSeconds());

    tree.focus(field(AccessibleUiRole::entry));
    // Starts although the 30 seconds of the attempt before are still running: tryStartWatchWriting
    // itself does not hold back for the cooldown.
    ASSERT_TRUE(w().watchWritingFamily().tryStartWatchWriting());
    loop.runPending();
    ASSERT_TRUE(session()) << "the same field without the password role is watched";
    // The caret's bottom, 25 points over the feet; at 20 high it is above the minimum of 14.
    EXPECT_DOUBLE_EQ(session()->steps.back().footY, footY() - 45 + 20);
}

}  // namespace
}  // namespace nappaw::test
