// Clip requests through the real conductor and clip stage, playing made-up movies in
// virtual time; the airborne hold while the pet falls and the landing entry.
#include "WorldFixture.hpp"
#include "motion/MotionConductor.hpp"
#include "motion/stage/PlaygroundMotionConductorBox.hpp"
#include "stage/Diz77ClipStage.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;
using PlanKind = Diz77ClipPlan::Kind;
using P = SeamlessInterruptPriority;
using H = MotionHub;
using Status = MotionDispatchResult::Status;

Diz77ClipStep step(const std::string& clip, std::int64_t start = 0, std::optional<std::int64_t> end = {}) {
    Diz77ClipStep s;
    s.clip = clip;
    s.startFrame = start;
    s.endFrame = end;
    return s;
}

class ClipRequests : public WorldTest {
protected:
    void SetUp() override {
        addGraphClips();
        addClip("act.pat", 45);
        addClip("act.lick", 45);
        build();
    }
};

TEST_F(ClipRequests, AStartedRequestPlaysThroughTheConductorAndWritesOneLine) {
    ASSERT_TRUE(w().canPlayCatalogClips());
    EXPECT_TRUE(w().requestClip(PlanKind::ambient, {step("act.pat"), step("act.lick", 5, 40)}, {},
                                ClipRequestStart::start()));
    EXPECT_TRUE(logged("起片 ambient act.pat[0…末] → act.lick[5…40]"));
    EXPECT_EQ(w().conductor().phase(), MotionConductorPhase::performing);
    ASSERT_TRUE(runUntil([&] { return w().clipStage().isVideoVisible().value(); }));
    EXPECT_TRUE(runUntil([&] { return w().conductor().phase() == MotionConductorPhase::idle; }));
}

TEST_F(ClipRequests, ReduceMotionRefusesGatedStartsButNotPlays) {
    reduceMotion.set(true);
    EXPECT_FALSE(w().requestClip(PlanKind::ambient, {step("act.pat")}, {}, ClipRequestStart::start()));
    EXPECT_EQ(logCount("起片"), 0);
    EXPECT_TRUE(w().requestClip(PlanKind::ambient, {step("act.pat")}, {}, ClipRequestStart::play(P::system)));
    EXPECT_EQ(logCount("起片"), 0);  // plays write no line
}

TEST_F(ClipRequests, AnInterruptAtAmbientIsLoggedWithItsPriority) {
    EXPECT_TRUE(w().requestClip(PlanKind::ambient, {step("act.pat")}, {}, ClipRequestStart::interrupt(P::ambient)));
    EXPECT_TRUE(logged("打断起片(ambient) ambient act.pat[0…末]"));
}

TEST_F(ClipRequests, ARefusedRequestLeavesNoRegistrationBehind) {
    // The stage cannot play a clip it does not have: the conductor answers stageUnavailable.
    EXPECT_FALSE(w().requestClip(PlanKind::ambient, {step("no.such.clip")}, {}, ClipRequestStart::play(P::system)));
    EXPECT_TRUE(w().clipStage().conductorBox().callerPlannedPlans.empty());
}

TEST_F(ClipRequests, WithThePointerDownOnThePetDozeMayNotPlayButAmbientMay) {
    w().setPetPointerDown(true, loop.uptimeSeconds());
    EXPECT_FALSE(w().mayPlayClipKind(PlanKind::doze));
    EXPECT_TRUE(w().mayPlayClipKind(PlanKind::ambient));
}

TEST_F(ClipRequests, WhileFallingOneRequestWaitsForTheLandingAndRunsFromTheGround) {
    w().setPetPos({300, 100});  // away from the tree, high enough to be still falling below
    w().setActivity(K::falling);
    auto& box = w().conductorBox();
    ASSERT_TRUE(box.isFalling());
    EXPECT_TRUE(w().conductor().isAirborne());
    EXPECT_EQ(w().conductor().currentHub(), H::fallAir);

    std::vector<MotionCompletion> stand, second, ambient;
    EXPECT_EQ(box.goTo(H::standR, P::user, {}, [&](const MotionCompletion& c) { stand.push_back(c); }).status,
              Status::deferredUntilLanded);
    EXPECT_EQ(box.goTo(H::loaf, P::system, {}, [&](const MotionCompletion& c) { second.push_back(c); }).status,
              Status::rejected);
    EXPECT_EQ(box.goTo(H::loaf, P::ambient, {}, [&](const MotionCompletion& c) { ambient.push_back(c); }).status,
              Status::rejected);
    loop.advance(0.5);
    // Nothing was planned through the landing clip in mid-air.
    EXPECT_EQ(w().clipStage().phase().value(), Diz77ClipStage::Phase::idle);
    EXPECT_EQ(logCount("conductor: play"), 0);
    EXPECT_TRUE(stand.empty());

    // The fall ends without a landing clip: the conductor stands on the ground, then runs it.
    w().setActivity(K::perchedTop);
    EXPECT_FALSE(box.isFalling());
    EXPECT_FALSE(w().conductor().isAirborne());
    ASSERT_TRUE(runUntil([&] { return !stand.empty(); }));
    EXPECT_EQ(stand, std::vector{MotionCompletion::completed(H::standR)});
    EXPECT_TRUE(second.empty());
    EXPECT_TRUE(ambient.empty());
    EXPECT_EQ(logCount("conductor: play fall"), 0);
    EXPECT_TRUE(logged("conductor: play tr.sitToStandR gen=1 mirror=false loops=false") ||
                logCount("conductor: play tr.sitToStandR") == 1);
}

// A request that waited for the landing and that the conductor cannot plan from the ground is
// still told so, exactly once.
TEST_F(ClipRequests, ARequestHeldForTheLandingThatCannotRunIsCompletedOnce) {
    w().setPetPos({300, 100});
    w().setActivity(K::falling);
    auto& box = w().conductorBox();
    std::vector<MotionCompletion> air;
    ASSERT_EQ(box.goTo(H::fallAir, P::user, {}, [&](const MotionCompletion& c) { air.push_back(c); }).status,
              Status::deferredUntilLanded);
    w().setActivity(K::perchedTop);
    EXPECT_FALSE(box.hasHeldRequest());
    EXPECT_EQ(air, std::vector{MotionCompletion::unreachable()});
    loop.advance(2);
    EXPECT_EQ(air.size(), 1u);
}

TEST_F(ClipRequests, WhileFallingPhysicalRequestsAndTheFallsOwnClipsPass) {
    w().setActivity(K::falling);
    // The fall's landing clip, planned by the fall itself.
    EXPECT_TRUE(w().requestClip(PlanKind::locomotion, {step("fall.land")}, {}, ClipRequestStart::play(P::system)));
    EXPECT_FALSE(w().conductorBox().hasHeldRequest());
    const auto physical = w().conductorBox().goTo(H::sit, P::physical);
    EXPECT_NE(physical.status, Status::deferredUntilLanded);
}

TEST_F(ClipRequests, AGrabInMidAirDropsTheWaitingRequest) {
    w().setActivity(K::falling);
    std::vector<MotionCompletion> stand;
    w().conductorBox().goTo(H::standR, P::user, {}, [&](const MotionCompletion& c) { stand.push_back(c); });
    w().setActivity(K::scruffHeld);
    EXPECT_EQ(stand, std::vector{MotionCompletion::preempted()});
    EXPECT_EQ(w().conductor().phase(), MotionConductorPhase::physicalHold);
    w().setActivity(K::perchedTop);
    EXPECT_EQ(w().conductor().phase(), MotionConductorPhase::idle);
}

TEST_F(ClipRequests, FirstRequestWhileFallingBuildsTheConductorInTheAir) {
    // A fresh world that falls before any request.
    world.reset();
    build();
    w().setActivity(K::falling);
    EXPECT_EQ(w().conductor().currentHub(), H::fallAir);
    EXPECT_TRUE(w().conductor().isAirborne());
}

}  // namespace
}  // namespace nappaw::test
