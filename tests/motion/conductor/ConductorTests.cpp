/*
 * Drives a conductor through goTo(), perform() and preempt() and plays the stage's part by
 * reporting how steps end. A report moves the conductor to the step's hub and starts the next
 * step, or ends the run and answers the request. The tests compare three things: the returned
 * status, the calls the fake stage recorded, and the completion a CompletionLog received. An
 * accepted request is answered once, possibly before goTo() or perform() returns, while an
 * unreachable or rejected one gets a status and no completion. Reports are matched by clip and
 * generation, so their order and numbers matter.
 */
#include <cmath>

#include "ConductorFixture.hpp"

using namespace nappaw;
using namespace nappaw::test;

using Conductor = ConductorFixture;

TEST_F(Conductor, GoToPlaysTheRouteStepByStepAndCompletesOnce) {
    make(H::sit, false);
    CompletionLog log;
    const auto result = conductor->goTo(H::standL, P::user, {}, log.handler());
    EXPECT_EQ(result.status, Status::started);
    EXPECT_EQ(result.fromHub, H::sit);
    EXPECT_EQ(result.targetHub, H::standL);
    // From a right-facing sit the route is tr.sitToStandR, then tr.turnR2L.
    ASSERT_EQ(result.plannedSteps.size(), 2u);
    EXPECT_EQ(conductor->phase(), Phase::transitioning);
    // The step being played is no longer counted among the upcoming ones: two planned, one left.
    EXPECT_EQ(conductor->upcomingSteps().size(), 1u);
    EXPECT_EQ(stage->calls.back(), "play tr.sitToStandR gen=1 prio=user");

    stage->finish(*conductor);
    EXPECT_EQ(stage->calls.back(), "play tr.turnR2L gen=2 prio=user");
    // The hub advances with each finished step, so between steps the pet counts as being in
    // standR, and the request stays open until the last step ends.
    EXPECT_EQ(conductor->currentHub(), H::standR);
    EXPECT_TRUE(log.none());

    stage->finish(*conductor);
    EXPECT_EQ(log.only(), MotionCompletion::completed(H::standL));
    EXPECT_EQ(conductor->phase(), Phase::idle);
    // The pet started facing right; arriving in standL is what turns the facing to left.
    EXPECT_TRUE(conductor->facingLeft());
    EXPECT_EQ(conductor->activePriority(), std::nullopt);
}

// The completion arrives during the call itself, so a caller's handler must be ready to run before
// goTo() has returned.
TEST_F(Conductor, RequestForTheCurrentHubCompletesAtOnce) {
    make(H::sit);
    CompletionLog log;
    const auto result = conductor->goTo(H::sit, P::ambient, {}, log.handler());
    EXPECT_EQ(result.status, Status::alreadyAtTarget);
    EXPECT_EQ(log.only(), MotionCompletion::completed(H::sit));
    EXPECT_TRUE(stage->calls.empty());
}

TEST_F(Conductor, ReducedMotionShowsTheTargetsStillPose) {
    make(H::sit);
    CompletionLog log;
    const auto result = conductor->goTo(H::loaf, P::user, {.reduceMotion = true}, log.handler());
    EXPECT_EQ(result.status, Status::alreadyAtTarget);
    // One still pose replaces the transition clip, and the hub changes at once without waiting for
    // a report from the stage.
    EXPECT_EQ(stage->calls, std::vector<std::string>{"showStaticPose H-loaf right reduceMotion"});
    EXPECT_EQ(log.only(), MotionCompletion::completed(H::loaf));
    EXPECT_EQ(conductor->currentHub(), H::loaf);

    // Turning in place under reduced motion only shows a pose when the facing changes.
    conductor->goTo(H::loaf, P::user, {.facingLeft = false, .reduceMotion = true});
    // The pet already faces right, so the call count stays at one.
    EXPECT_EQ(stage->calls.size(), 1u);
    conductor->goTo(H::loaf, P::user, {.facingLeft = true, .reduceMotion = true});
    EXPECT_EQ(stage->calls.back(), "showStaticPose H-loaf left reduceMotion");
}

// The status is the whole answer here. A caller that waits for the completion handler after an
// unreachable result would wait forever.
TEST_F(Conductor, UnreachableIsAnsweredWithoutCompletion) {
    make(H::sit);
    CompletionLog log;
    const auto result = conductor->goTo(H::hang, P::user, {}, log.handler());
    EXPECT_EQ(result.status, Status::unreachable);
    EXPECT_TRUE(log.none());
    EXPECT_EQ(conductor->phase(), Phase::idle);
}

TEST_F(Conductor, StaleReportsAreIgnored) {
    make(H::sit);
    CompletionLog log;
    conductor->goTo(H::standR, P::user, {}, log.handler());
    // Right clip, wrong generation: the first play has generation 1.
    conductor->stageDidFinishStep("tr.sitToStandR", 99, false);
    // Right generation, wrong clip. Both have to match when a generation is given.
    conductor->stageDidFinishStep("tr.turnR2L", 1, false);
    EXPECT_TRUE(log.none());
    // Without a generation the clip ID alone is enough, and this one-step route completes.
    conductor->stageDidFinishStep("tr.sitToStandR", std::nullopt, false);
    EXPECT_EQ(log.only(), MotionCompletion::completed(H::standR));
}

// A step that ended at its origin leaves the pet where the step began. The run then counts as
// completed in curl, not cancelled, and the other two of the three planned steps are never played,
// since they would start from a hub the pet did not reach.
TEST_F(Conductor, StepEndedAtOriginEndsTheRunThere) {
    make(H::curl, true);
    CompletionLog log;
    const auto result = conductor->goTo(H::standR, P::user, {}, log.handler());
    ASSERT_EQ(result.plannedSteps.size(), 3u);
    stage->finish(*conductor, /*endedAtOrigin*/ true);
    EXPECT_EQ(log.only(), MotionCompletion::completed(H::curl));
    EXPECT_EQ(stage->playedSteps.size(), 1u);
    EXPECT_EQ(conductor->phase(), Phase::idle);
}

// An early end cancels the request in each row; the progress decides just which hub the pet is
// taken to be in. At 0.96 the step counts as arrived and the hub is standL, at 0.5 the pet is
// still in sit. Unknown progress, unset or NaN, is treated like too little. The facing stays left
// both ways, because the mirrored stand-up does not turn the pet.
TEST_F(Conductor, EarlyEndTable) {
    struct Case {
        std::optional<double> progress;
        H hub;
        bool facingLeft;
    };
    // A left-facing sit stands up on the left side with the mirrored clip.
    for (const Case c : {Case{0.96, H::standL, true}, Case{0.5, H::sit, true}, Case{std::nullopt, H::sit, true},
                         Case{NAN, H::sit, true}}) {
        make(H::sit, true);
        CompletionLog log;
        conductor->goTo(H::standL, P::user, {}, log.handler());
        // The report names the clip without any mark for mirroring.
        conductor->stageDidEndStepEarly("tr.sitToStandR", stage->lastGeneration, c.progress);
        EXPECT_EQ(conductor->currentHub(), c.hub);
        EXPECT_EQ(conductor->facingLeft(), c.facingLeft);
        EXPECT_EQ(log.only(), MotionCompletion::cancelled());
        EXPECT_EQ(conductor->phase(), Phase::idle);
    }
}

// Reduced motion swaps the way to loaf for a still pose, but the action's own clip is still
// played. When the stage refuses it, the pet has already been shown in loaf, so a second pose has
// to bring it back to sit; otherwise the screen and currentHub() would disagree.
TEST_F(Conductor, RefusedStartPutsASnappedPetBack) {
    make(H::sit, false);
    stage->acceptsPlay = false;
    CompletionLog log;
    const auto result = conductor->perform(MotionAction({.clipID = "idle.loaf", .startHub = H::loaf}), P::user,
                                           {.reduceMotion = true}, log.handler());
    EXPECT_EQ(result.status, Status::stageUnavailable);
    EXPECT_EQ(stage->calls, (std::vector<std::string>{"showStaticPose H-loaf right reduceMotion",
                                                      "play idle.loaf gen=1 prio=user",
                                                      "showStaticPose H-sit right stageUnavailable"}));
    EXPECT_EQ(conductor->currentHub(), H::sit);
    EXPECT_EQ(conductor->phase(), Phase::idle);
    EXPECT_EQ(log.only(), MotionCompletion::stageUnavailable());
}

TEST_F(Conductor, RefusedNextStepEndsTheRun) {
    make(H::sit);
    CompletionLog log;
    conductor->goTo(H::standL, P::user, {}, log.handler());
    // Set after goTo(), so the first step is accepted and the refusal meets the second.
    stage->acceptsPlay = false;
    stage->finish(*conductor);
    EXPECT_EQ(log.only(), MotionCompletion::stageUnavailable());
    // No rollback to sit: the first step really was played, so the pet stays in standR even though
    // the request for standL failed.
    EXPECT_EQ(conductor->currentHub(), H::standR);
    EXPECT_EQ(conductor->phase(), Phase::idle);
}

// A stage that refuses a step may have moved the conductor on meanwhile (here a physical cut
// comes in during the call); the refusal then rolls back nothing: the cut keeps its run.
class ConductorRefusalAfterReentry : public ConductorFixture, public ::testing::WithParamInterface<bool> {};

// Runs once with the refusal on the first step and once on the second. Either way the request is
// answered by the cut with preempted, and the later refusal must neither answer it again as
// stageUnavailable nor clear the step, priority or generation that now belong to the cut.
TEST_P(ConductorRefusalAfterReentry, LeavesTheRunThatTookOver) {
    const bool refusesFirstStep = GetParam();
    make(H::sit);
    CompletionLog request;
    std::optional<MotionClipStep> cut;
    const auto preemptDuringRefusal = [&] {
        stage->acceptsPlay = false;
        // The hook runs inside the stage's play call, so the cut is in place before the conductor
        // learns of the refusal. The cut itself gets through because acceptsPlay does not govern
        // physical clips.
        stage->duringNextPlay = [&] { cut = conductor->preempt({.hub = H::sit, .clipID = "fall.land", .reason = "land"}); };
    };
    if (refusesFirstStep) preemptDuringRefusal();
    conductor->goTo(H::standL, P::user, {}, request.handler());
    // The first step has to be under way before the refusal is armed, or it would be the one
    // refused.
    if (!refusesFirstStep) {
        preemptDuringRefusal();
        stage->finish(*conductor);  // the second step is refused
    }
    ASSERT_TRUE(cut);
    EXPECT_EQ(request.only(), MotionCompletion::preempted());
    EXPECT_EQ(conductor->phase(), Phase::performing);
    EXPECT_EQ(conductor->activeStep(), cut);
    EXPECT_EQ(conductor->activePriority(), P::physical);
    EXPECT_EQ(conductor->activeGeneration(), stage->lastGeneration);
    stage->finish(*conductor);  // the cut plays to its end and leaves the conductor idle in sit
    EXPECT_EQ(conductor->phase(), Phase::idle);
    EXPECT_EQ(conductor->currentHub(), H::sit);
}

INSTANTIATE_TEST_SUITE_P(Steps, ConductorRefusalAfterReentry, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "firstStep" : "nextStep"; });

// A planned stop has no clip, so the stage gets a stop and neither a transition nor a pose. The
// conductor takes over the stop's hub as given: it goes from sit to loaf at once and completes
// there.
TEST_F(Conductor, PlannedStopSettlesWithoutPlaying) {
    make(H::sit);
    CompletionLog log;
    const auto result = conductor->perform(MotionAction::plannedStop("stop", H::loaf, std::nullopt), P::user, {},
                                           log.handler());
    EXPECT_EQ(result.status, Status::alreadyAtTarget);
    EXPECT_EQ(log.only(), MotionCompletion::completed(H::loaf));
    EXPECT_EQ(conductor->currentHub(), H::loaf);
    EXPECT_EQ(stage->calls, std::vector<std::string>{"stop callerPlannedStop"});
}

// The caller supplies the segments, so the conductor searches no route and priority does not
// protect the current run: an ambient action interrupts a user request. Frames pass through to the
// active step unchanged.
TEST_F(Conductor, CallerPlannedActionReplacesTheRunWhateverThePriority) {
    make(H::sit);
    CompletionLog running, planned;
    conductor->goTo(H::standL, P::user, {}, running.handler());
    const auto action = MotionAction::fromSegments(
        "planned.1",
        {MotionClipSegment{.clipID = "walk", .frames = {3, 40}, .loops = false, .rate = 1.2, .fromHub = H::sit,
                           .toHub = H::standL, .facingLeft = true}},
        std::nullopt);
    const auto result = conductor->perform(action, P::ambient, {}, planned.handler());
    EXPECT_EQ(result.status, Status::started);
    EXPECT_EQ(running.only(), MotionCompletion::interrupted());
    ASSERT_TRUE(conductor->activeStep());
    EXPECT_TRUE(conductor->activeStep()->isCallerPlanned);
    EXPECT_EQ(conductor->activeStep()->frameRange, (MotionFrameRange{3, 40}));
    // The segment's facing applies from the start of the clip; the sit before it faced right.
    EXPECT_TRUE(conductor->facingLeft());

    // Facing changes during a caller-planned clip move the stand hub along.
    conductor->noteFacingChange(false);
    EXPECT_FALSE(conductor->facingLeft());
    stage->finish(*conductor);
    // The completion still names the segment's toHub, although the facing was changed on the way.
    EXPECT_EQ(planned.only(), MotionCompletion::completed(H::standL));
}

// Replacing a run is undone when the stage refuses the new clip. The old request must not be
// answered as interrupted, and its clip and hub have to come back, because its step can still
// report its end.
TEST_F(Conductor, RefusedCallerPlannedActionRestoresTheRun) {
    make(H::sit);
    CompletionLog running, planned;
    conductor->goTo(H::standR, P::user, {}, running.handler());
    stage->acceptsPlay = false;
    const auto result = conductor->perform(
        MotionAction::fromSegments("planned.2", {MotionClipSegment{.clipID = "x", .fromHub = H::loaf, .toHub = H::loaf}},
                                   std::nullopt),
        P::user, {}, planned.handler());
    EXPECT_EQ(result.status, Status::stageUnavailable);
    EXPECT_EQ(planned.only(), MotionCompletion::stageUnavailable());
    EXPECT_TRUE(running.none());
    EXPECT_EQ(conductor->activeClipID(), "tr.sitToStandR");
    EXPECT_EQ(conductor->currentHub(), H::sit);
    stage->acceptsPlay = true;
    // Generation 1 is that of the first play. Its acceptance shows that the restored run kept its
    // own number despite the refused attempt in between.
    conductor->stageDidFinishStep("tr.sitToStandR", 1, false);
    EXPECT_EQ(running.only(), MotionCompletion::completed(H::standR));
}

TEST_F(Conductor, ScruffHoldAndReleaseRunTheLandingRequest) {
    make(H::sit);
    // A hold without a clip stops the stage and plays nothing, which is why the landing further
    // down still gets generation 1.
    conductor->preempt({.hub = H::fallAir, .holdsStage = true, .reason = "scruff"});
    EXPECT_EQ(conductor->phase(), Phase::physicalHold);
    EXPECT_EQ(stage->calls.back(), "stop scruff");

    CompletionLog waiting, ambient;
    // During the hold a user request is kept for later, while an ambient one is turned away and
    // its handler is never called.
    EXPECT_EQ(conductor->goTo(H::standR, P::user, {}, waiting.handler()).status, Status::deferredUntilLanded);
    EXPECT_EQ(conductor->goTo(H::sit, P::ambient, {}, ambient.handler()).status, Status::rejected);
    EXPECT_TRUE(ambient.none());

    conductor->releasePhysicalHold();
    EXPECT_EQ(conductor->currentHub(), H::fallAir);
    // The landing is played as the first step of the waiting request's route, so it carries user
    // priority, not physical.
    EXPECT_EQ(stage->calls.back(), "play fall.land gen=1 prio=user");
    stage->finish(*conductor);
    // The first report ends the landing in sit, the second ends tr.sitToStandR.
    stage->finish(*conductor);
    EXPECT_EQ(waiting.only(), MotionCompletion::completed(H::standR));
}

// A hold taken in a ground hub needs no landing: the release returns to idle in loaf with the
// facing kept.
TEST_F(Conductor, GroundScruffReleasesInTheSameHub) {
    make(H::loaf, true);
    conductor->preempt({.hub = H::loaf, .holdsStage = true, .reason = "scruff"});
    EXPECT_EQ(conductor->phase(), Phase::physicalHold);
    conductor->releasePhysicalHold();
    EXPECT_EQ(conductor->phase(), Phase::idle);
    EXPECT_EQ(conductor->currentHub(), H::loaf);
    EXPECT_TRUE(conductor->facingLeft());
    // Nothing was playing, so nothing is stopped twice.
    EXPECT_EQ(stage->stopReasons, std::vector<std::string>{"scruff"});
}

TEST_F(Conductor, LandingCutKeepsTheRequestWaitingForTheLanding) {
    make(H::sit);
    conductor->preempt({.hub = H::fallAir, .clipID = "fall.air", .loops = true, .reason = "fall"});
    EXPECT_TRUE(conductor->isAirborne());
    CompletionLog waiting;
    EXPECT_EQ(conductor->goTo(H::standR, P::user, {}, waiting.handler()).status, Status::deferredUntilLanded);

    // The cut is given fallAir as its hub, yet the resulting step ends in sit, where the waiting
    // request can carry on.
    const auto landing = conductor->preempt({.hub = H::fallAir, .clipID = "fall.land", .reason = "land"});
    ASSERT_TRUE(landing);
    EXPECT_EQ(landing->fromHub, H::fallAir);
    EXPECT_EQ(landing->toHub, H::sit);
    EXPECT_EQ(landing->kind, MotionClipStep::Kind::physical);
    // A second cut must not drop or answer the request; it waits until the landing has finished.
    EXPECT_TRUE(conductor->hasDeferredAfterLanding());
    EXPECT_TRUE(waiting.none());

    stage->finish(*conductor);
    EXPECT_FALSE(conductor->isAirborne());
    // Generation 3, because fall.air took 1 and fall.land took 2.
    EXPECT_EQ(stage->calls.back(), "play tr.sitToStandR gen=3 prio=user");
    stage->finish(*conductor);
    EXPECT_EQ(waiting.only(), MotionCompletion::completed(H::standR));
}

// The waiting request depends on the landing to start it. If the stage refuses the landing clip,
// the request has to be failed at once, and the conductor goes idle instead of staying in the
// fall.
TEST_F(Conductor, RefusedLandingClipFailsTheWaitingRequest) {
    make(H::sit);
    conductor->preempt({.hub = H::fallAir, .clipID = "fall.air", .loops = true, .reason = "fall"});
    CompletionLog waiting;
    conductor->goTo(H::standR, P::user, {}, waiting.handler());
    // Set after the fall has begun, so that fall.air is accepted and just the landing is refused.
    stage->acceptsPhysical = false;
    EXPECT_FALSE(conductor->preempt({.hub = H::fallAir, .clipID = "fall.land", .reason = "land"}));
    EXPECT_EQ(waiting.only(), MotionCompletion::stageUnavailable());
    EXPECT_EQ(stage->calls.back(), "stop land");
    EXPECT_EQ(conductor->phase(), Phase::idle);
}

TEST_F(Conductor, TickExpiresOnlyBudgetedWaitsAndIgnoresBadDeltas) {
    make(H::sit);
    conductor->preempt({.hub = H::fallAir, .holdsStage = true, .reason = "scruff"});
    CompletionLog waiting;
    conductor->goTo(H::standR, P::user, {.maxWaitSeconds = 1.0}, waiting.handler());
    conductor->tick(0.5);
    // None of these may touch the budget. Infinity would use it up at once, -1.0 would give time
    // back, and NaN would spoil later comparisons.
    for (double bad : {0.0, -1.0, double(INFINITY), double(NAN)}) conductor->tick(bad);
    EXPECT_TRUE(waiting.none());
    // 0.5 + 0.5 reaches the budget of 1.0 exactly, and reaching it is enough to expire.
    conductor->tick(0.5);
    EXPECT_EQ(waiting.only(), MotionCompletion::expired());
    EXPECT_FALSE(conductor->hasDeferredAfterLanding());
}

TEST_F(Conductor, GoToPostureMapsPostures) {
    make(H::sit, false);
    EXPECT_EQ(conductor->goToPosture(PetBasePosture::stand, P::user, {.facingLeft = true}).targetHub, H::standL);
    // Starts over from a right-facing sit, since the first request has already begun a run towards
    // standL.
    make(H::sit, false);
    // Only standing carries the facing: a left facing for loaf is not a contradiction.
    const auto loaf = conductor->goToPosture(PetBasePosture::loaf, P::user, {.facingLeft = true});
    EXPECT_EQ(loaf.targetHub, H::loaf);
    EXPECT_EQ(loaf.status, Status::started);
}
