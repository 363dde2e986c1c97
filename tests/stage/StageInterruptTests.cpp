// Interrupts in virtual time: waiting for, fast-forwarding to and retracting to an exit,
// hand-over to the pre-rolled plan, abandoning with the running clip restored, the
// watchdog, deferral, transition ends, and completions that are called exactly once.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "StageTestSupport.hpp"
#include "base/Log.hpp"

namespace nappaw::stagetest {
namespace {

using Phase = Diz77ClipStage::Phase;
using P = SeamlessInterruptPriority;
using Dir = Diz77ClipStage::PendingInterrupt::Direction::Kind;

// Fixture for interrupt tests, each of which starts a plan, steps the virtual clock by frames or
// seconds, and then looks at the pending interrupt, the visible slot and the plans recorded as
// ended. Clips run at 30 frames a second, so frame distances turn directly into seconds.
// Priorities rise from ambient through system and user to physical.
class StageInterruptTest : public StageTest {
protected:
    // The clip set is laid out so that tests can pick a situation by frame number. "run" has exits
    // at 20 and 40, "walk" loops over 10 … 29 with its exit inside the loop, the transition has
    // one exit in the middle and one on its last frame, and "long" declares no exits. The stage is
    // made last, and tests that add a clip of their own or change the tuning make it again.
    void SetUp() override {
        auto walk = makeClip("run", 60);
        walk.exits = std::vector<std::int64_t>{20, 40};
        addClip(walk);
        addClip(makeClip("next", 30));
        auto loop = makeClip("walk", 40);
        loop.loopStart = 10;
        loop.loopEnd = 30;
        loop.dx = {1};
        loop.exits = std::vector<std::int64_t>{25};
        addClip(loop);
        auto tr = makeClip("tr.sitToStand", 30);
        tr.exits = std::vector<std::int64_t>{10, 29};
        tr.fullEndOffsetX = 12;
        tr.scale = 0.5;
        addClip(tr);
        addClip(makeClip("long", 200));
        makeStage();
    }

    // "run" playing at ambient priority, at `frame`.
    void runTo(double frame) {
        // A failed ASSERT in this helper returns from the helper alone; the calling test carries
        // on, so its later failures may just follow from this one.
        ASSERT_TRUE(stage_->startPlan(plan({step("run")}), P::ambient));
        settle();
        advanceFrames(frame);
        ASSERT_EQ(shownClip(), "run");
    }
    // Dereferences without a check, so a test must first know that an interrupt is pending. The
    // reference points at the stage's own state; copy a value out before a call that may replace
    // the interrupt, as the token test does.
    const Diz77ClipStage::PendingInterrupt& pending() const { return *stage_->pendingInterrupt(); }
    float visibleRate() const { return visibleSlot()->player->rate(); }
};

TEST_F(StageInterruptTest, WaitsForTheNaturalExitThenShowsThePreRolledPlan) {
    runTo(14);
    const auto next = plan({step("next", 3)});
    ASSERT_TRUE(stage_->interruptWithPlan(next, P::user, false));
    // The exit at 20 is 6 frames ahead of frame 14, near enough to be reached at normal speed.
    // From frame 30 the exit at 40 is 10 frames ahead and the clip is sped up instead.
    EXPECT_EQ(pending().direction, (Diz77ClipStage::PendingInterrupt::Direction{Dir::forward, 20, 1.0f}));
    EXPECT_EQ(stage_->activePlan(), plan({step("run")}));  // unchanged until the hand-over
    EXPECT_EQ(stage_->currentPriority(), P::ambient);
    // 14 + 5 = 19, one frame short of the exit, so the old clip must still be showing; the 2
    // frames that follow carry it past 20.
    advanceFrames(5);
    EXPECT_EQ(shownClip(), "run");
    EXPECT_EQ(shownFrame(), 19);
    advanceFrames(2);
    EXPECT_EQ(shownClip(), "next");
    EXPECT_GE(shownFrame(), 3);  // shown at its start frame, and running since
    EXPECT_LE(shownFrame(), 4);
    EXPECT_TRUE(visibleLayerOnTop());
    EXPECT_EQ(stage_->activePlan(), next);
    EXPECT_EQ(stage_->currentPriority(), P::user);
    EXPECT_EQ(stage_->pendingInterrupt(), nullptr);
    EXPECT_TRUE(ended_.empty());  // the replaced plan did not end by itself
}

TEST_F(StageInterruptTest, FastForwardsToTheNextExitAtTheCappedRate) {
    runTo(30);
    ASSERT_TRUE(stage_->interruptWithPlan(plan({step("next")}), P::user, false));
    EXPECT_EQ(pending().direction.kind, Dir::forward);
    EXPECT_EQ(pending().direction.targetFrame, 40);
    EXPECT_FLOAT_EQ(visibleRate(), 2.3f);
    // The 10 frames from 30 to 40 take 10 / 2.3, about 4.35 frames of clock time, and one more
    // frame leaves room for the hand-over. At normal speed the clip would be near frame 35 by
    // then, so the test also proves the speed-up.
    advanceFrames(10 / 2.3 + 1);
    EXPECT_EQ(shownClip(), "next");
}

TEST_F(StageInterruptTest, FastForwardRateFollowsTheTuningCap) {
    // With the cap lowered to 1.5, the same run from frame 30 to the exit at 40 must use the new
    // cap instead of 2.3.
    auto params = cliptest::paramsWith(R"("interruptFastForwardMaxRate":1.5)");
    makeStage(params.get());
    runTo(30);
    ASSERT_TRUE(stage_->interruptWithPlan(plan({step("next")}), P::user, false));
    EXPECT_FLOAT_EQ(visibleRate(), 1.5f);
}

TEST_F(StageInterruptTest, RetractsBackwardToTheExitJustPassed) {
    // At frame 25 the exit at 20 is 5 frames behind while the one at 40 is 15 ahead, so turning
    // back is the shorter way.
    runTo(25);
    ASSERT_TRUE(stage_->interruptWithPlan(plan({step("next")}), P::user, false));
    EXPECT_EQ(pending().direction.kind, Dir::backward);
    EXPECT_EQ(pending().direction.targetFrame, 20);
    EXPECT_FLOAT_EQ(visibleRate(), -2.3f);
    // Playback moves away from the end of the item here, so no forward end time may be left on it.
    EXPECT_FALSE(visibleSlot()->item->forwardPlaybackEndTime().isValid());
    advanceFrames(5 / 2.3 + 1);
    EXPECT_EQ(shownClip(), "next");
}

TEST_F(StageInterruptTest, CancelledInterruptRestoresTheRunningClip) {
    runTo(30);
    // The slot and its index are kept from before the interrupt, so that the checks after the
    // cancel look at the same player and not at whichever slot is visible by then.
    const auto* running = visibleSlot();
    const int runningIndex = *stage_->visibleIndex();
    ASSERT_TRUE(stage_->interruptWithPlan(plan({step("next")}), P::user, false));
    const int preRoll = *pending().nextSlotIndex;
    EXPECT_NE(preRoll, runningIndex);
    EXPECT_TRUE(stage_->cancelPendingInterrupt());
    EXPECT_EQ(stage_->pendingInterrupt(), nullptr);
    // Cancelling has to undo everything the fast-forward set on the running clip: the rate goes
    // back from 2.3 to 1 and the end time at the exit is cleared. If the end time stayed, the clip
    // would stop at frame 40 and never finish its plan.
    EXPECT_FLOAT_EQ(running->player->rate(), 1.0f);
    EXPECT_FALSE(running->item->forwardPlaybackEndTime().isValid());
    EXPECT_FALSE(stage_->liveRate());
    EXPECT_FALSE(stage_->slot(preRoll).item);  // the pre-roll was dropped
    // From frame 30, 40 more frames go past the end of the 60-frame clip. The plan ends by itself
    // exactly once and "next" is never shown.
    advanceFrames(40);
    EXPECT_EQ((std::vector<std::string>{"run"}), shownSteps_);
    EXPECT_EQ(ended_.size(), 1u);
    EXPECT_FALSE(stage_->cancelPendingInterrupt());
}

// Restoring the running clip after a given-up exit keeps a reversed step going backwards.
TEST_F(StageInterruptTest, CancelledInterruptKeepsAReversedStepGoingBackwards) {
    // The step covers frames 0 … 119 in reverse, so it starts at 119 and is at 119 − 30 = 89 after
    // 30 frames.
    ASSERT_TRUE(stage_->startPlan(plan({step("long", 0, 120, 1, true)}), P::ambient));
    settle();
    advanceFrames(30);
    const int frame = shownFrame();
    ASSERT_EQ(frame, 89);
    ASSERT_TRUE(stage_->interruptWithPlan(plan({step("next")}), P::user, false));
    ASSERT_NE(stage_->pendingInterrupt(), nullptr);
    ASSERT_TRUE(stage_->cancelPendingInterrupt());
    // The restored rate must carry the step's own direction. A plain 1 would send the clip back up
    // towards 119, and it would never reach its start frame.
    EXPECT_FLOAT_EQ(visibleRate(), -1.0f);
    advanceFrames(10);
    EXPECT_EQ(shownFrame(), frame - 10);
    advanceFrames(frame);
    ASSERT_EQ(ended_.size(), 1u);  // it reached its start frame, and ended once
    EXPECT_EQ(*stage_->phase(), Phase::idle);
}

// A pre-roll given up with its exit may still be loading. When its movie fails afterwards,
// the exit that took over must not be given up in its place.
TEST_F(StageInterruptTest, DroppedPreRollFailingLateLeavesTheNewerExitAlone) {
    runTo(14);
    // The failure is set up before the request but is not delivered until the loop runs in
    // settle(), which leaves room to replace the exit in between.
    movies_.failOpening(movieURL("next"), MovieError::notAMovie);
    ASSERT_TRUE(stage_->interruptWithPlan(plan({step("next")}), P::user, false));
    int settled = 0;
    ASSERT_TRUE(stage_->beginExit(40, false, [&] { ++settled; }, 1.0));  // before the movie answers
    settle();  // the dropped pre-roll's movie fails now
    ASSERT_NE(stage_->pendingInterrupt(), nullptr);
    // The newer exit carries no next plan, which shows that it is still the one from beginExit and
    // not the interrupt whose movie failed.
    EXPECT_FALSE(pending().nextPlan);
    EXPECT_EQ(settled, 0);
    advanceFrames(40 - 14);
    EXPECT_EQ(settled, 1);
    EXPECT_EQ(*stage_->phase(), Phase::holding);
    EXPECT_NEAR(shownFrame(), 40, 1);  // held within a frame of the exit
}

TEST_F(StageInterruptTest, CancelAfterTheExitRestartsThePausedPlayer) {
    runTo(14);
    // The next plan's movie holds its frames, so the stage waits at the exit.
    auto held = movies_.addMovie(movieURL("next"), 30, 30);
    held->setHoldsFrames(true);
    ASSERT_TRUE(stage_->interruptWithPlan(plan({step("next")}), P::user, false));
    // 14 + 7 = 21 is past the exit at 20. The next plan has no frame to show yet, so the old clip
    // is paused there and the interrupt stays pending with its exit reached.
    advanceFrames(7);
    ASSERT_TRUE(pending().reachedExit);
    EXPECT_EQ(visibleSlot()->player->timeControlStatus(), MoviePlayer::TimeControl::paused);
    EXPECT_TRUE(stage_->cancelPendingInterrupt());
    // Besides clearing the end time and rate, a cancel in this state has to start the player
    // again, or the clip would stay frozen at the exit.
    EXPECT_EQ(visibleSlot()->player->timeControlStatus(), MoviePlayer::TimeControl::playing);
    EXPECT_FLOAT_EQ(visibleRate(), 1.0f);
}

TEST_F(StageInterruptTest, HigherPriorityReArmsAndEqualIsRefused) {
    runTo(30);
    ASSERT_TRUE(stage_->interruptWithPlan(plan({step("next")}), P::system, false));
    // Neither an equal nor a lower priority may displace a pending interrupt; the refused calls
    // must leave the system request in place.
    EXPECT_FALSE(stage_->interruptWithPlan(plan({step("next", 2)}), P::system, false));
    EXPECT_FALSE(stage_->interruptWithPlan(plan({step("next", 2)}), P::ambient, false));
    // Copied by value, because the next call replaces the interrupt that pending() refers to. The
    // token must grow with each re-arm, so that late callbacks of the earlier interrupt can be
    // told apart.
    const auto token = pending().token;
    ASSERT_TRUE(stage_->interruptWithPlan(plan({step("next", 4)}), P::user, false));
    EXPECT_GT(pending().token, token);
    EXPECT_EQ(pending().nextPlan, plan({step("next", 4)}));
    EXPECT_EQ(pending().nextPriority, P::user);
    advanceFrames(10);
    EXPECT_EQ(shownClip(), "next");
    EXPECT_EQ(stage_->activePlan(), plan({step("next", 4)}));
}

TEST_F(StageInterruptTest, PhysicalInterruptCutsAtOnceAndDropsThePendingOne) {
    runTo(30);
    ASSERT_TRUE(stage_->interruptWithPlan(plan({step("next")}), P::user, false));
    const auto* running = visibleSlot();
    ASSERT_TRUE(stage_->interruptWithPlan(plan({step("next", 7)}), P::physical, false));
    EXPECT_EQ(stage_->pendingInterrupt(), nullptr);
    EXPECT_EQ(*stage_->phase(), Phase::preparing);
    // The end time set for the fast-forward to 40 is still there, unlike after a cancel. The old
    // clip is about to be replaced, and setting it running again would let it play on while the
    // new plan prepares.
    EXPECT_TRUE(running->item->forwardPlaybackEndTime().isValid());  // not restored
    settle();
    EXPECT_EQ(shownClip(), "next");
    EXPECT_EQ(shownFrame(), 7);
    EXPECT_EQ(stage_->currentPriority(), P::physical);
}

TEST_F(StageInterruptTest, IdleStageStartsAtOnceOrDefersWhileAirborne) {
    EXPECT_TRUE(stage_->interruptWithPlan(plan({step("next")}), P::ambient, false));
    stage_->stop();
    // Airborne, the request is answered with false although the plan is kept for later, so false
    // here does not mean that the request was lost.
    EXPECT_FALSE(stage_->interruptWithPlan(plan({step("next")}), P::user, true));
    ASSERT_TRUE(stage_->deferredPlan());
    EXPECT_EQ(stage_->deferredPlan()->priority, P::user);
    EXPECT_EQ(*stage_->phase(), Phase::idle);
    stage_->stop();  // a deferred plan counts as something to stop
    EXPECT_FALSE(stage_->deferredPlan());
}

TEST_F(StageInterruptTest, ShortClipWaitsForItsActiveEnd) {
    auto blink = makeClip("blink", 8);
    blink.exits = std::vector<std::int64_t>{3};
    addClip(blink);
    makeStage();
    ASSERT_TRUE(stage_->startPlan(plan({step("blink")}), P::ambient));
    settle();
    ASSERT_TRUE(stage_->interruptWithPlan(plan({step("next")}), P::user, false));
    // The exit declared at 3 is passed over: a clip of 8 frames plays to its last frame, 8 − 1 =
    // 7, at normal speed.
    EXPECT_EQ(pending().direction, (Diz77ClipStage::PendingInterrupt::Direction{Dir::forward, 7, 1.0f}));
}

TEST_F(StageInterruptTest, CutsAtOnceNearAnExit) {
    // Frame 20 is itself an exit, so there is nothing to wait for and the new plan starts
    // preparing inside the call, with no interrupt pending.
    runTo(20);
    ASSERT_TRUE(stage_->interruptWithPlan(plan({step("next")}), P::user, false));
    EXPECT_EQ(stage_->pendingInterrupt(), nullptr);
    EXPECT_EQ(*stage_->phase(), Phase::preparing);
    bool completed = false;
    settle();
    stage_->startPlan(plan({step("run")}), P::ambient);
    settle();
    advanceFrames(41);
    EXPECT_TRUE(stage_->interruptAtNextExit(P::user, false, [&] { completed = true; }));
    // The completion has already run when the call returns, with no settle() in between.
    EXPECT_TRUE(completed);
    EXPECT_EQ(*stage_->phase(), Phase::idle);
}

TEST_F(StageInterruptTest, LoopingStepReachesItsExitInTheCurrentPass) {
    ASSERT_TRUE(stage_->startPlan(plan({step("walk", 0, {}, 1, false, true)}), P::ambient));
    settle();
    // 30 frames of lead-in and 20 of the first full pass leave 12, and 10 + 12 gives frame 22. The
    // count of loops is 2 while this second pass runs.
    advanceFrames(30 + 20 + 12);  // lead-in 0 … 29, one pass, then frame 22 of the second
    auto head = stage_->livePlayhead();
    ASSERT_EQ(head->loops, 2);
    EXPECT_NEAR(head->frame, 22, 1e-6);
    ASSERT_TRUE(stage_->interruptWithPlan(plan({step("next")}), P::user, false));
    EXPECT_EQ(pending().direction.targetFrame, 25);
    // lead-in 30, one full pass, and 15 frames into this one: the end time at 30 + 20 + 15 + 1.
    EXPECT_EQ(visibleSlot()->item->forwardPlaybackEndTime(), MovieTime::make(66, 30));
    // The exit at 25 is 3 frames on from 22, so 4 frames are enough without waiting for another
    // pass.
    advanceFrames(4);
    EXPECT_EQ(shownClip(), "next");
}

TEST_F(StageInterruptTest, InterruptAtNextExitFinishesToStaticAndCompletesOnce) {
    runTo(14);
    int completions = 0;
    ASSERT_TRUE(stage_->interruptAtNextExit(P::user, false, [&] { ++completions; }));
    EXPECT_EQ(completions, 0);
    advanceFrames(8);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(*stage_->phase(), Phase::idle);
    EXPECT_FALSE(*stage_->isVideoVisible());
    // Three seconds is longer than the longest watchdog delay of 2.2 s, so a watchdog left armed
    // would have fired and called the completion a second time.
    loop_.advance(3);
    EXPECT_EQ(completions, 1);
}

TEST_F(StageInterruptTest, InterruptAtNextExitByPhase) {
    int completions = 0;
    const auto count = [&] { ++completions; };
    // While airborne the request is refused and its completion is not called, which the count of 1
    // after the next call confirms.
    EXPECT_FALSE(stage_->interruptAtNextExit(P::user, true, count));
    EXPECT_TRUE(stage_->interruptAtNextExit(P::user, false, count));  // idle
    EXPECT_EQ(completions, 1);
    auto held = plan({step("next", 0, 5)});
    held.holdsLastFrame = true;
    ASSERT_TRUE(stage_->startPlan(held));
    settle();
    advanceFrames(6);
    ASSERT_EQ(*stage_->phase(), Phase::holding);
    // A held frame still keeps the priority of its plan, so an ambient request is refused without
    // a call to the completion. A user request ends the hold at once.
    EXPECT_FALSE(stage_->interruptAtNextExit(P::ambient, false, count));
    EXPECT_TRUE(stage_->interruptAtNextExit(P::user, false, count));
    EXPECT_EQ(*stage_->phase(), Phase::idle);
    EXPECT_EQ(completions, 2);
    runTo(30);
    // Physical priority does not wait for the exit at 40: the stage is idle and the completion
    // called when the call returns.
    EXPECT_TRUE(stage_->interruptAtNextExit(P::physical, false, count));
    EXPECT_EQ(*stage_->phase(), Phase::idle);
    EXPECT_EQ(completions, 3);
}

TEST_F(StageInterruptTest, FastForwardToExitOnAnIdleStageCompletesAtStart) {
    std::vector<bool> results;
    EXPECT_TRUE(stage_->fastForwardToExit(false, true, false, [&](bool atStart) { results.push_back(atStart); }));
    // One element checks both the value and the number of calls. With nothing playing, the stage
    // reports that it is at the start.
    EXPECT_EQ(results, std::vector<bool>{true});
}

struct ProgressCase {
    const char* name;
    double frame;
    Dir direction;
};

// WithParamInterface is mixed in, not TestWithParam, because the fixture already derives from the
// test base class.
class StageFastForwardTest : public StageInterruptTest, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(StageFastForwardTest, ReversesUpTo62Percent) {
    auto clip = makeClip("stretch", 120);
    clip.activeStart = 10;
    clip.activeEnd = 110;
    addClip(clip);
    makeStage();
    ASSERT_TRUE(stage_->startPlan(plan({step("stretch")}), P::system));
    settle();
    // Progress is measured over the active range 10 … 110, not over all 120 frames: frame 71.9 is
    // (71.9 − 10) / 100 = 61.9 %, and frame 73 is 63 %, which puts the two cases on either side of
    // the limit.
    advanceFrames(GetParam().frame);
    std::vector<bool> results;
    ASSERT_TRUE(stage_->fastForwardToExit(false, true, false, [&](bool atStart) { results.push_back(atStart); }));
    ASSERT_NE(stage_->pendingInterrupt(), nullptr);
    EXPECT_EQ(pending().direction.kind, GetParam().direction);
    // The rate in the direction is a magnitude in both cases; kind carries the sign, and the
    // player itself gets −2.3 when going backwards.
    EXPECT_FLOAT_EQ(pending().direction.rate, 2.3f);
    loop_.advance(3);
    const bool backward = GetParam().direction == Dir::backward;
    EXPECT_EQ(results, std::vector<bool>{backward});
    // Ending at the start was asked to reset; ending at the end holds the frame.
    EXPECT_EQ(*stage_->phase(), backward ? Phase::idle : Phase::holding);
}

INSTANTIATE_TEST_SUITE_P(Progress, StageFastForwardTest,
                         ::testing::Values(ProgressCase{"at62", 71.9, Dir::backward},
                                           ProgressCase{"at63", 73, Dir::forward}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LoopPositionCase {
    const char* name;
    double framesIntoSecondPass;
};

class StageLoopFastForwardTest : public StageInterruptTest, public ::testing::WithParamInterface<LoopPositionCase> {};

// A looping step's item repeats its loop range, so its clip frames never reach the clip's
// end: the fast-forward must end where the running pass ends, not where a watchdog happens
// to cut it.
TEST_P(StageLoopFastForwardTest, EndsWithinTheCurrentPass) {
    ASSERT_TRUE(stage_->startPlan(plan({step("walk", 0, {}, 1, false, true)}), P::ambient));
    settle();
    // The cases land at frames 10 + 3 = 13 and 10 + 15 = 25 of the second pass, one before and one
    // at the clip's own exit frame.
    advanceFrames(30 + 20 + GetParam().framesIntoSecondPass);  // lead-in 0 … 29, one pass of 10 … 29
    ASSERT_EQ(stage_->livePlayhead()->loops, 2);
    const double frame = stage_->livePlayhead()->frame;

    std::vector<bool> results;
    std::int64_t loopsAtEnd = -1;
    double frameAtEnd = -1;
    // The playhead is read inside the completion to catch the moment at which the fast-forward
    // ends, not a position from after the clock has moved on.
    ASSERT_TRUE(stage_->fastForwardToExit(false, false, false, [&](bool atStart) {
        results.push_back(atStart);
        loopsAtEnd = stage_->livePlayhead()->loops;
        frameAtEnd = stage_->livePlayhead()->frame;
    }));
    ASSERT_NE(stage_->pendingInterrupt(), nullptr);
    EXPECT_EQ(pending().direction.kind, Dir::forward);
    // From frame 13 this is 17 / 30 / 2.3, about 0.25 s, and from frame 25 about 0.07 s. Both,
    // with three polls added, stay far below the watchdog's shortest delay of 1.2 s, so an ending
    // by watchdog would come too late for this test.
    const double toPassEnd = (30 - frame) / 30 / 2.3;  // at the capped rate
    loop_.advance(toPassEnd + 3 * Diz77ClipStage::kPollSeconds);
    EXPECT_EQ(results, std::vector<bool>{false});
    // Stopped at the seam of the loop: the pass is over, the next has only just begun.
    EXPECT_EQ(loopsAtEnd, 3);
    EXPECT_LT(frameAtEnd, 11);
    EXPECT_EQ(*stage_->phase(), Phase::holding);
}

INSTANTIATE_TEST_SUITE_P(Positions, StageLoopFastForwardTest,
                         ::testing::Values(LoopPositionCase{"earlyInThePass", 3}, LoopPositionCase{"lateInThePass", 15}),
                         [](const auto& info) { return std::string(info.param.name); });

struct WatchdogCase {
    const char* name;
    int target;
    double expectedDelay;
};

class StageWatchdogTest : public StageInterruptTest, public ::testing::WithParamInterface<WatchdogCase> {};

TEST_P(StageWatchdogTest, ForcesTheExitOfASuspendedStageAfterItsDelay) {
    ASSERT_TRUE(stage_->startPlan(plan({step("long")}), P::ambient));
    settle();
    advanceFrames(10);
    // Suspended before the exit begins, so the playhead stays at frame 10 and the watchdog is the
    // one thing that can end the wait.
    stage_->setSuspended(true);
    bool settled = false;
    ASSERT_TRUE(stage_->beginExit(GetParam().target, false, [&] { settled = true; }, 1.0));
    EXPECT_EQ(visibleRate(), 0.0f);  // suspended: no rate is set
    // The clock stops 2 ms before the expected delay and then goes 2 ms beyond it, which pins the
    // delay from both sides.
    loop_.advance(GetParam().expectedDelay - 0.002);
    EXPECT_FALSE(settled);  // a suspended player is not stalled
    loop_.advance(0.004);
    EXPECT_TRUE(settled);
    EXPECT_EQ(*stage_->phase(), Phase::holding);
}

// eta = (target − 10) / 30 s at rate 1; the delay is eta + 0.55 within 1.2 … 2.2 s.
INSTANTIATE_TEST_SUITE_P(Delays, StageWatchdogTest,
                         ::testing::Values(WatchdogCase{"short", 13, 1.2}, WatchdogCase{"middle", 40, 1.55},
                                           WatchdogCase{"long", 190, 2.2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StageInterruptTest, SuspendedHandOverShowsTheNextPlanWithoutStartingIt) {
    runTo(14);
    stage_->setSuspended(true);
    ASSERT_TRUE(stage_->interruptWithPlan(plan({step("next", 2)}), P::user, false));
    // The exit is 6 frames away, so 0.2 + 0.55 = 0.75 s is raised to 1.2 s. The playhead cannot
    // move while suspended, and the watchdog makes the hand-over.
    loop_.advance(1.2 + 0.01);
    EXPECT_EQ(shownClip(), "next");
    EXPECT_EQ(visibleRate(), 0.0f);
    // The hand-over must leave the new player ready but stopped; resuming is what gives it its
    // rate.
    stage_->setSuspended(false);
    EXPECT_FLOAT_EQ(visibleRate(), 1.0f);
}

TEST_F(StageInterruptTest, PreRollThatFailsEndsTheRequestedPlanAndKeepsTheClip) {
    runTo(14);
    movies_.failOpening(movieURL("next"), MovieError::notAMovie);
    const auto next = plan({step("next")});
    ASSERT_TRUE(stage_->interruptWithPlan(next, P::user, false));
    settle();
    EXPECT_EQ(stage_->pendingInterrupt(), nullptr);
    // The requested plan never became active, yet it is reported as ended, and "run" goes on at
    // normal speed as if nothing had been asked.
    ASSERT_EQ(ended_.size(), 1u);  // the caller learns the accepted plan is over
    EXPECT_EQ(ended_.front(), next);
    EXPECT_EQ(*stage_->phase(), Phase::playing);
    EXPECT_EQ(shownClip(), "run");
    EXPECT_FLOAT_EQ(visibleRate(), 1.0f);
    // 14 + 50 is past frame 60, so "run" ends by itself as well and is reported second.
    advanceFrames(50);
    EXPECT_EQ(ended_.size(), 2u);
    EXPECT_EQ(ended_.back(), plan({step("run")}));
}

TEST_F(StageInterruptTest, PreRollStillPreparingAtTheWatchdogStartsThePlanAfresh) {
    runTo(14);
    auto slow = movies_.addMovie(movieURL("next"), 30, 30);
    slow->setHoldsFrames(true);
    ASSERT_TRUE(stage_->interruptWithPlan(plan({step("next")}), P::user, false));
    loop_.advance(1.2 + 0.01);  // eta 0.2 s: the watchdog at 1.2 s
    EXPECT_EQ(stage_->pendingInterrupt(), nullptr);
    // The watchdog does not wait for the pre-roll any longer: the interrupt is gone and the plan
    // is already the active one, prepared like a newly started plan.
    EXPECT_EQ(*stage_->phase(), Phase::preparing);
    EXPECT_EQ(stage_->activePlan(), plan({step("next")}));
    slow->setHoldsFrames(false);
    slow->releaseHeldFrames();
    settle();
    EXPECT_EQ(shownClip(), "next");
}

TEST_F(StageInterruptTest, TransitionTakenToItsEndRecordsTheShift) {
    std::vector<double> shifts;
    stage_->onTransitionEndShift = [&](const std::string& clip, double shift, const std::optional<std::string>& shown) {
        EXPECT_EQ(clip, "tr.sitToStand");
        EXPECT_EQ(shown, std::optional<std::string>("next"));
        shifts.push_back(shift);
    };
    // Facing left mirrors the offset: 12 × 0.5 = 6 becomes −6.
    stage_->currentStageFacingLeft = [] { return true; };
    ASSERT_TRUE(stage_->startPlan(plan({step("tr.sitToStand")}), P::ambient));
    settle();
    advanceFrames(24);
    ASSERT_TRUE(stage_->interruptWithPlan(plan({step("next")}), P::user, false));
    // Frame 29 is the last of the clip's 30, so leaving there counts as having played the
    // transition to its end.
    ASSERT_EQ(pending().direction.targetFrame, 29);
    advanceFrames(10);
    EXPECT_EQ(shownClip(), "next");
    EXPECT_EQ(shifts, std::vector<double>{-6});
}

TEST_F(StageInterruptTest, TransitionInterruptedInTheMiddleRecordsNothing) {
    int shifts = 0;
    stage_->onTransitionEndShift = [&](const std::string&, double, const std::optional<std::string>&) { ++shifts; };
    ASSERT_TRUE(stage_->startPlan(plan({step("tr.sitToStand")}), P::ambient));
    settle();
    advanceFrames(5);
    ASSERT_TRUE(stage_->interruptWithPlan(plan({step("next")}), P::user, false));
    // From frame 5 the exit in the middle at 10 comes first. The transition is cut short there, so
    // no shift may be reported and no transition end may stay pending.
    ASSERT_EQ(pending().direction.targetFrame, 10);
    advanceFrames(10);
    EXPECT_EQ(shownClip(), "next");
    EXPECT_EQ(shifts, 0);
    EXPECT_FALSE(stage_->pendingTransitionEnd());
}

TEST_F(StageInterruptTest, DroppedExitCompletionIsCalledOnce) {
    runTo(14);
    int completions = 0;
    ASSERT_TRUE(stage_->interruptAtNextExit(P::user, false, [&] { ++completions; }));
    ASSERT_TRUE(stage_->startPlan(plan({step("next")})));
    // The completion is put off to the loop, so it cannot run back into the stage while startPlan
    // is still changing it.
    EXPECT_EQ(completions, 0);  // told after the call that replaced it returns
    settle();
    EXPECT_EQ(completions, 1);
    loop_.advance(3);
    EXPECT_EQ(completions, 1);
}

TEST_F(StageInterruptTest, ExitCompletionIsCalledOnceWhenAHigherRequestTakesOver) {
    runTo(14);
    int completions = 0;
    ASSERT_TRUE(stage_->interruptAtNextExit(P::system, false, [&] { ++completions; }));
    // The user request replaces the system exit. The caller of the dropped exit is told by the
    // next settle(), before "next" comes on, and must not be told again at the hand-over.
    ASSERT_TRUE(stage_->interruptWithPlan(plan({step("next")}), P::user, false));
    settle();
    EXPECT_EQ(completions, 1);
    advanceFrames(10);
    EXPECT_EQ(shownClip(), "next");
    EXPECT_EQ(completions, 1);
}

// Every plan that comes on logs its "clip: " line once, also one handed over at the running
// clip's exit (the pre-rolled plan of an interrupt, the conductor's plan waiting behind a
// clip): what the pet shows can be followed from the log.
TEST_F(StageInterruptTest, APlanHandedOverAtTheExitLogsItsClipLineOnce) {
    struct Case {
        const char* name;
        std::function<bool(Diz77ClipStage&, const Diz77ClipPlan&)> ask;
    };
    const Case cases[] = {
        {"interrupt", [](Diz77ClipStage& s, const Diz77ClipPlan& p) { return s.interruptWithPlan(p, P::user, false); }},
        {"conductor", [](Diz77ClipStage& s, const Diz77ClipPlan& p) { return s.play(p, P::user, 7); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh stage for each case, so that no plan or priority of the first one decides
        // whether the second is accepted.
        makeStage();
        std::vector<std::string> lines;
        // Installed before runTo(), so that the line of "run" is collected too. Other log lines
        // are filtered out.
        setLogSink([&](std::string_view, std::string_view line) {
            if (line.starts_with("clip: ")) lines.emplace_back(line);
        });
        // A shared_ptr calls its deleter even for a null pointer, which makes this a scope guard
        // that also works when an ASSERT returns early. It is declared after lines and so
        // destroyed first; the sink, which refers to lines, is gone before the vector is.
        const std::shared_ptr<void> restoreLog(nullptr, [](void*) { setLogSink({}); });
        runTo(14);
        const auto next = plan({step("next", 3)});
        ASSERT_TRUE(c.ask(*stage_, next));
        ASSERT_NE(stage_->pendingInterrupt(), nullptr);  // waits for the exit at frame 20
        advanceFrames(10);
        EXPECT_EQ(shownClip(), "next");
        EXPECT_EQ(lines, (std::vector<std::string>{"clip: run", "clip: next"}));
    }
}

}  // namespace
}  // namespace nappaw::stagetest
