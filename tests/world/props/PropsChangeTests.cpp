// The world's answer to a changed selection, and the enclosure mask of a visited prop.
#include <gtest/gtest.h>

#include <string>

#include "props/MacPropEnclosureClip.hpp"
#include "props/MacPropPlacement.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/props/PlaygroundPropEnclosurePhase.hpp"
#include "world/props/TreeBall.hpp"
#include "PropWorldFixture.hpp"
#include "world/props/Props.hpp"

namespace nappaw {
namespace {

using test::PropWorldTest;
using K = PlaygroundActivity::Kind;
using VisitPhase = PlaygroundPropVisitSession::Phase;

// Base of the selection tests. Its helpers put the world straight into a visit state, so a test
// can call setProps at an exact moment of a visit without playing the way there.
class PropsChange : public PropWorldTest {
protected:
    MacPropSelection withTree(std::string id) const {
        MacPropSelection s = w().props().value();
        s.treeID = std::move(id);
        return s;
    }
    // A const view of the world for withTree. Declaring it hides the inherited w(), so the using
    // line after it is needed to keep that one callable as well.
    const PlaygroundWorld& w() const { return *world; }
    using PropWorldTest::w;
    // Returns a copy, which stays valid after the next setProps. An id that is not placed fails
    // the test and gives an empty placement, which has no usable rest.
    MacPropPlacement placed(std::string_view id) {
        for (const auto& p : w().propsFamily().propPlacements())
            if (p.id == id) return p;
        ADD_FAILURE() << "not placed: " << id;
        return {};
    }
    // The pet's position is its centre, with the feet 0.44 of its size lower. For a 104 pt pet and
    // a lift of 16 the rest point is 45.76 + 16 = 61.76 pt above the prop's bottom edge. The prop
    // must have a rest.
    Point restPointOf(const MacPropPlacement& p) {
        return {p.rect.midX(), p.rect.maxY() - 0.44 * w().petSize() - p.rest->lift};
    }
    // The pet resting in (or at another phase of a visit to) a placed prop.
    void visit(std::string_view id, VisitPhase phase) {
        // The prop must already be placed through setProps, since both the session's rest point
        // and the pet's position come from its placement. No leg is started here; tests of a walk
        // or leap set the locomotion themselves.
        const MacPropPlacement p = placed(id);
        w().setActivity(K::propVisit);
        PlaygroundPropVisitSession session;
        session.phase = phase;
        session.propID = std::string(id);
        session.restPoint = restPointOf(p);
        session.rest = *p.rest;
        w().propsFamily().propVisitSession() = session;
        w().setPetPos(restPointOf(p));
    }
};

// The two checks bracket the end of the squash: 0.10 s after the change it still holds, at 0.12 s
// it is over.
TEST_F(PropsChange, NewTreeSquashesAPerchedPetForElevenHundredthsOfASecond) {
    w().setActivity(K::perchedTop);
    w().setProps(withTree("tree2"));
    EXPECT_TRUE(w().settleSquash().value());
    loop.advance(0.10);
    EXPECT_TRUE(w().settleSquash().value());
    loop.advance(0.02);
    EXPECT_FALSE(w().settleSquash().value());
}

TEST_F(PropsChange, WandAloneChangesNothingHere) {
    w().setActivity(K::perchedTop);
    // A marker value: if the change reset the brush detector, this point would be gone.
    w().touch().treeBallBrushDetector.lastPoint = Point{1, 2};
    MacPropSelection s = w().props().value();
    s.wandID = "wand1";
    w().setProps(s);
    EXPECT_FALSE(w().settleSquash().value());
    EXPECT_EQ(w().touch().treeBallBrushDetector.lastPoint, (Point{1, 2}));
}

TEST_F(PropsChange, TreeWithABallKeepsTheSwingAndDropsOnlyTheStroke) {
    // Going to tree2 first proves that it has no ball, which the last step of this test depends
    // on.
    w().setProps(withTree("tree2"));
    ASSERT_TRUE(w().resolvedTreeFurniture());
    ASSERT_FALSE(w().resolvedTreeFurniture()->ballAssetName) << "tree2 has no ball";
    w().setProps(withTree("tree1"));
    ASSERT_TRUE(w().resolvedTreeFurniture()->ballAssetName);
    // The kick has to come after the return to tree1, because a change to a tree without a ball
    // puts the pendulum to rest.
    w().treeBallFamily().kickTreeBall(3);
    w().touch().treeBallBrushDetector.lastPoint = Point{1, 2};
    w().setProps(withTree("tree1-copy-that-falls-back"));  // unknown: the default tree, with its ball
    // The stroke is dropped although the new tree has a ball too, while the pendulum keeps
    // swinging.
    EXPECT_EQ(w().touch().treeBallBrushDetector, TreeBallBrushDetector{});
    EXPECT_TRUE(w().treeBallFamily().treePhysics().treeBallPendulum.isActive);
    // To a tree without a ball: the whole ball state rests.
    w().setProps(withTree("tree2"));
    EXPECT_FALSE(w().treeBallFamily().treePhysics().treeBallPendulum.isActive);
    EXPECT_EQ(w().treeBallFamily().treeBallAngleDegrees().value(), 0);
}

TEST_F(PropsChange, DuringAPropDragTheHitGeometryFollowsAtMostThirtyTimesASecond) {
    w().setProps(selecting("mat2", {"crate"}));
    // Runs the flush left over from placing the props, so that it is not counted for the first
    // move.
    loop.runPending();
    w().propsFamily().setPropDragStart("crate");
    // Makes one change of the crate's place and returns how many hit geometry flushes that change
    // alone caused.
    auto moveCrate = [&](double nx) {
        MacPropSelection s = w().props().value();
        s.accessoryX["crate"] = nx;
        const int before = hitFlushes;
        w().setProps(s);
        loop.runPending();
        return hitFlushes - before;
    };
    EXPECT_EQ(moveCrate(0.30), 1);
    loop.advance(0.01);
    EXPECT_EQ(moveCrate(0.31), 0);
    // Now 0.01 + 0.03 = 0.04 s have passed since the first flush, more than the 1/30 s (about
    // 0.033 s) between two flushes. The change at 0.01 s came too early.
    loop.advance(0.03);
    EXPECT_EQ(moveCrate(0.32), 1);
    w().propsFamily().setPropDragStart(std::nullopt);
    // No time has passed since the flush before, so during a drag this change would have been held
    // back.
    EXPECT_EQ(moveCrate(0.33), 1);  // no drag: every change
}

// One shift of the mat in points, with its sign for the direction, and whether the resting pet
// goes along.
struct RestMoveCase {
    const char* name;
    double shiftPt;
    bool petFollows;
};

// GoogleTest prints the case by its name in failure messages instead of dumping its bytes.
void PrintTo(const RestMoveCase& c, std::ostream* os) { *os << c.name; }

class RestMove : public PropsChange, public ::testing::WithParamInterface<RestMoveCase> {};

TEST_P(RestMove, ARestingPetFollowsItsMatOnlyWhenItMovedMoreThanHalfAPoint) {
    MacPropSelection s = selecting("mat2", {});
    s.matX = 0.5;
    w().setProps(s);
    visit("mat2", VisitPhase::resting);
    const Point before = w().petPos().value();
    // The selection stores the mat's place as a share of the canvas width, so a shift in points is
    // divided by 1440: one point is 1/1440.
    s.matX = 0.5 + GetParam().shiftPt / 1440;
    w().setProps(s);
    const Point after = restPointOf(placed("mat2"));
    if (GetParam().petFollows) {
        EXPECT_EQ(w().petPos().value(), after);
        EXPECT_EQ(w().propsFamily().propVisitSession()->restPoint, after);
    } else {
        // Below the threshold the session's rest point stays as well as the pet, so the two still
        // agree. A shift of 0.4 pt is under the half point; 1 and -30 are over it, whichever the
        // direction.
        EXPECT_EQ(w().petPos().value(), before);
        EXPECT_EQ(w().propsFamily().propVisitSession()->restPoint, before);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RestMove,
                         ::testing::Values(RestMoveCase{"fourTenths", 0.4, false}, RestMoveCase{"onePoint", 1, true},
                                           RestMoveCase{"back", -30, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PropsChange, RemovingTheVisitedPropEndsTheVisitAtOnce) {
    w().setProps(selecting("mat2", {"box"}));
    visit("box", VisitPhase::resting);
    // Leaves the mat as it was and takes away only the box, so the end of the visit can come only
    // from the missing prop.
    w().setProps(selecting("mat2", {}));
    EXPECT_FALSE(w().propsFamily().propVisitSession());
    // Only the kind is checked: which activity follows the visit is left open here.
    EXPECT_NE(w().activity().value().kind, K::propVisit);
}

TEST_F(PropsChange, AnotherPropsChangeLeavesTheVisitAlone) {
    w().setProps(selecting("mat2", {"box"}));
    visit("box", VisitPhase::resting);
    const Point pet = w().petPos().value();
    // Swaps the mat while the pet rests in the box. The box is neither moved nor removed, so
    // session, activity and position must all survive the change.
    w().setProps(selecting("mat3", {"box"}));
    ASSERT_TRUE(w().propsFamily().propVisitSession());
    EXPECT_EQ(w().activity().value().kind, K::propVisit);
    EXPECT_EQ(w().petPos().value(), pet);
}

// A walk under way when its target moves to x 1000: the direction it heads in, where the pet is,
// and whether the walk must stop.
struct WalkTurnCase {
    const char* name;
    bool walkLeftward;
    double petX;
    bool stops;
};

void PrintTo(const WalkTurnCase& c, std::ostream* os) { *os << c.name; }

class WalkTurn : public PropsChange, public ::testing::WithParamInterface<WalkTurnCase> {};

// The mat moves so its rest point is at x 1000; the pet walks to it on the floor.
TEST_P(WalkTurn, AWalkHeadingAwayFromTheMovedPropStops) {
    const auto& c = GetParam();
    MacPropSelection s = selecting("mat2", {});
    s.matX = 0.5;
    w().setProps(s);
    visit("mat2", VisitPhase::walking);
    // The visit helper put the pet on the rest point; here it is moved to the floor at the case's
    // x, as in the middle of a walk.
    w().setPetPos({c.petX, w().floorY()});
    PlaygroundGroundWalk walk;
    walk.leftward = c.walkLeftward;
    w().locomotion().groundWalk = walk;
    w().locomotion().moveLeg = PlaygroundMoveLeg::walk;
    // Puts the mat's centre, and with it the rest point, at x 1000 on the 1440 pt wide canvas.
    s.matX = 1000.0 / 1440;
    w().setProps(s);
    EXPECT_DOUBLE_EQ(w().propsFamily().propVisitSession()->restPoint.x, 1000);
    // The leg and the ground walk must go together or stay together; the session itself lives on
    // with the new rest point in both cases.
    EXPECT_EQ(!w().locomotion().moveLeg, c.stops);
    EXPECT_EQ(!w().locomotion().groundWalk, c.stops);
}

// At 900 the target is 100 pt to the right, so a leftward walk stops and a rightward one goes on.
// At 1100 it is the other way round. At 990 the leftward walk heads away too, but the target is
// only 10 pt off, within the 12 allowed.
INSTANTIATE_TEST_SUITE_P(Cases, WalkTurn,
                         ::testing::Values(WalkTurnCase{"awayToTheLeft", true, 900, true},
                                           WalkTurnCase{"towardToTheRight", false, 900, false},
                                           WalkTurnCase{"awayToTheRight", false, 1100, true},
                                           WalkTurnCase{"awayButWithinTwelvePoints", true, 990, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the enclosure of a visited prop ----

class PropEnclosure : public PropsChange {
protected:
    // The box is the enclosing prop of these tests: its rest has a front cover, from which the
    // occluder comes.
    void SetUp() override {
        PropsChange::SetUp();
        w().setProps(selecting(std::nullopt, {"box"}));
    }
    // Sets up the leap out of the box without running it. With the flag it also names the recorded
    // jump clip, which makes the enclosure depend on whether that clip is on screen. The visit
    // must be set first, as this touches only the locomotion.
    void exitJump(bool withGuidedClip) {
        w().locomotion().leapVaultPlan =
            w().propsFamily().propVaultPlan("box", MacPropVaultDirection::exit, *placed("box").rest);
        ASSERT_TRUE(w().locomotion().leapVaultPlan);
        w().locomotion().moveLeg = PlaygroundMoveLeg::leap;
        if (withGuidedClip) {
            Diz77LeapKit::GuidedFullClip guided;
            guided.clip = "jump.out.box";
            guided.liftoffFrame = 8;
            w().locomotion().leapGuidedFullClip = guided;
        }
    }
};

TEST_F(PropEnclosure, RestingInAnEnclosingPropMasksThePet) {
    visit("box", VisitPhase::resting);
    const auto phase = w().propsFamily().propEnclosurePhase(false);
    ASSERT_TRUE(phase);
    EXPECT_EQ(phase->phase, MacPropEnclosureTransitionPhase::restingInProp);
    // Both flags belong to the jumps: a raised occluder to entering, a skipped containment to
    // exiting. At rest neither is set.
    EXPECT_FALSE(phase->raiseOccluder || phase->skipContainment);
    const auto clip = w().propsFamily().propEnclosureClip(false, false);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->propRect, placed("box").rect);
    EXPECT_EQ(clip->normalizedOccluder, placed("box").rest->normalizedOccluder());
}

TEST_F(PropEnclosure, NoMaskWithoutAFrontCoverOrOutsideAVisit) {
    visit("box", VisitPhase::descending);
    EXPECT_FALSE(w().propsFamily().propEnclosurePhase(true));
    // The phase alone is not enough: the prop also needs a front cover, so a fraction of 0 gives
    // no mask even to a resting pet.
    w().propsFamily().propVisitSession()->phase = VisitPhase::resting;
    w().propsFamily().propVisitSession()->rest.frontCoverFraction = 0;
    EXPECT_FALSE(w().propsFamily().propEnclosurePhase(true));
    w().propsFamily().propVisitSession()->rest.frontCoverFraction = 0.6;
    EXPECT_TRUE(w().propsFamily().propEnclosureClip(false, false));
    // The session is still there and resting, but the activity is no longer a visit, and that
    // alone removes the mask.
    w().setActivity(K::perchedTop);
    EXPECT_FALSE(w().propsFamily().propEnclosureClip(false, false));
}

// While the session says walking, only the leap leg counts as entering: with no leg or a walk leg
// the pet is still outside, even when asked for the whole transition.
TEST_F(PropEnclosure, WalkingInCountsOnlyDuringTheLeap) {
    visit("box", VisitPhase::walking);
    EXPECT_FALSE(w().propsFamily().propEnclosurePhase(true));  // no leg
    w().locomotion().moveLeg = PlaygroundMoveLeg::walk;
    EXPECT_FALSE(w().propsFamily().propEnclosurePhase(true));
    w().locomotion().moveLeg = PlaygroundMoveLeg::leap;
    const auto phase = w().propsFamily().propEnclosurePhase(false);  // no vault plan
    ASSERT_TRUE(phase);
    EXPECT_EQ(phase->phase, MacPropEnclosureTransitionPhase::enteringProp);
    // An enter jump whose recorded clip is not on screen yet: the pet is not inside.
    w().locomotion().leapVaultPlan =
        w().propsFamily().propVaultPlan("box", MacPropVaultDirection::enter, *placed("box").rest);
    Diz77LeapKit::GuidedFullClip guided;
    guided.clip = "jump.in.box";
    w().locomotion().leapGuidedFullClip = guided;
    EXPECT_FALSE(w().propsFamily().propEnclosurePhase(false));
    EXPECT_TRUE(w().propsFamily().propEnclosurePhase(true));  // the front cover covers the whole jump
}

TEST_F(PropEnclosure, JumpingInMasksOnlyOnceTheFeetAreWellInside) {
    visit("box", VisitPhase::walking);
    w().locomotion().moveLeg = PlaygroundMoveLeg::leap;  // a leap without a vault plan
    const MacPropPlacement box = placed("box");
    // The occluder is given in shares of the prop's rect, so its top edge is scaled by the box's
    // height and moved down by the box's own top.
    const double occluderTop = box.rect.minY() + box.rect.height() * box.rest->normalizedOccluder()->minY();
    // From the pet's centre down to its feet. Taking it off a wanted height of the feet gives the
    // position to set.
    const double feetToCentre = 0.44 * w().petSize();
    // Feet 20 pt below the occluder's top: inside (14 pt needed).
    w().setPetPos({box.rect.midX(), occluderTop + 20 - feetToCentre});
    EXPECT_TRUE(w().propsFamily().propEnclosureClip(false, false));
    // Feet only 5 pt below it: not yet.
    w().setPetPos({box.rect.midX(), occluderTop + 5 - feetToCentre});
    EXPECT_FALSE(w().propsFamily().propEnclosureClip(false, false));
    // The whole-transition answer for the front cover asks the same.
    EXPECT_FALSE(w().propsFamily().propEnclosureClip(false, true));
}

// Until the recorded clip shows, the pet still looks seated. So the mask stays as exiting, with
// the occluder not raised, and the whole transition answer skips the containment.
TEST_F(PropEnclosure, ExitJumpWaitsForItsRecordedClip) {
    visit("box", VisitPhase::exiting);
    exitJump(true);
    // The guided exit clip is not on screen (nothing plays): still waiting.
    EXPECT_TRUE(w().propsFamily().isAwaitingPropExitVaultClip());
    const auto masked = w().propsFamily().propEnclosurePhase(false);
    ASSERT_TRUE(masked);
    EXPECT_EQ(masked->phase, MacPropEnclosureTransitionPhase::exitingProp);
    EXPECT_FALSE(masked->raiseOccluder);
    const auto whole = w().propsFamily().propEnclosurePhase(true);
    ASSERT_TRUE(whole);
    EXPECT_TRUE(whole->skipContainment);
}

// Without a guided clip there is nothing to wait for: the pet's own mask is gone at once, and the
// answer for the whole transition remains but does not skip the containment.
TEST_F(PropEnclosure, ExitWithoutARecordedClipIsNotWaiting) {
    visit("box", VisitPhase::exiting);
    exitJump(false);
    EXPECT_FALSE(w().propsFamily().isAwaitingPropExitVaultClip());
    EXPECT_FALSE(w().propsFamily().propEnclosurePhase(false));
    const auto whole = w().propsFamily().propEnclosurePhase(true);
    ASSERT_TRUE(whole);
    EXPECT_FALSE(whole->skipContainment);
}

TEST_F(PropEnclosure, ReduceMotionMasksWithTheUnmovedProp) {
    visit("box", VisitPhase::resting);
    w().treeBallFamily().applyPropRecoil("box");
    w().treeBallFamily().stepTreeAndProps(0.05);
    // Makes sure the recoil has really moved the box; with an offset of 0 the two clips below
    // could not be told apart.
    ASSERT_NE(w().treeBallFamily().propRecoilOffsets().value().count("box"), 0u);
    ASSERT_NE(w().treeBallFamily().propRecoilOffsets().value().at("box"), 0);
    const auto moving = w().propsFamily().propEnclosureClip(false, false);
    ASSERT_TRUE(moving);
    EXPECT_EQ(moving->sinkY, w().treeBallFamily().propRecoilOffsets().value().at("box"));
    // The first argument stands for Reduce Motion. The mask then ignores the recoil still under
    // way and takes the resting values: no tilt, offset or sink, and the pivot at the middle of
    // the bottom edge.
    const auto still = w().propsFamily().propEnclosureClip(true, false);
    ASSERT_TRUE(still);
    EXPECT_EQ(still->tiltDegrees, 0);
    EXPECT_EQ(still->pivotAnchorX, 0.5);
    EXPECT_EQ(still->pivotAnchorY, 1.0);
    EXPECT_EQ(still->offsetX, 0);
    EXPECT_EQ(still->sinkY, 0);
}

// ---- the recorded jump clips on screen ----

class PropEnclosureFrames : public PropEnclosure {
protected:
    // The clips have to be known before the world is built, so they are added in this hook and not
    // in SetUp.
    void beforeBuild() override {
        addGraphClips();
        addClip("jump.in.box", 60);
        addClip("jump.out.box", 60);
    }
    // Starts one recorded clip (before the visit's state is set: a leap refuses new clips).
    void startClip(const std::string& clip) {
        // Plays the clip as a plain ambient step, not through the leap routine, so the test
        // chooses the locomotion state itself. Of 60 frames, 59 is the last, counted from 0.
        Diz77ClipStep step;
        step.clip = clip;
        step.endFrame = 59;
        ASSERT_TRUE(w().requestClip(Diz77ClipPlan::Kind::ambient, {step}, {},
                                    ClipRequestStart::play(SeamlessInterruptPriority::system)));
        // Waits until a playhead is live, so the sampling that follows starts with something on
        // screen.
        ASSERT_TRUE(runUntil([&] { return w().clipStage().livePlayhead().has_value(); }));
    }
    // Samples the answer on every frame the clip shows.
    template <class Sample>
    void sampleFrames(const std::string& clip, Sample sample) {
        // Frames of another clip are skipped, and the run ends at frame 55, before the clip's last
        // frame. The count keeps a test from passing when the clip hardly showed.
        int samples = 0;
        runUntil([&] {
            const auto head = w().clipStage().livePlayhead();
            if (head && head->clip && head->clip->id == clip) {
                sample(head->frame);
                ++samples;
            }
            return head && head->frame >= 55;
        });
        EXPECT_GT(samples, 30);
    }
};

TEST_F(PropEnclosureFrames, EnteringCountsFromJustAfterTouchdownWithTheRimLowAWhile) {
    visit("box", VisitPhase::walking);
    startClip("jump.in.box");
    const auto plan = w().propsFamily().propVaultPlan("box", MacPropVaultDirection::enter, *placed("box").rest);
    Diz77LeapKit::GuidedFullClip guided;
    guided.clip = "jump.in.box";
    guided.touchdownFrame = 20;
    guided.endFrame = 50;
    // Inside from min(20 + 6, max(50 − 16, 20)) = 26; the occluder raised until min(44, 38) = 38.
    bool sawEach[3] = {false, false, false};
    sampleFrames("jump.in.box", [&](double f) {
        // The visit's own step runs between frames: the leap into the box is set again each time.
        w().propsFamily().propVisitSession()->phase = VisitPhase::walking;
        w().locomotion().moveLeg = PlaygroundMoveLeg::leap;
        w().locomotion().leapVaultPlan = plan;
        w().locomotion().leapGuidedFullClip = guided;
        const auto phase = w().propsFamily().propEnclosurePhase(false);
        // At frame 10 the pet is not inside yet. At frame 30 it is, with the occluder raised; at
        // frame 45 it is inside with the occluder back in place.
        if (f < 26) {
            EXPECT_FALSE(phase) << f;
            sawEach[0] = true;
        } else {
            ASSERT_TRUE(phase) << f;
            EXPECT_EQ(phase->raiseOccluder, f < 38) << f;
            sawEach[f < 38 ? 1 : 2] = true;
        }
    });
    // Each of the three ranges must have been sampled, or its expectations would never have run.
    EXPECT_TRUE(sawEach[0] && sawEach[1] && sawEach[2]);
}

TEST_F(PropEnclosureFrames, ExitMasksTheWholeJumpOnlyUntilLiftoff) {
    visit("box", VisitPhase::exiting);
    startClip("jump.out.box");
    bool sawEach[2] = {false, false};
    sampleFrames("jump.out.box", [&](double f) {
        // Activity, phase and leap are set again on each frame, because the world's own step may
        // have carried the visit on in between.
        w().setActivity(K::propVisit);
        w().propsFamily().propVisitSession()->phase = VisitPhase::exiting;
        exitJump(true);
        w().locomotion().leapGuidedFullClip->clip = "jump.out.box";
        // Replaces the helper's liftoff frame of 8, so that plenty of sampled frames fall on both
        // sides: frame 20 skips the containment, frame 40 does not.
        w().locomotion().leapGuidedFullClip->liftoffFrame = 30;
        // The exit clip itself is on screen: no longer waiting, and only the front cover masks.
        EXPECT_FALSE(w().propsFamily().isAwaitingPropExitVaultClip()) << f;
        EXPECT_FALSE(w().propsFamily().propEnclosurePhase(false)) << f;
        const auto whole = w().propsFamily().propEnclosurePhase(true);
        ASSERT_TRUE(whole) << f;
        EXPECT_EQ(whole->skipContainment, f < 30) << f;
        sawEach[f < 30 ? 0 : 1] = true;
    });
    EXPECT_TRUE(sawEach[0] && sawEach[1]);
}

}  // namespace
}  // namespace nappaw
