// The conductor box and the posture sync of the world: the conductor created in the world's
// posture, the hub mirror kept in step after activity and director changes, outside
// transitions cut part-way and the physical holds, over the real stage.
#include "WorldFixture.hpp"
#include "characters/CharacterDirector.hpp"
#include "motion/MotionConductor.hpp"
#include "motion/stage/PlaygroundMotionConductorBox.hpp"
#include "stage/Diz77ClipStage.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;
using PlanKind = Diz77ClipPlan::Kind;
using P = SeamlessInterruptPriority;
using H = MotionHub;

class ConductorSync : public WorldTest {
protected:
    void SetUp() override {
        addGraphClips();
        addClip("act.pat", 45);
        addClip("misc.cut", 30);  // a clip the motion graph does not know
        build();
    }
    MacStageHubMirror& mirror() { return w().conductorBox().adapter().hubMirror(); }
};

TEST_F(ConductorSync, TheFirstRequestWhileFallingCreatesTheConductorInTheAirAtFallAir) {
    w().setActivity(K::falling);  // the first use of the box
    EXPECT_EQ(w().conductor().currentHub(), H::fallAir);
    EXPECT_TRUE(w().conductor().isAirborne());
    EXPECT_EQ(mirror().currentHub(), H::fallAir);
}

struct HubCase {
    const char* name;
    K activity;
    bool facingLeft;
    std::optional<WindowRestPosture> perch;
    H hub;
};

class PostureHub : public ConductorSync, public ::testing::WithParamInterface<HubCase> {};

TEST_P(PostureHub, AnActivityChangeRecordsTheWorldsHubAndTheNextRequestBringsTheConductorThere) {
    const HubCase& c = GetParam();
    w().conductorBox();  // made in the starting posture: the change must reach it
    w().setFacingLeft(c.facingLeft);
    if (c.perch) {
        w().setActiveWindowPerch(
            WindowPerchAnchor{.windowID = 7, .windowRect = {100, 300, 600, 400}, .restPosture = *c.perch});
    }
    w().setActivity(c.activity);
    EXPECT_EQ(w().currentMotionHub(), c.hub);
    EXPECT_EQ(mirror().currentHub(), c.hub);
    w().applyConductorFacing();
    EXPECT_EQ(w().conductor().currentHub(), c.hub);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PostureHub,
    ::testing::Values(HubCase{"strollingLeft", K::windowStrolling, true, std::nullopt, H::standL},
                      HubCase{"strollingRight", K::windowStrolling, false, std::nullopt, H::standR},
                      HubCase{"lyingOnAWindow", K::windowPerched, true, WindowRestPosture::lying, H::curl},
                      HubCase{"sittingOnAWindow", K::windowPerched, true, WindowRestPosture::sitting, H::sit},
                      HubCase{"hanging", K::windowHanging, false, std::nullopt, H::hang},
                      HubCase{"falling", K::falling, true, std::nullopt, H::fallAir}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorldTest, ADirectorChangeWithoutClipsRecordsTheDozingCurlInTheMirror) {
    build();
    auto& mirror = w().conductorBox().adapter().hubMirror();
    ASSERT_EQ(mirror.currentHub(), H::sit);
    w().director().setPresence(PelkoPresence::dozing);
    ASSERT_TRUE(runUntil([&] { return w().director().state().value() == CharacterState::dozing; }));
    EXPECT_EQ(w().displayedCharacterState(), CharacterState::dozing);
    EXPECT_EQ(mirror.currentHub(), H::curl);
    EXPECT_TRUE(mirror.hasExternalDivergence());
}

TEST_F(ConductorSync, AnOutsidePlayTheStageNoLongerShowsGivesWayToTheWorldsPosture) {
    auto& box = w().conductorBox();
    box.stepWillShow("tr.sitToLoaf", false, false, false, std::nullopt);
    ASSERT_TRUE(mirror().activeLegacy());
    w().setFacingLeft(true);
    w().setActivity(K::windowStrolling);  // the stage is idle: the transition is over
    EXPECT_FALSE(mirror().activeLegacy());
    EXPECT_EQ(mirror().currentHub(), H::standL);
}

struct CutCase {
    double progress;
    H hub;
};

class TransitionCut : public ConductorSync, public ::testing::WithParamInterface<CutCase> {};

TEST_P(TransitionCut, ACutOutsideTransitionSettlesByHowFarItGot) {
    // The pet strolls facing right (standR); an outside sit → loaf transition starts and
    // another clip, unknown to the graph, cuts it.
    w().setFacingLeft(false);
    w().setActivity(K::windowStrolling);
    ASSERT_EQ(mirror().currentHub(), H::standR);
    auto& box = w().conductorBox();
    box.stepWillShow("tr.sitToLoaf", false, false, false, std::nullopt);
    ASSERT_TRUE(mirror().activeLegacy() && mirror().activeLegacy()->isTransition);
    EXPECT_EQ(mirror().currentHub(), H::standR);
    box.stepWillShow("misc.cut", false, false, false, GetParam().progress);
    EXPECT_EQ(mirror().currentHub(), GetParam().hub);
}

INSTANTIATE_TEST_SUITE_P(Table, TransitionCut,
                         ::testing::Values(CutCase{0.97, H::loaf}, CutCase{0.03, H::sit},
                                           CutCase{0.5, H::standR}));

class ScruffRelease : public ConductorSync, public ::testing::WithParamInterface<K> {};

TEST_P(ScruffRelease, TheScruffHoldIsReleasedByALaterActivity) {
    w().setActivity(K::scruffHeld);
    ASSERT_EQ(w().conductor().phase(), MotionConductorPhase::physicalHold);
    w().setActivity(GetParam());
    EXPECT_NE(w().conductor().phase(), MotionConductorPhase::physicalHold);
}

INSTANTIATE_TEST_SUITE_P(Table, ScruffRelease, ::testing::Values(K::perchedTop, K::groundPaused, K::falling),
                         [](const auto& info) { return std::string(caseName(info.param)); });

TEST_F(ConductorSync, ACatalogResyncRecordsTheWorldsHubUnlessTheConductorPlays) {
    w().setFacingLeft(false);
    w().setActivity(K::windowStrolling);
    // An outside play settled at once leaves the mirror at loaf; the resync puts the world's
    // posture back.
    w().conductorBox().stepWillShow("tr.sitToLoaf", false, true, false, std::nullopt);
    ASSERT_EQ(mirror().currentHub(), H::loaf);
    w().resyncConductorAfterCatalogChange();
    EXPECT_EQ(mirror().currentHub(), H::standR);
    EXPECT_FALSE(mirror().activeLegacy());
}

}  // namespace
}  // namespace nappaw::test
