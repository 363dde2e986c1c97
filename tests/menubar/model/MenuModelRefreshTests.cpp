// When the tray's model rebuilds and publishes: once per turn of the run loop however many
// changes came in, never while a menu of the application is open, and only a snapshot
// that differs.
#include "MenuModelFixture.hpp"

namespace nappaw::test {
namespace {

using RefreshTest = MenuModelTest;

TEST_F(RefreshTest, TheFirstSnapshotIsBuiltAtOnce) {
    build();
    EXPECT_EQ(snap().title, "● 77");
    EXPECT_TRUE(snap().isOnMac);
    EXPECT_EQ(model().rebuildCount(), 0u);
}

TEST_F(RefreshTest, ChangesInOneTurnCostOneRebuildOnALaterTurn) {
    build();
    countPublishes();
    presence.setName("Mochi");
    w().setPassThroughModeEnabled(true);
    // Nothing is rebuilt in the turn of the changes.
    EXPECT_EQ(model().rebuildCount(), 0u);
    EXPECT_EQ(snap().petName, "77");

    loop.runPending();
    EXPECT_EQ(model().rebuildCount(), 1u);
    ASSERT_EQ(publishes, 1);
    EXPECT_EQ(published[0].title, "● Mochi");
    EXPECT_TRUE(published[0].isPassThroughModeEnabled);

    // A change after that rebuild queues another.
    w().setFlowWindowMotionEnabled(!snap().flowWindowMotionEnabled);
    loop.runPending();
    EXPECT_EQ(model().rebuildCount(), 2u);
    EXPECT_EQ(publishes, 2);
}

TEST_F(RefreshTest, AnEqualSnapshotIsNotPublished) {
    build();
    countPublishes();
    // The store announces a change that alters nothing the tray shows.
    presence.willChange.set(presence.willChange.value() + 1);
    loop.runPending();
    EXPECT_EQ(model().rebuildCount(), 1u);
    EXPECT_EQ(publishes, 0);
}

TEST_F(RefreshTest, AChangeWhileAMenuIsOpenWaitsForItToClose) {
    build();
    countPublishes();
    openMenu();
    presence.setName("Mochi");
    loop.runPending();
    EXPECT_EQ(model().rebuildCount(), 0u);
    EXPECT_EQ(publishes, 0);
    EXPECT_EQ(snap().petName, "77");

    closeMenu();
    loop.runPending();
    EXPECT_EQ(model().rebuildCount(), 1u);
    ASSERT_EQ(publishes, 1);
    EXPECT_EQ(snap().petName, "Mochi");
}

TEST_F(RefreshTest, ARebuildQueuedBeforeAMenuOpenedIsOwedUntilItCloses) {
    build();
    countPublishes();
    presence.setName("Mochi");  // queued for the next turn
    openMenu();                 // the menu opens before that turn runs
    loop.runPending();
    EXPECT_EQ(model().rebuildCount(), 0u);
    closeMenu();
    loop.runPending();
    EXPECT_EQ(model().rebuildCount(), 1u);
    EXPECT_EQ(publishes, 1);
}

TEST_F(RefreshTest, NestedMenusRebuildOnlyWhenTheOuterOneCloses) {
    build();
    countPublishes();
    openMenu();
    openMenu();
    presence.setName("Mochi");
    loop.runPending();
    closeMenu();  // the inner one
    loop.runPending();
    EXPECT_EQ(model().openMenuCount(), 1);
    EXPECT_EQ(model().rebuildCount(), 0u);
    EXPECT_EQ(publishes, 0);

    closeMenu();  // the outer one
    loop.runPending();
    EXPECT_EQ(model().openMenuCount(), 0);
    EXPECT_EQ(model().rebuildCount(), 1u);
    EXPECT_EQ(publishes, 1);
}

TEST_F(RefreshTest, AClosedMenuWithNothingOwedRebuildsNothing) {
    build();
    openMenu();
    closeMenu();
    loop.runPending();
    EXPECT_EQ(model().rebuildCount(), 0u);
}

TEST_F(RefreshTest, AnEndWithoutABeginNeverDrivesTheCountBelowZero) {
    build();
    countPublishes();
    closeMenu();
    closeMenu();
    EXPECT_EQ(model().openMenuCount(), 0);

    // A menu opened now still holds changes back, and its close lets them through.
    openMenu();
    EXPECT_EQ(model().openMenuCount(), 1);
    presence.setName("Mochi");
    loop.runPending();
    EXPECT_EQ(publishes, 0);
    closeMenu();
    loop.runPending();
    EXPECT_EQ(publishes, 1);
}

TEST_F(RefreshTest, AQueuedRebuildOfAModelThatIsGoneDoesNothing) {
    build();
    presence.setName("Mochi");
    menuModel.reset();
    loop.runPending();  // must not touch the freed model
    presence.setName("Nori");
    loop.runPending();
    SUCCEED();
}

TEST_F(RefreshTest, TheStoresAndTheWandKeyEachTriggerARebuild) {
    build();
    countPublishes();
    w().wandInput().setModifierKey(WandModifierKey::command);
    loop.runPending();
    ASSERT_EQ(publishes, 1);
    EXPECT_EQ(snap().modifierKeyName, "Super");

    idleMonitor->pauseReminders(MacIdleMonitor::PauseSpan::oneHour);
    loop.runPending();
    ASSERT_EQ(publishes, 2);
    EXPECT_TRUE(snap().isReminderPaused);
}

}  // namespace
}  // namespace nappaw::test
