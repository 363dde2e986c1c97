// The once-a-second scheduler: what takes the tick, the throttles of the ambient scans, a
// scan in flight, the switches and reduce motion, and the watch-writing pause.
#include "DirectPlayWorldFixture.hpp"
#include "platform/fake/FakeInputActivitySource.hpp"
#include "platform/fake/FakeScreenProbes.hpp"
#include "platform/fake/FakeWindowList.hpp"
#include "world/desktopplays/FollowWindow.hpp"
#include "world/desktopplays/WatchWriting.hpp"
#include "world/typing/TypingCompanion.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"

namespace nappaw::test {
namespace {

using F = DirectPlayFamilyKind;
using K = PlaygroundActivity::Kind;

class Scheduler : public DirectPlayWorldTest {
protected:
    void SetUp() override {
        buildHub();
        registerAll();
        w().clipStage().stop();
        // Well past launch, so the first pass may scan at once.
        loop.advance(100);
    }
    // One pass per second for `passes` seconds; each scan's result comes back before the next.
    void passEverySecond(int passes) {
        // Clearing the flags stands for results that start no session, as deliverScan() is not
        // called. The clock moves after each pass, so n passes run at ages 0 to n - 1 seconds.
        for (int i = 0; i < passes; ++i) {
            w().directPlayHubFamily().runDirectPlayScheduler();
            // Slots of kinds kept outside plays are null; the web play is one of them and is
            // cleared on its own below.
            for (auto* p : plays)
                if (p) p->s.scanning = false;
            web->s.scanning = false;
            loop.advance(1);
        }
    }
};

TEST_F(Scheduler, ThrottlesTheAmbientScans) {
    // Passes at T, T+1, ..., T+16: icons at T and T+15, progress bars every 6 s, Dock every 8 s.
    const double start = loop.uptimeSeconds();
    passEverySecond(17);
    EXPECT_EQ(count("desktopIcons.start"), 2);
    // Progress scans fall at T, T+6 and T+12, the next being due at T+18, after the last pass. The
    // web play is asked on all 17 passes, without such a spacing.
    EXPECT_EQ(count("progressWatch.start"), 3);
    EXPECT_EQ(count("dockPatrol.start"), 3);
    EXPECT_EQ(count("webPlay.start"), 17);
    // The Dock scans fall at T, T+8 and T+16, so the third comes on the very last pass and sets
    // the time kept here.
    EXPECT_DOUBLE_EQ(w().directPlayHubFamily().lastAmbientDockScanAt(), start + 16);
}

TEST_F(Scheduler, StartsNoSecondScanWhileOneIsInFlight) {
    // The pass reports false although it has started scans: starting a scan does not take the
    // tick.
    EXPECT_FALSE(w().directPlayHubFamily().runDirectPlayScheduler());
    // Twenty seconds exceed the spacings of 6, 8 and 15 s, so by time alone each of the three
    // scans would be due again; the flags left up hold back the progress and Dock ones.
    loop.advance(20);
    w().directPlayHubFamily().runDirectPlayScheduler();
    EXPECT_EQ(count("progressWatch.start"), 1);
    EXPECT_EQ(count("dockPatrol.start"), 1);
    // The desktop-icon cache scan is throttled by time alone (the family replaces its scan).
    EXPECT_EQ(count("desktopIcons.start"), 2);
}

// The Dock scan still starts on the same pass, so a switch that is off stops its own scan and not
// the pass.
TEST_F(Scheduler, ASwitchOffKeepsItsScanFromStarting) {
    capabilities.setProgressWatchEnabled(false);
    permission.setSystemState(true);
    passEverySecond(1);
    EXPECT_FALSE(called("progressWatch.start"));
    EXPECT_TRUE(called("dockPatrol.start"));
}

// The switches stay on here; the missing permission alone holds back the three scans.
TEST_F(Scheduler, AccessibilityRevokedStopsTheScansOnTheNextPass) {
    permission.setSystemState(false);
    passEverySecond(1);
    EXPECT_FALSE(called("progressWatch.start"));
    EXPECT_FALSE(called("dockPatrol.start"));
    EXPECT_FALSE(called("desktopIcons.start"));
}

// Both forms of the gate refuse under reduce motion, so the icon refresh must not be made to
// depend on the gate.
TEST_F(Scheduler, ReduceMotionStillRefreshesTheIconCacheButStartsNothingElse) {
    reduceMotion.set(true);
    passEverySecond(1);
    EXPECT_TRUE(called("desktopIcons.start"));
    EXPECT_FALSE(called("progressWatch.start"));
    EXPECT_FALSE(called("dockPatrol.start"));
    EXPECT_FALSE(called("webPlay.start"));
}

TEST_F(Scheduler, ARunningWebPlayOnlyAdvances) {
    w().setActivity(K::webPlay);
    calls.clear();
    // True says that the pass took the tick, here by advancing the play once. The log was emptied
    // after the activity change, so it holds only what this pass asks for.
    EXPECT_TRUE(w().directPlayHubFamily().runDirectPlayScheduler());
    EXPECT_EQ(count("webPlay.advance"), 1);
    EXPECT_FALSE(called("desktopIcons.start"));
    EXPECT_FALSE(called("progressWatch.start"));
    EXPECT_FALSE(called("webPlay.start"));
}

TEST_F(Scheduler, ASettledRowPerchTakesTheTickWithoutScanning) {
    stepping->rowPhase = DirectRowPerchPhase::sitting;
    w().setActivity(K::uiStepping);
    calls.clear();
    EXPECT_TRUE(w().directPlayHubFamily().runDirectPlayScheduler());
    EXPECT_FALSE(called("desktopIcons.start"));
    EXPECT_FALSE(called("progressWatch.start"));
    EXPECT_FALSE(called("webPlay.start"));
}

TEST_F(Scheduler, PlaysAndTheCompanionTakeTheTick) {
    for (const K kind : {K::iconPush, K::progressWatch, K::dockPatrol, K::typingCompanion, K::uiStepping}) {
        w().setActivity(kind);
        calls.clear();
        EXPECT_TRUE(w().directPlayHubFamily().runDirectPlayScheduler()) << caseName(kind);
        EXPECT_TRUE(calls.empty() || !called("progressWatch.start")) << caseName(kind);
    }
    // Back to a resting activity, so that from here on the companion's own state, and not the
    // activity, is what takes the tick.
    w().setActivity(K::perchedTop);
    companionApproaches();
    calls.clear();
    EXPECT_TRUE(w().directPlayHubFamily().runDirectPlayScheduler());
    EXPECT_FALSE(called("desktopIcons.start"));
    EXPECT_FALSE(called("webPlay.start"));
}

TEST_F(Scheduler, WithNothingRegisteredThePassDoesNothing) {
    w().directPlayHubFamily().directPlayFamilies() = DirectPlayFamilies{};
    EXPECT_FALSE(w().directPlayHubFamily().runDirectPlayScheduler());
    EXPECT_FALSE(w().directPlayHubFamily().startTypingClimb());
}

// Following the user: a window of another application that stays in front for the dwell,
// with steady input, is followed once.
class FollowWindow : public Scheduler {
protected:
    void SetUp() override {
        Scheduler::SetUp();
        DesktopWindow front;
        front.id = 4242;
        front.ownerPID = 200;
        front.bounds = Rect(300, 200, 800, 600);
        windows.stack.push_back(front);
        play(F::followWindow).s.onStart = [this](double now) { w().followWindowFamily().followWindowPlanner().markTriggered(now); };
        // Our own process is 100 and the one in front is 200, the owner of window 4242, so the
        // front program has a window to be matched with.
        probes.pid = 100;
        probes.frontmost = 200;
        w().directPlayHubFamily().attachDirectPlayDesktop(windows, probes, &input);
    }
    // One pass a second with a key pressed before each.
    void typeAndPass(int seconds) {
        for (int i = 0; i < seconds; ++i) {
            input.pressKeys(1);
            passEverySecond(1);
        }
    }
    FakeWindowList windows;
    FakeScreenProbes probes;
    FakeInputActivitySource input{loop};
};

TEST_F(FollowWindow, FollowsTheFrontWindowAfterTheDwellOnce) {
    // No start in 55 passes and one within the next 10 put the end of the dwell between the two.
    // The 70 passes that follow outlast another dwell, so a repeat would be seen.
    typeAndPass(55);
    EXPECT_FALSE(called("followWindow.start"));
    typeAndPass(10);
    ASSERT_EQ(count("followWindow.start"), 1);
    const auto& target = play(F::followWindow).s.lastWindow;
    ASSERT_TRUE(target);
    EXPECT_EQ(target->windowID, 4242u);
    EXPECT_EQ(target->ownerPID, 200);
    typeAndPass(70);
    EXPECT_EQ(count("followWindow.start"), 1) << "not the same window again";
}

TEST_F(FollowWindow, ADarkScreenAsksNeitherThePermissionNorTheWindowsAndTakesTheTick) {
    idleMonitor->setScreenLocked(true);
    // Both counters are read after the lock, so that only the passes below could move them.
    const int refreshes = permission.refreshCount();
    const int queries = windows.queries;
    calls.clear();
    for (int i = 0; i < 10; ++i) {
        input.pressKeys(1);
        EXPECT_TRUE(w().directPlayHubFamily().runDirectPlayScheduler()) << "nothing else idles on a dark screen";
        loop.advance(1);
    }
    EXPECT_EQ(permission.refreshCount(), refreshes);
    EXPECT_EQ(windows.queries, queries);
    for (const std::string& call : calls) EXPECT_EQ(call.find(".start"), std::string::npos) << call;
    idleMonitor->setScreenLocked(false);
    passEverySecond(1);
    EXPECT_GT(permission.refreshCount(), refreshes) << "asked again once the screen is back";
}

// Ninety passes outlast the 65 within which a followed window starts, so each half has one cause:
// first no keys, then our own process in front.
TEST_F(FollowWindow, NeverFollowsWithoutInputOrWhenOurOwnAppIsInFront) {
    passEverySecond(90);
    EXPECT_FALSE(called("followWindow.start"));
    probes.frontmost = 100;
    typeAndPass(90);
    EXPECT_FALSE(called("followWindow.start"));
}

// The front window is looked for among the windows only when another program is in front.
TEST_F(FollowWindow, WithoutAnotherProgramInFrontThePassesListNoWindows) {
    typeAndPass(1);
    // The baseline comes after a pass with another program in front. Neither our own process nor
    // an empty front may raise it, and the last pass shows that the count does move once another
    // program returns.
    int queries = windows.queries;
    probes.frontmost = 100;  // ours
    typeAndPass(5);
    EXPECT_EQ(windows.queries, queries);
    probes.frontmost.reset();
    typeAndPass(5);
    EXPECT_EQ(windows.queries, queries);
    probes.frontmost = 200;
    typeAndPass(1);
    EXPECT_GT(windows.queries, queries);
}

// Watch-writing starts once typing has paused for the pause, never on the pass that saw the
// key, and forgets typing after 60 s.
class WatchWriting : public Scheduler {
protected:
    void SetUp() override {
        Scheduler::SetUp();
        // The typing monitor idles without a source, so the input is attached before the monitors
        // are refreshed.
        w().typingCompanionFamily().attachTypingInput(input);
        w().directPlayHubFamily().refreshDirectPlayMonitors();
    }
    // Sampling on both sides of the key gives the monitor a reading before it and one after, so
    // the press shows up as new.
    void typeAndSample() {
        (void)w().typingCompanionFamily().directTypingMonitor().sample();
        input.pressKeys(1);
        (void)w().typingCompanionFamily().directTypingMonitor().sample();
    }
    FakeInputActivitySource input{loop};
};

TEST_F(WatchWriting, StartsAfterThePauseOnly) {
    ASSERT_TRUE(w().typingCompanionFamily().directTypingMonitor().isRunning());
    typeAndSample();
    w().directPlayHubFamily().runDirectPlayScheduler();
    EXPECT_TRUE(w().watchWritingFamily().watchWritingPlanner().hasTyped);
    EXPECT_FALSE(called("watchWriting.start"));
    // The first of these 19 passes is still at the time of the key, so they reach only 18 s. The
    // two after them run at 19 and 20 s, and one of those starts the play.
    passEverySecond(19);
    EXPECT_FALSE(called("watchWriting.start"));
    passEverySecond(2);
    EXPECT_EQ(count("watchWriting.start"), 1);
    EXPECT_FALSE(w().watchWritingFamily().watchWritingPlanner().hasTyped);
}

// Thirty passes reach 29 s, beyond the 20 s by which the play starts with the switch on, so the
// missing start is due to the switch.
TEST_F(WatchWriting, IsBlockedWithoutInterfaceStepping) {
    capabilities.setUiSteppingEnabled(false);
    typeAndSample();
    passEverySecond(30);
    EXPECT_FALSE(called("watchWriting.start"));
}

}  // namespace
}  // namespace nappaw::test
