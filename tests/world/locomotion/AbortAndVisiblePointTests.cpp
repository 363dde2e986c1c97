// Ending every locomotion at once, and where the pet is drawn while a guided clip or a
// foot-tracked walk clip carries it.
#include "GroundFixture.hpp"
#include "motion/MotionConductor.hpp"
#include "world/locomotion/Walks.hpp"
#include "world/presence/Presence.hpp"
#include "world/presence/DepartureRunOff.hpp"
#include "stage/Diz77ClipStage.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;
using Phase = Diz77ClipStage::Phase;

class Aborts : public GroundTest {
protected:
    // The manifest is filled before build(), as in the other set-ups here. The walk clip's loop
    // runs from frame 10 to 70 and covers 100 clip pixels, about 1.67 per frame.
    void SetUp() override {
        addV5GraphClips();
        addWalkClip("loco.walkR", true, 71, 10, 70, 100);
        unitGeometry();
        build();
    }
    // A plain sit-down through the conductor, shown on the stage.
    void sitDownPlaying() {
        // The settling flag is up as soon as playSitDown returns, but the stage reaches its
        // playing phase only as the loop runs. Tests that need a sit-down really under way must
        // wait for that phase, because an abort treats a flag over an idle stage differently.
        w().walksFamily().playSitDown(true);
        ASSERT_TRUE(w().locomotion().isSettlingSitDown);
        ASSERT_TRUE(runUntil([&] { return w().clipStage().phase().value() == Phase::playing; }));
    }
};

TEST_F(Aborts, EveryPartOfAWalkAndALeapIsCleared) {
    auto& loco = w().locomotion();
    // The state is set by hand, in a mix no real walk or leap would hold at once, so that a single
    // abort has to clear each field. A new locomotion field that must not survive an abort belongs
    // in this list too.
    loco.groundWalk = PlaygroundGroundWalk{};
    loco.leap = PetLeap{};
    loco.leapTarget = [] { return std::optional<Point>(Point{1, 2}); };
    loco.leapFinalTarget = [] { return std::optional<Point>(Point{3, 4}); };
    loco.hopDestination = PlaygroundHopDestination::floorThenReturn();
    loco.leapEndsHanging = true;
    loco.leapAnticipatingLanding = true;
    loco.leapPreStepFacing["jump.up.s"] = true;
    loco.guidedLandRecoilFired = true;
    loco.arrivalEntryPlaying = true;
    // This flag lives in the fall state and not in the locomotion state, yet the same call has to
    // drop it.
    w().fall().fallHoldActive = true;
    w().abortLocomotion(false);
    EXPECT_FALSE(loco.groundWalk);
    EXPECT_FALSE(loco.leap);
    EXPECT_FALSE(loco.leapTarget);  // a later leap step finds nothing to fly to
    EXPECT_FALSE(loco.leapFinalTarget);
    EXPECT_FALSE(loco.hopDestination);
    EXPECT_FALSE(loco.leapEndsHanging);
    EXPECT_FALSE(loco.leapAnticipatingLanding);
    EXPECT_TRUE(loco.leapPreStepFacing.empty());
    EXPECT_FALSE(loco.guidedLandRecoilFired);
    EXPECT_FALSE(loco.arrivalEntryPlaying);
    EXPECT_FALSE(w().fall().fallHoldActive);
}

// A walk-out whose clip has started, ended at once: the flag of the started clip goes too.
class AbortsWalkOut : public GroundTest {
protected:
    void SetUp() override {
        addV5GraphClips();
        addWalkClip("loco.walkR", true, 71, 10, 70, 100);
        addClip("w2", 60);
        Diz77ClipInfo& out = manifest.clipsByID.at("w2");
        out.walkStartEnd = 12;
        out.anchorX = 40;
        // Maps the walk-out slot to w2, so that the departure has a walk-out clip to start.
        manifest.slotMap[PetMotionSlot::walkOut] = "w2";
        unitGeometry();
        build();
    }
};

TEST_F(AbortsWalkOut, TheStartedWalkOutClipIsForgotten) {
    w().setActivity(K::groundPaused);
    // Just short of where the walk-out clip starts at the right edge (1440 - 40).
    w().setPetPos({1390, w().floorY()});
    w().presenceFamily().startWalkOut(PetDeviceKind::iphone, PetTravelReason::call, PlaygroundDepartureMode::normal);
    ASSERT_TRUE(w().activity().value().isDeparture());
    // Waits until the clip has started, since the flag would otherwise be false before the abort
    // and the last check would prove nothing.
    ASSERT_TRUE(runUntil([&] { return w().departureRunOffFamily().x2WalkOutClipStarted(); }, 1));
    w().abortLocomotion(false);
    EXPECT_FALSE(w().departureRunOffFamily().x2WalkOutClipStarted());
}

// The pet must stay where it was last drawn: (600, 500) plus (12, -30) gives (612, 470). The
// offset goes back to zero in the same call, or it would count twice once it is part of the
// position.
TEST_F(Aborts, AGuidedClipsDrawnOffsetIsFoldedIntoThePosition) {
    w().setPetPos({600, 500});
    auto& loco = w().locomotion();
    loco.leapGuidedFullClip = Diz77LeapKit::GuidedFullClip{};
    loco.leapGuidedRenderedOffset = {12, -30};
    w().abortLocomotion(false);
    EXPECT_EQ(w().petPos().value(), Point(612, 470));
    EXPECT_FALSE(loco.leapGuidedFullClip);
    EXPECT_EQ(loco.leapGuidedRenderedOffset, Point(0, 0));
}

// With true, the handoff point and the offset both survive for the caller. With false, the point
// becomes the position as it is and the offset is thrown away, so the pet ends at (300, 420) and
// not at (305, 425).
TEST_F(Aborts, AHandoffPointIsTakenUnlessTheCallerKeepsIt) {
    auto& loco = w().locomotion();
    loco.pendingGuidedHandoffTarget = Point{300, 420};
    loco.leapGuidedRenderedOffset = {5, 5};
    w().abortLocomotion(true);
    EXPECT_EQ(loco.pendingGuidedHandoffTarget, std::optional<Point>(Point{300, 420}));
    EXPECT_EQ(loco.leapGuidedRenderedOffset, Point(5, 5));
    w().abortLocomotion(false);
    EXPECT_FALSE(loco.pendingGuidedHandoffTarget);
    EXPECT_EQ(w().petPos().value(), Point(300, 420));
    EXPECT_EQ(loco.leapGuidedRenderedOffset, Point(0, 0));
}

// An abort leaves the settling flag and the plan alone while the stage is busy with the sit-down.
TEST_F(Aborts, ASitDownUnderWayKeepsPlaying) {
    sitDownPlaying();
    w().abortLocomotion(false);
    EXPECT_TRUE(w().locomotion().isSettlingSitDown);
    EXPECT_TRUE(w().clipStage().activePlan());
    EXPECT_NE(w().clipStage().phase().value(), Phase::idle);
}

// Here the flag is set without a clip, so no clip end would ever take it down; the abort does it.
TEST_F(Aborts, ASitDownFlagWithAnIdleStageIsCleared) {
    w().locomotion().isSettlingSitDown = true;
    ASSERT_EQ(w().clipStage().phase().value(), Phase::idle);
    w().abortLocomotion(false);
    EXPECT_FALSE(w().locomotion().isSettlingSitDown);
}

// Falling overrides the exception for a sit-down under way. The flag drops at once, while the plan
// may need some loop time to leave the stage, hence the wait.
TEST_F(Aborts, AFallingPetAlwaysStopsTheLocomotionPlan) {
    w().setActivity(K::falling);
    sitDownPlaying();
    w().abortLocomotion(false);
    EXPECT_FALSE(w().locomotion().isSettlingSitDown);
    EXPECT_TRUE(runUntil([&] { return !w().clipStage().activePlan(); }, 1));
}

// The first abort finds nothing to end and leaves the tilt at 5. The ground walk then gives the
// second one something to clear, and that resets the tilt to 0.
TEST_F(Aborts, TheBodyTransformResetsOnlyWhenSomethingMoved) {
    w().setPerchProceduralTilt(5);
    w().abortLocomotion(false);
    EXPECT_EQ(w().perchProceduralTilt().value(), 5);
    w().locomotion().groundWalk = PlaygroundGroundWalk{};
    w().abortLocomotion(false);
    EXPECT_EQ(w().perchProceduralTilt().value(), 0);
}

// ---- the visible point ----

TEST_F(Aborts, WithNothingMovingThePetIsDrawnAtItsPosition) {
    w().setPetPos({640, 480});
    EXPECT_EQ(w().visibleFootPoint(), Point(640, 480));
}

// The offset is added only for drawing: 640 - 8 = 632 and 480 - 20 = 460.
TEST_F(Aborts, AGuidedClipDrawsThePetAtItsRenderedOffset) {
    w().setPetPos({640, 480});
    w().locomotion().leapGuidedFullClip = Diz77LeapKit::GuidedFullClip{};
    w().locomotion().leapGuidedRenderedOffset = {-8, -20};
    EXPECT_EQ(w().visibleFootPoint(), Point(632, 460));
}

class FootTrackedWalk : public GroundTest {};

TEST_F(FootTrackedWalk, AWalkClipWithAFootTrackDrawsThePetOnItsFeet) {
    addV5GraphClips();
    auto& clip = addWalkClip("loco.walkR", true, 71, 10, 70, 100);
    // Both entries are the same, so the expected offset does not depend on which of the two frames
    // is showing when the test reads it.
    clip.footTrack = Diz77ClipInfo::FootTrack{.startFrame = 0, .stride = 1, .dx = {6, 6}, .dy = {-3, -3}};
    unitGeometry();
    build();
    w().setActivity(K::sedentaryStretchPrep);  // no frame step moves the pet
    w().setPetPos({800, w().floorY()});
    ASSERT_TRUE(w().walksFamily().startGroundWalk({.targetX = 400, .skipStandUp = true}));
    // The activity does not step the walk, so the predicate does it on each pass, with the loop's
    // own clock. The foot offset is checked only once the walk is marked as placed.
    ASSERT_TRUE(runUntil([&] {
        w().walksFamily().stepGroundWalk(loop.uptimeSeconds());
        return w().locomotion().groundWalk && w().locomotion().groundWalk->placed;
    }));
    const Point p = w().petPos().value();
    // Walking left, the right-facing clip is mirrored: its foot offset too.
    EXPECT_EQ(w().visibleFootPoint(), Point(p.x - 6, p.y - 3));
    // Without the walk the pet is drawn at its position again.
    w().abortLocomotion(false);
    EXPECT_EQ(w().visibleFootPoint(), w().petPos().value());
}

}  // namespace
}  // namespace nappaw::test
