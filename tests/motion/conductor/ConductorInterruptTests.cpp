/*
 * Puts a step on a fake stage, sends a further request or a stage report into it, and checks the
 * answer, the completions and the calls the stage received. A request that breaks in may be
 * refused, started at once, parked behind an exit or deferred until the landing. When it is
 * parked, the displaced request completes after the stage reports the end of the exit, not when
 * the new one arrives. Stage calls carry a generation number, which shows whether a step was
 * replaced or merely altered.
 */
#include "ConductorFixture.hpp"

using namespace nappaw;
using namespace nappaw::test;
using D = SeamlessInterruptDecision;
using R = PostureReversalDecision;

namespace {

class ConductorInterrupt : public ConductorFixture {
protected:
    // An ambient stand-up from sit to standR, shown live at a frame.
    void ambientStandUpAt(std::optional<double> liveFrame, bool canReverse = false,
                          SeamlessClipTiming timing = standUpTiming()) {
        // A new conductor is made first, so the stand-up is generation 1 and starts from sit. It
        // takes whatever stage holds at that moment, so a test that wants a new stage must set it
        // before this call.
        make(H::sit, false);
        conductor->goTo(H::standR, P::ambient, {}, ambient.handler());
        if (liveFrame) stage->showLive(*liveFrame, std::move(timing), canReverse);
    }

    CompletionLog ambient;
};

}  // namespace

TEST_F(ConductorInterrupt, SameTargetCutsTheRunDownToTheCurrentStep) {
    make(H::sit, false);
    // The plan to standL has two steps, the stand-up and then the turn. The user request below
    // wants standR, which is where the first of them ends.
    conductor->goTo(H::standL, P::ambient, {}, ambient.handler());
    CompletionLog user;
    const auto result = conductor->goTo(H::standR, P::user, {}, user.handler());
    EXPECT_EQ(result.status, Status::started);
    EXPECT_EQ(result.fromHub, H::sit);
    EXPECT_EQ(result.targetHub, H::standR);
    ASSERT_EQ(result.plannedSteps.size(), 1u);
    EXPECT_EQ(result.plannedSteps[0].clipID, "tr.sitToStandR");
    // The generation stays 1: the clip on stage plays on and just the turn after it is dropped.
    // The step now serves the user request, so the ambient one is told at once that it was
    // interrupted.
    EXPECT_EQ(stage->calls.back(), "truncateChain gen=1");
    EXPECT_EQ(ambient.only(), MotionCompletion::interrupted());
    EXPECT_EQ(conductor->activePriority(), P::user);
    EXPECT_TRUE(conductor->upcomingSteps().empty());

    stage->finish(*conductor);
    EXPECT_EQ(user.only(), MotionCompletion::completed(H::standR));
    EXPECT_EQ(stage->playedSteps.size(), 1u);
}

TEST_F(ConductorInterrupt, AmbientSameTargetIsNotShortcutAndIsRejected) {
    make(H::sit, false);
    conductor->goTo(H::standL, P::ambient, {}, ambient.handler());
    CompletionLog late;
    const auto result = conductor->goTo(H::standR, P::ambient, {}, late.handler());
    EXPECT_EQ(result.status, Status::rejected);
    EXPECT_EQ(result.interruptDecision, D::reject());
    EXPECT_TRUE(late.none());
    EXPECT_TRUE(ambient.none());
    EXPECT_EQ(conductor->upcomingSteps().size(), 1u);
}

TEST_F(ConductorInterrupt, LoopingActionGivesWayToItsOwnPriority) {
    struct Case {
        P priority;
        Status status;
        std::optional<MotionCompletion> loopCompletion;
        std::string lastCall;
    };
    // One user request does not normally displace another, but a loop has no end of its own to
    // wait for, so equal priority is enough here. A lower one is still refused, and the last stage
    // call then remains the loop's own play.
    const Case cases[] = {
        {P::user, Status::started, MotionCompletion::interrupted(), "play tr.sitToStandR gen=2 prio=user"},
        {P::system, Status::rejected, std::nullopt, "play idle.sit.a gen=1 prio=user"},
        {P::physical, Status::started, MotionCompletion::preempted(), "playPhysical tr.sitToStandR gen=2"},
    };
    for (const auto& c : cases) {
        stage = std::make_shared<FakeMotionStage>();
        make(H::sit, false);
        CompletionLog loop, request;
        conductor->perform(MotionAction({.clipID = "idle.sit.a", .startHub = H::sit, .loops = true}), P::user, {},
                           loop.handler());
        const auto result = conductor->goTo(H::standR, c.priority, {}, request.handler());
        EXPECT_EQ(result.status, c.status) << caseName(c.priority);
        if (c.loopCompletion) {
            EXPECT_EQ(loop.only(), *c.loopCompletion) << caseName(c.priority);
            EXPECT_EQ(result.interruptDecision, D::immediateCut());
        } else {
            EXPECT_TRUE(loop.none());
        }
        EXPECT_EQ(stage->calls.back(), c.lastCall) << caseName(c.priority);
    }
}

TEST_F(ConductorInterrupt, DecisionToFastForwardParksTheRequestBehindTheExit) {
    // At frame 120 the settled frame 138 is 18 frames, 0.6 s, away. That is too far to wait for,
    // and the clip cannot be reversed, so it runs ahead at rate 2.3. The timing itself lists no
    // exits, so 138 does not come from there.
    ambientStandUpAt(120);
    CompletionLog user;
    const auto result = conductor->goTo(H::standL, P::user, {}, user.handler());
    EXPECT_EQ(result.status, Status::exitingThenRun);
    // The plan starts from the hub where the exit will leave the pet, not from sit, so the turn is
    // its only step.
    EXPECT_EQ(result.fromHub, H::standR);
    EXPECT_EQ(result.interruptDecision, D::fastForwardToExit(138, 2.3));
    EXPECT_EQ(result.exitCommand, MotionExitCommand::fastForwardToExit(138, 2.3));
    ASSERT_EQ(result.plannedSteps.size(), 1u);
    EXPECT_EQ(result.plannedSteps[0].clipID, "tr.turnR2L");
    EXPECT_EQ(stage->calls.back(), "beginExit frame=138 gen=1");
    EXPECT_EQ(conductor->phase(), Phase::exiting);
    EXPECT_TRUE(conductor->hasPendingAfterExit());

    stage->finishExit(*conductor);
    EXPECT_EQ(ambient.only(), MotionCompletion::interrupted());
    EXPECT_EQ(stage->calls.back(), "play tr.turnR2L gen=2 prio=user");
    stage->finish(*conductor);
    EXPECT_EQ(user.only(), MotionCompletion::completed(H::standL));
}

TEST_F(ConductorInterrupt, RequestsArrivingDuringAnExit) {
    struct Case {
        const char* name;
        P priority;
        H hub;
        std::optional<double> budget;
        Status status;
        std::optional<MotionCompletion> own;
        std::optional<MotionCompletion> waiting;  // the user request already behind the exit
    };
    const Case cases[] = {
        {"second user is rejected", P::user, H::loaf, std::nullopt, Status::rejected, std::nullopt, std::nullopt},
        {"ambient is rejected", P::ambient, H::loaf, std::nullopt, Status::rejected, std::nullopt, std::nullopt},
        {"physical clears both and starts", P::physical, H::loaf, std::nullopt, Status::started, std::nullopt,
         MotionCompletion::preempted()},
    };
    // Each pass parks a user request behind the exit and then sends one more. Equal priority
    // cannot take its place, while a physical request ends both the ambient step and the parked
    // request as preempted.
    for (const auto& c : cases) {
        stage = std::make_shared<FakeMotionStage>();
        ambient = {};
        ambientStandUpAt(120);
        CompletionLog waiting, own;
        conductor->goTo(H::standL, P::user, {}, waiting.handler());
        const auto result = conductor->goTo(c.hub, c.priority, {.maxWaitSeconds = c.budget}, own.handler());
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(own.received.empty() ? std::nullopt : own.only(), c.own) << c.name;
        EXPECT_EQ(waiting.received.empty() ? std::nullopt : waiting.only(), c.waiting) << c.name;
    }
    // The physical request went straight to the stage.
    EXPECT_EQ(stage->calls.back(), "playPhysical tr.sitToLoaf gen=2");
    // The log holds the last pass, so this check and the one above need the physical case to stay
    // last in the table.
    EXPECT_EQ(ambient.only(), MotionCompletion::preempted());
}

TEST_F(ConductorInterrupt, WaitBudgetsAgainstTheExit) {
    // The exit runs 18 frames at 2.3 × 30 fps: 0.26 s.
    struct Case {
        double budget;
        Status status;
        std::optional<MotionCompletion> completion;
    };
    for (const Case c : {Case{0.2, Status::rejected, MotionCompletion::expired()}, Case{0.0, Status::rejected,
                                                                                       MotionCompletion::expired()},
                         Case{0.3, Status::exitingThenRun, std::nullopt}}) {
        stage = std::make_shared<FakeMotionStage>();
        ambientStandUpAt(120);
        CompletionLog user;
        // 0.2 s is less than the exit takes, so the request is refused and also completed as
        // expired, with no tick in between. 0.3 s is enough, and the request waits.
        const auto result = conductor->goTo(H::standL, P::user, {.maxWaitSeconds = c.budget}, user.handler());
        EXPECT_EQ(result.status, c.status) << c.budget;
        EXPECT_EQ(user.received.empty() ? std::nullopt : user.only(), c.completion) << c.budget;
    }

    // Behind a running exit a request must outrank the one waiting, and its budget counts too.
    stage = std::make_shared<FakeMotionStage>();
    ambientStandUpAt(120);
    CompletionLog system, user, unreachable;
    EXPECT_EQ(conductor->goTo(H::standL, P::system, {}, system.handler()).status, Status::exitingThenRun);
    const auto late = conductor->goTo(H::loaf, P::user, {.maxWaitSeconds = 0.2}, user.handler());
    EXPECT_EQ(late.status, Status::rejected);
    EXPECT_EQ(late.interruptDecision, D::reject());
    EXPECT_EQ(user.only(), MotionCompletion::expired());
    // No edge leads into hang, so there is no path. The answer still names the hub and the command
    // of the running exit, no completion follows, and the system request keeps its place.
    const auto nowhere = conductor->goTo(H::hang, P::user, {}, unreachable.handler());
    EXPECT_EQ(nowhere.status, Status::unreachable);
    EXPECT_EQ(nowhere.fromHub, H::standR);
    EXPECT_EQ(nowhere.exitCommand, MotionExitCommand::fastForwardToExit(138, 2.3));
    EXPECT_TRUE(unreachable.none());
    EXPECT_TRUE(system.none());
}

TEST_F(ConductorInterrupt, RefusedExitFailsOnlyTheRequest) {
    ambientStandUpAt(120);
    stage->acceptsExit = false;
    CompletionLog user;
    const auto result = conductor->goTo(H::standL, P::user, {}, user.handler());
    // The request gets both an answer and a completion, while the ambient step plays on untouched.
    EXPECT_EQ(result.status, Status::stageUnavailable);
    EXPECT_EQ(user.only(), MotionCompletion::stageUnavailable());
    EXPECT_EQ(conductor->phase(), Phase::transitioning);
    EXPECT_TRUE(ambient.none());
}

TEST_F(ConductorInterrupt, EarlyEndCancelsTheRunAndTheWaitingRequests) {
    make(H::sit);
    conductor->preempt({.hub = H::fallAir, .clipID = "fall.air", .loops = true, .reason = "fall"});
    CompletionLog landing;
    conductor->goTo(H::standR, P::user, {}, landing.handler());
    conductor->stageDidEndStepEarly("fall.air", stage->lastGeneration, std::nullopt);
    EXPECT_EQ(landing.only(), MotionCompletion::cancelled());

    ambient = {};
    ambientStandUpAt(120);
    CompletionLog waiting;
    conductor->goTo(H::standL, P::user, {}, waiting.handler());
    // The conductor is new, so its step is generation 1 although the stage object is the same as
    // before. An end at 0.2 counts as not having left the origin, so the hub is still sit.
    conductor->stageDidEndStepEarly("tr.sitToStandR", 1, 0.2);
    EXPECT_EQ(ambient.only(), MotionCompletion::cancelled());
    EXPECT_EQ(waiting.only(), MotionCompletion::cancelled());
    EXPECT_EQ(conductor->phase(), Phase::idle);
    EXPECT_EQ(conductor->currentHub(), H::sit);
}

TEST_F(ConductorInterrupt, AirborneRequestsWaitForTheLanding) {
    make(H::sit);
    conductor->preempt({.hub = H::fallAir, .clipID = "fall.air", .loops = true, .reason = "fall"});
    struct Case {
        P priority;
        Status status;
    };
    CompletionLog logs[4];
    // The order matters. The first user request takes the deferred place, so the second, of equal
    // rank, is refused. The physical one need not wait for a landing: its path from fallAir to sit
    // is the landing, played as fall.land.
    const Case cases[] = {{P::ambient, Status::rejected},
                          {P::user, Status::deferredUntilLanded},
                          {P::user, Status::rejected},
                          {P::physical, Status::started}};
    for (int i = 0; i < 4; ++i) {
        const auto result = conductor->goTo(i == 1 ? H::standR : H::sit, cases[i].priority, {}, logs[i].handler());
        EXPECT_EQ(result.status, cases[i].status) << i;
    }
    EXPECT_TRUE(logs[0].none());
    EXPECT_TRUE(logs[2].none());
    EXPECT_EQ(stage->calls.back(), "playPhysical fall.land gen=2");
    EXPECT_TRUE(conductor->hasDeferredAfterLanding());
    // Finishing fall.land puts the pet on sit, completes the physical request and starts the
    // deferred one as generation 3, with no further call from the test.
    stage->finish(*conductor);
    EXPECT_EQ(logs[3].only(), MotionCompletion::completed(H::sit));
    EXPECT_EQ(stage->calls.back(), "play tr.sitToStandR gen=3 prio=user");
    stage->finish(*conductor);
    EXPECT_EQ(logs[1].only(), MotionCompletion::completed(H::standR));
}

TEST_F(ConductorInterrupt, CutLandsByTheLivePlayhead) {
    struct Case {
        std::optional<double> liveFrame;
        H fromHub;
        std::vector<std::string> clips;
    };
    // With no playhead known the cut counts from sit, and both steps are needed. At 137 the pet is
    // one frame short of 138 and counts as standing, so only the turn is left.
    const Case cases[] = {
        {std::nullopt, H::sit, {"tr.sitToStandR", "tr.turnR2L"}},
        {137, H::standR, {"tr.turnR2L"}},  // within the cut window of the settled exit
    };
    for (const auto& c : cases) {
        stage = std::make_shared<FakeMotionStage>();
        ambient = {};
        ambientStandUpAt(c.liveFrame);
        const auto result = conductor->goTo(H::standL, P::user);
        EXPECT_EQ(result.status, Status::started);
        EXPECT_EQ(result.fromHub, c.fromHub);
        EXPECT_EQ(result.interruptDecision, D::immediateCut());
        std::vector<std::string> clips;
        for (const auto& s : result.plannedSteps) clips.push_back(s.clipID);
        EXPECT_EQ(clips, c.clips);
        EXPECT_EQ(ambient.only(), MotionCompletion::interrupted());
    }
}

TEST_F(ConductorInterrupt, RetractTowardsTheRequestedHubFinishesForwardInstead) {
    // Frame 30 is 1 s from the start and 108 frames, 3.6 s, from 138, which would favour playing
    // back. That would lead away from standR, the hub asked for, so the step runs forward.
    ambientStandUpAt(30, /*canReverse*/ true);
    CompletionLog user;
    const auto result = conductor->goTo(H::standR, P::user, {}, user.handler());
    EXPECT_EQ(result.status, Status::exitingThenRun);
    EXPECT_EQ(result.interruptDecision, D::fastForwardToExit(138, 2.3));
    EXPECT_EQ(result.exitCommand, MotionExitCommand::fastForwardToExit(138, 2.3));
    // No steps follow, since the exit itself arrives at the requested hub; finishing it therefore
    // completes the user request too.
    EXPECT_TRUE(result.plannedSteps.empty());
    stage->finishExit(*conductor);
    EXPECT_EQ(ambient.only(), MotionCompletion::interrupted());
    EXPECT_EQ(user.only(), MotionCompletion::completed(H::standR));
}

TEST_F(ConductorInterrupt, ReversalTable) {
    const SeamlessClipTiming timing(101, 30, 0, 100, {});
    struct Case {
        const char* name;
        double frame;
        P priority;
        Status status;
        std::optional<R> reversal;
        std::optional<MotionExitCommand> exit;
        H fromHub;
        std::optional<MotionCompletion> displaced;
    };
    // At frame 40 of 0 … 100 the stand-up plays back to 0, and at 80 it runs on to 100. A physical
    // request uses no exit: at 40 the pet is put back on sit at once, which is already the target,
    // while at 99.5 it counts as standing and needs a step to get back.
    const Case cases[] = {
        {"40 % plays back", 40, P::user, Status::exitingThenRun, R::reverseToOrigin(0, 2.3),
         MotionExitCommand::reverseTransitionToOrigin(0, 2.3), H::sit, std::nullopt},
        {"80 % finishes", 80, P::user, Status::exitingThenRun, R::finishForward(100, 2.3),
         MotionExitCommand::finishTransitionForward(100, 2.3), H::standR, std::nullopt},
        {"physical goes back at once", 40, P::physical, Status::alreadyAtTarget, R::immediate(), std::nullopt, H::sit,
         MotionCompletion::preempted()},
        {"physical near the end goes on", 99.5, P::physical, Status::started, R::immediate(), std::nullopt, H::standR,
         MotionCompletion::preempted()},
    };
    for (const auto& c : cases) {
        stage = std::make_shared<FakeMotionStage>();
        ambient = {};
        ambientStandUpAt(c.frame, true, timing);
        CompletionLog user;
        const auto result = conductor->goTo(H::sit, c.priority, {}, user.handler());
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.reversalDecision, c.reversal) << c.name;
        EXPECT_EQ(result.exitCommand, c.exit) << c.name;
        EXPECT_EQ(result.fromHub, c.fromHub) << c.name;
        // Asking for the hub that the active step came from is settled by the reversal rule, so no
        // interrupt decision is reported.
        EXPECT_EQ(result.interruptDecision, std::nullopt) << c.name;
        EXPECT_EQ(ambient.received.empty() ? std::nullopt : ambient.only(), c.displaced) << c.name;
    }
    // The immediate return to the origin stops what played.
    stage = std::make_shared<FakeMotionStage>();
    ambientStandUpAt(40, true, timing);
    conductor->goTo(H::sit, P::physical);
    EXPECT_EQ(stage->stopReasons, std::vector<std::string>{"reversalImmediate"});
}

TEST_F(ConductorInterrupt, SettledReversalLeavesThePetAtTheOrigin) {
    ambientStandUpAt(40, true, SeamlessClipTiming(101, 30, 0, 100, {}));
    CompletionLog user;
    conductor->goTo(H::sit, P::user, {}, user.handler());
    // A finished reversal leaves the pet at the step's origin, so the user request is complete
    // without any step of its own.
    stage->finishExit(*conductor);
    EXPECT_EQ(conductor->currentHub(), H::sit);
    EXPECT_EQ(ambient.only(), MotionCompletion::interrupted());
    EXPECT_EQ(user.only(), MotionCompletion::completed(H::sit));
}

TEST_F(ConductorInterrupt, ExpiredWaitBehindAnExitResumesTheStep) {
    ambientStandUpAt(120);
    CompletionLog user;
    // 0.5 s covers the 0.26 s that the exit needs, so the request is let in. The tick then uses up
    // the whole budget before the stage has reported the end of the exit.
    conductor->goTo(H::standL, P::user, {.maxWaitSeconds = 0.5}, user.handler());
    conductor->tick(0.5);
    EXPECT_EQ(user.only(), MotionCompletion::expired());
    EXPECT_EQ(conductor->phase(), Phase::transitioning);
    EXPECT_EQ(conductor->activeExitCommand(), std::nullopt);
    // With no request left waiting the exit is called off under the same generation, so the
    // stand-up goes on as a normal transition instead of being started again.
    EXPECT_EQ(stage->calls.back(), "cancelExit gen=1");
}
