// The pointer monitors: events of other programs' windows (global) and of this
// application's own (local) run the hit check at once and drive the world's reactions.
#include "CoordinatorFixture.hpp"

namespace nappaw::test {

using Kind = LocalPointerEvent::Kind;

TEST_F(CoordinatorTest, EscapeEndsTheManualWandAndIsSwallowed) {
    show();
    world.manualWand = true;
    EXPECT_TRUE(coordinator->handleLocalPointerEvent(key(true)));
    EXPECT_EQ(world.count("stopManualWand"), 1);
    world.treeCard = true;
    EXPECT_TRUE(coordinator->handleLocalPointerEvent(key(true)));
    EXPECT_EQ(world.count("closeTreeCard"), 1);
    // With neither, Escape goes on to the focused window; other keys always do.
    EXPECT_FALSE(coordinator->handleLocalPointerEvent(key(true)));
    world.manualWand = true;
    EXPECT_FALSE(coordinator->handleLocalPointerEvent(key(false)));
}

TEST_F(CoordinatorTest, AControlClickThatTheWorldClaimsIsSwallowed) {
    show();
    pointAt({1550, 650});
    tick();
    ASSERT_FALSE(panel().ignoresMouseEvents());
    const LocalPointerEvent controlClick = mouse(Kind::leftDown, true, {1550, 650}, pointer::kControl);
    world.secondaryPressIsWorlds = true;
    EXPECT_TRUE(coordinator->handleLocalPointerEvent(controlClick));
    world.secondaryPressIsWorlds = false;
    EXPECT_FALSE(coordinator->handleLocalPointerEvent(controlClick));
    EXPECT_TRUE(world.mouseDowns.empty());  // not taken as a press on the pet
}

TEST_F(CoordinatorTest, APressInAnotherWindowClosesTheTreeCard) {
    show();
    world.treeCard = true;
    global.press(PointerButton::left);
    EXPECT_EQ(world.count("closeTreeCard"), 1);
    world.treeCard = true;
    coordinator->handleLocalPointerEvent(mouse(Kind::rightDown, false, {10, 10}));
    EXPECT_EQ(world.count("closeTreeCard"), 2);
}

// The desktop monitor may report a press the panel took as another application's when it
// looks at the pointer late; a report with the server time of the panel's own press is not.
TEST_F(CoordinatorTest, TheDesktopsReportOfThePanelsOwnPressLeavesTheTreeCardOpen) {
    show();
    pointAt({1550, 650});
    tick();
    LocalPointerEvent down = mouse(Kind::leftDown, true, {1550, 650});
    down.serverTime = 5000;
    coordinator->handleLocalPointerEvent(down);
    world.treeCard = true;
    const auto before = world.count("closeTreeCard");
    GlobalPointerEvent report{GlobalPointerEvent::Kind::press, PointerButton::left, 0, 5000};
    global.send(report);
    EXPECT_EQ(world.count("closeTreeCard"), before);
    report.serverTime = 5120;  // a later press elsewhere
    global.send(report);
    EXPECT_EQ(world.count("closeTreeCard"), before + 1);
}

TEST_F(CoordinatorTest, ALeftReleaseAnywhereEndsThePanelsHoldOnTheButton) {
    show();
    pointAt({1550, 650});
    tick();
    pointer.press(pointer::kLeftButton);
    coordinator->handleLocalPointerEvent(mouse(Kind::leftDown, true, {1550, 650}));
    ASSERT_TRUE(coordinator->isLeftMouseCapturedByPanel());
    pointer.release(pointer::kLeftButton);
    global.release(PointerButton::left);
    EXPECT_FALSE(coordinator->isLeftMouseCapturedByPanel());
    EXPECT_EQ(world.count("cancelHeadPurr"), 1);
    EXPECT_EQ(world.count("fireImmediateScruffRelease"), 1);

    pointer.press(pointer::kLeftButton);
    coordinator->handleLocalPointerEvent(mouse(Kind::leftDown, true, {1550, 650}));
    ASSERT_TRUE(coordinator->isLeftMouseCapturedByPanel());
    coordinator->handleLocalPointerEvent(mouse(Kind::leftUp, true, {1550, 650}));
    EXPECT_FALSE(coordinator->isLeftMouseCapturedByPanel());
}

TEST_F(CoordinatorTest, APressOnThePanelOutsideItsSizeCapturesButReachesNoWorldHandler) {
    show();
    pointAt({1550, 650});
    tick();
    pointer.press(pointer::kLeftButton);
    coordinator->handleLocalPointerEvent(mouse(Kind::leftDown, true, {1550, 5000}));
    EXPECT_TRUE(coordinator->isLeftMouseCapturedByPanel());
    EXPECT_TRUE(world.mouseDowns.empty());
}

TEST_F(CoordinatorTest, EveryPointerEventRunsTheCheckAtOnce) {
    show();
    pointAt({1550, 650});
    global.move();
    EXPECT_FALSE(panel().ignoresMouseEvents());
    pointAt({100, 100});
    coordinator->handleLocalPointerEvent(mouse(Kind::mouseMoved, false, {5, 5}));
    EXPECT_TRUE(panel().ignoresMouseEvents());
}

}  // namespace nappaw::test
