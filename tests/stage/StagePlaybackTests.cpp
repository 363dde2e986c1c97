// Playing plans on the two movie slots in virtual time: acceptance, starting, step changes
// at exact frames, reverse and looping steps, holds and ends, resets, shortening, the
// watchdogs, and what a failing movie does.
#include <gtest/gtest.h>

#include "StageTestSupport.hpp"

namespace nappaw::stagetest {
namespace {

using Phase = Diz77ClipStage::Phase;

// Plans run against a fake movie service on a virtual clock, so a test can stop at an exact frame,
// hold back a movie's frames or make a movie fail. Most tests start a plan, let it settle until
// the first frame is up, advance by frames, and read the phase, the shown clip and frame, and the
// list of ended plans. While one slot shows a step, the other prepares the next one, and much of
// what is tested concerns the handover between them. The clips differ mainly in what allows them
// to loop.
class StagePlaybackTest : public StageTest {
protected:
    void SetUp() override {
        addClip(makeClip("a", 30));
        addClip(makeClip("b", 40));
        addClip(makeClip("c", 20));
        auto loop = makeClip("walk", 40);
        loop.loopStart = 10;
        loop.loopEnd = 30;
        // The entries in dx let "walk" loop in an ordinary plan; "stray" has a loop range too but
        // no dx, and is refused.
        loop.dx = {1, 1, 1};
        addClip(loop);
        // Same length and loop range as "stray". It may loop in an ordinary plan because of its
        // id.
        auto idle = makeClip("standidle", 20);
        idle.loopStart = 2;
        idle.loopEnd = 10;
        addClip(idle);
        auto stray = makeClip("stray", 20);
        stray.loopStart = 2;
        stray.loopEnd = 10;
        addClip(stray);
        auto breath = makeClip("breath", 12);
        // May loop without having a loop range, which is why a typing plan refuses it.
        breath.isLoopClip = true;
        addClip(breath);
        makeStage();
    }
};

TEST_F(StagePlaybackTest, NewStageIsIdleAndHidden) {
    EXPECT_EQ(*stage_->phase(), Phase::idle);
    EXPECT_FALSE(*stage_->isVideoVisible());
    // -1 stands for no mask; the first visible frame brings it to 0.
    EXPECT_EQ(stage_->lastMaskIndex(), -1);
    EXPECT_EQ(*stage_->hitTick(), 0);
    EXPECT_EQ(stage_->slot(0).layer->opacity(), 0);
    EXPECT_EQ(stage_->slot(1).layer->opacity(), 0);
    EXPECT_FALSE(stage_->livePlayhead());
    EXPECT_EQ(stage_->petSize(), 104);
}

// The name becomes part of the test's name, so it has to be letters and digits.
struct CanPlayCase {
    const char* name;
    Diz77ClipPlan plan;
    bool accepted;
};

class StageCanPlayTest : public StagePlaybackTest, public ::testing::WithParamInterface<CanPlayCase> {};

TEST_P(StageCanPlayTest, AcceptsOnlyPlayableSteps) { EXPECT_EQ(stage_->canPlay(GetParam().plan), GetParam().accepted); }

// The plans are built when the tests are registered, before SetUp runs, so they name clips that
// are added later. One missing clip refuses the whole plan. The plan's kind changes the rule for
// looping steps: "stray" is refused in an ordinary plan and accepted in a typing plan, and for
// "breath" it is the other way round.
INSTANTIATE_TEST_SUITE_P(
    Plans, StageCanPlayTest,
    ::testing::Values(
        CanPlayCase{"empty", plan({}), false}, CanPlayCase{"missingClip", plan({step("a"), step("nope")}), false},
        CanPlayCase{"plain", plan({step("a"), step("b")}), true},
        CanPlayCase{"walkCycleLoops", plan({step("walk", 0, {}, 1, false, true)}), true},
        CanPlayCase{"loopClipLoops", plan({step("breath", 0, {}, 1, false, true)}), true},
        CanPlayCase{"standidleLoops", plan({step("standidle", 0, {}, 1, false, true)}), true},
        CanPlayCase{"loopRangeWithoutCycleRefused", plan({step("stray", 0, {}, 1, false, true)}), false},
        CanPlayCase{"sameStepInTypingPlan", plan({step("stray", 0, {}, 1, false, true)}, Diz77ClipPlan::Kind::typing),
                    true},
        CanPlayCase{"typingNeedsLoopRange", plan({step("breath", 0, {}, 1, false, true)}, Diz77ClipPlan::Kind::typing),
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StagePlaybackTest, RefusedPlansLeaveTheStageAsItWas) {
    ASSERT_TRUE(stage_->startPlan(plan({step("a")})));
    settle();
    // An accepted start would change the generation, so an equal number afterwards shows that the
    // refusal came before any state was touched.
    const auto generation = stage_->generation();
    EXPECT_FALSE(stage_->startPlan(plan({})));
    EXPECT_FALSE(stage_->startPlan(plan({step("nope")})));
    EXPECT_EQ(stage_->generation(), generation);
    EXPECT_EQ(*stage_->phase(), Phase::playing);
    EXPECT_EQ(stage_->activePlan(), plan({step("a")}));

    // Taking the host away stops the plan, and without a host even a plan with good clips is
    // refused.
    stage_->detachHostLayer(host_);
    EXPECT_EQ(*stage_->phase(), Phase::idle);
    EXPECT_FALSE(stage_->startPlan(plan({step("a")})));
}

TEST_F(StagePlaybackTest, DefaultPriorityFollowsThePlanKind) {
    auto mood = plan({step("a")}, Diz77ClipPlan::Kind::mood);
    ASSERT_TRUE(stage_->startPlan(mood));
    EXPECT_EQ(stage_->currentPriority(), SeamlessInterruptPriority::user);
    // Starts straight over a plan that is still preparing; the new plan's priority replaces the
    // old one at once.
    ASSERT_TRUE(stage_->startPlan(plan({step("stray", 0, {}, 1, false, true)}, Diz77ClipPlan::Kind::typing)));
    EXPECT_EQ(stage_->currentPriority(), SeamlessInterruptPriority::ambient);
    // A priority passed by the caller wins over the one that follows from the kind.
    ASSERT_TRUE(stage_->startPlan(plan({step("a")}), SeamlessInterruptPriority::physical));
    EXPECT_EQ(stage_->currentPriority(), SeamlessInterruptPriority::physical);
}

TEST_F(StagePlaybackTest, PlanOfSeveralStepsSwitchesAtExactFrames) {
    auto p = plan({step("a", 5, 15), step("b", 10, 20), step("c", 3)});
    p.underlay = CharacterState::idle;
    ASSERT_TRUE(stage_->startPlan(p));
    // Read before settle: startPlan returns while the first movie is still loading, and the
    // underlay stands in until it is ready.
    EXPECT_EQ(*stage_->phase(), Phase::preparing);
    EXPECT_EQ(*stage_->staticStateOverride(), CharacterState::idle);
    // The steps last 15 - 5, 20 - 10 and 20 - 3 frames; "c" has no end of its own and runs to its
    // clip's 20 frames. That is 37 frames at 30 a second.
    EXPECT_EQ(stage_->expectedDuration(), std::optional<double>((10 + 10 + 17) / 30.0));

    settle();
    EXPECT_EQ(*stage_->phase(), Phase::playing);
    EXPECT_TRUE(*stage_->isVideoVisible());
    EXPECT_EQ(shownClip(), "a");
    EXPECT_EQ(shownFrame(), 5);  // the exact seek shows the start frame first
    EXPECT_TRUE(visibleLayerOnTop());
    // The next step waits, ready, in the other slot.
    const auto& other = stage_->slot(*stage_->visibleIndex() == 0 ? 1 : 0);
    EXPECT_TRUE(other.isReady);
    EXPECT_EQ(other.step, step("b", 10, 20));

    advanceFrames(9);
    EXPECT_EQ(shownClip(), "a");
    EXPECT_EQ(shownFrame(), 14);  // the end frame is exclusive
    // The tenth frame time reaches the end, 15, and the picture goes straight to frame 10 of "b"
    // with no gap and no extra frame of "a".
    advanceFrames(1);
    EXPECT_EQ(shownClip(), "b");
    EXPECT_EQ(shownFrame(), 10);
    EXPECT_TRUE(visibleLayerOnTop());
    advanceFrames(10);
    EXPECT_EQ(shownClip(), "c");
    EXPECT_EQ(shownFrame(), 3);
    EXPECT_TRUE(ended_.empty());
    // "c" runs from 3 to 20, so its 17 frames end the plan exactly here.
    advanceFrames(17);
    ASSERT_EQ(ended_.size(), 1u);
    EXPECT_EQ(ended_.front(), p);
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), shownSteps_);
    EXPECT_EQ(*stage_->phase(), Phase::idle);
    EXPECT_FALSE(*stage_->isVideoVisible());
    // The underlay must be cleared at the end, or it would stay as an override after the plan has
    // gone.
    EXPECT_FALSE(stage_->staticStateOverride()->has_value());
    EXPECT_EQ(stage_->slot(0).layer->opacity(), 0);
    EXPECT_EQ(stage_->slot(1).layer->opacity(), 0);
}

TEST_F(StagePlaybackTest, ReversedStepPlaysBackToItsStartFrame) {
    ASSERT_TRUE(stage_->startPlan(plan({step("b", 10, 30, 0.3f, true)})));
    settle();
    EXPECT_EQ(shownFrame(), 29);  // played backwards, the end frame is exclusive too
    // A rate below 0.5 plays back at 0.5.
    EXPECT_FLOAT_EQ(visibleSlot()->player->rate(), -0.5f);
    // At half speed 10 frames take 20 frame times, which brings 29 down to 19.
    advanceFrames(10 / 0.5);
    EXPECT_EQ(shownFrame(), 19);
    EXPECT_TRUE(ended_.empty());
    // 19 down to 10 is 9 frames, or 18 frame times at half speed; 22 leaves room for the end to be
    // noticed.
    advanceFrames(10 / 0.5 + 2);
    ASSERT_EQ(ended_.size(), 1u);
    EXPECT_EQ(*stage_->phase(), Phase::idle);
}

TEST_F(StagePlaybackTest, ReversedStepBetweenForwardStepsEndsOnce) {
    ASSERT_TRUE(stage_->startPlan(plan({step("a", 0, 5), step("b", 4, 8, 1, true), step("c", 0, 4)})));
    settle();
    advanceFrames(5);
    EXPECT_EQ(shownClip(), "b");
    EXPECT_EQ(shownFrame(), 7);
    // From 7 back to 4 is 3 frames, so 4.5 covers the way back and the handover but does not use
    // up the 4 frames of "c".
    advanceFrames(4.5);
    EXPECT_EQ(shownClip(), "c");
    EXPECT_EQ(stage_->stepIndex(), 2);
    advanceFrames(4);
    EXPECT_EQ(ended_.size(), 1u);
    // Were the end of "b" counted twice, "c" would be skipped or the plan would end early.
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), shownSteps_);
}

// A reversed step's end is reported twice over: its watch sees the start frame, then its
// item reports reaching it. While the next slot is still loading, the second report must not
// end the next step as well.
TEST_F(StagePlaybackTest, ReversedStepEndingBeforeTheNextSlotIsReadyEndsOnce) {
    auto slow = movies_.addMovie(movieURL("c"), 20, 30);
    // "c" cannot become ready while its frames are held, which keeps the stage in the gap between
    // two steps.
    slow->setHoldsFrames(true);
    ASSERT_TRUE(stage_->startPlan(plan({step("b", 4, 8, 1, true), step("c", 0, 3), step("a", 0, 3)})));
    settle();
    ASSERT_EQ(shownClip(), "b");
    advanceFrames(8);  // back at frame 4 well before: both the watch and the item have reported
    EXPECT_EQ(shownFrame(), 4);
    EXPECT_TRUE(stage_->pendingAdvance());
    // The step index has already moved on to "c", although the picture is still the last frame of
    // "b". A second count would make it 2.
    EXPECT_EQ(stage_->stepIndex(), 1);
    // The hold is switched off before the held frames are let go, so later requests for "c" are
    // not caught again.
    slow->setHoldsFrames(false);
    slow->releaseHeldFrames();
    settle();
    EXPECT_EQ(shownClip(), "c");
    // "c" and "a" need 3 frames each, so 10 cover both.
    advanceFrames(10);
    EXPECT_EQ((std::vector<std::string>{"b", "c", "a"}), shownSteps_);
    EXPECT_EQ(ended_.size(), 1u);
}

TEST_F(StagePlaybackTest, LoopingStepLoopsWithoutEnd) {
    ASSERT_TRUE(stage_->startPlan(plan({step("walk", 4, {}, 1, false, true)})));
    // A looping step has no end, so there is no duration to expect.
    EXPECT_FALSE(stage_->expectedDuration());
    settle();
    auto head = stage_->livePlayhead();
    ASSERT_TRUE(head);
    EXPECT_DOUBLE_EQ(head->frame, 4);
    EXPECT_EQ(head->loops, 0);
    advanceFrames(25);  // lead-in 4 … 29 (26 frames), then the loop 10 … 29
    head = stage_->livePlayhead();
    EXPECT_NEAR(head->frame, 29, 1e-6);
    EXPECT_EQ(head->loops, 0);
    advanceFrames(2);
    head = stage_->livePlayhead();
    // Two frames on from 29 would be 31; the loop ends at 30 and starts again at 10, so 31 becomes
    // 11.
    EXPECT_NEAR(head->frame, 11, 1e-6);
    EXPECT_EQ(head->loops, 1);
    EXPECT_EQ(shownFrame(), 11);
    advanceFrames(20 * 30);
    head = stage_->livePlayhead();
    // The loop is 20 frames long, so 600 frames add 30 rounds to the one already counted.
    EXPECT_EQ(head->loops, 31);
    // With no expected duration, the overdue check has nothing to measure against and leaves a
    // healthy loop running.
    stage_->stopIfOverdue(6);
    EXPECT_EQ(*stage_->phase(), Phase::playing);
    EXPECT_TRUE(ended_.empty());
}

TEST_F(StagePlaybackTest, HoldingKeepsTheLastFrameUntilReleased) {
    auto p = plan({step("a", 0, 10)});
    p.holdsLastFrame = true;
    ASSERT_TRUE(stage_->startPlan(p));
    settle();
    advanceFrames(11);
    EXPECT_EQ(*stage_->phase(), Phase::holding);
    // The end is reported when the hold begins; the later release does not report it again.
    EXPECT_EQ(ended_.size(), 1u);
    EXPECT_TRUE(*stage_->isVideoVisible());
    EXPECT_EQ(shownFrame(), 9);

    // Called through the driver interface, the way a caller without the concrete stage type
    // reaches it.
    MacClipStageDriver& driver = *stage_;
    driver.releaseHold();
    EXPECT_EQ(*stage_->phase(), Phase::idle);
    EXPECT_FALSE(*stage_->isVideoVisible());
}

TEST_F(StagePlaybackTest, ReleaseHoldWhilePlayingChangesNothing) {
    ASSERT_TRUE(stage_->startPlan(plan({step("a")})));
    const auto generation = stage_->generation();
    // releaseHold acts in the holding phase alone. Called while preparing or playing it must not
    // cut the plan short, so both phases are tried.
    stage_->releaseHold();
    EXPECT_EQ(*stage_->phase(), Phase::preparing);
    settle();
    stage_->releaseHold();
    EXPECT_EQ(*stage_->phase(), Phase::playing);
    EXPECT_EQ(stage_->generation(), generation);
}

TEST_F(StagePlaybackTest, PlanEndingInSitHidesOneDisplayFrameLater) {
    auto p = plan({step("a", 0, 10)});
    p.endsInSit = true;
    ASSERT_TRUE(stage_->startPlan(p));
    settle();
    advanceFrames(10);
    EXPECT_EQ(*stage_->phase(), Phase::idle);
    // The video already counts as hidden while the last layer is still opaque, so the two must not
    // be taken for the same thing.
    EXPECT_FALSE(*stage_->isVideoVisible());
    // Finds whichever slot is still up; if neither is, this falls to slot 1 and the next line
    // fails.
    const auto& last = stage_->slot(0).layer->opacity() == 1 ? stage_->slot(0) : stage_->slot(1);
    EXPECT_EQ(last.layer->opacity(), 1);  // the last frame stays up for a moment
    // Just over one sixtieth of a second, 0.0167 s, so the delayed hiding has run by then.
    loop_.advance(0.017);
    EXPECT_EQ(stage_->slot(0).layer->opacity(), 0);
    EXPECT_EQ(stage_->slot(1).layer->opacity(), 0);
}

TEST_F(StagePlaybackTest, StopOnAnIdleStageDoesNothing) {
    // A stop that finds nothing to do keeps the generation as it was.
    const auto generation = stage_->generation();
    stage_->stop();
    EXPECT_EQ(stage_->generation(), generation);
    ASSERT_TRUE(stage_->startPlan(plan({step("a")})));
    settle();
    stage_->stop();
    EXPECT_EQ(*stage_->phase(), Phase::idle);
    EXPECT_FALSE(*stage_->isVideoVisible());
    EXPECT_TRUE(ended_.empty());  // a stop is not a plan end
}

TEST_F(StagePlaybackTest, FirstStepNeverReadyStopsAfterTheWatchdog) {
    movies_.addMovie(movieURL("a"), 30, 30)->setHoldsFrames(true);
    auto p = plan({step("a")});
    p.underlay = CharacterState::dozing;
    ASSERT_TRUE(stage_->startPlan(p));
    // The two advances put the watchdog between 1.4 s and 1.6 s: still preparing at the first,
    // stopped at the second.
    loop_.advance(1.4);
    EXPECT_EQ(*stage_->phase(), Phase::preparing);
    // The underlay stays up for the whole wait, so the pet is not blank while the movie loads.
    EXPECT_EQ(*stage_->staticStateOverride(), CharacterState::dozing);
    loop_.advance(0.2);
    EXPECT_EQ(*stage_->phase(), Phase::idle);
    EXPECT_FALSE(*stage_->isVideoVisible());
    EXPECT_FALSE(stage_->activePlan());
}

TEST_F(StagePlaybackTest, StepEndBeforeTheNextSlotIsReadyAdvancesWhenItIs) {
    auto slow = movies_.addMovie(movieURL("b"), 40, 30);
    ASSERT_TRUE(stage_->startPlan(plan({step("a", 0, 5), step("b", 7)})));
    settle();
    // The pre-roll of "b" was answered already; re-prepare it behind a held reader.
    slow->setHoldsFrames(true);
    ASSERT_TRUE(stage_->startPlan(plan({step("a", 0, 5), step("b", 7)})));
    settle();
    EXPECT_EQ(shownClip(), "a");
    // "a" ends after 5 frames; the sixth puts the stage in the state where the step is over and
    // the next slot is not ready.
    advanceFrames(6);
    EXPECT_TRUE(stage_->pendingAdvance());
    EXPECT_EQ(shownClip(), "a");
    EXPECT_EQ(shownFrame(), 4);  // the finished step keeps its last frame
    slow->releaseHeldFrames();
    settle();
    EXPECT_FALSE(stage_->pendingAdvance());
    EXPECT_EQ(shownClip(), "b");
    // "b" still starts at its own frame 7; the delay does not use up any of its frames.
    EXPECT_EQ(shownFrame(), 7);
}

TEST_F(StagePlaybackTest, PreRollThatNeverBecomesReadyDoesNotStallThePlan) {
    ASSERT_TRUE(stage_->startPlan(plan({step("a", 0, 5)})));
    settle();
    movies_.addMovie(movieURL("b"), 40, 30)->setHoldsFrames(true);
    ASSERT_TRUE(stage_->startPlan(plan({step("a", 0, 5), step("b")})));
    settle();
    advanceFrames(6);
    EXPECT_TRUE(stage_->pendingAdvance());
    // Longer than the watchdog's wait, so a next step that never loads stops the stage instead of
    // leaving the last frame of "a" up for good.
    loop_.advance(1.6);
    EXPECT_EQ(*stage_->phase(), Phase::idle);
    EXPECT_FALSE(*stage_->isVideoVisible());
    EXPECT_FALSE(stage_->pendingAdvance());
}

// breakMovie changes the fake service before the plan starts, so the fault is in place when the
// stage opens the movie.
struct FailureCase {
    const char* name;
    std::function<void(FakeMovieService&)> breakMovie;
};

class StageMovieFailureTest : public StagePlaybackTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StageMovieFailureTest, BrokenFirstMovieStopsTheStage) {
    GetParam().breakMovie(movies_);
    // The start succeeds, since the plan is checked against the manifest and not against the
    // movie. The intact second step must not be played in place of the broken first.
    ASSERT_TRUE(stage_->startPlan(plan({step("b"), step("a")})));
    // 2 s is more than the watchdog needs, so the stage ends idle whether the fault is reported at
    // once or shows up as a movie that never gets ready.
    loop_.advance(2);
    EXPECT_EQ(*stage_->phase(), Phase::idle);
    EXPECT_FALSE(*stage_->isVideoVisible());
    EXPECT_TRUE(ended_.empty());
}

TEST_P(StageMovieFailureTest, BrokenPreRollStopsTheStage) {
    GetParam().breakMovie(movies_);
    // "a" needs 20 frames, about 0.67 s, so the 2 s below cover its whole run as well as the
    // failure of "b" behind it.
    ASSERT_TRUE(stage_->startPlan(plan({step("a", 0, 20), step("b")})));
    loop_.advance(2);
    EXPECT_EQ(*stage_->phase(), Phase::idle);
    EXPECT_FALSE(*stage_->isVideoVisible());
}

// All four break "b", at different points: two fail on opening, one opens with 12 frames where the
// manifest says 40, and one opens in full but cannot decode its first frame.
INSTANTIATE_TEST_SUITE_P(
    Movies, StageMovieFailureTest,
    ::testing::Values(
        FailureCase{"missing", [](FakeMovieService& m) { m.failOpening(movieURL("b"), MovieError::notFound); }},
        FailureCase{"notAMovie", [](FakeMovieService& m) { m.failOpening(movieURL("b"), MovieError::notAMovie); }},
        FailureCase{"fewerFramesThanTheManifest", [](FakeMovieService& m) { m.addMovie(movieURL("b"), 12, 30); }},
        FailureCase{"firstFrameUndecodable", [](FakeMovieService& m) { m.addMovie(movieURL("b"), 40, 30)->failFrame(0); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StagePlaybackTest, MovieFailingWhileOnScreenIsStoppedByTheOverdueCheck) {
    // Frame 20 lies inside the loop from 10 to 30, so the step starts normally and fails once it
    // is on screen.
    movies_.addMovie(movieURL("walk"), 40, 30)->failFrame(20);
    ASSERT_TRUE(stage_->startPlan(plan({step("walk", 0, {}, 1, false, true)})));
    settle();
    advanceFrames(25);
    EXPECT_EQ(visibleSlot()->item->status(), MovieItem::Status::failed);
    EXPECT_EQ(*stage_->phase(), Phase::playing);  // frozen; looping, so never overdue by time
    // The check looks at the state of the movie as well as the time, and so it can end a looping
    // step that has no duration.
    stage_->stopIfOverdue(6);
    EXPECT_EQ(*stage_->phase(), Phase::idle);
    EXPECT_FALSE(*stage_->isVideoVisible());
}

TEST_F(StagePlaybackTest, EstimatedDuration) {
    auto jump = makeClip("jump.big", 140);
    jump.exits = std::vector<std::int64_t>{60, 101};
    addClip(jump);
    makeStage();
    const std::vector<Diz77ClipStep> steps = {step("a", 10, 40, 2)};
    // 30 frames at 30 a second and double speed take 0.5 s. The end frame 40 is taken as given,
    // although the clip has 30 frames.
    EXPECT_DOUBLE_EQ(stage_->estimatedDuration(steps), 0.5);
    const std::vector<Diz77ClipStep> slow = {step("a", 0, 30, 0.05f)};
    // One second of frames at rate 0.05 would take 20 s; the estimate does not go below a rate of
    // 0.1, which gives 10.
    EXPECT_DOUBLE_EQ(stage_->estimatedDuration(slow), 10);
    const std::vector<Diz77ClipStep> missing = {step("nope"), step("c")};
    // The unknown clip adds nothing, and the 20 frames of "c" still count.
    EXPECT_DOUBLE_EQ(stage_->estimatedDuration(missing), 20 / 30.0);
    // A settled end frame of the table ends the forward step after it.
    const auto& clip = *catalog_->manifest.clip("jump.big");
    // The end is exclusive, so ending on the exit at 101 means 102. An end given by the step wins,
    // and without that exit in the clip there is no special end at all.
    EXPECT_EQ(Diz77ClipStage::effectiveEndFrame(clip, step("jump.big")), 102);
    EXPECT_EQ(Diz77ClipStage::effectiveEndFrame(clip, step("jump.big", 0, 50)), 50);
    auto noExit = clip;
    noExit.exits = std::vector<std::int64_t>{60};
    EXPECT_EQ(Diz77ClipStage::effectiveEndFrame(noExit, step("jump.big")), std::nullopt);
}

TEST_F(StagePlaybackTest, ShorteningThePlan) {
    const auto full = plan({step("a", 0, 5), step("b", 0, 5), step("c", 0, 5)});
    EXPECT_FALSE(stage_->truncateActivePlan(plan({step("a", 0, 5)})));  // nothing active
    ASSERT_TRUE(stage_->startPlan(full));
    settle();
    // A plan of the same length is not a shortening, so it is refused.
    EXPECT_FALSE(stage_->truncateActivePlan(full));
    // The shorter plan has to match the running one from the first step on.
    EXPECT_FALSE(stage_->truncateActivePlan(plan({step("b", 0, 5)})));
    advanceFrames(5);
    ASSERT_EQ(shownClip(), "b");
    EXPECT_FALSE(stage_->truncateActivePlan(plan({step("a", 0, 5)})));  // would cut the step on screen
    // Allowed because "b", the step on screen, is kept; what goes is "c", which had not been shown
    // yet.
    ASSERT_TRUE(stage_->truncateActivePlan(plan({step("a", 0, 5), step("b", 0, 5)})));
    advanceFrames(6);
    ASSERT_EQ(ended_.size(), 1u);
    // The plan reported at the end is the shortened one, not the one that was started.
    EXPECT_EQ(ended_.front().steps.size(), 2u);
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), shownSteps_);
}

TEST_F(StagePlaybackTest, OverdueCheckUsesUptime) {
    ASSERT_TRUE(stage_->startPlan(plan({step("a")})));
    settle();
    stage_->setLiveRate(0);  // frozen: the plan outlives its one second
    loop_.setEpochMillis(0);  // the wall clock jumping back must not matter
    stage_->setSuspended(true);
    // 30 s would be far past the limit if suspended time counted.
    loop_.advance(30);
    stage_->stopIfOverdue(6);
    EXPECT_EQ(*stage_->phase(), Phase::playing);  // suspended: never overdue
    stage_->setSuspended(false);                 // and the clock restarts at the resume
    // The plan lasts 1 s and the grace is 6 s, so the limit is 7 s after the resume: 6.9 s is
    // inside it and 7.1 s is past it.
    loop_.advance(6.9);
    stage_->stopIfOverdue(6);
    EXPECT_EQ(*stage_->phase(), Phase::playing);
    loop_.advance(0.2);
    stage_->stopIfOverdue(6);
    EXPECT_EQ(*stage_->phase(), Phase::idle);
}

TEST_F(StagePlaybackTest, HitMaskIndexFollowsTheFrame) {
    int changes = 0;
    stage_->onHitFrameChanged = [&] { ++changes; };
    ASSERT_TRUE(stage_->startPlan(plan({step("b", 0, {}, 1)})));
    settle();
    EXPECT_EQ(stage_->lastMaskIndex(), 0);
    const auto tick = *stage_->hitTick();
    stage_->updateHitMaskIndex();
    EXPECT_EQ(*stage_->hitTick(), tick);  // same frame, visible: no change
    // A mask covers 6 frames, so frame 5.9 still belongs to mask 0.
    advanceFrames(5.9);
    EXPECT_EQ(stage_->lastMaskIndex(), 0);
    advanceFrames(0.6);  // the 0.1 s observer sees frame 6
    loop_.advance(0.1);
    EXPECT_EQ(stage_->lastMaskIndex(), 1);
    EXPECT_GT(*stage_->hitTick(), tick);
    // At least two changes are due: to mask 0 when the first frame appears, and to mask 1 at frame
    // 6.
    EXPECT_GE(changes, 2);
}

TEST_F(StagePlaybackTest, SwitchingCatalogStopsAndNotifies) {
    ASSERT_TRUE(stage_->startPlan(plan({step("a")})));
    settle();
    const auto tick = *stage_->hitTick();
    // Handing over the catalog already in use changes nothing, so the plan plays on.
    stage_->switchCatalog(catalog_);
    EXPECT_EQ(*stage_->phase(), Phase::playing);
    EXPECT_EQ(*stage_->hitTick(), tick);
    // Built from the same manifest, yet it still counts as a switch and stops the plan.
    auto other = std::make_shared<Diz77ClipCatalog>("other", Diz77ClipRoster{}, manifest_, std::nullopt);
    stage_->switchCatalog(other);
    EXPECT_EQ(*stage_->phase(), Phase::idle);
    EXPECT_EQ(*stage_->hitTick(), tick + 2);  // the stop and the switch
    EXPECT_EQ(*stage_->catalogRevision(), 1u);
    EXPECT_EQ(stage_->catalog(), other);
}

TEST_F(StagePlaybackTest, StageGoneWhileWorkIsPendingLeavesNothingBehind) {
    ASSERT_TRUE(stage_->startPlan(plan({step("b"), step("c")})));
    settle();
    // Leaves an interruption under way, so the stage is dropped while more than one kind of work
    // is pending.
    ASSERT_TRUE(stage_->interruptWithPlan(plan({step("a", 5)}), SeamlessInterruptPriority::user, false));
    ASSERT_TRUE(stage_->startPlan(plan({step("a")})));  // a preparation in flight
    std::weak_ptr<Diz77ClipStage> weak = stage_;
    stage_.reset();
    // Expiry right after the reset proves that no timer or callback holds a strong reference to
    // the stage. One that did would keep it alive.
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(host_->sublayers().empty());  // no frame of a gone stage stays on screen
    loop_.advance(5);  // late callbacks, timers and decodes find the stage gone
}

TEST_F(StagePlaybackTest, SecondHostTakesTheLayersOver) {
    ASSERT_TRUE(stage_->startPlan(plan({step("a")})));
    settle();
    auto second = Layer::make();
    stage_->attachHostLayer(second, Rect(0, 0, 400, 300), 104);
    // Attaching moves the stage's layers, five in all, from the old host to the new one, and the
    // plan goes on playing.
    EXPECT_EQ(second->sublayers().size(), 5u);
    EXPECT_TRUE(host_->sublayers().empty());
    stage_->detachHostLayer(host_);  // the first host's take-down leaves the stage alone
    EXPECT_EQ(*stage_->phase(), Phase::playing);
    // Only the host that holds the layers now can stop the stage by detaching.
    stage_->detachHostLayer(second);
    EXPECT_EQ(*stage_->phase(), Phase::idle);
    EXPECT_TRUE(second->sublayers().empty());
}

TEST_F(StagePlaybackTest, MirrorCopiesTheSlotLayers) {
    ASSERT_TRUE(stage_->startPlan(plan({step("a")})));
    settle();
    auto mirror = Layer::make();
    stage_->syncMirror(mirror);
    // The mirror gets copies of the two slot layers, not of all five layers in the host.
    ASSERT_EQ(mirror->sublayers().size(), 2u);
    const auto* shown = visibleSlot();
    // The copies are in slot order, so the visible slot's index also finds its copy.
    const auto& copy = *mirror->sublayers()[static_cast<std::size_t>(*stage_->visibleIndex())];
    EXPECT_EQ(copy.frame(), shown->layer->frame());
    EXPECT_EQ(copy.opacity(), 1);
    EXPECT_EQ(copy.contents(), shown->layer->contents());  // the same player's frame
    stage_->detachMirror(mirror);
    EXPECT_TRUE(mirror->sublayers().empty());
}

TEST_F(StagePlaybackTest, DecodesAtTheOnScreenSize) {
    // Set before the plan starts, so that the movie is opened for the higher density.
    stage_->setPixelsPerPoint(2);
    ASSERT_TRUE(stage_->startPlan(plan({step("a")})));
    settle();
    // 100 clip pixels at 104 pt pet size: 0.98 × 104 / 423 pt per pixel, twice over.
    const auto size = visibleSlot()->item->outputSize();
    // 100 × 0.98 × 104 / 423 × 2 is about 48.2, which rounds up to 49. Rounding down would leave
    // the picture a pixel short and stretched.
    const int expected = static_cast<int>(std::ceil(100 * 0.98 * 104 / 423 * 2));
    EXPECT_EQ(size, (MoviePixelSize{expected, expected}));
    EXPECT_EQ(visibleSlot()->layer->contents().width(), expected);
}

}  // namespace
}  // namespace nappaw::stagetest
