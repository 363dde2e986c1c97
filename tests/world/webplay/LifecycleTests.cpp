// The life of a play around its phase runner: how it ends for each reason, how a chosen
// plan begins, the phase tick's checks, and the web play as the desktop-play hub sees it.
#include "WebPlayWorldFixture.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"

namespace nappaw::test {
namespace {

using R = WebPlayInterruptReason;

// Checks how a web play begins, is ticked and ends, often by writing a state straight into the
// runtime and calling one family method. The generation number ties the steps together: a scan
// hands back the number it started under, a play begins only if that is still current, and ending
// a play raises it so that late results are dropped. The phase, the pet's activity, the running
// clip and the overlay's effects are checked apart, because an end can leave some of them alone.
// The hub tests reach the same code through the activity and the hub.
class Lifecycle : public WebPlayWorldTest {
protected:
    void SetUp() override {
        for (const char* id : {"po", "lookaround", "wstartle", "slowblink", "sittoloaf", "wpounce", "wswat"})
            addClip(id, 30);
        // A long clip with exits, so a running one can be asked to end at its next exit.
        addClip("groom", 120);
        // Set before buildWeb, so the world is built with them. Exits at frame 60 and at the last
        // frame, 119, let the stage accept a request to end while the clip still has far to run.
        manifest.clipsByID["groom"].exits = std::vector<std::int64_t>{60, 119};
        buildWeb();
        w().setPetPos({600, w().floorY()});
    }
    // A play in its hold, as the phase runner leaves it.
    void holding(const WebPlayPlan& plan, double deadline = 1e6) {
        w().setActivity(K::webPlay);
        runtime().phase = Phase::holding;
        runtime().activePlan = plan;
        runtime().activeScan = scanOf(plan);
        // The default of 1e6 lies far past the virtual time, so the deadline does not end the hold
        // unless a test sets a nearer one.
        runtime().phaseDeadlineAt = deadline;
    }
    WebPlayPlan swatPlan = planAt(WebPlayKind::swat, WebPlayVariant::swatSingle, 300, 400);
};

TEST_F(Lifecycle, EndingWhileIdleWithNothingShownChangesNothing) {
    w().setActivity(K::webPlay);
    const auto generation = runtime().generation;
    w().webPlayFamily().endWebPlay(R::userWandOrCall, false);
    EXPECT_EQ(runtime().generation, generation);
    EXPECT_EQ(w().activity().value().kind, K::webPlay);
}

TEST_F(Lifecycle, EndingWhileIdleWithAnEffectUpClearsItButLeavesTheClip) {
    playAClip("groom");
    overlay().surfaceShadow.set(MacWebSurfaceShadowEffect{.centerX = 100, .surfaceY = 200, .width = 70});
    const auto generation = runtime().generation;

    // The second argument leaves the activity to the caller. The clip here is not the play's, so
    // even a grab, which cuts the clip of a running play, must not touch it.
    w().webPlayFamily().endWebPlay(R::scruffOrDrop, true);

    EXPECT_EQ(runtime().generation, generation + 1);
    EXPECT_FALSE(overlay().hasAnyEffect());
    EXPECT_EQ(w().clipStage().pendingInterrupt(), nullptr);
    EXPECT_EQ(w().clipStage().phase().value(), Diz77ClipStagePhase::playing);
}

TEST_F(Lifecycle, EndingWhileIdleWithAnEffectUpSettlesAPetStillInWebPlay) {
    w().setActivity(K::webPlay);
    overlay().surfaceShadow.set(MacWebSurfaceShadowEffect{.centerX = 100, .surfaceY = 200, .width = 70});
    // With false the method settles the pet itself, which stands on the floor and so heads home.
    w().webPlayFamily().endWebPlay(R::userWandOrCall, false);
    EXPECT_EQ(w().activity().value().kind, K::returningToTree);
}

struct ReasonRow {
    R reason;
    bool hardStop;  // else the running clip ends at its next exit
};

class EndingAPlay : public Lifecycle, public ::testing::WithParamInterface<ReasonRow> {};

// The running clip was started by the user: only a grab or drop may cut it; every other
// reason asks it to end at its next exit, which the stage refuses for a clip of equal or
// higher priority, so it plays on.
TEST_P(EndingAPlay, CutsTheRunningClipOnlyForAGrabOrDrop) {
    holding(swatPlan);
    runtime().activeWordSwat = MacWebPlayRuntime::ActiveWordSwat{};
    overlay().surfaceShadow.set(MacWebSurfaceShadowEffect{});
    playAClip("groom", SeamlessInterruptPriority::user);
    const auto generation = runtime().generation;

    w().webPlayFamily().endWebPlay(GetParam().reason, true);

    EXPECT_EQ(runtime().phase, Phase::idle);
    EXPECT_EQ(runtime().generation, generation + 1);
    EXPECT_FALSE(runtime().activePlan);
    EXPECT_FALSE(runtime().activeWordSwat);
    EXPECT_FALSE(overlay().hasAnyEffect());
    EXPECT_EQ(w().clipStage().phase().value() == Diz77ClipStagePhase::idle, GetParam().hardStop);
    // The caller keeps the activity.
    EXPECT_EQ(w().activity().value().kind, K::webPlay);
}

INSTANTIATE_TEST_SUITE_P(Reasons, EndingAPlay,
                         ::testing::Values(ReasonRow{R::scruffOrDrop, true}, ReasonRow{R::userWandOrCall, false},
                                           ReasonRow{R::targetGoneOrScrolled, false},
                                           ReasonRow{R::fullscreenOrMeeting, false}),
                         [](const auto& info) { return std::string(caseName(info.param.reason)); });

TEST_F(Lifecycle, ASelectionClearedUnderALoafingPounceGetsUpWithLoafToSitAndSettlesAfterIt) {
    addClip("loaftosit", 30);  // 30 frames at 1.85 x 30 fps: 540 ms
    // Built again because loaftosit joined the clips after SetUp had built the world; the pet's
    // place has to be set anew as well.
    buildWeb();
    w().setPetPos({600, w().floorY()});
    holding(planAt(WebPlayKind::pounce, WebPlayVariant::pounceHitLoaf, 300, 400));

    w().webPlayFamily().endWebPlay(R::selectionCleared, false);

    const auto& plan = w().clipStage().activePlan();
    ASSERT_TRUE(plan);
    ASSERT_FALSE(plan->steps.empty());
    EXPECT_EQ(plan->steps.front().clip, "loaftosit");
    EXPECT_FLOAT_EQ(plan->steps.front().rate, 1.85f);
    EXPECT_EQ(w().activity().value().kind, K::webPlay);
    // The clip lasts 30 / (1.85 x 30) = 0.54 s and the settle comes 0.08 s after, so 0.61 s falls
    // just short of 0.62 and the next step to 0.63 passes it.
    loop.advance(0.61);
    EXPECT_EQ(w().activity().value().kind, K::webPlay);
    loop.advance(0.02);  // 540 + 80 ms
    EXPECT_EQ(w().activity().value().kind, K::returningToTree);
}

TEST_F(Lifecycle, EndingAPlayAsksAnAmbientClipToEnd) {
    holding(swatPlan);
    playAClip("groom");
    w().webPlayFamily().endWebPlay(R::targetGoneOrScrolled, true);
    // Unlike the user's clip above, this one gives way to the request and leaves the plain playing
    // state.
    EXPECT_NE(w().clipStage().phase().value(), Diz77ClipStagePhase::playing);
}

TEST_F(Lifecycle, ASelectionClearedUnderASwatWindsTheClipDownAndSettlesAtOnce) {
    holding(swatPlan);
    playAClip("groom");
    w().webPlayFamily().endWebPlay(R::selectionCleared, false);
    EXPECT_NE(w().clipStage().phase().value(), Diz77ClipStagePhase::playing);
    // No time passes before this check: a swat has no getting up to wait for, so the pet settles
    // within the call.
    EXPECT_EQ(w().activity().value().kind, K::returningToTree);
}

TEST_F(Lifecycle, AScanResultOfAnEndedPlayBeginsNothing) {
    runtime().generation = 4;
    const WebPlayPlan plan = planAt(WebPlayKind::watch, WebPlayVariant::watchTrackAndSquint, 300, 400);
    // Scan number 3 against the current 4: the play that asked has ended meanwhile, so neither
    // phase, plan nor activity may change.
    w().webPlayFamily().beginWebPlaySession(plan, scanOf(plan), 3);
    EXPECT_EQ(runtime().phase, Phase::idle);
    EXPECT_FALSE(runtime().activePlan);
    EXPECT_NE(w().activity().value().kind, K::webPlay);
}

TEST_F(Lifecycle, APlayBeginsUnderTheGenerationItsScanRanUnder) {
    // As the trigger leaves it: a new generation, scanning; the pet on its window.
    runtime().generation = 9;
    runtime().phase = Phase::scanning;
    const WebPlayPlan plan = planAt(WebPlayKind::watch, WebPlayVariant::watchTrackAndSquint, 300, 400);
    standOnPerch(plan);
    w().webPlayFamily().beginWebPlaySession(plan, scanOf(plan), 9);
    // Beginning keeps the number instead of raising it, so the scan and its play share one.
    EXPECT_EQ(runtime().generation, 9u);
    EXPECT_EQ(runtime().phase, Phase::staring);
    EXPECT_EQ(runtime().activePlan, plan);
}

TEST_F(Lifecycle, APetAlreadyAtItsPerchStaresAtOnceWithoutAnApproach) {
    const WebPlayPlan plan = planAt(WebPlayKind::watch, WebPlayVariant::watchTrackAndSquint, 300, 400, true);
    standOnPerch(plan);
    // 10 across and 10 down is about 14.1 points, near enough to count as arrived, so no approach
    // starts.
    w().setPetPos(w().petPos().value() + Point{10, 10});  // 14 points off
    begin(plan);
    EXPECT_EQ(w().activity().value().kind, K::webPlay);
    EXPECT_EQ(runtime().phase, Phase::staring);
    EXPECT_FALSE(runtime().activeApproach);
    EXPECT_TRUE(w().facingLeft().value());
    EXPECT_TRUE(runtime().sessionWatchTimer.active());
    EXPECT_EQ(runtime().activePlan, plan);
}

TEST_F(Lifecycle, AStartleFacesThePlansWayAndPerformsWithoutTravelling) {
    const WebPlayPlan plan = planAt(WebPlayKind::startle, WebPlayVariant::startleRecoil, 100, 100, true);
    // Turned the other way first, so the check below can tell that the startle turned the pet.
    w().setFacingLeft(false);
    const Point before = w().petPos().value();
    begin(plan);
    EXPECT_FALSE(runtime().activeApproach);
    EXPECT_EQ(w().petPos().value(), before);
    EXPECT_TRUE(w().facingLeft().value());
    EXPECT_EQ(runtime().phase, Phase::holding);
}

TEST_F(Lifecycle, TheTargetElementIsTheTargetsOwnElseOneOnItsLineThatReachesIt) {
    const WebPlayPlan plan = planAt(WebPlayKind::watch, WebPlayVariant::watchTrackAndSquint, 300, 400);
    standOnPerch(plan);
    const WebElementRect& t = plan.targetRect;

    MacWebScanResult other = scanOf(plan);
    // This one lies 40 points lower, so on another line. The next is on the target's line but ends
    // 1 point short of it.
    other.axElementByRect[WebElementRect(t.left, t.top + 40, t.right, t.bottom + 40, WebElementKind::textLine)] = {1};
    other.axElementByRect[WebElementRect(t.left - 200, t.top, t.left - 1, t.bottom, WebElementKind::textLine)] = {2};
    w().webPlayFamily().beginWebPlaySession(plan, other, runtime().generation);
    EXPECT_FALSE(runtime().activeTargetElement) << "another line, or one ending before the target";

    MacWebScanResult sameLine = scanOf(plan);
    // 12 points lower still counts as the same line, and a right edge that just meets the target's
    // left edge counts as reaching it, where 1 point less did not.
    sameLine.axElementByRect[WebElementRect(t.left - 200, t.top + 12, t.left, t.bottom + 12, WebElementKind::textLine)] =
        {3};
    w().webPlayFamily().beginWebPlaySession(plan, sameLine, runtime().generation);
    EXPECT_EQ(runtime().activeTargetElement, AccessibleElement{3});

    MacWebScanResult own = sameLine;
    // Both 3 and 4 now qualify; the element with the target's own rectangle must win over its
    // neighbour.
    own.axElementByRect[t] = {4};
    w().webPlayFamily().beginWebPlaySession(plan, own, runtime().generation);
    EXPECT_EQ(runtime().activeTargetElement, AccessibleElement{4});
}

TEST_F(Lifecycle, APlayWhoseApproachCannotStartEnds) {
    reduceMotion.set(true);  // no leap; and nothing here can walk
    const WebPlayPlan plan = planAt(WebPlayKind::watch, WebPlayVariant::watchTrackAndSquint, 300, 200);
    const auto generation = runtime().generation;
    begin(plan);
    EXPECT_EQ(runtime().phase, Phase::idle);
    // The failed start goes through the ordinary end, raising the number once and leaving no play
    // behind in the activity.
    EXPECT_EQ(runtime().generation, generation + 1);
    EXPECT_FALSE(runtime().activeApproach);
    EXPECT_NE(w().activity().value().kind, K::webPlay);
}

enum class Blocker { passwordFocused, fullScreen, screenLocked };

class TickBlocked : public Lifecycle, public ::testing::WithParamInterface<Blocker> {};

TEST_P(TickBlocked, EndsTheRunningPlay) {
    holding(swatPlan);
    switch (GetParam()) {
        // A focused secure text field stands for someone typing a password; the next tick must
        // find it and end the play even though the deadline is far off.
        case Blocker::passwordFocused: {
            const AccessibleElement app = tree.addApplication(77);
            tree.focus(tree.add(app, AccessibleRole::secureTextField, Rect(10, 10, 100, 20)));
            break;
        }
        case Blocker::fullScreen: idleMonitor->setFullscreenOrSharing(true); break;
        case Blocker::screenLocked: idleMonitor->setScreenLocked(true); break;
    }
    const auto generation = runtime().generation;
    w().webPlayFamily().tickWebPlaySession(loop.uptimeSeconds());
    EXPECT_EQ(runtime().phase, Phase::idle);
    EXPECT_EQ(runtime().generation, generation + 1);
}

INSTANTIATE_TEST_SUITE_P(Blockers, TickBlocked,
                         ::testing::Values(Blocker::passwordFocused, Blocker::fullScreen, Blocker::screenLocked));

TEST_F(Lifecycle, TheTickLeavesTheHoldOnlyOnceItsDeadlineHasPassed) {
    holding(swatPlan, loop.uptimeSeconds() + 1);
    runtime().probeTask = makeWebPlayTask().handle;  // a probe in flight: no second one
    w().webPlayFamily().tickWebPlaySession(loop.uptimeSeconds());
    EXPECT_EQ(runtime().phase, Phase::holding);
    // Exactly one second on, the time equals the deadline, and that already counts as passed.
    loop.advance(1);
    w().webPlayFamily().tickWebPlaySession(loop.uptimeSeconds());
    EXPECT_NE(runtime().phase, Phase::holding);
}

// MARK: - The hub

TEST_F(Lifecycle, LeavingTheActivityAfterAPlayLetsItsWordDropPlayOut) {
    w().setActivity(K::webPlay);
    runtime().activeWordDrop =
        MacWebPlayRuntime::ActiveWordDrop{.playgroundRect = Rect(300, 400, 60, 20), .bounceDropY = 40,
                                          .restoreDelay = 2, .startAt = loop.uptimeSeconds()};
    stepEffectsFor(0.1);
    ASSERT_TRUE(overlay().wordDrop.value());
    // The phase is idle, so leaving webPlay has no play to end; ending one would clear the drop
    // too.
    w().setActivity(K::returningToTree);
    EXPECT_TRUE(runtime().activeWordDrop);
    EXPECT_TRUE(overlay().wordDrop.value());
}

TEST_F(Lifecycle, LeavingTheActivityDuringAPlayEndsIt) {
    holding(swatPlan);
    w().setActivity(K::perchedTop);
    EXPECT_EQ(runtime().phase, Phase::idle);
    // Ending must not settle the pet here, or returningToTree would replace the activity just
    // chosen.
    EXPECT_EQ(w().activity().value().kind, K::perchedTop);
}

TEST_F(Lifecycle, TheHubsTickAdvancesARunningPlay) {
    // The deadline is already due, so one run of the hub's scheduler is enough to show that it
    // ticks the play.
    holding(swatPlan, loop.uptimeSeconds());
    w().directPlayHubFamily().runDirectPlayScheduler();
    EXPECT_NE(runtime().phase, Phase::holding);
}

TEST_F(Lifecycle, TheHubsScanCancelEndsAScanOnlyAndItsStopAllEndsAPlay) {
    runtime().phase = Phase::scanning;
    w().directPlayHubFamily().cancelDirectScanTasks();
    EXPECT_EQ(runtime().phase, Phase::idle);

    holding(swatPlan);
    // A play in its hold has no scan left to cancel, so this call must pass it by; stopping all
    // sessions then ends it.
    w().directPlayHubFamily().cancelDirectScanTasks();
    EXPECT_EQ(runtime().phase, Phase::holding);
    w().directPlayHubFamily().cancelDirectPlaySessions();
    EXPECT_EQ(runtime().phase, Phase::idle);
}

}  // namespace
}  // namespace nappaw::test
