// The conductor's bridge: plays owned by a token, hand-over at an exit, exit commands and
// their rates, cancelling, ownership queries, shortening the chain, caller-planned plans,
// the hooks, and plans built from step specs.
#include <gtest/gtest.h>

#include <functional>

#include "StageTestSupport.hpp"
#include "stage/MacConductorStepPlans.hpp"

namespace nappaw::stagetest {
namespace {

using Phase = Diz77ClipStage::Phase;
using P = SeamlessInterruptPriority;
using Dir = Diz77ClipStage::PendingInterrupt::Direction::Kind;

// One call of the step hook, with its arguments in the order the hook receives them.
struct ShownStep {
    std::string clipID;
    bool nativeFacingLeft;
    bool isPhysical;
    bool sameExternalPlan;
    // How far the clip being replaced had come. It is empty when nothing was showing before, and
    // also for a later step of the same outside plan.
    std::optional<double> progress;
};
struct EndedPlan {
    Diz77ClipPlan plan;
    bool isConductorPlan;
    // Set in addition to `isConductorPlan`, not instead of it: a caller-planned plan that ends
    // reports both as true.
    bool isCallerPlanned;
};
// One report that the stage dropped an owned plan before its end. `progress` is empty if no step
// was ever shown.
struct GivenUpPlan {
    std::uint64_t ownerToken;
    std::optional<double> progress;
};

// Records every hook call in a vector of its own, so a test can check both that a hook fired and
// that the others stayed quiet. Plans started with `play` belong to the conductor under a token,
// while those started through `playOutside` have no owner.
class StageConductorTest : public StageTest {
protected:
    void SetUp() override {
        auto run = makeClip("run", 60);
        // The exits at 20 and 40 are what the hand-over tests aim for, and their starting frames
        // are chosen around these two numbers.
        run.exits = std::vector<std::int64_t>{20, 40};
        addClip(run);
        addClip(makeClip("sit", 30));
        auto turn = makeClip("turn", 30);
        // The only clip here that faces left by itself, so the facing flag in the hook can be told
        // from a constant.
        turn.nativeFacingLeft = true;
        addClip(turn);
        auto walk = makeClip("walk", 40);
        walk.loopStart = 10;
        walk.loopEnd = 30;
        walk.dx = {1};
        addClip(walk);
        makeStage();
        stage_->installConductorHooks(
            [this](const std::string& clip) {
                conductorShown_.push_back(clip);
                // The flag is up only while the hook runs; the first test checks that it is down
                // again once the step is shown.
                EXPECT_TRUE(stage_->conductorBox().isHandlingStepWillShow);
            },
            [this](const std::string& clip, bool facing, bool physical, bool same, std::optional<double> progress) {
                externalShown_.push_back({clip, facing, physical, same, progress});
            },
            [this](const Diz77ClipPlan& p, bool conductor, bool callerPlanned) {
                hookEnded_.push_back({p, conductor, callerPlanned});
            },
            [this](std::uint64_t token, std::optional<double> progress) { givenUp_.push_back({token, progress}); });
    }

    // Uses `startPlan` and not `play`, so no token is set and the stage treats the plan as
    // somebody else's. The first frame is brought up by `settle` before frames are counted. A
    // failed assertion here leaves only this helper, and the calling test goes on.
    void playOutside(const Diz77ClipPlan& p, double frames) {
        ASSERT_TRUE(stage_->startPlan(p, P::ambient));
        settle();
        advanceFrames(frames);
    }

    std::vector<std::string> conductorShown_;
    std::vector<ShownStep> externalShown_;
    std::vector<EndedPlan> hookEnded_;
    std::vector<GivenUpPlan> givenUp_;
};

TEST_F(StageConductorTest, FreshPlayIsOwnedAndItsEndBelongsToTheConductor) {
    const auto p = plan({step("sit", 0, 10)});
    ASSERT_TRUE(stage_->play(p, P::system, 7));
    EXPECT_TRUE(stage_->isOwnedByConductor(7));
    EXPECT_FALSE(stage_->isOwnedByConductor(8));
    // Ownership begins as soon as `play` accepts the plan. A pending hand-over is something
    // narrower: an owned plan waiting for an outside clip to reach its exit.
    EXPECT_FALSE(stage_->isConductorHandoffPending(7));  // preparing
    settle();
    EXPECT_EQ(conductorShown_, std::vector<std::string>{"sit"});
    ASSERT_EQ(externalShown_.size(), 1u);
    EXPECT_FALSE(externalShown_[0].progress);
    EXPECT_FALSE(stage_->conductorBox().isHandlingStepWillShow);
    EXPECT_EQ(shownSteps_, std::vector<std::string>{"sit"});  // the world's handler ran too
    // The step ends at frame 10, so 11 frames carry it past its end.
    advanceFrames(11);
    ASSERT_EQ(hookEnded_.size(), 1u);
    EXPECT_TRUE(hookEnded_[0].isConductorPlan);
    EXPECT_FALSE(hookEnded_[0].isCallerPlanned);
    EXPECT_TRUE(ended_.empty());  // a conductor step's end is not the world's
    // Ownership stays after the end; the adapter releases it.
    EXPECT_EQ(stage_->conductorBox().ownedPlan, p);
    // The query asks for more than a matching token: the plan is still stored in the box, but it
    // no longer runs, so the answer is false.
    EXPECT_FALSE(stage_->isOwnedByConductor(7));
    // A plan played to its end was not given up, whatever happens to the stage afterwards.
    stage_->stop();
    // Give-up reports arrive a turn after the call that caused them, so the loop must run before
    // an empty list means anything.
    settle();
    EXPECT_TRUE(givenUp_.empty());
}

struct GiveUpCase {
    const char* name;
    std::function<void(Diz77ClipStage&)> giveUp;
};

// Runs one body against each way of dropping the plan, so all of them must keep the same promise
// to the conductor.
class StageConductorGiveUpTest : public StageConductorTest, public ::testing::WithParamInterface<GiveUpCase> {};

// However the stage drops the conductor's plan on its own, the conductor hears it once, after
// the stage has settled, with how far the shown step had come; its plan did not end.
TEST_P(StageConductorGiveUpTest, ConductorHearsOnce) {
    ASSERT_TRUE(stage_->play(plan({step("run")}), P::system, 7));
    settle();
    advanceFrames(6);
    GetParam().giveUp(*stage_);
    EXPECT_EQ(*stage_->phase(), Phase::idle);
    EXPECT_TRUE(givenUp_.empty());  // told after the call that dropped it returns
    settle();
    ASSERT_EQ(givenUp_.size(), 1u);
    EXPECT_EQ(givenUp_[0].ownerToken, 7u);
    ASSERT_TRUE(givenUp_[0].progress);
    // Six frames into a clip whose last frame is 59 gives about 0.102. The tolerance of 0.02 is a
    // little more than one frame.
    EXPECT_NEAR(*givenUp_[0].progress, 6.0 / 59, 0.02);
    EXPECT_TRUE(hookEnded_.empty());
    // Stopping a stage that is already idle must not produce a second report.
    stage_->stop();
    settle();
    EXPECT_EQ(givenUp_.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, StageConductorGiveUpTest,
    ::testing::Values(GiveUpCase{"stoppedFromOutside", [](Diz77ClipStage& stage) { stage.stop(); }},
                      GiveUpCase{"ownershipClearedByTheWorld",
                                 [](Diz77ClipStage& stage) { stage.clearConductorOwnership(); }},
                      GiveUpCase{"interruptedToStaticFromOutside",
                                 [](Diz77ClipStage& stage) {
                                     // No exit is waited for in this case: `run` is at frame 6 and
                                     // its first exit is at 20, yet the test body expects the
                                     // stage to be idle as soon as the call returns.
                                     stage.interruptAtNextExit(P::physical, false, {});
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StageConductorTest, ConductorHearsOfAFailedMovieFromTheOverdueCheck) {
    // Frame 12 fails to decode, and the test plays 14 frames so that the failure is reached while
    // the clip is on screen.
    movies_.addMovie(movieURL("run"), 60, 30)->failFrame(12);
    ASSERT_TRUE(stage_->play(plan({step("run")}), P::system, 7));
    settle();
    advanceFrames(14);
    ASSERT_EQ(visibleSlot()->item->status(), MovieItem::Status::failed);
    // The failed item alone does not end the plan; this check is what gives it up and leads to the
    // report.
    stage_->stopIfOverdue(6);
    settle();
    ASSERT_EQ(givenUp_.size(), 1u);
    EXPECT_EQ(givenUp_[0].ownerToken, 7u);
}

TEST_F(StageConductorTest, ConductorHearsOfAFirstStepThatNeverGotReady) {
    // With its frames held back the movie never gets ready, so the plan stays in preparation until
    // the stage gives up within the two seconds below.
    movies_.addMovie(movieURL("run"), 60, 30)->setHoldsFrames(true);
    ASSERT_TRUE(stage_->play(plan({step("run")}), P::system, 7));
    loop_.advance(2);
    EXPECT_EQ(*stage_->phase(), Phase::idle);
    ASSERT_EQ(givenUp_.size(), 1u);
    EXPECT_EQ(givenUp_[0].ownerToken, 7u);
    EXPECT_FALSE(givenUp_[0].progress);  // nothing was shown
}

TEST_F(StageConductorTest, ReplacingItsOwnRunningPlanStartsAtOnce) {
    ASSERT_TRUE(stage_->play(plan({step("run")}), P::system, 1));
    settle();
    // Frame 25 lies between the exits at 20 and 40, so a start without any wait shows that a plan
    // of the conductor's own is not held until an exit.
    advanceFrames(25);
    const auto generation = stage_->generation();
    ASSERT_TRUE(stage_->play(plan({step("sit")}), P::system, 2));
    EXPECT_EQ(stage_->pendingInterrupt(), nullptr);
    // A higher generation shows that the new plan really replaced the old one and was not merely
    // stored for later.
    EXPECT_GT(stage_->generation(), generation);
    EXPECT_TRUE(stage_->isOwnedByConductor(2));
}

TEST_F(StageConductorTest, OutsidePlanHandsOverAtAnExit) {
    playOutside(plan({step("run")}), 14);
    ASSERT_EQ(externalShown_.size(), 1u);
    EXPECT_FALSE(externalShown_[0].sameExternalPlan);
    const auto p = plan({step("sit")});
    ASSERT_TRUE(stage_->play(p, P::system, 3));
    ASSERT_NE(stage_->pendingInterrupt(), nullptr);
    // From frame 14 the next exit is 20. The 8 frames played below reach 22, so the exit is passed
    // and `sit` comes up.
    EXPECT_EQ(stage_->pendingInterrupt()->direction.targetFrame, 20);
    // The conductor already owns the waiting plan although the outside clip is still on screen.
    // Once `sit` shows, only the pending answer changes.
    EXPECT_TRUE(stage_->isOwnedByConductor(3));
    EXPECT_TRUE(stage_->isConductorHandoffPending(3));
    advanceFrames(8);
    EXPECT_EQ(shownClip(), "sit");
    EXPECT_FALSE(stage_->isConductorHandoffPending(3));
    EXPECT_TRUE(stage_->isOwnedByConductor(3));
    EXPECT_EQ(conductorShown_, std::vector<std::string>{"sit"});
}

TEST_F(StageConductorTest, OutgoingProgressOfAnOutsideClip) {
    // The first step ends at 30, so 31 frames bring up the second one.
    playOutside(plan({step("run", 0, 30), step("sit")}), 31);
    ASSERT_EQ(externalShown_.size(), 2u);
    EXPECT_FALSE(externalShown_[0].progress);
    // The second step of the same outside plan reports no progress.
    EXPECT_TRUE(externalShown_[1].sameExternalPlan);
    EXPECT_FALSE(externalShown_[1].progress);
    playOutside(plan({step("sit")}), 0);
    ASSERT_EQ(externalShown_.size(), 3u);
    EXPECT_FALSE(externalShown_[2].sameExternalPlan);
    // A different outside plan now replaces the clip on screen, so the hook reports how far that
    // clip had come.
    ASSERT_TRUE(externalShown_[2].progress);
    EXPECT_GT(*externalShown_[2].progress, 0.0);
}

TEST_F(StageConductorTest, CancellingAWaitingHandOverKeepsWhatPlays) {
    playOutside(plan({step("run")}), 30);
    ASSERT_TRUE(stage_->play(plan({step("sit")}), P::system, 4));
    // A token that does not match cancels nothing, so an outdated caller cannot take down a newer
    // hand-over.
    EXPECT_FALSE(stage_->cancelConductorHandoff(5));
    ASSERT_TRUE(stage_->cancelConductorHandoff(4));
    EXPECT_EQ(stage_->pendingInterrupt(), nullptr);
    EXPECT_FALSE(stage_->conductorBox().ownerToken);
    // Waiting for an exit may change the playing rate, so a cancel has to bring it back to normal
    // speed.
    EXPECT_FLOAT_EQ(visibleSlot()->player->rate(), 1.0f);
    EXPECT_EQ(shownClip(), "run");
    // Goes on from 30 to the exit at 40, where a hand-over that was still armed could have
    // switched clips.
    advanceFrames(10);
    EXPECT_EQ(shownClip(), "run");
}

// Cancelling applies only to a plan that still waits. Once it plays, even the right token gets
// false and keeps its ownership.
TEST_F(StageConductorTest, CancellingAnActiveHandOverChangesNothing) {
    ASSERT_TRUE(stage_->play(plan({step("sit")}), P::system, 4));
    settle();
    EXPECT_FALSE(stage_->cancelConductorHandoff(4));
    EXPECT_TRUE(stage_->isOwnedByConductor(4));
}

TEST_F(StageConductorTest, PhysicalPlayHoldsTheStage) {
    ASSERT_TRUE(stage_->play(plan({step("run")}), P::physical, 1));
    settle();
    // A copy taken before the refused call, to show that a refusal leaves both the token and the
    // plan in the box as they were.
    const auto before = stage_->conductorBox().ownedPlan;
    EXPECT_FALSE(stage_->play(plan({step("sit")}), P::user, 2));
    EXPECT_EQ(stage_->conductorBox().ownerToken, std::optional<std::uint64_t>(1));
    EXPECT_EQ(stage_->conductorBox().ownedPlan, before);
    // Equal physical priority may replace physical, and does so at once: the new plan is preparing
    // as soon as the call returns.
    ASSERT_TRUE(stage_->play(plan({step("sit")}), P::physical, 3));
    EXPECT_EQ(*stage_->phase(), Phase::preparing);
    EXPECT_TRUE(stage_->isOwnedByConductor(3));
}

// The clip is not in the catalog. The refusal must leave token 1 as the owner, or the running plan
// would lose its conductor.
TEST_F(StageConductorTest, UnplayablePlanIsRefusedWithTheBoxKept) {
    ASSERT_TRUE(stage_->play(plan({step("sit")}), P::system, 1));
    EXPECT_FALSE(stage_->play(plan({step("nope")}), P::system, 2));
    EXPECT_TRUE(stage_->isOwnedByConductor(1));
}

struct ExitRateCase {
    const char* name;
    double requested;
    // A piece of JSON handed to the parameter builder; empty text overrides nothing.
    const char* tuning;
    float expected;
};

class StageBeginExitRateTest : public StageConductorTest, public ::testing::WithParamInterface<ExitRateCase> {};

// The requested rate is kept between 1 and the tuned maximum, and the same value must reach both
// the pending exit and the player. Asking for 5 gives 2.5, asking for 2 stays 2, and 0.7 is raised
// to 1. A maximum tuned to 0.5 cannot push the rate under 1 either.
TEST_P(StageBeginExitRateTest, ForwardRate) {
    auto params = cliptest::paramsWith(GetParam().tuning);
    makeStage(params.get());
    playOutside(plan({step("run")}), 5);
    ASSERT_TRUE(stage_->beginExit(50, false, [] {}, GetParam().requested));
    EXPECT_FLOAT_EQ(stage_->pendingInterrupt()->direction.rate, GetParam().expected);
    EXPECT_FLOAT_EQ(visibleSlot()->player->rate(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rates, StageBeginExitRateTest,
                         ::testing::Values(ExitRateCase{"slow", 0.7, "", 1.0f},
                                           ExitRateCase{"barelyAboveOne", 1.0005, "", 1.0f},
                                           ExitRateCase{"fast", 2, "", 2.0f},
                                           ExitRateCase{"capped", 5, "", 2.5f},
                                           ExitRateCase{"tuningBelowOne", 5, R"("interruptFastForwardMaxRate":0.5)", 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StageConductorTest, BackwardExitOnALoopingStepIsRefused) {
    // The last argument makes the step loop. The refusal must also leave no trace: no pending
    // exit, normal speed and no live rate.
    playOutside(plan({step("walk", 0, {}, 1, false, true)}), 5);
    EXPECT_FALSE(stage_->beginExit(2, true, [] {}, 1));
    EXPECT_EQ(stage_->pendingInterrupt(), nullptr);
    EXPECT_FLOAT_EQ(visibleSlot()->player->rate(), 1.0f);
    EXPECT_FALSE(stage_->liveRate());
}

// Refused in two situations: with no plan at all, and with a plan accepted but not yet on screen.
TEST_F(StageConductorTest, BeginExitNeedsSomethingVisiblyPlaying) {
    EXPECT_FALSE(stage_->beginExit(2, false, [] {}, 1));
    ASSERT_TRUE(stage_->startPlan(plan({step("run")})));
    EXPECT_FALSE(stage_->beginExit(2, false, [] {}, 1));  // preparing
}

TEST_F(StageConductorTest, ExitHoldsAndCompletesOnce) {
    playOutside(plan({step("run")}), 5);
    int settled = 0;
    ASSERT_TRUE(stage_->beginExit(30, false, [&] { ++settled; }, 3));
    EXPECT_FLOAT_EQ(visibleSlot()->player->rate(), 2.5f);
    // From frame 5 to 30 is 25 frames, which at 2.5 times the speed takes the time of 10, so 20
    // leaves room to spare.
    advanceFrames(20);
    EXPECT_EQ(settled, 1);
    EXPECT_EQ(*stage_->phase(), Phase::holding);
    EXPECT_FALSE(stage_->liveRate());
    EXPECT_GE(shownFrame(), 29);  // the watch stops within half a frame of the target
    EXPECT_LE(shownFrame(), 30);
    // More time passes after the hold to show that the completion does not run a second time.
    loop_.advance(3);
    EXPECT_EQ(settled, 1);
}

TEST_F(StageConductorTest, ExitBackwardRetracts) {
    playOutside(plan({step("run")}), 30);
    int settled = 0;
    ASSERT_TRUE(stage_->beginExit(20, true, [&] { ++settled; }, 3));
    EXPECT_EQ(stage_->pendingInterrupt()->direction.kind, Dir::backward);
    // A backward exit uses the same cap with the sign turned: 3 becomes -2.5. The 10 frames back
    // to 20 then take the time of 4.
    EXPECT_FLOAT_EQ(visibleSlot()->player->rate(), -2.5f);
    advanceFrames(10);
    EXPECT_EQ(settled, 1);
    EXPECT_EQ(*stage_->phase(), Phase::holding);
}

// A newer exit silently replaces the older one, and a cancel drops the newer one too, so neither
// callback runs. Code waiting on a completion must not count on it after either call.
TEST_F(StageConductorTest, ASecondExitOrACancelOfTheConductorDropsItsCompletion) {
    playOutside(plan({step("run")}), 5);
    int first = 0;
    int second = 0;
    ASSERT_TRUE(stage_->beginExit(30, false, [&] { ++first; }, 1));
    ASSERT_TRUE(stage_->beginExit(40, false, [&] { ++second; }, 1));
    EXPECT_TRUE(stage_->cancelPendingInterrupt());
    loop_.advance(3);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
}

// Unlike a second exit or a cancel, a plan started by someone else settles the waiting exit, and
// its completion runs exactly once.
TEST_F(StageConductorTest, ExitTakenOverByAnotherCallerStillCompletes) {
    playOutside(plan({step("run")}), 5);
    int settled = 0;
    ASSERT_TRUE(stage_->beginExit(30, false, [&] { ++settled; }, 1));
    ASSERT_TRUE(stage_->startPlan(plan({step("sit")})));
    settle();
    EXPECT_EQ(settled, 1);
    loop_.advance(3);
    EXPECT_EQ(settled, 1);
}

TEST_F(StageConductorTest, PlaybackSnapshot) {
    EXPECT_FALSE(stage_->conductorPlaybackSnapshot());
    ASSERT_TRUE(stage_->play(plan({step("run", 4)}), P::system, 1));
    settle();
    advanceFrames(6);
    const auto snapshot = stage_->conductorPlaybackSnapshot();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->clipID, "run");
    // The position is counted in the clip and not in the step: a start at 4 plus 6 frames played
    // gives 10.
    EXPECT_NEAR(snapshot->currentFrame, 10, 1e-6);
    EXPECT_TRUE(snapshot->canReversePlayback);
    EXPECT_FALSE(snapshot->isLooping);
    EXPECT_EQ(snapshot->timing, catalog_->manifest.clip("run")->exitFramesForStep(false, 4, std::nullopt));
}

TEST_F(StageConductorTest, ShorteningTheConductorsChain) {
    MacConductorStepSpec a{.clipID = "run", .endFrame = 10};
    MacConductorStepSpec b{.clipID = "sit", .endFrame = 10};
    MacConductorStepSpec c{.clipID = "turn"};
    const std::vector<MacConductorStepSpec> chain = {a, b, c};
    ASSERT_TRUE(stage_->play(*chainPlan(chain), P::system, 1));
    settle();
    const std::vector<MacConductorStepSpec> none;
    EXPECT_FALSE(stage_->truncateConductorPlan(none, 1));
    // The full chain is refused as well, since it leaves nothing to cut. A shortening needs a
    // prefix that is neither empty nor complete, and the token of the owner.
    EXPECT_FALSE(stage_->truncateConductorPlan(chain, 1));
    const std::vector<MacConductorStepSpec> notPrefix = {b};
    EXPECT_FALSE(stage_->truncateConductorPlan(notPrefix, 1));
    const std::vector<MacConductorStepSpec> prefix = {a, b};
    EXPECT_FALSE(stage_->truncateConductorPlan(prefix, 2));
    // The cut comes while the first step plays. Playback goes on, and the plan that ends later is
    // the shortened one with two steps.
    ASSERT_TRUE(stage_->truncateConductorPlan(prefix, 1));
    EXPECT_EQ(stage_->conductorBox().ownedPlan->steps.size(), 2u);
    // The two remaining steps run to frame 10 each, so 25 frames are enough to finish both.
    advanceFrames(25);
    ASSERT_EQ(hookEnded_.size(), 1u);
    EXPECT_EQ(hookEnded_[0].plan.steps.size(), 2u);
    EXPECT_TRUE(hookEnded_[0].isConductorPlan);
}

TEST_F(StageConductorTest, ShorteningTheWaitingPlan) {
    playOutside(plan({step("run")}), 14);
    MacConductorStepSpec a{.clipID = "sit", .endFrame = 10};
    MacConductorStepSpec b{.clipID = "turn"};
    const std::vector<MacConductorStepSpec> chain = {a, b};
    ASSERT_TRUE(stage_->play(*chainPlan(chain), P::system, 1));
    const std::vector<MacConductorStepSpec> prefix = {a};
    ASSERT_TRUE(stage_->truncateConductorPlan(prefix, 1));
    // While the plan still waits for the exit, the cut has to reach the plan stored in the pending
    // interrupt, because that is the one to be started.
    EXPECT_EQ(stage_->pendingInterrupt()->nextPlan, chainPlan(prefix));
    EXPECT_TRUE(stage_->isConductorHandoffPending(1));
}

// Registering only stores the plan and returns a key from a rising count, so the same plan
// registered twice gets two keys. Starting by key uses it up.
TEST_F(StageConductorTest, CallerPlannedPlans) {
    const auto p = plan({step("sit", 0, 10)});
    EXPECT_EQ(stage_->registerCallerPlannedPlan(p, MacCallerPlannedStart::play()), "planned.1");
    EXPECT_EQ(stage_->registerCallerPlannedPlan(p, MacCallerPlannedStart::interrupt(P::user, false)), "planned.2");
    EXPECT_FALSE(stage_->startCallerPlanned("planned.9", 1));
    ASSERT_TRUE(stage_->startCallerPlanned("planned.1", 1));
    EXPECT_FALSE(stage_->startCallerPlanned("planned.1", 1));  // used
    EXPECT_TRUE(stage_->conductorBox().ownedPlanIsCallerPlanned);
    settle();
    advanceFrames(11);
    ASSERT_EQ(hookEnded_.size(), 1u);
    EXPECT_TRUE(hookEnded_[0].isConductorPlan);
    EXPECT_TRUE(hookEnded_[0].isCallerPlanned);
    EXPECT_EQ(ended_.size(), 1u);  // a caller-planned end still reaches the world
}

TEST_F(StageConductorTest, RefusedCallerPlannedStartRestoresTheOwner) {
    ASSERT_TRUE(stage_->play(plan({step("run")}), P::physical, 1));
    settle();
    // Ambient priority cannot displace the physical plan that is running, which is what makes the
    // start below fail.
    const auto key = stage_->registerCallerPlannedPlan(plan({step("sit")}),
                                                       MacCallerPlannedStart::interrupt(P::ambient, false));
    EXPECT_FALSE(stage_->startCallerPlanned(key, 2));
    EXPECT_EQ(stage_->conductorBox().ownerToken, std::optional<std::uint64_t>(1));
    EXPECT_FALSE(stage_->conductorBox().ownedPlanIsCallerPlanned);
    // The entry is spent even though the start was refused, so another attempt needs a new
    // registration.
    EXPECT_TRUE(stage_->conductorBox().callerPlannedPlans.empty());
}

// Holds for an outside plan too: the stage goes idle although the conductor owned nothing.
TEST_F(StageConductorTest, ClearingOwnershipStopsTheStage) {
    playOutside(plan({step("run")}), 5);
    stage_->clearConductorOwnership();
    EXPECT_EQ(*stage_->phase(), Phase::idle);
    EXPECT_FALSE(stage_->conductorBox().ownedPlan);
}

// `SetUp` has already installed the hooks, so this second set is ignored and the first keeps
// receiving the calls.
TEST_F(StageConductorTest, HooksAreInstalledOnce) {
    int calls = 0;
    stage_->installConductorHooks([&](const std::string&) { ++calls; }, {}, {});
    ASSERT_TRUE(stage_->play(plan({step("sit")}), P::system, 1));
    settle();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(conductorShown_.size(), 1u);
}

TEST_F(StageConductorTest, NativeFacingAndPhysicalFlagReachTheHook) {
    ASSERT_TRUE(stage_->play(plan({step("turn")}), P::physical, 1));
    settle();
    ASSERT_EQ(externalShown_.size(), 1u);
    EXPECT_TRUE(externalShown_[0].nativeFacingLeft);
    EXPECT_TRUE(externalShown_[0].isPhysical);
}

// These conversions need neither stage nor loop, hence a plain test without the fixture.
TEST(StageConductorStepPlans, SpecsBecomePlans) {
    MacConductorStepSpec doze{.clipID = "curl",
                              .startFrame = 3,
                              .endFrame = 9,
                              .loops = false,
                              .rate = 1.5f,
                              .mirror = true,
                              .kind = MacConductorPlanKind::doze,
                              .underlay = MacConductorUnderlay::dozing,
                              .holdDozing = true};
    const auto one = clipPlan(doze);
    EXPECT_EQ(one.kind, Diz77ClipPlan::Kind::doze);
    // Both flags of the expected step are false although the spec asks for `mirror`, so the
    // converted step does not carry it.
    EXPECT_EQ(one.steps, (std::vector<Diz77ClipStep>{Diz77ClipStep{"curl", 3, 9, false, 1.5f, false}}));
    EXPECT_EQ(one.underlay, CharacterState::dozing);
    // In a plan made from a single spec, `holdDozing` becomes the state held at the end; the chain
    // below has none.
    EXPECT_EQ(one.holdState, CharacterState::dozing);

    MacConductorStepSpec last{.clipID = "sit", .kind = MacConductorPlanKind::wake, .endsInSit = true,
                              .holdsLastFrame = true};
    const std::vector<MacConductorStepSpec> specs = {doze, last};
    // The chain takes its kind and underlay from the first spec and its ending flags from the
    // last. So it is a doze that ends in a sit, and the `wake` of the last spec has no effect on
    // the kind.
    const auto chain = chainPlan(specs);
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->kind, Diz77ClipPlan::Kind::doze);
    EXPECT_EQ(chain->underlay, CharacterState::dozing);
    EXPECT_EQ(chain->steps.size(), 2u);
    EXPECT_FALSE(chain->holdState);
    EXPECT_TRUE(chain->endsInSit);
    EXPECT_TRUE(chain->holdsLastFrame);
    // No specs give an empty result instead of a plan without steps, so callers must check before
    // they dereference.
    EXPECT_FALSE(chainPlan({}));
}

}  // namespace
}  // namespace nappaw::stagetest
