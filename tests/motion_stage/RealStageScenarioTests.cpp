// The conductor, its adapter and the world's glue over the real clip stage, playing made-up
// movies in virtual time.
#include <gtest/gtest.h>

#include "StandInWorld.hpp"
#include "motion/MotionGraphData.hpp"
#include "motion/stage/Diz77ConductorStageLink.hpp"
#include "stage/StageTestSupport.hpp"

namespace nappaw::test {
namespace {

using H = MotionHub;
using P = SeamlessInterruptPriority;

// Each test gets a fresh conductor box wired to a real clip stage. The tests move time themselves
// by advancing loop_, directly or through runUntil.
class RealStageScenario : public stagetest::StageTest {
protected:
    void SetUp() override {
        // This switch is static and outlives a test, so it is reset here to keep the allowed clips
        // the same whatever ran before.
        V5MotionCatalog::setPendingReviewClipsEnabled(false);
        std::set<std::string> added;
        for (const auto& edge : MotionGraphData::v5Edges()) {
            // Several edges may name one clip; insert reports true only for the first, so each
            // clip is added once.
            if (added.insert(edge.clip).second) addClip(stagetest::makeClip(edge.clip, 60));
        }
        makeStage();
        // The link wraps stage_, so makeStage has to run first, and the box in turn needs the
        // link.
        link = std::make_shared<Diz77ConductorStageLink>(stage_);
        box = PlaygroundMotionConductorBox::make(world, link);
    }

    // Runs virtual time in display-frame steps until the predicate holds (at most `seconds`).
    bool runUntil(const std::function<bool()>& done, double seconds = 10) {
        // The predicate is tested before each step, so one that already holds costs no virtual
        // time; 10 seconds allow about 600 steps.
        for (double t = 0; t < seconds; t += 1.0 / 60) {
            if (done()) return true;
            loop_.advance(1.0 / 60);
        }
        // The last step may have made it true, so it is asked once more.
        return done();
    }

    StandInWorld world;
    std::shared_ptr<Diz77ConductorStageLink> link;
    std::shared_ptr<PlaygroundMotionConductorBox> box;
};

TEST_F(RealStageScenario, ChainIntoCurlPlaysAsOnePlanAndCompletesOnce) {
    std::vector<MotionCompletion> done;
    const auto result = box->goTo(H::curl, P::user, {}, [&](const MotionCompletion& c) { done.push_back(c); });
    ASSERT_EQ(result.status, MotionDispatchResult::Status::started);
    ASSERT_TRUE(runUntil([&] { return !done.empty(); }));
    EXPECT_EQ(done, std::vector{MotionCompletion::completed(H::curl)});
    // Each clip of the chain gets its own generation, 1 then 2, though the caller sees a single
    // completion.
    EXPECT_TRUE(world.logged("conductor: play tr.sitToLoaf gen=1 mirror=false loops=false chain=tr.sitToLoaf→tr.loafToCurl"));
    EXPECT_TRUE(world.logged("conductor: chain tr.loafToCurl gen=2"));
    EXPECT_EQ(shownSteps_, (std::vector<std::string>{"tr.sitToLoaf", "tr.loafToCurl"}));
    // The last frame in curl stays on screen as the pet's pose.
    EXPECT_EQ(stage_->phase().value(), Diz77ClipStage::Phase::holding);
    EXPECT_EQ(box->conductor().phase(), MotionConductorPhase::idle);
}

TEST_F(RealStageScenario, InterruptingAStandUpExitsThenRunsTheRequest) {
    std::vector<MotionCompletion> ambient, user;
    box->goTo(H::standR, P::ambient, {}, [&](const MotionCompletion& c) { ambient.push_back(c); });
    // Waits until the adapter reports playback, so that the second request finds a running clip to
    // leave.
    ASSERT_TRUE(runUntil([&] { return box->adapter().playbackState().has_value(); }));
    loop_.advance(0.5);
    ASSERT_TRUE(box->adapter().playbackState());

    const auto result = box->goTo(H::standL, P::user, {}, [&](const MotionCompletion& c) { user.push_back(c); });
    EXPECT_EQ(result.status, MotionDispatchResult::Status::exitingThenRun);
    ASSERT_TRUE(result.exitCommand);
    // Twice the usual limit, as the running clip has to reach its exit before the way to standL is
    // played.
    ASSERT_TRUE(runUntil([&] { return !user.empty(); }, 20));
    EXPECT_EQ(ambient, std::vector{MotionCompletion::interrupted()});
    EXPECT_EQ(user, std::vector{MotionCompletion::completed(H::standL)});
    EXPECT_EQ(box->conductor().currentHub(), H::standL);
    EXPECT_TRUE(box->conductor().facingLeft());
}

TEST_F(RealStageScenario, PhysicalHoldStopsTheStageAndReleasesToTheWaitingRequest) {
    std::vector<MotionCompletion> first;
    box->goTo(H::standR, P::user, {}, [&](const MotionCompletion& c) { first.push_back(c); });
    ASSERT_TRUE(runUntil([&] { return stage_->phase().value() == Diz77ClipStage::Phase::playing; }));
    world.scruffHeld = true;
    box->beginScruffHold();
    // No time passes after beginScruffHold, so the completion and the stage's stop must both
    // happen inside that call.
    EXPECT_EQ(first, std::vector{MotionCompletion::preempted()});
    EXPECT_EQ(box->conductor().phase(), MotionConductorPhase::physicalHold);
    EXPECT_EQ(stage_->phase().value(), Diz77ClipStage::Phase::idle);
    world.scruffHeld = false;
    box->endPhysicalHold();
    EXPECT_EQ(box->conductor().phase(), MotionConductorPhase::idle);

    std::vector<MotionCompletion> next;
    EXPECT_EQ(box->goTo(H::loaf, P::user, {}, [&](const MotionCompletion& c) { next.push_back(c); }).status,
              MotionDispatchResult::Status::started);
    ASSERT_TRUE(runUntil([&] { return !next.empty(); }));
    EXPECT_EQ(next, std::vector{MotionCompletion::completed(H::loaf)});
}

}  // namespace
}  // namespace nappaw::test
