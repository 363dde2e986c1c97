// Stop, cancel, suspend and the activity change: which plays each path ends, the
// generations that keep a late scan result from starting a session, the typing stage's end
// (the wand wins over a companion still on its way), and the monitors' refresh.
#include "DirectPlayWorldFixture.hpp"
#include "platform/fake/FakeInputActivitySource.hpp"
#include "world/typing/TypingCompanion.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"

namespace nappaw::test {
namespace {

using F = DirectPlayFamilyKind;
using K = PlaygroundActivity::Kind;
using A = PlaygroundActivity;

class HubCancel : public DirectPlayWorldTest {
protected:
    void SetUp() override {
        buildHub();
        registerAll();
        w().clipStage().stop();
        // Moves the clock well on from the start before a test begins.
        loop.advance(100);
    }
    // A family's counter, compared before and after a call: a higher value means that results
    // still on their way are out of date.
    std::uint64_t generation(F kind) { return w().directPlayHubFamily().directPlayFamilies().generation(kind); }
};

// The first half shows that the same start and delivery do make a session, so the refusal in the
// second half comes from the cancel between them.
TEST_F(HubCancel, AScanResultAfterTheScansWereCancelledStartsNothing) {
    play(F::progressWatch).start(loop.uptimeSeconds(), std::nullopt);
    EXPECT_TRUE(play(F::progressWatch).s.deliverScan()) << "an undisturbed scan starts its session";

    // Clears the session of the first half, or the last check would see the old one.
    play(F::progressWatch).s.session = false;
    play(F::progressWatch).start(loop.uptimeSeconds(), std::nullopt);
    w().directPlayHubFamily().cancelDirectScanTasks();
    // With the flag set again, the generation is the one thing left that can refuse the result.
    play(F::progressWatch).s.scanning = true;  // the task did not notice
    EXPECT_FALSE(play(F::progressWatch).s.deliverScan());
    EXPECT_FALSE(play(F::progressWatch).s.session);
}

// The generation rises for a family whose session is running too, so a higher counter alone does
// not mean that its session has ended.
TEST_F(HubCancel, CancellingTheScansLeavesRunningSessionsAlone) {
    play(F::dockPatrol).s.session = true;
    const auto before = generation(F::dockPatrol);
    w().directPlayHubFamily().cancelDirectScanTasks();
    EXPECT_GT(generation(F::dockPatrol), before);
    EXPECT_TRUE(called("dockPatrol.cancelScan"));
    EXPECT_TRUE(play(F::dockPatrol).s.session);
}

// The counters of all five listed families must rise, those without a session included. The web
// play is ended through its own call, with a reason.
TEST_F(HubCancel, CancellingTheSessionsEndsEveryPlayAndTheWebPlay) {
    for (const F kind : {F::iconPush, F::progressWatch, F::dockPatrol}) play(kind).s.session = true;
    web->s.session = true;
    std::vector<std::uint64_t> before;
    for (const F kind : {F::uiStepping, F::watchWriting, F::iconPush, F::progressWatch, F::dockPatrol})
        before.push_back(generation(kind));
    w().directPlayHubFamily().cancelDirectPlaySessions();
    int i = 0;
    // Has to list the kinds in the same order as the loop that filled `before`, because i pairs
    // them by position.
    for (const F kind : {F::uiStepping, F::watchWriting, F::iconPush, F::progressWatch, F::dockPatrol})
        EXPECT_GT(generation(kind), before[i++]) << caseName(kind);
    for (const F kind : {F::iconPush, F::progressWatch, F::dockPatrol}) EXPECT_FALSE(play(kind).s.session);
    EXPECT_TRUE(called("uiStepping.stopRowPerchWatch"));
    EXPECT_TRUE(called("webPlay.end userWandOrCall keep"));
    EXPECT_EQ(w().activity().value().kind, K::perchedTop) << "the activity is the caller's";
}

// Being picked up ends everything at once: session, effect, web play and typing stage. This path
// replaces the clean-up for leaving iconPush instead of adding to it.
TEST_F(HubCancel, GrabbingThePetDuringTheIconPlayEndsItAllAndTheTypingStage) {
    w().setActivity(K::iconPush);
    play(F::iconPush).s.session = true;
    play(F::iconPush).s.effect = true;
    web->s.effect = true;
    companionApproaches();
    // Drops what the set-up recorded, so that called() sees just the calls made by the activity
    // change.
    calls.clear();
    w().directPlayHubFamily().directPlaysActivityChanged(A(K::iconPush), A(K::scruffHeld));
    EXPECT_FALSE(play(F::iconPush).s.session);
    EXPECT_FALSE(play(F::iconPush).s.effect);
    EXPECT_TRUE(called("webPlay.end scruffOrDrop keep"));
    EXPECT_FALSE(companionEngaged());
    EXPECT_EQ(w().typingCompanionFamily().typingCompanion().lastAbortReason(), std::optional<std::string>("picked"));
    // Nothing of the old activity's table runs on top.
    EXPECT_FALSE(called("iconPush.activityLeft"));
}

// Old and new kind are equal, so the change must do nothing, even with a session running: no call,
// no new generation.
TEST_F(HubCancel, SettingTheSameActivityAgainCleansNothingUp) {
    play(F::iconPush).s.session = true;
    const auto before = generation(F::iconPush);
    w().directPlayHubFamily().directPlaysActivityChanged(A(K::iconPush), A(K::iconPush));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(generation(F::iconPush), before);
    EXPECT_TRUE(play(F::iconPush).s.session);
}

// One row of the clean-up table: the activity being left, the call its family must get, and the
// family whose generation must rise.
struct LeftRow {
    K left;
    const char* expectedCall;
    F family;
};

class LeavingAPlay : public HubCancel, public ::testing::WithParamInterface<LeftRow> {};

TEST_P(LeavingAPlay, CleansUpAfterIt) {
    const LeftRow& row = GetParam();
    const auto before = generation(row.family);
    // The new activity is a plain perch, which sets off no clean-up of its own that could hide the
    // row's.
    w().directPlayHubFamily().directPlaysActivityChanged(A(row.left), A(K::perchedTop));
    EXPECT_TRUE(called(row.expectedCall)) << caseName(row.left);
    // For the web play just the call is checked, not the generation.
    if (row.left != K::webPlay) {
        EXPECT_GT(generation(row.family), before) << caseName(row.left);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, LeavingAPlay,
                         ::testing::Values(LeftRow{K::uiStepping, "uiStepping.activityLeft", F::uiStepping},
                                           LeftRow{K::iconPush, "iconPush.activityLeft", F::iconPush},
                                           LeftRow{K::progressWatch, "progressWatch.activityLeft", F::progressWatch},
                                           LeftRow{K::dockPatrol, "dockPatrol.activityLeft", F::dockPatrol},
                                           LeftRow{K::webPlay, "webPlay.activityLeft", F::webPlay}),
                         [](const auto& info) { return std::string(caseName(info.param.left)); });

TEST_F(HubCancel, LeavingTheDockPatrolRemovesTheBounceAboveTheDock) {
    int notices = 0;
    // Starts filled, so that an empty value at the end must have come from a notice.
    std::optional<DirectDockBounceOverlaySnapshot> last{DirectDockBounceOverlaySnapshot{}};
    w().directPlayHubFamily().onDockBounceOverlayChanged = [&](const std::optional<DirectDockBounceOverlaySnapshot>& s) {
        ++notices;
        last = s;
    };
    w().directPlayHubFamily().setActiveDockBounceOverlay(DirectDockBounceOverlaySnapshot{.phase = 0.2, .maxBounce = 9});
    w().directPlayHubFamily().directPlaysActivityChanged(A(K::dockPatrol), A(K::perchedTop));
    EXPECT_FALSE(w().directPlayHubFamily().activeDockBounceOverlay());
    EXPECT_EQ(last, std::nullopt);
    // The overlay is already gone at this point, so the count stays at 2.
    w().directPlayHubFamily().clearDockBounceOverlay();
    EXPECT_EQ(notices, 2) << "one to show it, one to clear it; clearing again tells nobody";
}

// The wand wins over a companion still on its way to the keyboard. (Read literally, the rule
// asked for the companion's first public phase, off, which never holds while it is engaged,
// so the stage stayed on while the pet chased the wand.)
TEST_F(HubCancel, TheWandSendsACompanionOnItsWayBack) {
    for (const K wand : {K::wandPouncePrep, K::wandChasing}) {
        // The first round has ended the companion; the reset and the extra second let it approach
        // afresh for the second wand activity.
        w().typingCompanionFamily().typingCompanion().reset();
        loop.advance(1);
        companionApproaches();
        // Without an engaged companion the check after the change would pass for nothing.
        ASSERT_TRUE(companionEngaged());
        w().directPlayHubFamily().directPlaysActivityChanged(A(K::perchedTop), A(wand));
        EXPECT_FALSE(companionEngaged()) << caseName(wand);
        EXPECT_EQ(w().typingCompanionFamily().typingCompanion().lastAbortReason(), std::optional<std::string>("activity-switched"));
    }
}

// The counterpart of the test above: the new activity is a wand again, but the one being left is
// typingCompanion, so the abort for a companion on its way is not applied.
TEST_F(HubCancel, TheWandLeavesACompanionAtItsKeyboardToTheActivityChange) {
    companionApproaches();
    w().directPlayHubFamily().directPlaysActivityChanged(A(K::typingCompanion), A(K::wandChasing));
    // No stage is shown here, so nothing finishes it; the rule for approach does not apply.
    EXPECT_TRUE(companionEngaged());
}

// Cancels scans but not sessions: the dock patrol gets cancelScan and keeps its session, while the
// web play is ended outright.
TEST_F(HubCancel, TheCompanionOrTheWandCancelTheScansAndTheWebPlay) {
    play(F::dockPatrol).s.session = true;
    web->s.session = true;
    w().directPlayHubFamily().directPlaysActivityChanged(A(K::perchedTop), A(K::typingCompanion));
    EXPECT_TRUE(called("dockPatrol.cancelScan"));
    EXPECT_TRUE(play(F::dockPatrol).s.session);
    EXPECT_TRUE(called("webPlay.end userWandOrCall keep"));
}

// The flag protects the typing stage alone; sessions and effects end either way. The text passed
// in becomes the companion's abort reason, here "reset".
TEST_F(HubCancel, SuspendingEndsSessionsEffectsAndUnlessKeptTheTypingStage) {
    play(F::progressWatch).s.session = true;
    play(F::progressWatch).s.effect = true;
    companionApproaches();
    w().directPlayHubFamily().suspendDirectPlays("reset", true);
    EXPECT_FALSE(play(F::progressWatch).s.session);
    EXPECT_TRUE(called("progressWatch.clearEffects"));
    EXPECT_TRUE(companionEngaged()) << "kept";
    w().directPlayHubFamily().suspendDirectPlays("reset", false);
    EXPECT_FALSE(companionEngaged());
    EXPECT_EQ(w().typingCompanionFamily().typingCompanion().lastAbortReason(), std::optional<std::string>("reset"));
}

TEST_F(HubCancel, APetThatMayNotPlayClearsTheEffectsAndEndsTheWebPlay) {
    // Switches the web play's monitors on first, so that the second refresh has something to turn
    // off.
    w().directPlayHubFamily().refreshDirectPlayMonitors();
    EXPECT_TRUE(web->monitors);
    web->s.effect = true;
    play(F::dockPatrol).s.effect = true;
    // Hiding the pet does nothing to the plays by itself in this test; the refresh that follows
    // reads the new state and acts on it.
    w().setManuallyHidden(true);
    w().directPlayHubFamily().refreshDirectPlayMonitors();
    EXPECT_FALSE(web->monitors);
    EXPECT_FALSE(play(F::dockPatrol).s.effect);
    EXPECT_TRUE(called("webPlay.end fullscreenOrMeeting"));
}

// The widest path: monitors, sessions, running scans, effects and the typing stage all end in one
// call, and the companion records "stop" as its reason.
TEST_F(HubCancel, StoppingEndsEverything) {
    w().directPlayHubFamily().refreshDirectPlayMonitors();
    play(F::iconPush).s.session = true;
    play(F::iconPush).s.scanning = true;
    companionApproaches();
    w().directPlayHubFamily().stopAllDirectPlays();
    EXPECT_FALSE(web->monitors);
    EXPECT_FALSE(play(F::iconPush).s.session);
    EXPECT_FALSE(play(F::iconPush).s.scanning);
    EXPECT_TRUE(called("iconPush.clearEffects"));
    EXPECT_FALSE(companionEngaged());
    EXPECT_EQ(w().typingCompanionFamily().typingCompanion().lastAbortReason(), std::optional<std::string>("stop"));
}

// The typing input monitor follows the typing switch alone.
class TypingMonitor : public HubCancel {
protected:
    void SetUp() override {
        // Has to come first, since attaching the input needs the world that the base set-up
        // builds.
        HubCancel::SetUp();
        w().typingCompanionFamily().attachTypingInput(input);
    }
    FakeInputActivitySource input{loop};
};

// Follows the monitor through on, off and on again. Each change of the switch is followed by a
// refresh, which is what starts or stops the monitor.
TEST_F(TypingMonitor, StartsAtTheWatchRateAndStopsWithTheSwitch) {
    w().directPlayHubFamily().refreshDirectPlayMonitors();
    MacTypingInputMonitor& monitor = w().typingCompanionFamily().directTypingMonitor();
    ASSERT_TRUE(monitor.isRunning());
    // The interval is the inverse of the rate: a rate of 2 per second, say, would give 0.5
    // seconds. The small tolerance absorbs rounding.
    EXPECT_NEAR(monitor.currentSampleInterval(), 1.0 / w().typingCompanionFamily().typingCompanion().params().typingWatchHz, 1e-9);
    EXPECT_FALSE(monitor.externallyDriven());

    // Engaged before the switch goes off, to show that the refresh also ends a companion on its
    // way, with the reason "suspended".
    companionApproaches();
    capabilities.setTypingCompanionEnabled(false);
    w().directPlayHubFamily().refreshDirectPlayMonitors();
    EXPECT_FALSE(monitor.isRunning());
    EXPECT_FALSE(companionEngaged());
    EXPECT_EQ(w().typingCompanionFamily().typingCompanion().lastAbortReason(), std::optional<std::string>("suspended"));

    capabilities.setTypingCompanionEnabled(true);
    w().directPlayHubFamily().refreshDirectPlayMonitors();
    EXPECT_TRUE(monitor.isRunning());
}

// The typing switch stays on here; reduced motion, which bars the pet from playing, is enough to
// stop the monitor at the next refresh.
TEST_F(TypingMonitor, APetThatMayNotPlayStopsIt) {
    w().directPlayHubFamily().refreshDirectPlayMonitors();
    reduceMotion.set(true);
    w().directPlayHubFamily().refreshDirectPlayMonitors();
    EXPECT_FALSE(w().typingCompanionFamily().directTypingMonitor().isRunning());
}

}  // namespace
}  // namespace nappaw::test
