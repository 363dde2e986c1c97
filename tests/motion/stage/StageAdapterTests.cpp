/*
 * Tests the adapter between the conductor and the stage: which plans it starts, how it follows
 * them, and how it gives them up. A request on the conductor reaches the fake stage through the
 * adapter, and the test then plays the stage's part by calling finishStep, advanceChain,
 * handleStepWillShow or exitCompletion itself. Results are read from the recorded stage calls, the
 * log lines, the completions and the adapter's token. Log texts and call lines are compared word
 * for word, so a changed format breaks these tests.
 */
#include "AdapterFixture.hpp"

using namespace nappaw;
using namespace nappaw::test;

using StageAdapter = AdapterFixture;

TEST_F(StageAdapter, TransitionsIntoCurlPlayAsOneChain) {
    make(H::sit);
    Completions done;
    conductor->goTo(H::curl, P::user, {}, done.handler());
    // One play carries both clips, so the stage can run from one into the next without a second
    // request.
    ASSERT_EQ(stage->plays.size(), 1u);
    ASSERT_EQ(stage->plays[0].size(), 2u);
    EXPECT_EQ(logLines.back(),
              "conductor: play tr.sitToLoaf gen=1 mirror=false loops=false chain=tr.sitToLoaf→tr.loafToCurl");

    // The first clip shows, then the second: only the second ends the first step.
    adapter->advanceChain(token(), "tr.sitToLoaf");
    // Showing the first clip ends nothing: the step stays active until its follower appears.
    EXPECT_EQ(conductor->activeClipID(), "tr.sitToLoaf");
    // The follower coming on screen proves the first step is over. The conductor moves to loaf and
    // gives the second step generation 2, while the number of plays stays at 1.
    adapter->advanceChain(token(), "tr.loafToCurl");
    EXPECT_EQ(conductor->activeClipID(), "tr.loafToCurl");
    EXPECT_EQ(conductor->currentHub(), H::loaf);
    EXPECT_EQ(logLines.back(), "conductor: chain tr.loafToCurl gen=2");
    EXPECT_EQ(stage->plays.size(), 1u);

    stage->endOwnedPlan();
    // Generation 2 belongs to the follower. The request made for curl hears its one completion
    // here, not when the first clip ended.
    adapter->finishStep("tr.loafToCurl", 2, {});
    ASSERT_EQ(done.received.size(), 1u);
    EXPECT_EQ(done.received[0], MotionCompletion::completed(H::curl));
    EXPECT_EQ(adapter->ownedToken(), std::nullopt);
    // A held last frame in curl stays as the pet's pose.
    EXPECT_EQ(stage->stagePhase, StagePhase::holding);
}

TEST_F(StageAdapter, ChainFollowersTable) {
    struct Case {
        const char* name;
        H start;
        bool facingLeft;
        H goal;
        std::string unplayable;
        std::string disallowed;
        std::size_t chainLength;
    };
    // A follower joins the chain if its end can be chained through, the stage can play it, the
    // world allows it and it is of the same plan kind. Sit to curl passes and gives 2 clips. Where
    // one condition fails, the first step still starts alone, with length 1 and status started.
    const Case cases[] = {
        {"sit to curl", H::sit, false, H::curl, "", "", 2},
        {"standR is not chainable", H::sit, false, H::standL, "", "", 1},
        {"a follower the stage cannot play", H::sit, false, H::curl, "tr.loafToCurl", "", 1},
        {"a follower the world refuses", H::sit, false, H::curl, "", "tr.loafToCurl", 1},
        {"a follower of another plan kind", H::curl, false, H::loaf, "", "", 1},
    };
    for (const auto& c : cases) {
        // A fresh stage has no recorded calls, so a plays size of 1 counts this row alone.
        stage = std::make_shared<FakeConductorStage>();
        SetUp();
        make(c.start, c.facingLeft);
        if (!c.unplayable.empty()) stage->unplayable.insert(c.unplayable);
        // The adapter is a fixture member and outlives this pass of the loop, so the predicate
        // keeps its own copy of the name.
        const std::string disallowed = c.disallowed;
        adapter->isStepAllowed = [disallowed](const MacConductorStepSpec& spec) { return spec.clipID != disallowed; };
        const auto result = conductor->goTo(c.goal, P::user);
        EXPECT_EQ(result.status, Status::started) << c.name;
        ASSERT_EQ(stage->plays.size(), 1u) << c.name;
        EXPECT_EQ(stage->plays[0].size(), c.chainLength) << c.name;
        EXPECT_EQ(adapter->chainedPlayback().has_value(), c.chainLength > 1) << c.name;
    }
}

TEST_F(StageAdapter, RefusedStartsLeaveTheAdapterAsItWas) {
    struct Case {
        const char* name;
        std::function<void(FakeConductorStage&, MacMotionStageAdapter&)> setup;
    };
    // The fake's play would accept in every row but the last, so those refusals have to come from
    // the adapter's own checks before it hands over a plan.
    const Case cases[] = {
        {"detached stage", [](FakeConductorStage& s, MacMotionStageAdapter&) { s.attached = false; }},
        {"empty catalog", [](FakeConductorStage& s, MacMotionStageAdapter&) { s.clips = catalogOf({}); }},
        {"unknown clip", [](FakeConductorStage& s, MacMotionStageAdapter&) { s.clips = catalogOf({clipInfo("other")}); }},
        {"stage cannot play it", [](FakeConductorStage& s, MacMotionStageAdapter&) { s.unplayable.insert("tr.sitToStandR"); }},
        {"world refuses it",
         [](FakeConductorStage&, MacMotionStageAdapter& a) { a.isStepAllowed = [](const MacConductorStepSpec&) { return false; }; }},
        {"stage refuses", [](FakeConductorStage& s, MacMotionStageAdapter&) { s.acceptsPlay = false; }},
    };
    for (const auto& c : cases) {
        stage = std::make_shared<FakeConductorStage>();
        SetUp();
        make(H::sit);
        // The setup runs after make, so the adapter is built on a working stage and meets the
        // obstacle when it tries to start.
        c.setup(*stage, *adapter);
        Completions done;
        EXPECT_EQ(conductor->goTo(H::standR, P::user, {}, done.handler()).status, Status::stageUnavailable) << c.name;
        EXPECT_EQ(adapter->ownedToken(), std::nullopt) << c.name;
        EXPECT_EQ(adapter->activeStep(), std::nullopt) << c.name;
        // The refusal is told twice over, as the returned status and as one completion, so a
        // caller that ignores the status still hears.
        EXPECT_EQ(done.received, std::vector{MotionCompletion::stageUnavailable()}) << c.name;
    }
}

TEST_F(StageAdapter, ExitsRunOnTheStageAndReportTheirSettling) {
    make(H::sit);
    Completions done;
    conductor->goTo(H::standR, P::user, {}, done.handler());
    const std::uint64_t generation = *adapter->activeGeneration();

    // An exit meant for another generation is turned down, so a stale command cannot bend the step
    // that plays now.
    EXPECT_FALSE(adapter->beginExit(MotionExitCommand::retractBackward(10, 3), generation + 1));
    EXPECT_TRUE(adapter->beginExit(MotionExitCommand::retractBackward(10, 3), generation));
    EXPECT_EQ(stage->calls.back(), "beginExit frame=10 backward rate=2.500000");
    // The fake does not settle exits by itself; running the stored completion stands for the stage
    // reaching the exit frame. The request for standR then hears completed with sit, the hub where
    // the pet really is.
    stage->exitCompletion();
    // Backward: the step ended at its origin.
    EXPECT_EQ(done.received, std::vector{MotionCompletion::completed(H::sit)});
    EXPECT_EQ(conductor->currentHub(), H::sit);
}

TEST_F(StageAdapter, CancelledExitIgnoresItsLateCompletion) {
    make(H::sit);
    Completions done;
    conductor->goTo(H::standR, P::user, {}, done.handler());
    const std::uint64_t generation = *adapter->activeGeneration();
    ASSERT_TRUE(adapter->beginExit(MotionExitCommand::waitNaturalExit(138), generation));
    EXPECT_EQ(stage->calls.back(), "beginExit frame=138 forward rate=1.000000");
    adapter->cancelExit(generation);
    EXPECT_EQ(stage->calls.back(), "cancelPendingInterrupt");
    EXPECT_EQ(logLines.back(), "conductor: cancelExit gen=1");
    // The fake keeps the completion after the cancel. Running it now must not end the step, which
    // plays on towards standR as if no exit had been asked for.
    stage->exitCompletion();
    EXPECT_TRUE(done.received.empty());
    EXPECT_EQ(conductor->phase(), Phase::transitioning);

    stage->stagePhase = StagePhase::idle;
    // The generation is still right, but an idle stage has nothing to run to an exit, so the
    // command is refused.
    EXPECT_FALSE(adapter->beginExit(MotionExitCommand::waitNaturalExit(138), generation));
}

TEST_F(StageAdapter, StopCancelsOnlyAWaitingHandoffForCutReasons) {
    struct Case {
        std::string reason;
        bool handoffPending;
        std::string stageCall;
        std::string logLine;
    };
    // With a cut reason and a plan still waiting, just the hand-off is cancelled and the clip on
    // screen plays on. Without a waiting plan, or for another reason such as fall, the whole stage
    // is cleared. Token 1 is the first play of each row.
    const Case cases[] = {
        {"reversalImmediate", true, "cancelConductorHandoff token=1", "conductor: cancelPendingHandoff reason=reversalImmediate"},
        {"stageUnavailableAfterCut", true, "cancelConductorHandoff token=1",
         "conductor: cancelPendingHandoff reason=stageUnavailableAfterCut"},
        {"reversalImmediate", false, "clearConductorOwnership", "conductor: stop reason=reversalImmediate"},
        {"fall", true, "clearConductorOwnership", "conductor: stop reason=fall"},
    };
    for (const auto& c : cases) {
        stage = std::make_shared<FakeConductorStage>();
        SetUp();
        make(H::sit);
        conductor->goTo(H::standR, P::user);
        stage->handoffPending = c.handoffPending;
        adapter->stop(c.reason);
        EXPECT_EQ(stage->calls.back(), c.stageCall) << c.reason;
        EXPECT_EQ(logLines.back(), c.logLine) << c.reason;
        EXPECT_EQ(adapter->ownedToken(), std::nullopt);
    }
}

TEST_F(StageAdapter, HeldLastFrameIsReleasedOnlyInSitOrAfterAFailedStart) {
    struct Case {
        const char* name;
        H start;
        bool facingLeft;
        H goal;
        SeamlessInterruptPriority stagePriority;
        bool refuseNext;
        bool released;
    };
    // Ending in sit releases the held frame, whereas in loaf the frame itself is the pose and
    // stays. A physical priority keeps the hold even in sit. In the last row the way to standL
    // needs a second clip; when that is refused, the frame left from the first must not stay
    // frozen on screen.
    const Case cases[] = {
        {"ends in sit", H::standR, false, H::sit, P::user, false, true},
        {"ends in loaf", H::sit, false, H::loaf, P::user, false, false},
        {"physical hold stays", H::standR, false, H::sit, P::physical, false, false},
        {"refused next step", H::sit, false, H::standL, P::user, true, true},
    };
    for (const auto& c : cases) {
        stage = std::make_shared<FakeConductorStage>();
        SetUp();
        make(c.start, c.facingLeft);
        conductor->goTo(c.goal, P::user);
        stage->endOwnedPlan();
        // play has set the priority to the request's, so the row's value is written after it.
        stage->priority = c.stagePriority;
        // Refusing from here on lets the first step start and hits just the one that follows it.
        if (c.refuseNext) stage->acceptsPlay = false;
        adapter->finishStep(*conductor->activeClipID(), *adapter->activeGeneration(), {});
        EXPECT_EQ(conductor->phase(), Phase::idle) << c.name;
        // Compares the last call, so in the refused row the release has to come after the failed
        // play.
        EXPECT_EQ(stage->calls.back() == "releaseHold", c.released) << c.name;
    }
}

TEST_F(StageAdapter, PlaybackStateOnlyForTheOwnClipOnScreen) {
    make(H::sit);
    conductor->goTo(H::standR, P::user);
    const SeamlessClipTiming timing(170, 30, 0, 169, {});
    struct Case {
        const char* name;
        StagePhase phase;
        bool visible;
        std::string clip;
        bool present;
    };
    // A state needs three things at once: the playing phase, a visible picture and a snapshot
    // naming the active clip. Each later row breaks one of them and leaves the others right.
    const Case cases[] = {
        {"playing", StagePhase::playing, true, "tr.sitToStandR", true},
        {"holding", StagePhase::holding, true, "tr.sitToStandR", false},
        {"preparing", StagePhase::preparing, true, "tr.sitToStandR", false},
        {"hidden", StagePhase::playing, false, "tr.sitToStandR", false},
        {"another clip", StagePhase::playing, true, "idle.sit.a", false},
    };
    for (const auto& c : cases) {
        stage->stagePhase = c.phase;
        stage->videoVisible = c.visible;
        stage->snapshot = MacConductorLivePlaybackSnapshot{c.clip, 42, timing, true, false};
        const auto state = adapter->playbackState();
        ASSERT_EQ(state.has_value(), c.present) << c.name;
        if (state) {
            EXPECT_EQ(state->generation, adapter->activeGeneration());
            EXPECT_EQ(state->currentFrame, 42);
        }
    }
}

TEST_F(StageAdapter, FacingIsAppliedWhenTheClipComesOnScreen) {
    make(H::sit, true);
    std::vector<bool> applied;
    adapter->onApplyFacingLeft = [&](bool left) { applied.push_back(left); };
    // The pet faces left, so its stand-up ends in standL using the clip tr.sitToStandR turned
    // round.
    conductor->goTo(H::standL, P::user);  // the mirrored stand-up
    // While the hand-off waits, the earlier clip is still on screen. Turning the pet now would
    // flip the wrong picture.
    stage->handoffPending = true;
    adapter->handleStepWillShow("tr.sitToStandR");
    EXPECT_TRUE(applied.empty());
    stage->handoffPending = false;
    // A different clip name does not trigger the facing, and the second report of the right one is
    // ignored, so exactly one value arrives.
    adapter->handleStepWillShow("tr.turnR2L");
    adapter->handleStepWillShow("tr.sitToStandR");
    adapter->handleStepWillShow("tr.sitToStandR");
    EXPECT_EQ(applied, std::vector<bool>{true});
}

TEST_F(StageAdapter, LostOwnershipEndsTheStepEarly) {
    make(H::sit);
    Completions done;
    conductor->goTo(H::standR, P::user, {}, done.handler());
    adapter->reconcileOwnership(0.97);  // still owned: nothing
    EXPECT_TRUE(done.received.empty());
    // Drops the token without firing a hook, so the adapter notices the loss when it reconciles.
    stage->playOutside();
    // At 0.97 the stand-up counts as arrived, so the hub becomes standR, although the request
    // itself is told cancelled.
    adapter->reconcileOwnership(0.97);
    EXPECT_EQ(done.received, std::vector{MotionCompletion::cancelled()});
    EXPECT_EQ(conductor->currentHub(), H::standR);
    EXPECT_EQ(adapter->ownedToken(), std::nullopt);
}

TEST_F(StageAdapter, SameTargetShortcutTruncatesTheChain) {
    make(H::sit);
    conductor->goTo(H::curl, P::ambient);
    // Loaf is where the first clip of the running chain ends, so nothing new is played: the stage
    // is told to keep 1 clip of the 2 under the same token, and the chain record goes away.
    conductor->goTo(H::loaf, P::user);
    EXPECT_EQ(stage->calls.back(), "truncate 1 token=1");
    EXPECT_EQ(logLines.back(), "conductor: truncate chain → tr.sitToLoaf ok=true");
    EXPECT_EQ(adapter->chainedPlayback(), std::nullopt);
}

TEST_F(StageAdapter, CallerPlannedChainStartsTheRegisteredPlan) {
    make(H::standR);
    // Without this key the fake would refuse the start. The key is used up by it.
    stage->registeredKeys = {"planned.1"};
    const auto action = MotionAction::fromSegments(
        "planned.1",
        {MotionClipSegment{.clipID = "walk", .frames = {4, 30}, .fromHub = H::standR, .toHub = H::standR},
         MotionClipSegment{.clipID = "run", .loops = true, .fromHub = H::standR, .toHub = H::standR}},
        std::nullopt);
    Completions done;
    EXPECT_EQ(conductor->perform(action, P::user, {}, done.handler()).status, Status::started);
    EXPECT_EQ(stage->calls.back(), "startCallerPlanned planned.1 token=1");
    EXPECT_EQ(logLines.back(), "conductor: planned walk→run gen=1 prio=user");
    ASSERT_TRUE(adapter->chainedPlayback());
    // The segment's frames 4 and 30 become the bounds of the spec, so the clip is not played
    // whole.
    EXPECT_EQ(adapter->activeSpec()->startFrame, 4);
    EXPECT_EQ(adapter->activeSpec()->endFrame, 30);
    EXPECT_EQ(adapter->activeSpec()->kind, MacConductorPlanKind::locomotion);
    // The last segment loops and so has no final frame to hold.
    EXPECT_FALSE(adapter->chainedPlayback()->specs[1].holdsLastFrame);

    // A key that is gone is refused and the conductor reports the stage as unavailable.
    Completions refused;
    // This key was not registered, so the stage refuses before it touches its owner.
    EXPECT_EQ(conductor->perform(MotionAction::fromSegments("planned.9", action.segments, std::nullopt), P::user, {},
                                 refused.handler())
                  .status,
              Status::stageUnavailable);
    EXPECT_EQ(refused.received, std::vector{MotionCompletion::stageUnavailable()});
    // The first plan keeps token 1: a refused ordinary request does not take the stage away from
    // the plan that is playing. A refused physical cut does, as the last test shows.
    EXPECT_EQ(adapter->ownedToken(), 1u);
}

TEST_F(StageAdapter, ShowStaticPoseHandsThePoseToTheWorld) {
    make(H::sit);
    std::vector<std::string> shown;
    adapter->onShowStaticPose = [&](MotionHub hub, bool left, std::string_view reason) {
        shown.push_back(std::string(rawValue(hub)) + (left ? " left " : " right ") + std::string(reason));
    };
    conductor->goTo(H::loaf, P::user, {.reduceMotion = true});
    EXPECT_EQ(shown, std::vector<std::string>{"H-loaf right reduceMotion"});
    EXPECT_EQ(logLines.back(), "conductor: staticPose hub=H-loaf left=false reason=reduceMotion");
    // The mirror follows the pose although no clip brought the pet there; otherwise the next sync
    // would work from sit.
    EXPECT_EQ(adapter->hubMirror().currentHub(), H::loaf);
}

TEST_F(StageAdapter, PhysicalStartRefusedClearsTheActiveState) {
    make(H::sit);
    conductor->goTo(H::standR, P::user);
    // Set after the stand-up has started, so there is an owned plan to lose when the cut is
    // refused.
    stage->acceptsPlay = false;
    EXPECT_FALSE(conductor->preempt({.hub = H::standR, .clipID = "tr.standRToSit", .reason = "drop"}));
    EXPECT_EQ(adapter->ownedToken(), std::nullopt);
    // Clearing comes after the failed play. The pet was to be cut out of its old clip, so that
    // clip must not play on when the new one cannot start.
    EXPECT_EQ(stage->calls.back(), "clearConductorOwnership");
    EXPECT_EQ(logLines.back(), "conductor: stop reason=drop");
}
