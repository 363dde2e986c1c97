// The world's observer rows (a bench world keeps two), the reactions to the presence store,
// the screen and full screen, and the perch tracker's hooks.
#include "ReactionsFixture.hpp"
#include "characters/CharacterDirector.hpp"
#include "world/presence/Presence.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;

// `wired` is the expected answer for the whole list of hooks and store observers, so a mode has
// either all of them or none.
struct WiringCase {
    const char* name;
    PlaygroundWorldMode mode;
    bool wired;
};

class ObserverWiring : public ReactionsTest, public ::testing::WithParamInterface<WiringCase> {};

// A hook is a function object whose conversion to bool tells whether it is set. For the bench row
// the store's observer counts must be exactly 0, so an observer added to these values by the
// fixture would fail that row too.
TEST_P(ObserverWiring, BenchWorldStopsAfterTheDirectorRows) {
    buildReactions(GetParam().mode);
    const bool wired = GetParam().wired;
    EXPECT_EQ(static_cast<bool>(w().perchTracker().spaceProvider), wired);
    EXPECT_EQ(static_cast<bool>(w().perchTracker().onPerchEvent), wired);
    EXPECT_EQ(static_cast<bool>(idleMonitor->onReturnFromPause), wired);
    EXPECT_EQ(static_cast<bool>(idleMonitor->onSedentaryReached), wired);
    EXPECT_EQ(static_cast<bool>(idleMonitor->onIdleBreakStand), wired);
    EXPECT_EQ(static_cast<bool>(idleMonitor->drinkProgressProvider), wired);
    EXPECT_EQ(static_cast<bool>(idleMonitor->onDrinkReminderDue), wired);
    EXPECT_EQ(static_cast<bool>(idleMonitor->onUserLeftMac), wired);
    EXPECT_EQ(static_cast<bool>(idleMonitor->onPausedUntilChanged), wired);
    EXPECT_EQ(static_cast<bool>(store.onRemoteQuietUntilChanged), wired);
    EXPECT_EQ(store.notices.observerCount() > 0, wired);
    EXPECT_EQ(store.publishedLocalView.observerCount() > 0, wired);
    EXPECT_EQ(store.sharedPresence.observerCount() > 0, wired);
    EXPECT_EQ(store.publishedSnacksCount.observerCount() > 0, wired);
    EXPECT_EQ(store.willChange.observerCount() > 0, wired);
    // Rows 1 and 2 in both.
    EXPECT_GT(w().director().state().observerCount(), 0u);
    EXPECT_GT(w().director().presence().observerCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ObserverWiring,
                         ::testing::Values(WiringCase{"normal", PlaygroundWorldMode::normal, true},
                                           WiringCase{"bench", PlaygroundWorldMode::bench, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The hooks are called as the monitor would call them, which tests the wiring along with the
// reaction. The water amount is changed after the build, so the provider has to ask the store when
// it is called; the test stores no goal, and 2000 is the default.
TEST_F(ReactionsTest, RemindersReachTheWorldThroughTheMonitor) {
    buildReactions();
    EXPECT_TRUE(idleMonitor->onSedentaryReached(45));
    EXPECT_EQ(line(), "坐了 45 分钟。键盘我先占了。");
    store.waterML = 120;
    const auto progress = idleMonitor->drinkProgressProvider();
    EXPECT_EQ(progress.progressML, 120);
    EXPECT_EQ(progress.goalML, 2000);
}

// The monitor and the store belong to the fixture and outlive the world, so their hooks can still
// be called after the reset. The order matters: the task is queued while the world lives and run
// once it is gone, and it must not touch the destroyed world. Reminders then answer true, so that
// they do not stay due, and the progress has a goal of 0.
TEST_F(ReactionsTest, ReleasedWorldAnswersRemindersAsDealtWithAndIgnoresQueuedTasks) {
    buildReactions();
    store.publishedSnacksCount.set(3);  // a task is queued
    world.reset();
    loop.runPending();
    EXPECT_TRUE(idleMonitor->onSedentaryReached(45));
    EXPECT_TRUE(idleMonitor->onDrinkReminderDue(0, 2000));
    EXPECT_EQ(idleMonitor->drinkProgressProvider().goalML, 0);
}

// The first check comes before the loop has run and must still see 0; an observer that took the
// count at once would fail there.
TEST_F(ReactionsTest, SnackCountIsTakenInTheNextTurn) {
    buildReactions();
    store.publishedSnacksCount.set(4);
    EXPECT_EQ(w().lastObservedSnacksCount(), 0);
    loop.runPending();
    EXPECT_EQ(w().lastObservedSnacksCount(), 4);
}

// `gateChecks` counts how often the world asks the store about a gated departure. Counts are
// compared with earlier ones because the build may already have asked. Each change gets its own
// loop turn, or several would be seen together.
TEST_F(ReactionsTest, PresenceChangeReachesTheGateOnlyWhenDeadlineOrVersionChanges) {
    buildReactions();
    const int before = store.gateChecks;
    PetPresence p;
    p.state.version = 7;
    store.sharedPresence.set(p);
    loop.runPending();
    const int afterVersion = store.gateChecks;
    EXPECT_GT(afterVersion, before);
    p.localDevice.activeScore = 800;  // neither deadline nor version
    store.sharedPresence.set(p);
    loop.runPending();
    // Equality is needed here: a new score alone must not cause a single further check.
    EXPECT_EQ(store.gateChecks, afterVersion);
    PetTravel travel;
    // The version stays at 7, so the new deadline, 4 s ahead, is the one thing that can cause this
    // check.
    travel.departBy = PresenceDate::fromMillis(loop.epochMillis() + 4000);
    p.state.travel = travel;
    store.sharedPresence.set(p);
    loop.runPending();
    EXPECT_GT(store.gateChecks, afterVersion);
}

// `publish()` hands out the current state again without a change. Observers may be called for it,
// but the world must not count it as a second reaction.
TEST_F(ReactionsTest, DirectorStateRepeatedIsOneReaction) {
    buildReactions();
    const int before = w().directorStateReactions();
    w().director().send(CharacterEvent::simple(CharacterEvent::Kind::happy));
    const int once = w().directorStateReactions();
    EXPECT_EQ(once, before + 1);
    w().director().publish();
    EXPECT_EQ(w().directorStateReactions(), once);
}

// `after` is the activity expected once the lock has been handled; `arrange` brings the pet into
// its starting situation on the finished world.
struct LockCase {
    const char* name;
    std::function<void(ReactionsTest&)> arrange;
    K after;
};

class ScreenLock : public ReactionsTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(ScreenLock, LeavesOrKeepsThePet) {
    buildReactions();
    GetParam().arrange(*this);
    idleMonitor->setScreenLocked(true);
    loop.runPending();
    EXPECT_EQ(kind(), GetParam().after);
}

// Locking the screen cuts an entrance short and puts the pet on the tree, but a departure already
// under way goes on. A pet that sits on the tree stays there.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenLock,
    ::testing::Values(LockCase{"onTheTree", [](ReactionsTest&) {}, K::perchedTop},
                      LockCase{"walkingIn",
                               [](ReactionsTest& t) {
                                   t.w().presenceFamily().performEntrance(PetDeviceKind::iphone,
                                                                          PetTravelReason::call);
                               },
                               K::perchedTop},
                      LockCase{"runningOff",
                               [](ReactionsTest& t) {
                                   // The pet is taken to a fixed point on the floor first, so the
                                   // walk out does not start from the tree.
                                   t.w().setPetPos({400, t.w().floorY()});
                                   t.w().presenceFamily().startWalkOut(PetDeviceKind::iphone, PetTravelReason::call,
                                                        PlaygroundDepartureMode::normal);
                               },
                               K::departingRunOff}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReactionsTest, LeavingFullScreenEndsTheOverride) {
    buildReactions();
    idleMonitor->setFullscreenOrSharing(true);
    w().setManualOverrideFullscreen(true);
    // Hearing "full screen" a second time must keep the user's override; it is the change to false
    // that ends it. No loop turn is run in between, so both take effect at once.
    idleMonitor->setFullscreenOrSharing(true);
    EXPECT_TRUE(w().manualOverrideFullscreen().value());
    idleMonitor->setFullscreenOrSharing(false);
    EXPECT_FALSE(w().manualOverrideFullscreen().value());
}

// MARK: - Perch tracker

struct ModeCase {
    const char* name;
    K activity;
    // Applied to the director after the activity is set, so it describes the pet's presence and
    // not the activity.
    bool dozing;
    // Moves the pet to the phone last, with the activity and the window anchor left in place.
    bool away;
    WindowPerchTracker::TrackingMode expected;
};

class PerchMode : public ReactionsTest, public ::testing::WithParamInterface<ModeCase> {};

// Every row has an anchor on window 42, even those that expect no tracking. An inactive result
// therefore comes from the activity or the pet's location, not from a missing window.
TEST_P(PerchMode, FromActivityAndPresence) {
    const ModeCase& c = GetParam();
    buildReactions();
    w().setActiveWindowPerch(WindowPerchAnchor{.windowID = 42, .windowRect = {100, 300, 600, 400}});
    w().setActivity(c.activity);
    if (c.dozing) w().director().setPresence(PelkoPresence::dozing);
    if (c.away) store.setLocation(MacPetLocation::iphone);
    EXPECT_EQ(w().perchTrackingMode(), c.expected);
}

// The flag in `perched` follows dozing for a pet on a window, but the typing row expects false
// although the pet dozes. Strolling and hanging ask for the tracking of a moving pet. In
// "awayWithStalePerch" the activity still says perched, and the location has to win over it.
INSTANTIATE_TEST_SUITE_P(
    Cases, PerchMode,
    ::testing::Values(
        ModeCase{"perchedDozing", K::windowPerched, true, false, WindowPerchTracker::TrackingMode::perched(42, true)},
        ModeCase{"perchedAwake", K::windowPerched, false, false, WindowPerchTracker::TrackingMode::perched(42, false)},
        ModeCase{"strolling", K::windowStrolling, false, false, WindowPerchTracker::TrackingMode::activeMotion(42)},
        ModeCase{"hanging", K::windowHanging, false, false, WindowPerchTracker::TrackingMode::activeMotion(42)},
        ModeCase{"typing", K::typingCompanion, true, false, WindowPerchTracker::TrackingMode::perched(42, false)},
        ModeCase{"awayWithStalePerch", K::windowPerched, false, true, WindowPerchTracker::TrackingMode::inactive()},
        ModeCase{"stretchPrep", K::sedentaryStretchPrep, false, false, WindowPerchTracker::TrackingMode::inactive()},
        ModeCase{"onTheTree", K::perchedTop, false, false, WindowPerchTracker::TrackingMode::inactive()}),
    [](const auto& info) { return std::string(info.param.name); });

// The visible frame leaves unequal margins: 25 at the low edge and 1080 - 25 - 985 = 70 at the
// other. Insets that were swapped or flipped would give a `minY` of 70 instead of 25. The canvas
// has the size of the visible frame.
TEST_F(ReactionsTest, PerchSpaceSnapshotCarriesThePanelInsets) {
    buildReactions();
    w().setScreenFrames(Rect{0, 25, 1920, 985}, Rect{0, 0, 1920, 1080});
    w().setCanvasSize(Size{1920, 985});
    w().setActiveWindowPerch(WindowPerchAnchor{.windowID = 9, .windowRect = {100, 300, 600, 400},
                                                              .anchorOffsetX = 140});
    const auto snapshot = w().perchTracker().spaceProvider();
    // The snapshot can be empty, and the checks below dereference it, so the test has to stop here
    // if it is.
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->space.quartzFullFrame, (Rect{0, 0, 1920, 1080}));
    EXPECT_DOUBLE_EQ(snapshot->space.quartzVisibleFrame.minY(), 25);
    EXPECT_DOUBLE_EQ(snapshot->space.quartzVisibleFrame.size.height, 985);
    EXPECT_DOUBLE_EQ(snapshot->anchorOffsetX, 140);
    // The tree and the pet's size are compared with the world's own values, so the test does not
    // depend on the layout's numbers.
    EXPECT_EQ(snapshot->furnitureRect, w().catTreeRect());
    EXPECT_DOUBLE_EQ(snapshot->petSize, w().petSize());
}

}  // namespace
}  // namespace nappaw::test
