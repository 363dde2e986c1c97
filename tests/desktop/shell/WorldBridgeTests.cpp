// The coordinator's view of the real world: what takes clicks, the overlays, the manual
// wand and the tree card, on the world's own headless fixture.
#include <algorithm>

#include "desktop/shell/PlaygroundWorldShellBridge.hpp"
#include "world/WorldFixture.hpp"
#include "world/hit/HitTesting.hpp"
#include "world/hit/PaperRects.hpp"

namespace nappaw::test {
namespace {

// Puts the bridge over the world that the base fixture builds. build() has to come first because
// the bridge is constructed from that world, and being a member of the derived class the bridge is
// destroyed before anything the base holds.
class WorldBridgeTest : public WorldTest {
protected:
    void SetUp() override {
        build();
        bridge = std::make_unique<PlaygroundWorldShellBridge>(world);
    }
    std::unique_ptr<PlaygroundWorldShellBridge> bridge;
};

TEST_F(WorldBridgeTest, TheHitCheckIsTheWorlds) {
    w().setActivity(PlaygroundActivity::Kind::groundPaused);
    w().setPetPos({300, w().floorY()});
    const Rect pet = w().hitTestingFamily().petHitRect();
    EXPECT_EQ(bridge->interactiveRects(), w().hitTestingFamily().interactiveRects());
    EXPECT_EQ(bridge->overlayRects(), w().hitTestingFamily().overlayRects());
    EXPECT_TRUE(bridge->hitTest(pet.center()));
    EXPECT_TRUE(bridge->petHitTest(pet.center()));
    EXPECT_FALSE(bridge->hitTest({1, 1}));
    EXPECT_EQ(bridge->needsHitPolling(), w().hitTestingFamily().needsEagerPointerPolling());

    // The view's pixel test of the pet decides inside its square.
    w().petSilhouetteHitTest = [pet](Point p) { return p.x < pet.midX(); };
    // Both points lie 2 in from a side of the pet's square at the same height, so only the
    // silhouette predicate can make their answers differ.
    EXPECT_TRUE(bridge->hitTest({pet.minX() + 2, pet.midY()}));
    EXPECT_FALSE(bridge->hitTest({pet.maxX() - 2, pet.midY()}));
    EXPECT_FALSE(bridge->petHitTest({pet.maxX() - 2, pet.midY()}));

    // The away note, drawn while the pet is elsewhere.
    presence.setLocation(MacPetLocation::watch);
    // The note comes last in both lists. Its interactive rectangle is the drawn one with negative
    // insets, so it takes clicks slightly beyond the paper, while the overlay stays at the drawn
    // size. The point (20, 20) is inside the drawn note and does not depend on that margin.
    const Rect note{10, 10, 158, 66};
    w().paperRectsFamily().setAwayNoteRenderedRect(note);
    EXPECT_EQ(bridge->overlayRects().back(), note);
    EXPECT_EQ(bridge->interactiveRects().back(), note.insetBy(-4, -7));
    EXPECT_TRUE(bridge->hitTest({20, 20}));
    EXPECT_TRUE(bridge->awayNoteHitTest({20, 20}));
}

TEST_F(WorldBridgeTest, ThePointerNearAPerchedWindowIsTheWorldsAnswer) {
    // Without a window perch the pointer is never near one; while the pet hangs it always is.
    w().setActivity(PlaygroundActivity::Kind::groundPaused);
    EXPECT_FALSE(bridge->isPointerNearPerchedWindowTop({300, 300}, w().now()));
    w().setActivity(PlaygroundActivity::Kind::windowHanging);
    // The world's own answer is checked first, so a failure on the next line alone points at the
    // bridge.
    EXPECT_TRUE(w().windowPlaysFamily().isPointerNearPerchedWindowTop({300, 300}, w().now()));
    EXPECT_TRUE(bridge->isPointerNearPerchedWindowTop({300, 300}, w().now()));
}

TEST_F(WorldBridgeTest, AHiddenPlaygroundTakesNothing) {
    w().setManuallyHidden(true);
    EXPECT_TRUE(bridge->isPlaygroundHidden());
    EXPECT_TRUE(bridge->interactiveRects().empty());
    // The pet's centre is a point that hits when the playground is shown, so a miss here comes
    // from hiding and not from a badly chosen point.
    EXPECT_FALSE(bridge->hitTest(w().hitTestingFamily().petHitRect().center()));
    EXPECT_FALSE(bridge->isInteractiveHit(w().hitTestingFamily().petHitRect().center()));
}

TEST_F(WorldBridgeTest, TheManualWandRunsUntilItsUptimeAndStopsOnRequest) {
    w().setManualWandUntil(w().now() + 10);
    EXPECT_TRUE(bridge->isManualWandActive());
    bridge->stopManualWand();
    EXPECT_FALSE(bridge->isManualWandActive());
    // The wand was already stopped, so it is set again with an uptime one second in the past: a
    // deadline that is present but over must count as inactive.
    w().setManualWandUntil(w().now() - 1);
    EXPECT_FALSE(bridge->isManualWandActive());
}

TEST_F(WorldBridgeTest, ClosingTheTreeCardClearsItsRectangle) {
    w().setShowingTreeCard(true);
    w().paperRectsFamily().setTreeCardRenderedRect(Rect{100, 100, 212, 120});
    // Without this the check after closing could pass merely because no rectangle had ever been
    // stored.
    ASSERT_TRUE(w().paperRectsFamily().treeCardRenderedRect().value());
    bridge->closeTreeCard();
    EXPECT_FALSE(bridge->isShowingTreeCard());
    EXPECT_FALSE(w().paperRectsFamily().treeCardRenderedRect().value());
    const auto overlays = bridge->overlayRects();
    EXPECT_EQ(std::find(overlays.begin(), overlays.end(), Rect{100, 100, 212, 120}), overlays.end());
}

TEST_F(WorldBridgeTest, TheCallbacksAndTheScreenReachTheWorld) {
    int power = 0;
    bridge->setOnPowerStateChanged([&] { ++power; });
    // Called on the world itself, as its own power change would do, to show that the bridge passed
    // the callback through.
    w().onPowerStateChanged();
    EXPECT_EQ(power, 1);
    bridge->setScreenFrames({0, 24, 1920, 1056}, {0, 0, 1920, 1080});
    bridge->setCanvasSize({1920, 1056});
    // The extra parentheses keep the commas inside the braces from being read as further macro
    // arguments.
    EXPECT_EQ(w().screenVisibleFrame(), (Rect{0, 24, 1920, 1056}));
    EXPECT_EQ(w().canvasSize().value(), (Size{1920, 1056}));
    EXPECT_EQ(bridge->canvasSize(), (Size{1920, 1056}));
}

}  // namespace
}  // namespace nappaw::test
