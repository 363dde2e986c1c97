// Ground walks through the real conductor and clip stage, playing made-up movies in virtual
// time: stand up, walk the gait loop, sit down, and end exactly at the planned x.
#include "world/locomotion/GroundFixture.hpp"
#include "characters/PetMotionSlot.hpp"
#include "platform/MovieAsset.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/locomotion/Walks.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;
using WalkPhase = PlaygroundGroundWalk::Phase;
using Step = PlaygroundWorld::GroundWalkStep;

// Walks on the v5 clips, driven by calling stepGroundWalk by hand and advancing the virtual clock
// one sixtieth of a second at a time.
class GroundWalks : public GroundTest {
protected:
    void SetUp() override {
        // The manifest must be complete before build(). The gait covers 100 points in its loop
        // from frame 10 to 70.
        addV5GraphClips();
        addWalkClip("loco.walkR", true, 71, 10, 70, 100);
        unitGeometry();
        build();
        // A pet resting on the floor, shown by its still art.
        w().setActivity(K::sedentaryStretchPrep);  // no frame step moves the pet
        // Start point of the sums below: a target of 500 means 300 points to the left, unless a
        // test places the pet elsewhere.
        w().setPetPos({800, w().floorY()});
    }
};

TEST_F(GroundWalks, AWalkToASpotStandsUpWalksSitsDownAndEndsExactlyThere) {
    ASSERT_TRUE(w().walksFamily().startGroundWalk({.targetX = 500, .sitsAtEnd = true}));
    // Copied, not referenced, because the world drops its walk once the sit-down has finished.
    const PlaygroundGroundWalk planned = *w().locomotion().groundWalk;
    EXPECT_EQ(planned.phase, WalkPhase::standingUp);
    EXPECT_TRUE(planned.leftward);
    EXPECT_TRUE(planned.sitsAtEnd);
    EXPECT_EQ(planned.walkEndX, std::optional<double>(500));
    EXPECT_DOUBLE_EQ(planned.finalX, 500);
    EXPECT_EQ(planned.cycles, 0);  // a newer gait ends by position

    ASSERT_EQ(walkToTheEnd(), Step::finished);
    EXPECT_EQ(phasesSeen, (std::vector{WalkPhase::standingUp, WalkPhase::walking, WalkPhase::sittingDown}));
    EXPECT_FALSE(w().locomotion().groundWalk);
    // Compared without a tolerance: the pet must be put on the planned x itself, not left where
    // the last video frame brought it.
    EXPECT_EQ(w().petPos().value().x, 500);
    EXPECT_EQ(logCount("起片 locomotion tr.sitToStandR"), 1);
    // The range starts at frame 0 because a v5 gait plays its lead-in before the loop. One start
    // is logged although 300 points need about three loops, so looping must not restart the clip.
    EXPECT_EQ(logCount("起片 locomotion loco.walkR[0…末]"), 1);
    EXPECT_EQ(logCount("起片 locomotion tr.standLToSit"), 1);
}

TEST_F(GroundWalks, ThePetMovesTowardsTheTargetFrameByFrameAndEasesDownToTheFloor) {
    // Starting 6 points above the floor gives the walk a height to lose; the last check needs y to
    // be exactly on the floor.
    w().setPetPos({800, w().floorY() - 6});
    ASSERT_TRUE(w().walksFamily().startGroundWalk({.targetX = 400, .sitsAtEnd = true}));
    double lastX = w().petPos().value().x;
    int movingFrames = 0;
    // At most 20 seconds of virtual time, so a walk that hangs fails the checks below instead of
    // looping forever.
    for (int i = 0; i < 60 * 20; ++i) {
        const Step step = w().walksFamily().stepGroundWalk(loop.uptimeSeconds());
        const Point p = w().petPos().value();
        // Going left, x may not grow from one frame to the next, and the line below rules out
        // overshooting the target, even for a single frame.
        EXPECT_LE(p.x, lastX + 1e-9) << "frame " << i;
        EXPECT_GE(p.x, 400 - 1e-9);
        if (p.x < lastX) ++movingFrames;
        lastX = p.x;
        if (step != Step::running) break;
        loop.advance(1.0 / 60);
    }
    // A jump to the target would count as one moving frame, so more than ten shows gradual travel.
    EXPECT_GT(movingFrames, 10);  // it walked, it did not jump
    EXPECT_EQ(w().petPos().value().x, 400);
    EXPECT_DOUBLE_EQ(w().petPos().value().y, w().floorY());
}

TEST_F(GroundWalks, AWalkToTheRightSitsDownWithTheRightClip) {
    w().setPetPos({300, w().floorY()});
    // From 300 to 650 the walk goes right, which selects the other sit-down clip and leaves the
    // pet facing right.
    ASSERT_TRUE(w().walksFamily().startGroundWalk({.targetX = 650, .sitsAtEnd = true}));
    EXPECT_FALSE(w().locomotion().groundWalk->leftward);
    ASSERT_EQ(walkToTheEnd(), Step::finished);
    EXPECT_EQ(w().petPos().value().x, 650);
    EXPECT_EQ(logCount("起片 locomotion tr.standRToSit"), 1);
    EXPECT_FALSE(w().facingLeft().value());
}

TEST_F(GroundWalks, AWalkWithoutASitDownStandsAndHolds) {
    // skipStandUp enters the walking phase at once, which is why no stand-up clip is logged at the
    // end.
    ASSERT_TRUE(w().walksFamily().startGroundWalk({.targetX = 600, .skipStandUp = true}));
    EXPECT_EQ(w().locomotion().groundWalk->phase, WalkPhase::walking);
    ASSERT_EQ(walkToTheEnd(), Step::finished);
    // Without a sit-down the finished walk stays in place as holding. Further steps keep answering
    // finished, not gone, until the owner replaces or aborts it.
    ASSERT_TRUE(w().locomotion().groundWalk);
    EXPECT_EQ(w().locomotion().groundWalk->phase, WalkPhase::holding);
    EXPECT_EQ(w().petPos().value().x, 600);
    EXPECT_EQ(w().walksFamily().stepGroundWalk(loop.uptimeSeconds()), Step::finished);  // the owner moves on
    EXPECT_EQ(logCount("起片 locomotion tr.sitToStandR"), 0);
}

TEST_F(GroundWalks, AWalkWithoutATargetGoesOnUntilItsOwnerEndsIt) {
    // With no target there is no end x, so the direction comes from leftwardWhenNoTarget and
    // neither position nor loop count can finish the walk.
    ASSERT_TRUE(w().walksFamily().startGroundWalk({.leftwardWhenNoTarget = false, .skipStandUp = true}));
    EXPECT_FALSE(w().locomotion().groundWalk->walkEndX);
    for (int i = 0; i < 60 * 5; ++i) {
        ASSERT_EQ(w().walksFamily().stepGroundWalk(loop.uptimeSeconds()), Step::running);
        loop.advance(1.0 / 60);
    }
    EXPECT_GT(w().petPos().value().x, 800);
    // Aborting removes the walk, and the next step reports gone rather than finished, so an owner
    // can tell the two apart.
    w().abortLocomotion(false);
    EXPECT_EQ(w().walksFamily().stepGroundWalk(loop.uptimeSeconds()), Step::gone);
}

TEST_F(GroundWalks, AGaitClipThatNeverShowsAbortsTheWalkAfterTwoSeconds) {
    // The failure is registered before the walk starts, so the gait movie cannot open and the
    // walking phase has no picture.
    movies.failOpening("/clips/loco.walkR.mov", MovieError::unreadable);
    ASSERT_TRUE(w().walksFamily().startGroundWalk({.targetX = 500, .skipStandUp = true}));
    // Stays at -1 if the walk is not given up within four seconds, which then fails the lower
    // bound.
    double goneAt = -1;
    const double start = loop.uptimeSeconds();
    for (int i = 0; i < 60 * 4; ++i) {
        if (w().walksFamily().stepGroundWalk(loop.uptimeSeconds()) == Step::gone) {
            goneAt = loop.uptimeSeconds() - start;
            break;
        }
        loop.advance(1.0 / 60);
    }
    EXPECT_GT(goneAt, 2.0);
    // The margin of 0.1 seconds allows about six frames after the two-second limit.
    EXPECT_LT(goneAt, 2.1);
    EXPECT_FALSE(w().locomotion().groundWalk);
}

TEST_F(GroundWalks, UnderReduceMotionNoWalkStartsAndTheOwnerMovesThePetItself) {
    reduceMotion.set(true);
    EXPECT_FALSE(w().walksFamily().startGroundWalk({.targetX = 500, .sitsAtEnd = true}));
    EXPECT_FALSE(w().locomotion().groundWalk);
    EXPECT_EQ(w().walksFamily().stepGroundWalk(loop.uptimeSeconds()), Step::gone);
    // A refused walk must leave the position alone, because the owner now does the moving.
    EXPECT_EQ(w().petPos().value().x, 800);
}

TEST_F(GroundWalks, AWalkTooShortForTheGaitDoesNotStart) {
    // From 800 this is a travel of 10 points, also far below half of the 100-point cycle.
    EXPECT_FALSE(w().walksFamily().startGroundWalk({.targetX = 790}));  // under 0.3 body
    EXPECT_FALSE(w().locomotion().groundWalk);
}

TEST_F(GroundWalks, ATransitionShiftMovesTheWalksOriginUnlessItWasCounted) {
    // The walk is put in place by hand to test the shift alone, with the gait id matching the clip
    // named as the one that follows.
    PlaygroundGroundWalk walk;
    walk.phase = WalkPhase::walking;
    walk.gait.clipID = "loco.walkR";
    walk.originX = 800;
    w().locomotion().groundWalk = walk;
    w().clipStage().onTransitionEndShift("tr.sitToStandR", 10, std::string("loco.walkR"));
    EXPECT_EQ(w().petPos().value().x, 810);
    EXPECT_EQ(w().locomotion().groundWalk->originX, 810);

    // The flag says the origin already contains the shift. Applying it again would carry the pet
    // to 820 and count the same 10 points twice.
    w().locomotion().groundWalk->originIncludesTransitionShift = true;
    w().clipStage().onTransitionEndShift("tr.sitToStandR", 10, std::string("loco.walkR"));
    EXPECT_EQ(w().petPos().value().x, 810);
}

// ---- the older clip library: the walk counts its gait loops ----

class OlderGroundWalks : public GroundTest {
protected:
    void SetUp() override {
        addClip("sittostand", 60);
        addClip("standtosit", 40);
        addWalkClip("walk", false, 60, 10, 50, 100);
        // The older clips are reached through slots, so these entries are what connects the walk
        // to its stand-up, sit-down and gait.
        manifest.slotMap[PetMotionSlot::standUp] = "sittostand";
        manifest.slotMap[PetMotionSlot::sitDown] = "standtosit";
        manifest.slotMap[PetMotionSlot::walkLegacy] = "walk";
        unitGeometry();
        build();
        params->setDebugMotionLibraryOverride(MotionLibraryVersion::v4);
        w().setActivity(K::sedentaryStretchPrep);  // no frame step moves the pet
        w().setPetPos({800, w().floorY()});
    }
};

TEST_F(OlderGroundWalks, WholeCyclesCarryThePetToItsSpot) {
    ASSERT_TRUE(w().walksFamily().startGroundWalk({.targetX = 500, .sitsAtEnd = true}));
    const PlaygroundGroundWalk planned = *w().locomotion().groundWalk;
    // 300 points over a cycle of 100 give exactly three loops, so the stride needs no stretching.
    EXPECT_EQ(planned.cycles, 3);
    EXPECT_DOUBLE_EQ(planned.stride, 1);
    // The three loops end near the spot: the last placement is a small correction.
    double largestStep = 0;
    double lastX = w().petPos().value().x;
    Step step = Step::running;
    for (int i = 0; i < 60 * 20 && step == Step::running; ++i) {
        // The phase is recorded before the step; otherwise a phase that ends within the first step
        // would be missed.
        if (const auto& walk = w().locomotion().groundWalk;
            walk && (phasesSeen.empty() || phasesSeen.back() != walk->phase)) {
            phasesSeen.push_back(walk->phase);
        }
        step = w().walksFamily().stepGroundWalk(loop.uptimeSeconds());
        largestStep = std::max(largestStep, std::abs(w().petPos().value().x - lastX));
        lastX = w().petPos().value().x;
        loop.advance(1.0 / 60);
    }
    ASSERT_EQ(step, Step::finished);
    // The loop covers 100 points in 40 frames, about 2.5 a frame. A limit of 15 leaves room for
    // the final correction but catches a lost or doubled loop, which would show as a jump of about
    // 100.
    EXPECT_LT(largestStep, 15);
    EXPECT_EQ(phasesSeen, (std::vector{WalkPhase::standingUp, WalkPhase::walking, WalkPhase::sittingDown}));
    EXPECT_EQ(w().petPos().value().x, 500);
    EXPECT_EQ(logCount("起片 locomotion sittostand"), 1);
    // The older gait starts straight at its loop start, frame 10, with no lead-in.
    EXPECT_EQ(logCount("起片 locomotion walk[10…末]"), 1);
    EXPECT_EQ(logCount("起片 locomotion standtosit"), 1);
}

// ---- a gait that covers no ground ----

class ZeroCycleWalks : public GroundTest {};

TEST_F(ZeroCycleWalks, AGaitOfZeroScaleIsRefusedInsteadOfDividedBy) {
    addV5GraphClips();
    // A scale of 0 makes the cycle 0 points long, so dividing the travel by it would give no
    // usable loop count.
    addWalkClip("walk", false, 71, 10, 70, 100).scale = 0;
    manifest.slotMap[PetMotionSlot::walkLegacy] = "walk";
    unitGeometry();
    build();
    params->setDebugMotionLibraryOverride(MotionLibraryVersion::v4);
    w().setActivity(K::sedentaryStretchPrep);  // no frame step moves the pet
    w().setPetPos({800, w().floorY()});
    // The gait itself is found, which proves that the refusal below comes from planning and not
    // from a missing clip.
    ASSERT_TRUE(w().walksFamily().currentWalkGait());
    EXPECT_FALSE(w().walksFamily().startGroundWalk({.targetX = 400, .skipStandUp = true}));
    EXPECT_FALSE(w().locomotion().groundWalk);
    EXPECT_EQ(w().petPos().value().x, 800);
}

}  // namespace
}  // namespace nappaw::test
