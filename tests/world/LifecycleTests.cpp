// Start and stop and the status read-outs.
#include "WorldFixture.hpp"
#include "characters/MacGlobalHotKey.hpp"
#include "platform/fake/FakeGlobalHotKeys.hpp"
#include "world/locomotion/Settling.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;

// Drives a world through start, repeated start and stop, and reads its status texts along the way.
// Start brings up the idle monitor, the wand input and the motion driver together, and a second
// start must not double timers or hot keys. Stop takes all of that down and cancels pending
// returns, so nothing left on the run loop may act on the world afterwards.
TEST_F(WorldTest, StartPlacesThePetAtHomeRunsTheAmbientTickAndStopEndsEverything) {
    build();
    w().start();
    EXPECT_EQ(w().petPos().value(), w().homeSpotPoint());
    EXPECT_TRUE(w().isStarted());
    EXPECT_TRUE(idleMonitor->isRunning());
    EXPECT_TRUE(w().wandInput().isStarted());
    EXPECT_TRUE(w().motionDriver().isRunning());
    w().start();  // again: the timer is replaced, not doubled
    w().stop();
    EXPECT_FALSE(w().isStarted());
    EXPECT_FALSE(idleMonitor->isRunning());
    EXPECT_FALSE(w().wandInput().isStarted());
    EXPECT_FALSE(w().motionDriver().isRunning());
    // Work already queued is run first, so the count that follows shows timers that stop left
    // behind, including one from the repeated start.
    loop.runPending();
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

// A stopped world's pending returns stay put: the ground pause does not send the pet home.
TEST_F(WorldTest, StopCancelsThePendingReturns) {
    build();
    w().start();
    w().setActivity(K::groundPaused);
    w().settlingFamily().scheduleGroundPauseReturn(1.0);
    w().stop();
    // Two seconds is past the one-second return, so a return that was not cancelled would have
    // changed the activity by now.
    loop.advance(2.0);
    EXPECT_EQ(w().activity().value().kind, K::groundPaused);
}

TEST_F(WorldTest, StatusDotAndHiddenRules) {
    build();
    EXPECT_EQ(w().statusDotLabel(), "● 77");
    w().setWaitingIncomingBeat(true);
    EXPECT_EQ(w().statusDotLabel(), "○ 77");
    EXPECT_EQ(w().accessibilityDescription(), "77，在桌面游乐场");
    // The description follows the activity: hanging on a window edge replaces the playground
    // wording although the waiting flag is still set.
    w().setActivity(K::windowHanging);
    EXPECT_EQ(w().accessibilityDescription(), "77，扒在窗口边沿");
}

TEST_F(WorldTest, PassThroughHotKeyIsRegisteredOnceAndTogglesTheMode) {
    FakeGlobalHotKeys keys;
    MacGlobalHotKeyRegistry registry(keys, loop);
    build();
    // A world with hot keys: rebuilt with the registry.
    PlaygroundWorldServices services{.runLoop = loop,
                                     .movies = movies,
                                     .params = *params,
                                     .random = random,
                                     .reduceMotion = reduceMotion,
                                     .systemIdle = systemIdle,
                                     .pendingReview = pendingReview,
                                     .fallbackNotes = fallbackNotes,
                                     .catalogForSkin = {},
                                     .standardDefaults = &defaults,
                                     .hotKeys = &registry};
    world = PlaygroundWorld::make(services, {.presence = &presence, .idleMonitor = idleMonitor.get()});
    w().start();
    // The second start must find the key already registered; the count below stays at one.
    w().start();
    EXPECT_EQ(keys.registeredCount(), 1u);
    EXPECT_EQ(keys.press(hotkey::kKeyCodeX, hotkey::kControl | hotkey::kOption), 0);
    // The toggle is read after the loop has run its queued work, and it must show both in the
    // world and in the stored defaults.
    loop.runPending();
    EXPECT_TRUE(w().isPassThroughModeEnabled().value());
    EXPECT_EQ(defaults.boolValue("mac.playground.passThroughMode.v1"), true);
    // The registry is a local while the world is a fixture member that outlives it, so stop hands
    // the key back while the registry still exists.
    w().stop();
    EXPECT_EQ(keys.registeredCount(), 0u);
}

}  // namespace
}  // namespace nappaw::test
