// Where the shown frame sits: the foot anchor on the pet's position, flips, the mirror
// swap, per-frame scale and landing lift; the live rate, suspension and the playhead
// queries.
#include <gtest/gtest.h>

#include "StageTestSupport.hpp"

namespace nappaw::stagetest {
namespace {

using Phase = Diz77ClipStage::Phase;
using P = SeamlessInterruptPriority;

// Each clip added here carries at most one placement or loop feature, so a test can show that clip
// and see the effect of that feature alone. show starts a one-step plan and moves virtual time on
// by frames. footOnHost then works back from the layer's frame and transform to the point where
// the foot was drawn, and petPosition gives the point where it belongs. Where the facing, scale or
// swap may have changed, the tests call updateLayerTransform before they read the layer again. The
// rate and playhead tests read the player and the stage's queries instead.
class StagePlacementTest : public StageTest {
protected:
    void SetUp() override {
        addClip(makeClip("sit", 60));
        auto left = makeClip("turn", 30);
        left.nativeFacingLeft = true;
        addClip(left);
        auto swap = makeClip("swap", 30);
        swap.mirrorSwapFrame = 10;
        addClip(swap);
        auto grow = makeClip("grow", 30);
        grow.frameScale.assign(30, 1.0);
        // Frames 0 to 14 keep a factor of 1 and frames 15 to 29 get 1.2, so a test has to cross
        // frame 15 to see a change.
        for (int i = 15; i < 30; ++i) grow.frameScale[static_cast<std::size_t>(i)] = 1.2;
        addClip(grow);
        auto land = makeClip("land", 30);
        // All 30 entries are 10, so the lift does not depend on the exact frame at which a test
        // reads it.
        land.landingFloorClamp = Diz77ClipInfo::FloorClampTrack{0, 1, std::vector<double>(30, 10.0)};
        addClip(land);
        auto hit = makeClip("hit", 60);
        hit.maskCount = 4;
        addClip(hit);
        auto walk = makeClip("walk", 40);
        walk.loopStart = 10;
        walk.loopEnd = 30;
        for (int i = 0; i < 40; ++i) walk.dx.push_back(2.0 * i);
        addClip(walk);
        // Comes after the clips are added; tests that add another clip later call it again.
        makeStage();
    }

    // factor is the per-frame scale, which comes on top of the clip's own scale.
    double pointsPerPixel(const Diz77ClipInfo& clip, double factor = 1) const {
        return catalog_->manifest.pointsPerClipPixel(104) * clip.scale * factor;
    }
    // Where the visible layer puts the clip's foot anchor, in host coordinates.
    Point footOnHost(double factor = 1) const {
        // Needs a visible slot, because the pointer is used without a check.
        const auto* s = visibleSlot();
        const Diz77ClipInfo& clip = *s->clip;
        const Rect f = s->layer->frame();
        const double k = pointsPerPixel(clip, factor);
        const bool flipped = s->layer->transform() != LayerTransform::identity();
        // The flip mirrors the picture inside an unchanged frame, so the anchor is measured from
        // the other side: 30 in a clip 100 wide lands at 70.
        const double anchorX = flipped ? clip.size.width - clip.anchorX : clip.anchorX;
        return {f.minX() + anchorX * k, f.minY() + clip.footY * k};
    }
    Point petPosition() const {
        const auto c = catalog_->manifest.canvasSize(104);
        return {c.anchorX, c.anchorY};
    }
    // frames may be fractional. A failed start returns from this helper alone, and the test goes
    // on.
    void show(const std::string& clip, double frames = 0) {
        ASSERT_TRUE(stage_->startPlan(plan({step(clip)})));
        settle();
        advanceFrames(frames);
    }
};

TEST_F(StagePlacementTest, FootAnchorSitsOnThePetPosition) {
    show("sit");
    const Point foot = footOnHost();
    EXPECT_NEAR(foot.x, petPosition().x, 1e-9);
    EXPECT_NEAR(foot.y, petPosition().y, 1e-9);
    EXPECT_NEAR(visibleSlot()->layer->frame().width(), 100 * pointsPerPixel(*visibleSlot()->clip), 1e-9);
    EXPECT_EQ(visibleSlot()->layer->transform(), LayerTransform::identity());
}

TEST_F(StagePlacementTest, LeftFacingClipIsDrawnFlippedInPlace) {
    show("turn");
    // The stage itself still faces right here, so the flip comes from the clip's nativeFacingLeft.
    EXPECT_EQ(visibleSlot()->layer->transform(), LayerTransform::scale(-1, 1));
    const Point foot = footOnHost();
    EXPECT_NEAR(foot.x, petPosition().x, 1e-9);
    EXPECT_NEAR(foot.y, petPosition().y, 1e-9);
}

TEST_F(StagePlacementTest, MirrorSwapOnlyWhileFacingLeft) {
    // Frame 12 is past the swap frame 10, which leaves the facing as the one thing that holds the
    // swap back.
    show("swap", 12);
    const Rect before = visibleSlot()->layer->frame();
    stage_->updateLayerTransform();
    EXPECT_EQ(visibleSlot()->layer->frame(), before);  // facing right: never swapped
    EXPECT_FALSE(visibleSlot()->mirrorSwapped);

    stage_->outerFacingLeft = true;
    stage_->updateLayerTransform();
    EXPECT_TRUE(visibleSlot()->mirrorSwapped);
    EXPECT_EQ(visibleSlot()->layer->transform(), LayerTransform::scale(-1, 1));
    // Mirrored about the anchor.
    const Rect after = visibleSlot()->layer->frame();
    // Mirroring sends x to twice the anchor minus x, so the old right edge becomes the new left
    // edge: with the anchor at 150, a frame from 140 to 170 moves to start at 130.
    EXPECT_NEAR(after.minX(), 2 * petPosition().x - before.maxX(), 1e-9);
    EXPECT_EQ(after.minY(), before.minY());
}

TEST_F(StagePlacementTest, MirrorSwapWaitsForItsFrame) {
    show("swap", 5);
    stage_->outerFacingLeft = true;
    stage_->updateLayerTransform();
    EXPECT_FALSE(visibleSlot()->mirrorSwapped);
    // 5 and 5 make frame 10, the swap frame itself, so the swap frame is included.
    advanceFrames(5);
    stage_->updateLayerTransform();
    EXPECT_TRUE(visibleSlot()->mirrorSwapped);
}

TEST_F(StagePlacementTest, PerFrameScaleResizesAroundTheFoot) {
    show("grow", 5);
    const Rect small = visibleSlot()->layer->frame();
    stage_->updateLayerTransform();
    EXPECT_EQ(visibleSlot()->layer->frame(), small);
    // 5 and 11 make frame 16, inside the part scaled by 1.2.
    advanceFrames(11);
    stage_->updateLayerTransform();
    EXPECT_DOUBLE_EQ(visibleSlot()->frameFactor, 1.2);
    EXPECT_NEAR(visibleSlot()->layer->frame().width(), small.width() * 1.2, 1e-9);
    // The factor has to be passed in, or the foot would be worked out at the unscaled size and
    // miss the anchor.
    const Point foot = footOnHost(1.2);
    EXPECT_NEAR(foot.x, petPosition().x, 1e-9);
    EXPECT_NEAR(foot.y, petPosition().y, 1e-9);
}

TEST_F(StagePlacementTest, LandingLiftRaisesTheDrawing) {
    show("land", 3);
    const double k = pointsPerPixel(*visibleSlot()->clip);
    EXPECT_DOUBLE_EQ(visibleSlot()->verticalLiftPx, 10);
    // The lift is in clip pixels, hence the factor k. Raising the drawing lowers y.
    EXPECT_NEAR(footOnHost().y, petPosition().y - 10 * k, 1e-9);
}

TEST_F(StagePlacementTest, ClipWithoutPerFrameDataNeverMoves) {
    show("sit", 3);
    stage_->outerFacingLeft = true;
    for (int i = 0; i < 10; ++i) {
        advanceFrames(1);
        stage_->updateLayerTransform();
    }
    const Rect frame = visibleSlot()->layer->frame();
    EXPECT_EQ(footOnHost().x, petPosition().x);
    EXPECT_EQ(visibleSlot()->layer->frame(), frame);
    EXPECT_FALSE(visibleSlot()->mirrorSwapped);
}

TEST_F(StagePlacementTest, LiveRateWithinOneHundredthChangesNothing) {
    show("sit");
    stage_->setLiveRate(1.005f);
    // A rate this close to 1 is not recorded, so the live rate stays empty.
    EXPECT_FALSE(stage_->liveRate());
    stage_->setLiveRate(1.5f);
    EXPECT_EQ(stage_->liveRate(), 1.5f);
    EXPECT_FLOAT_EQ(visibleSlot()->player->rate(), 1.5f);
    stage_->setLiveRate(0);
    // A rate of 0 pauses the player but leaves the phase at playing: the plan is frozen, not
    // ended.
    EXPECT_EQ(visibleSlot()->player->timeControlStatus(), MoviePlayer::TimeControl::paused);
    EXPECT_EQ(*stage_->phase(), Phase::playing);
}

TEST_F(StagePlacementTest, SuspendAndResume) {
    show("sit", 5);
    stage_->setLiveRate(2);
    stage_->setSuspended(true);
    EXPECT_EQ(visibleSlot()->player->timeControlStatus(), MoviePlayer::TimeControl::paused);
    stage_->setLiveRate(1.5f);  // recorded, not applied while suspended
    EXPECT_EQ(visibleSlot()->player->rate(), 0.0f);
    stage_->setSuspended(false);
    // The resume takes the rate recorded last, 1.5, and not the 2 that was running when the stage
    // was suspended.
    EXPECT_FLOAT_EQ(visibleSlot()->player->rate(), 1.5f);
}

TEST_F(StagePlacementTest, ResumingWithAPendingRetraction) {
    auto run = makeClip("run", 60);
    run.exits = std::vector<std::int64_t>{20, 40};
    addClip(run);
    makeStage();
    // Frame 25 is 5 past the exit at 20 and 15 short of the one at 40, so the stage plays back to
    // 20. The negative rate must survive the suspension.
    show("run", 25);
    ASSERT_TRUE(stage_->interruptWithPlan(plan({step("sit")}), P::user, false));
    stage_->setSuspended(true);
    stage_->setSuspended(false);
    EXPECT_FLOAT_EQ(visibleSlot()->player->rate(), -2.3f);
}

TEST_F(StagePlacementTest, ResumingAfterTheExitWasReachedKeepsThePausedFrame) {
    auto run = makeClip("run", 60);
    run.exits = std::vector<std::int64_t>{20, 40};
    addClip(run);
    // Holding the frames of "sit" keeps the new plan from becoming ready, so the stage has to wait
    // on the exit frame.
    movies_.addMovie(movieURL("sit"), 60, 30)->setHoldsFrames(true);
    makeStage();
    show("run", 14);
    ASSERT_TRUE(stage_->interruptWithPlan(plan({step("sit")}), P::user, false));
    // From frame 14 the exit at 20 is 6 frames ahead, so 8 frames are enough to reach it.
    advanceFrames(8);
    ASSERT_TRUE(stage_->pendingInterrupt()->reachedExit);
    stage_->setSuspended(true);
    stage_->setSuspended(false);
    // Resuming must not set the player going again, or the picture would run on past the exit.
    EXPECT_EQ(visibleSlot()->player->timeControlStatus(), MoviePlayer::TimeControl::paused);
}

// rate is the step's own positive rate; expected is what the player gets, negative for playing
// backwards.
struct ReverseRateCase {
    const char* name;
    float rate;
    float expected;
};

class StageReverseRateTest : public StagePlacementTest, public ::testing::WithParamInterface<ReverseRateCase> {};

TEST_P(StageReverseRateTest, ReverseRateIsKeptWithinHalfAndTheCap) {
    ASSERT_TRUE(stage_->startPlan(plan({step("sit", 0, 50, GetParam().rate, true)})));
    settle();
    EXPECT_FLOAT_EQ(visibleSlot()->player->rate(), GetParam().expected);
}

// 0.3 is raised to 0.5 and 3 is lowered to 2.5, both with the sign turned. 0 is exempt from the
// lower limit and stays a standstill.
INSTANTIATE_TEST_SUITE_P(Rates, StageReverseRateTest,
                         ::testing::Values(ReverseRateCase{"slow", 0.3f, -0.5f}, ReverseRateCase{"fast", 3, -2.5f},
                                           ReverseRateCase{"still", 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StagePlacementTest, DisplayRectNamesTheMaskOfTheFrame) {
    EXPECT_FALSE(stage_->currentDisplayRect(104));
    show("hit", 17.9);
    auto sample = stage_->currentDisplayRect(104);
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->clipID, "hit");
    // A mask covers 6 frames at this rate, so frame 17.9 is still in mask 2, which spans 12 to
    // just under 18.
    EXPECT_EQ(sample->maskIndex, 2);
    EXPECT_EQ(sample->skinID, "test.skin");
    EXPECT_EQ(sample->rect, catalog_->manifest.displayRect(*catalog_->manifest.clip("hit"), 104, 1));
    advanceFrames(22.1);
    // Frame 40 would fall in mask 6, but the clip has 4 masks, so the index stops at the last one,
    // 3.
    EXPECT_EQ(stage_->currentDisplayRect(104)->maskIndex, 3);
    show("sit");
    EXPECT_FALSE(stage_->currentDisplayRect(104));  // no hit masks
}

TEST_F(StagePlacementTest, PlayheadQueries) {
    EXPECT_FALSE(stage_->visiblePlayhead());
    EXPECT_FALSE(stage_->visibleStepInfo());
    ASSERT_TRUE(stage_->startPlan(plan({step("walk", 0, {}, 1, false, true)})));
    settle();
    advanceFrames(5);
    const auto head = stage_->visiblePlayhead();
    ASSERT_TRUE(head);
    EXPECT_EQ(head->clipID, "walk");
    EXPECT_NEAR(head->frame, 5, 1e-6);
    // Frame 5 lies before the loop's end at 30, so no round has been completed.
    EXPECT_EQ(head->loops, 0);
    const auto travelled = stage_->visibleStepInfo();
    ASSERT_TRUE(travelled);
    // visibleStepInfo gives a number here: the clip's walkFrameAdvance from frame 0 up to the
    // playhead.
    EXPECT_EQ(travelled, catalog_->manifest.clip("walk")->walkFrameAdvance(0, 0, head->frame));
    EXPECT_GT(*travelled, 0);
}

TEST_F(StagePlacementTest, LookAheadUsesAtMostFiftyMilliseconds) {
    show("sit", 10);
    stage_->displayTargetLeadSeconds = 0.2;
    // The lead of 0.2 s is cut to 0.05 s, which is 1.5 frames at 30 a second, so the playhead
    // reads 11.5.
    EXPECT_NEAR(stage_->livePlayhead()->frame, 10 + 0.05 * 30, 1e-6);
    // Played backwards, a look-ahead past the start reports frame 0.
    ASSERT_TRUE(stage_->startPlan(plan({step("sit", 0, 1, 1, true)})));
    settle();
    // The step shows frame 0, its one frame, and 1.5 frames further back would be negative, so the
    // result is held at 0.
    EXPECT_EQ(stage_->livePlayhead()->frame, 0);
}

}  // namespace
}  // namespace nappaw::stagetest
