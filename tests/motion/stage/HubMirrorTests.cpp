/*
 * Checks how the pet's hub and facing are tracked while clips outside the conductor play, and how
 * that record gets back to the conductor. The StageHubMirror tests feed steps straight into a
 * mirror: a transition stays open until it is finished by name or settled by the next step. The
 * LegacySync tests add a conductor, an adapter and the fake stage, where a sync takes effect once
 * the mirror has diverged and the conductor's own clip is not playing.
 */
#include "AdapterFixture.hpp"
#include "motion/MotionGraphLookups.hpp"

using namespace nappaw;
using namespace nappaw::test;
using H = MotionHub;

TEST(StageHubMirror, GraphLookups) {
    using Ends = std::optional<std::pair<H, H>>;
    // With the flag set, standL and standR change places while sit stays: tr.sitToStandR then ends
    // in standL. A clip that is no transition, such as idle.sit.a, has no endpoints.
    EXPECT_EQ(MotionGraphData::endpoints("tr.sitToStandR", true), (Ends{{H::sit, H::standL}}));
    EXPECT_EQ(MotionGraphData::endpoints("tr.standLToSit", true), (Ends{{H::standR, H::sit}}));
    EXPECT_EQ(MotionGraphData::endpoints("sittostand", false), (Ends{{H::sit, H::standL}}));
    EXPECT_EQ(MotionGraphData::endpoints("idle.sit.a", false), std::nullopt);
    EXPECT_EQ(MotionGraphData::restingHub("idle.stand", false), H::standR);
    EXPECT_EQ(MotionGraphData::restingHub("idle.stand", true), H::standL);
    EXPECT_EQ(MotionGraphData::restingHub("jump.up.s", false), std::nullopt);
    // The first hub must be known, and then agreement with either of the other two is enough.
    // Three unknowns or a lone first hub do not match.
    EXPECT_FALSE(MacStageHubMirror::hubMatches(std::nullopt, H::sit, H::sit));
    EXPECT_TRUE(MacStageHubMirror::hubMatches(H::sit, std::nullopt, H::sit));
    EXPECT_TRUE(MacStageHubMirror::hubMatches(H::sit, H::sit, std::nullopt));
    EXPECT_FALSE(MacStageHubMirror::hubMatches(H::sit, std::nullopt, std::nullopt));
}

TEST(StageHubMirror, RecordsRestingPosesAndFinishesTransitions) {
    MacStageHubMirror mirror(H::sit, false);
    // The hub decides the facing: standL records the pet as facing left although the flag passed
    // is false.
    mirror.recordLegacyPlay(H::standL, false);
    EXPECT_EQ(mirror.currentHub(), H::standL);
    EXPECT_TRUE(mirror.recordedFacingLeft());
    EXPECT_TRUE(mirror.hasExternalDivergence());
    // Adopting the conductor's state closes the divergence, and recording the very same pose
    // afterwards does not open it again.
    mirror.adoptConductorState(H::standL, true);
    mirror.recordLegacyPlay(H::standL, true);
    EXPECT_FALSE(mirror.hasExternalDivergence());

    // The same transition is finished once back at its start and once at its end. Until then
    // currentHub stays at sit, the hub it left.
    for (const bool atOrigin : {true, false}) {
        MacStageHubMirror m(H::sit, true);
        m.recordExternalStep({.clipID = "tr.sitToStandR", .worldFacingLeft = false});
        ASSERT_TRUE(m.activeLegacy());
        EXPECT_TRUE(m.activeLegacy()->isTransition);
        EXPECT_EQ(m.currentHub(), H::sit);
        // The name of another clip must not close the open transition; a late end report would
        // otherwise move the pet to the wrong hub.
        m.finishLegacyPlay("other", atOrigin);
        EXPECT_TRUE(m.activeLegacy());
        m.finishLegacyPlay("tr.sitToStandR", atOrigin);
        EXPECT_EQ(m.currentHub(), atOrigin ? H::sit : H::standR);
        // The mirror began facing left, so false here shows that the facing came from the finished
        // step.
        if (!atOrigin) {
            EXPECT_FALSE(m.recordedFacingLeft());
        }
        EXPECT_FALSE(m.activeLegacy());
    }
}

// Standing has a hub for each side, so turning round moves standR to standL. Sit has one hub for
// both sides, and just the recorded facing changes.
TEST(StageHubMirror, FacingChangesOutsideTheConductor) {
    MacStageHubMirror stand(H::standR, false);
    stand.noteFacingChange(true, false);
    EXPECT_EQ(stand.currentHub(), H::standL);
    EXPECT_EQ(stand.lastMirror(), true);

    MacStageHubMirror sit(H::sit, false);
    sit.noteFacingChange(true, false);
    EXPECT_EQ(sit.currentHub(), H::sit);
    EXPECT_TRUE(sit.recordedFacingLeft());

    // A resting outside clip turned round rests on the other side.
    MacStageHubMirror resting(H::sit, false);
    resting.recordExternalStep({.clipID = "idle.stand", .worldFacingLeft = false});
    EXPECT_EQ(resting.currentHub(), H::standR);
    resting.noteFacingChange(true, false);
    EXPECT_EQ(resting.currentHub(), H::standL);
    EXPECT_TRUE(resting.activeLegacy()->mirror);

    // During an outside transition the facing waits for its end.
    MacStageHubMirror moving(H::sit, false);
    moving.recordExternalStep({.clipID = "tr.sitToStandR", .worldFacingLeft = false});
    moving.noteFacingChange(true, false);
    EXPECT_FALSE(moving.recordedFacingLeft());
}

// Each row opens sit to standR and then shows another outside clip before the first was finished.
// What the next step says about the outgoing one decides where the pet is taken to be.
TEST(StageHubMirror, OutsideClipsSettleOpenTransitions) {
    struct Case {
        const char* name;
        MacStageHubMirror::ExternalStep next;
        H expected;
    };
    // A continued plan means the transition ran through, giving standR. Otherwise progress
    // decides: 0.96 or 1.4 counts as arrived, while 0.02, 0.5 or no value leaves sit. A next clip
    // with a hub of its own overrides this, as act.groom does with sit.
    const Case cases[] = {
        {"continuing plan", {.clipID = "jump.up.s", .continuesPreviousPlan = true}, H::standR},
        {"a resting clip puts the pet in its hub", {.clipID = "act.groom", .continuesPreviousPlan = true}, H::sit},
        {"next clip rests where it ended", {.clipID = "idle.stand"}, H::standR},
        {"progress near the end", {.clipID = "jump.up.s", .outgoingProgress = 0.96}, H::standR},
        {"progress beyond the end", {.clipID = "jump.up.s", .outgoingProgress = 1.4}, H::standR},
        {"barely started", {.clipID = "jump.up.s", .outgoingProgress = 0.02}, H::sit},
        {"midway stays", {.clipID = "jump.up.s", .outgoingProgress = 0.5}, H::sit},
        {"no progress stays", {.clipID = "jump.up.s"}, H::sit},
        {"held clip settles at once", {.clipID = "hang.drop", .outgoingProgress = 0.5}, H::fallAir},
    };
    for (const auto& c : cases) {
        MacStageHubMirror mirror(H::sit, false);
        mirror.recordExternalStep({.clipID = "tr.sitToStandR", .worldFacingLeft = false});
        mirror.recordExternalStep(c.next);
        EXPECT_EQ(mirror.currentHub(), c.expected) << c.name;
        // Divergence holds even in the rows that end in sit, where the conductor's hub and the
        // mirror's look the same.
        EXPECT_TRUE(mirror.hasExternalDivergence()) << c.name;
    }
}

using LegacySync = AdapterFixture;

TEST_F(LegacySync, BringsTheConductorInLineOnlyWhenTheMirrorDiverges) {
    make(H::sit);
    // In line: nothing happens.
    adapter->syncLegacyStage({.hub = H::sit, .facingLeft = false});
    EXPECT_TRUE(logLines.empty());

    // An outside play turned the pet round and stood it up; its plan still plays.
    stage->playOutside();
    // The clip faces right by itself but the world shows it facing left, so it plays mirrored and
    // ends in standL instead of standR.
    adapter->hubMirror().recordExternalStep({.clipID = "tr.sitToStandR", .nativeFacingLeft = false, .worldFacingLeft = true});
    adapter->hubMirror().finishLegacyPlay("tr.sitToStandR", false);
    // The state passed in still says sit, yet the conductor ends up in standL: the mirror's record
    // of the outside clip outweighs it.
    adapter->syncLegacyStage({.hub = H::sit, .facingLeft = true});
    EXPECT_EQ(logLines, std::vector<std::string>{"conductor: stop reason=syncLegacyStage"});
    EXPECT_EQ(conductor->currentHub(), H::standL);
    EXPECT_TRUE(conductor->facingLeft());
    EXPECT_FALSE(adapter->hubMirror().hasExternalDivergence());
    // The conductor logs a stop, but the stage must not be cleared, or the outside clip still on
    // screen would vanish.
    EXPECT_TRUE(std::find(stage->calls.begin(), stage->calls.end(), "clearConductorOwnership") == stage->calls.end());

    // A held pet puts the conductor into its physical hold.
    stage->stagePhase = Diz77ClipStagePhase::idle;
    stage->videoVisible = false;
    adapter->syncLegacyStage({.hub = H::standL, .facingLeft = true, .held = true});
    EXPECT_EQ(conductor->phase(), MotionConductorPhase::physicalHold);
}

TEST_F(LegacySync, LeavesTheConductorAloneWhileItsOwnClipPlays) {
    make(H::sit);
    conductor->goTo(H::standR, SeamlessInterruptPriority::user);
    const auto lines = logLines.size();
    // Hub, facing and explicit pose all differ from the conductor's, so any of them slipping
    // through would show as a new log line or a changed phase.
    adapter->syncLegacyStage({.hub = H::loaf, .facingLeft = true, .explicitPose = MacLegacyStageState::Pose{H::loaf, true}});
    EXPECT_EQ(logLines.size(), lines);
    EXPECT_EQ(conductor->phase(), MotionConductorPhase::transitioning);
}

TEST_F(LegacySync, FacingChangesGoToTheConductorOnlyForItsCallerPlannedClips) {
    make(H::standR);
    // The fake stage starts a caller-planned action only if its key is registered beforehand.
    stage->registeredKeys = {"planned.1"};
    conductor->perform(MotionAction::fromSegments(
                           "planned.1", {MotionClipSegment{.clipID = "walk", .fromHub = H::standR, .toHub = H::standR}},
                           false),
                       SeamlessInterruptPriority::user);
    // While the caller-planned clip plays, the conductor takes the turn itself, from standR to
    // standL, and the mirror hears nothing.
    adapter->applyFacingChange(true, false);
    EXPECT_EQ(conductor->currentHub(), H::standL);
    EXPECT_EQ(adapter->hubMirror().lastMirror(), std::nullopt);

    // Once the stage is idle the clip no longer counts as playing, so the next turn goes to the
    // mirror instead.
    stage->stagePhase = Diz77ClipStagePhase::idle;
    adapter->applyFacingChange(false, false);
    EXPECT_EQ(adapter->hubMirror().lastMirror(), false);
}
