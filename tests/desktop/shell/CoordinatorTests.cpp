// Showing the panel on the screen under the pointer, following that screen, and hiding and
// showing it with the world.
#include "CoordinatorFixture.hpp"

namespace nappaw::test {

// The pointer's x of 2500 falls inside screen B, which spans 1920 to 3200, so B becomes the anchor
// although A is the primary.
TEST_F(CoordinatorTest, ShowsOnePanelOnTheScreenUnderThePointerAndStartsTheWorld) {
    pointer.moveTo({2500, 300});  // on screen B
    show();
    // A repeated show has to reuse the panel and the running world: both the made count and the
    // "start" count stay at 1.
    coordinator->showPanel();
    ASSERT_EQ(host.made, 1);
    EXPECT_EQ(panel().frame(), screenB().visibleFrame);
    EXPECT_TRUE(panel().visible);
    EXPECT_EQ(panel().alpha(), 1.0);
    EXPECT_TRUE(panel().ignoresMouseEvents());
    EXPECT_EQ(coordinator->anchorDisplayID(), std::optional<std::uint32_t>(2));
    EXPECT_EQ(world.visible, screenB().visibleFrame);
    EXPECT_EQ(world.full, screenB().frame);
    EXPECT_EQ(world.canvas, (Size{1280, 800}));
    EXPECT_EQ(world.count("start"), 1);
    EXPECT_EQ(world.count("restartMotionDriver"), 1);  // the clock follows the new display
    EXPECT_TRUE(coordinator->hasGlobalPointerMonitor());
    EXPECT_TRUE(coordinator->isLocalPointerMonitorInstalled());
    EXPECT_TRUE(coordinator->activeHitCheckInterval().has_value());
}

TEST_F(CoordinatorTest, WithoutAnyScreenThePanelTakesTheFallbackFrame) {
    screens.set({});
    show();
    EXPECT_EQ(panel().frame(), (Rect{0, 0, 1440, 860}));
    EXPECT_EQ(coordinator->anchorDisplayID(), std::nullopt);
    EXPECT_EQ(world.canvas, (Size{1440, 860}));
}

// The write counters are taken after the first show, so the comparison sees only what the screen
// change itself causes.
TEST_F(CoordinatorTest, AScreenChangeWithinHalfAPointWritesNothing) {
    show();
    const int frames = panel().frameWrites, writes = world.count("setScreenFrames") + world.count("setCanvasSize");
    DesktopScreen a = screenA();
    // Against A's work area of (0, 24, 1920, 1056) the four values differ by 0.3, 0.4, 0.4 and
    // 0.3, each under the half point.
    a.visibleFrame = {0.3, 24.4, 1919.6, 1055.7};
    screens.set({a, screenB()});
    loop.runPending();
    EXPECT_EQ(panel().frameWrites, frames);
    EXPECT_EQ(world.count("setScreenFrames") + world.count("setCanvasSize"), writes);
}

// The height drops by 56 points, far beyond the tolerance. The panel takes the whole rectangle
// with its origin, the canvas only the size.
TEST_F(CoordinatorTest, AWorkAreaChangeResizesPanelAndCanvas) {
    show();
    DesktopScreen a = screenA();
    a.visibleFrame = {0, 24, 1920, 1000};
    screens.set({a, screenB()});
    loop.runPending();
    EXPECT_EQ(panel().frame(), a.visibleFrame);
    EXPECT_EQ(world.canvas, (Size{1920, 1000}));
}

TEST_F(CoordinatorTest, UnpluggingTheAnchorDisplayMovesToTheScreenThePanelIsOnOrThePrimary) {
    pointer.moveTo({2500, 300});
    show();
    const int restarts = world.count("restartMotionDriver");
    // The pointer still rests at x 2500, which no remaining screen covers, and the panel's old
    // frame only touches A's right edge. The anchor therefore has to come from the screen list,
    // where A is left.
    screens.set({screenA()});  // B is gone
    loop.runPending();
    EXPECT_EQ(coordinator->anchorDisplayID(), std::optional<std::uint32_t>(1));
    EXPECT_EQ(coordinator->worldDisplayID(), std::optional<std::uint32_t>(1));
    EXPECT_EQ(panel().frame(), screenA().visibleFrame);
    EXPECT_GT(world.count("restartMotionDriver"), restarts);
}

TEST_F(CoordinatorTest, HidingOrdersThePanelOutAndStopsTrackingShowingBringsItBack) {
    show();
    // Stage point (1550, 650) lies inside the pet, which covers 1500 to 1620 by 600 to 720. The
    // panel must be taking the mouse before it hides, or the later check that it ignores the mouse
    // would prove nothing.
    pointAt({1550, 650});
    tick();
    ASSERT_FALSE(panel().ignoresMouseEvents());
    world.hidden = true;
    world.onPowerStateChanged();
    EXPECT_FALSE(panel().visible);
    EXPECT_EQ(panel().alpha(), 0.0);
    EXPECT_TRUE(panel().ignoresMouseEvents());
    EXPECT_EQ(coordinator->appliedCursor(), PlaygroundHoverCursor::arrow);
    EXPECT_FALSE(coordinator->activeHitCheckInterval());
    EXPECT_FALSE(coordinator->hasGlobalPointerMonitor());
    EXPECT_EQ(global.monitorCount(), 0u);

    world.hidden = false;
    world.onPowerStateChanged();
    EXPECT_TRUE(panel().visible);
    EXPECT_EQ(panel().alpha(), 1.0);
    EXPECT_TRUE(coordinator->hasGlobalPointerMonitor());
}

TEST_F(CoordinatorTest, WithTheScreenLockedThePanelStaysInButNothingTracks) {
    show();
    world.locked = true;
    world.onPowerStateChanged();
    EXPECT_TRUE(panel().visible);
    EXPECT_TRUE(panel().ignoresMouseEvents());
    EXPECT_FALSE(coordinator->activeHitCheckInterval());
    EXPECT_EQ(global.monitorCount(), 0u);
    EXPECT_FALSE(coordinator->isLocalPointerMonitorInstalled());
    // The baseline is read after locking. A hit check still running on a timer would read the
    // pointer during the next virtual second and raise the count.
    const int queries = pointer.queries;
    loop.advance(1.0);
    EXPECT_EQ(pointer.queries, queries);  // no timer runs
}

TEST_F(CoordinatorTest, RepeatedVisibilitySyncsKeepOneMonitorOfEachKind) {
    show();
    world.onPowerStateChanged();
    world.onPowerStateChanged();
    EXPECT_EQ(global.monitorCount(), 1u);
    // The number of add calls matters as well as the monitor count, since removing and adding
    // again at each sync would also leave one monitor.
    EXPECT_EQ(global.addCalls, 1);
}

TEST_F(CoordinatorTest, TheHitProvidersFollowTheWorldAndAnswerNeutrallyOnceTheCoordinatorIsGone) {
    show();
    const auto providers = panel().providers;
    EXPECT_EQ(providers.hitRects(), std::vector<Rect>{kPetRect});
    EXPECT_TRUE(providers.preciseHitTester({1510, 610}));
    EXPECT_FALSE(providers.forceCapture());
    world.dragging = true;
    EXPECT_TRUE(providers.forceCapture());
    // This panel holds its own copy of the providers and outlives the coordinator, so the closures
    // run after the fixture's pointer is dropped. They must then answer with no rectangles, no hit
    // and no capture, even though the fake world still has its pet and its drag.
    auto keep = std::make_unique<FakePanel>(Rect{}, providers);
    coordinator.reset();
    EXPECT_TRUE(keep->providers.hitRects().empty());
    EXPECT_FALSE(keep->providers.preciseHitTester({1510, 610}));
    EXPECT_FALSE(keep->providers.forceCapture());
}

}  // namespace nappaw::test
