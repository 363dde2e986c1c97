#include <gtest/gtest.h>

#include "FakeConductorStage.hpp"
#include "StandInWorld.hpp"
#include "motion/MotionGraphData.hpp"
#include "motion/stage/PlaygroundMotionConductorBox.hpp"

using namespace nappaw;
using namespace nappaw::test;
using H = MotionHub;
using P = SeamlessInterruptPriority;

namespace {

class ConductorBox : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<Diz77ClipInfo> clips;
        for (const auto& edge : MotionGraphData::v5Edges()) clips.push_back(clipInfo(edge.clip, 170));
        Diz77ClipInfo groom = clipInfo("act.groom");
        clips.push_back(groom);
        stage->clips = catalogOf(clips);
    }
    // Called by each test and not by SetUp, because the box takes its starting hub, facing and
    // clips from the world at this moment.
    void make() { box = PlaygroundMotionConductorBox::make(world, stage, pendingReview); }

    V5PendingReviewSwitch pendingReview;
    StandInWorld world;
    std::shared_ptr<FakeConductorStage> stage = std::make_shared<FakeConductorStage>();
    // Declared last and so released first, before the stage, world and switch it was made from.
    std::shared_ptr<PlaygroundMotionConductorBox> box;
};

}  // namespace

TEST_F(ConductorBox, CreatesTheConductorInTheWorldsPostureAndHooksTheStageOnce) {
    world.hub = H::standL;
    world.facing.set(false);
    world.clips = ClipIDSet{"tr.standLToSit"};
    make();
    EXPECT_EQ(box->conductor().currentHub(), H::standL);
    // The world's facing was set to false, so the left-hand hub wins over it.
    EXPECT_TRUE(box->conductor().facingLeft());
    EXPECT_EQ(box->conductor().availableClipIDs(), world.clips);
    EXPECT_EQ(stage->hookInstalls, 1);
    auto second = PlaygroundMotionConductorBox::make(world, stage, pendingReview);
    EXPECT_EQ(stage->hookInstalls, 2);
    EXPECT_TRUE(stage->conductorHook);  // the first box's hooks stay

    world.hub = H::fallAir;
    auto falling = PlaygroundMotionConductorBox::make(world, std::make_shared<FakeConductorStage>(), pendingReview);
    EXPECT_TRUE(falling->conductor().isAirborne());
}

TEST_F(ConductorBox, ConductorStepsRunThroughTheHooksAndLogToTheMarkLog) {
    make();
    std::vector<MotionCompletion> done;
    // The mirrored play is logged at once, but the world's facing changes later, when the stage
    // shows the step, and the completion arrives when the plan ends.
    box->perform(MotionAction({.clipID = "act.groom", .startHub = H::sit, .mirror = true}), P::user, {},
                 [&](const MotionCompletion& c) { done.push_back(c); });
    EXPECT_EQ(world.markLog.back(), "conductor: play act.groom gen=1 mirror=true loops=false");

    // The clip comes on screen: its facing is applied to the world.
    stage->showStep("act.groom", true);
    EXPECT_TRUE(world.facing.value());
    EXPECT_EQ(box->conductor().currentHub(), H::sit);

    stage->endOwnedPlan();
    EXPECT_EQ(done, std::vector{MotionCompletion::completed(H::sit)});
    // Ended in sit with nothing following: the held frame is released.
    EXPECT_EQ(stage->calls.back(), "releaseHold");
}

TEST_F(ConductorBox, OutsidePlaysAreSyncedBeforeTheNextRequest) {
    make();
    stage->playOutside();
    stage->showStep("tr.sitToStandR", false);
    Diz77ClipPlan outside;
    // The ended plan must name its clip: the mirror works out from tr.sitToStandR that the outside
    // play came to rest in standR.
    outside.steps.resize(1);
    outside.steps[0].clip = "tr.sitToStandR";
    stage->planEndedHook(outside, false, false);
    EXPECT_EQ(box->adapter().hubMirror().currentHub(), H::standR);

    // The stage is now quiet with no video showing, and the world agrees on standR, so the next
    // request has to start from there and not from the sit the box was created in.
    stage->stagePhase = Diz77ClipStagePhase::idle;
    stage->videoVisible = false;
    world.hub = H::standR;
    const auto result = box->goTo(H::sit, P::user);
    EXPECT_EQ(result.status, MotionDispatchResult::Status::started);
    EXPECT_EQ(result.fromHub, H::standR);
    // Guards the index two from the end. The order counts: the sync stop is logged before the new
    // play.
    ASSERT_GE(world.markLog.size(), 2u);
    EXPECT_EQ(world.markLog[world.markLog.size() - 2], "conductor: stop reason=syncLegacyStage");
    EXPECT_EQ(world.markLog.back(), "conductor: play tr.standRToSit gen=1 mirror=false loops=false");
}

TEST_F(ConductorBox, AnOutsideClipTakingTheStageEndsTheConductorStep) {
    make();
    std::vector<MotionCompletion> done;
    box->goTo(H::standR, P::user, {}, [&](const MotionCompletion& c) { done.push_back(c); });
    stage->playOutside();
    stage->showStep("idle.sit.a", false, 0.97);
    EXPECT_EQ(done, std::vector{MotionCompletion::cancelled()});
    // The conductor holds the target of its cancelled step, while the mirror goes by what is on
    // screen.
    EXPECT_EQ(box->conductor().currentHub(), H::standR);
    EXPECT_EQ(box->adapter().hubMirror().currentHub(), H::sit);  // the outside clip rests in sit
}

TEST_F(ConductorBox, FallAndScruffArePhysicalCuts) {
    make();
    box->beginFall();
    EXPECT_EQ(world.markLog.back(), "conductor: stop reason=fall");
    EXPECT_EQ(box->conductor().currentHub(), H::fallAir);
    EXPECT_TRUE(box->conductor().isAirborne());

    // The world's hub differs from the conductor's fallAir on purpose, to show that the hold takes
    // its posture from the world.
    world.hub = H::loaf;
    world.facing.set(true);
    box->beginScruffHold();
    EXPECT_EQ(box->conductor().phase(), MotionConductorPhase::physicalHold);
    EXPECT_EQ(box->conductor().currentHub(), H::loaf);
    EXPECT_EQ(world.markLog.back(), "conductor: stop reason=scruff");
    box->endPhysicalHold();
    EXPECT_EQ(box->conductor().phase(), MotionConductorPhase::idle);
}

TEST_F(ConductorBox, StillPosesAndRefusedKindsReachTheWorld) {
    make();
    box->goTo(H::loaf, P::user, {.reduceMotion = true});
    EXPECT_EQ(world.posesShown, std::vector<H>{H::loaf});
    // With reduced motion the pose is shown without giving up conductor ownership of the stage.
    EXPECT_TRUE(std::find(stage->calls.begin(), stage->calls.end(), "clearConductorOwnership") == stage->calls.end());

    world.hub = H::loaf;
    // The way from loaf to sit falls under the wake kind, so refusing that kind alone turns the
    // request down.
    world.refusedKinds = {MacConductorPlanKind::wake};
    EXPECT_EQ(box->goTo(H::sit, P::user).status, MotionDispatchResult::Status::stageUnavailable);
}

TEST_F(ConductorBox, WorldFacingChangesFollowTheMirrorUnlessTheStageIsShowingAStep) {
    world.hub = H::standR;
    make();
    // While a step is being shown, a facing change belongs to that step and must not turn the
    // mirror as if it came from outside.
    stage->handlingStepWillShow = true;
    world.facing.set(true);
    EXPECT_EQ(box->adapter().hubMirror().currentHub(), H::standR);
    stage->handlingStepWillShow = false;
    // Facing is already true, so it goes to false first to make the next call a real change.
    world.facing.set(false);
    world.facing.set(true);
    EXPECT_EQ(box->adapter().hubMirror().currentHub(), H::standL);
    EXPECT_TRUE(box->adapter().hubMirror().hasExternalDivergence());
}
