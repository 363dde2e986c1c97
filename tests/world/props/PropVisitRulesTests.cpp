// The visit's rules one by one: where the pet reaches the floor beside each tree, which props
// are near enough on foot, the phase a visit starts in, the rest (seated clip or lying doze,
// its timer), the walk onto a flat mat, and the ways a visit ends early.
#include <cmath>
#include <ostream>

#include "PropVisitFixture.hpp"
#include "characters/CharacterDirector.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/commands/Commands.hpp"
#include "world/locomotion/Walks.hpp"
#include "world/props/Props.hpp"

namespace nappaw::test {
namespace {

// MARK: - The floor spot beside the furniture

struct FloorSpotRow {
    const char* name;
    const char* treeID;
    double treeX;         // normalized
    // Passed on as the first argument of floorSpotBesideFurniture, and it also picks the point the
    // pet starts from.
    bool fromMidPerch;    // the pet sits on the middle perch
    const char* expected;  // "right", "left" (beside the tree), "inside" (just inside its edge)
};

std::ostream& operator<<(std::ostream& os, const FloorSpotRow& row) { return os << row.name; }

class FloorSpots : public PropVisitTest, public ::testing::WithParamInterface<FloorSpotRow> {};

TEST_P(FloorSpots, LandBesideTheTreeOnTheMiddlePerchsSideOrJustInsideItsEdge) {
    const auto& row = GetParam();
    MacPropSelection selection = w().props().value();
    selection.treeID = row.treeID;
    w().setProps(selection);
    w().setFurnitureNormalizedX(row.treeX);
    ASSERT_TRUE(w().resolvedTreeFurniture());
    const double s = 104;
    // The pet's centre keeps 0.48 of its size from either side of the canvas: 0.48 × 104 = 49.92,
    // so x may run from 49.92 to 1390.08.
    const double lo = 0.48 * s;
    const double hi = 1440 - lo;
    const Rect tree = w().catTreeRect();
    const Point from = row.fromMidPerch ? w().treeMidPerchPoint() : w().homeSpotPoint();
    const Point spot = w().propsFamily().floorSpotBesideFurniture(row.fromMidPerch, false, from);
    EXPECT_EQ(spot.y, w().floorY());
    const std::string expected = row.expected;
    if (expected == "right") {
        // Beside the tree means 0.4 of the pet's size beyond its rectangle, here 0.4 × 104 = 41.6
        // pt.
        EXPECT_NEAR(spot.x, tree.maxX() + 0.4 * s, 1e-9);
    } else if (expected == "left") {
        EXPECT_NEAR(spot.x, tree.minX() - 0.4 * s, 1e-9);
    } else {
        const double cx = w().furnitureCenterX();
        const double inset = w().catTreeSize().width / 2 - 8;
        // The spot lies 8 pt inside the edge that faces the middle of the canvas: the left edge
        // for a centre at 720 or more, the right edge below that. The clamp then keeps the pet on
        // the canvas.
        EXPECT_NEAR(spot.x, std::clamp(cx >= 720 ? cx - inset : cx + inset, lo, hi), 1e-9);
    }
    EXPECT_GE(spot.x, lo);
    EXPECT_LE(spot.x, hi);
}

INSTANTIATE_TEST_SUITE_P(
    PropVisits, FloorSpots,
    ::testing::Values(
        // tree1's middle perch lies right of its post: the right side, unless that leaves the canvas.
        FloorSpotRow{"MidPerchRightOfThePostLandsRight", "tree1", 0.5, true, "right"},
        FloorSpotRow{"RightSideOffTheCanvasLandsLeft", "tree1", 0.92, true, "left"},
        // tree3's middle perch lies left of its post.
        FloorSpotRow{"MidPerchLeftOfThePostLandsLeft", "tree3", 0.5, true, "left"},
        FloorSpotRow{"LeftSideOffTheCanvasLandsRight", "tree3", 0.08, true, "right"},
        // Not from the middle perch, or a tree without one: just inside the furniture's edge.
        FloorSpotRow{"FromTheTopPerchLandsInsideTheEdge", "tree1", 0.5, false, "inside"},
        FloorSpotRow{"ATreeWithoutAMiddlePerchLandsInsideTheEdge", "tree2", 0.85, false, "inside"},
        FloorSpotRow{"LeftHalfLandsInsideTheRightEdge", "tree2", 0.2, false, "inside"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PropVisitTest, TheDescentFromTheTopPerchGoesByTheMiddlePerchsSide) {
    w().setFurnitureNormalizedX(0.5);
    // Perching comes after the tree is moved, because the perch position is taken from where the
    // tree stands now.
    perchOnTop();
    ASSERT_TRUE(w().treeHasDistinctMidPerch());
    // Higher than one leap above the floor on the top perch: down past the middle perch.
    EXPECT_NEAR(w().propsFamily().descentFloorPoint().x, w().catTreeRect().maxX() + 41.6, 1e-9);
    EXPECT_EQ(w().propsFamily().descentFloorPoint().y, w().floorY());
}

// MARK: - Choosing the prop

class PropChoice : public PropVisitTest {
protected:
    // The first value of the pair serves as the walking speed in points per second: the tests
    // multiply it by seconds to get a distance.
    double walkSpeed() { return w().walksFamily().currentWalkGait()->cycleSeconds(w().pointsPerClipPixel()).first; }
};

TEST_F(PropChoice, APropMoreThanEightSecondsAwayOnFootIsNotChosen) {
    const Rect box = placement("box")->rect;
    const double v = walkSpeed();
    // With a speed near zero the distances below would shrink to almost nothing and the two sides
    // of the limit could not be told apart.
    ASSERT_GT(v, 1);
    // At 7.9 × v the walk takes 7.9 s, just within the limit of 8 s. The refusals below use 8.1 s,
    // once from the right and once from the left, so the distance must count the same both ways.
    const auto near = w().propsFamily().pickPropToVisit(box.midX() + 7.9 * v);
    ASSERT_TRUE(near);
    EXPECT_EQ(near->placement.id, "box");
    EXPECT_EQ(near->rest.frontCoverFraction, 0.6);
    EXPECT_FALSE(w().propsFamily().pickPropToVisit(box.midX() + 8.1 * v));
    EXPECT_FALSE(w().propsFamily().pickPropToVisit(box.midX() - 8.1 * v));
    // Under Reduce Motion nothing walks: any distance will do.
    reduceMotion.set(true);
    EXPECT_TRUE(w().propsFamily().pickPropToVisit(box.midX() + 8.1 * v));
}

TEST_F(PropChoice, OnlyPropsWithARestAreChosenUniformlyAtRandom) {
    choose("mat2", {"yarn", "box"});  // yarn has no rest
    const Rect box = placement("box")->rect;
    // One draw for each pick. The candidates are the mat and the box, in placement order, so 0.0
    // falls on the first and 0.99 on the last. Were the yarn counted, it would sit between them.
    random.push(0.0);
    random.push(0.99);
    const auto first = w().propsFamily().pickPropToVisit(box.midX());
    const auto second = w().propsFamily().pickPropToVisit(box.midX());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->placement.id, "mat2");
    EXPECT_EQ(second->placement.id, "box");
    choose("none", {"yarn"});
    EXPECT_FALSE(w().propsFamily().pickPropToVisit(box.midX()));
}

class ClipFreeVisits : public PropVisitTest {
protected:
    // SetUp asks this through the virtual call once the object is fully constructed, so the
    // override decides before the world is built.
    bool withClips() const override { return false; }
};

TEST_F(ClipFreeVisits, WithoutClipsEveryPropIsNearAndTheRestIsPlacedHappily) {
    const Rect box = placement("box")->rect;
    // 5000 pt lies far outside the 1440 pt canvas. Without a walk clip there is no speed to
    // measure the distance by, so it must not rule a prop out.
    EXPECT_TRUE(w().propsFamily().pickPropToVisit(box.midX() + 5000));
    w().setPetPos({box.midX() + 300, w().floorY()});
    w().setActivity(K::groundPaused);
    ASSERT_TRUE(w().propsFamily().maybeVisitProp());
    EXPECT_EQ(phase(), Phase::walking);
    ASSERT_TRUE(runUntil([&] { return phase() == Phase::resting; }, 10));
    // The comparison is exact: however the pet gets there without clips, it must end on the rest
    // point itself. It stays awake and no clip plan is left active.
    EXPECT_EQ(w().petPos().value(), w().propsFamily().propVisitSession()->restPoint);
    EXPECT_EQ(w().director().presence().value(), PelkoPresence::awake);
    EXPECT_FALSE(w().clipStage().activePlan());
}

// MARK: - Starting

struct StartRow {
    const char* name;
    // Negative values put the pet below the line.
    double aboveFloor;  // pt above the floor line
    PlaygroundPropVisitSession::Phase expected;
};

std::ostream& operator<<(std::ostream& os, const StartRow& row) { return os << row.name; }

class VisitStarts : public PropVisitTest, public ::testing::WithParamInterface<StartRow> {};

TEST_P(VisitStarts, OnTheFloorLineTheVisitWalksElseItDescendsFirst) {
    const auto& row = GetParam();
    w().setActivity(K::groundPaused);
    // y grows downwards, so a height above the floor is subtracted. A pet 14 pt off the line,
    // above or below, still counts as standing on it; at 15 pt above, the visit begins with a
    // descent.
    w().setPetPos({900, w().floorY() - row.aboveFloor});
    ASSERT_TRUE(w().propsFamily().maybeVisitProp());
    EXPECT_EQ(phase(), row.expected);
    // Walking and descending share one activity; which of them is running can be told only from
    // the session's phase.
    EXPECT_EQ(w().activity().value(), PlaygroundActivity(K::propVisit));
}

INSTANTIATE_TEST_SUITE_P(PropVisits, VisitStarts,
                         ::testing::Values(StartRow{"OnTheLine", 0, PlaygroundPropVisitSession::Phase::walking},
                                           StartRow{"FourteenAbove", 14, PlaygroundPropVisitSession::Phase::walking},
                                           StartRow{"FourteenBelow", -14, PlaygroundPropVisitSession::Phase::walking},
                                           StartRow{"FifteenAbove", 15, PlaygroundPropVisitSession::Phase::descending}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PropVisitTest, NoVisitWhileAwayHiddenInTransitOrWithoutAProp) {
    w().setActivity(K::groundPaused);
    w().setPetPos({900, w().floorY()});
    // Each obstacle is tried alone and undone before the next, so a refusal can have just the one
    // cause. The pet itself stands on the floor and the box is in reach throughout the first two.
    w().setManuallyHidden(true);
    EXPECT_FALSE(w().propsFamily().maybeVisitProp());
    w().setManuallyHidden(false);
    w().setActivity(K::sedentaryStretchPrep);
    EXPECT_FALSE(w().propsFamily().maybeVisitProp());
    w().setActivity(K::groundPaused);
    choose("none", {"yarn"});
    EXPECT_FALSE(w().propsFamily().maybeVisitProp());
    // A refused visit leaves no trace: the activity stays as it was and no session is created.
    EXPECT_EQ(w().activity().value(), PlaygroundActivity(K::groundPaused));
    EXPECT_FALSE(w().propsFamily().propVisitSession());
}

// MARK: - Resting

class PropRests : public PropVisitTest {
protected:
    void SetUp() override {
        PropVisitTest::SetUp();
        // Pushed after the base SetUp, so that no draw made while the world is being built can use
        // it up.
        random.push(0.5);  // rests of 25 s
    }
    // A session for that prop in its walking phase, the pet already at the rest point.
    void walkingAt(const std::string& id) {
        // The prop must be placed, since the optional is dereferenced unchecked. It should also be
        // the only one with a rest, or the visit may pick another and the id check fails.
        const auto p = *placement(id);
        w().setPetPos({p.rect.midX(), w().floorY()});
        w().setActivity(K::groundPaused);
        // A failed ASSERT here returns from this helper alone; the calling test carries on with
        // its next statement.
        ASSERT_TRUE(w().propsFamily().maybeVisitProp());
        ASSERT_EQ(w().propsFamily().propVisitSession()->propID, id);
    }
};

TEST_F(PropRests, ALyingRestDozesAndASeatedOnePlaysItsSitClip) {
    choose("mat1", {});  // lies
    walkingAt("mat1");
    w().propsFamily().beginPropRest(false, false);
    EXPECT_EQ(phase(), Phase::resting);
    EXPECT_EQ(w().director().presence().value(), PelkoPresence::dozing);
    EXPECT_FALSE(w().propsFamily().visitingPropID().value());  // nothing covers the pet on a flat mat
    EXPECT_TRUE(w().settleSquash().value());
    // The squash on settling is short: it is set at once when the rest begins and gone 0.12 s
    // later.
    loop.advance(0.12);
    EXPECT_FALSE(w().settleSquash().value());

    choose("mat2", {});  // sits
    walkingAt("mat2");
    // The stage has to be idle first, or a plan from before the rest could be mistaken for the one
    // the rest starts.
    ASSERT_TRUE(runUntil([&] { return !w().clipStage().isPlayingOrPreparing(); }));
    w().propsFamily().beginPropRest(true, true);
    EXPECT_EQ(w().director().presence().value(), PelkoPresence::awake);
    ASSERT_TRUE(w().clipStage().activePlan());
    EXPECT_EQ(w().clipStage().activePlan()->steps.front().clip, "idle.sit.a");
    EXPECT_FALSE(w().settleSquash().value());  // a quiet rest
}

TEST_F(PropRests, ASeatedRestFallsBackToTheSlowBlink) {
    // The clip is taken out of both the table and the list of available ids, so that neither still
    // offers it.
    manifest.clipsByID.erase("idle.sit.a");
    manifest.v5AvailableIDs.erase("idle.sit.a");
    addClip("slowblink", 40);
    // SetUp had built a world while the clip was still in the manifest. After building again, the
    // canvas, the picture check and the selection have to be given anew.
    build();
    w().setCanvasSize({1440, 860});
    w().macPropImage = [](std::string_view, const std::optional<std::string>&) { return true; };
    choose("mat2", {});
    walkingAt("mat2");
    ASSERT_TRUE(runUntil([&] { return !w().clipStage().isPlayingOrPreparing(); }));
    w().propsFamily().beginPropRest(true, true);
    ASSERT_TRUE(w().clipStage().activePlan());
    EXPECT_EQ(w().clipStage().activePlan()->steps.front().clip, "slowblink");
}

TEST_F(PropRests, ANewRestCancelsThePreviousTimer) {
    choose("mat2", {});
    walkingAt("mat2");
    w().propsFamily().beginPropRest(false, true);
    const double first = loop.uptimeSeconds();
    // On a clock that starts with the first rest, its timer would end at 25 s. The second rest
    // begins at 10 s and ends at 35 s. The checks fall at 26 s, still resting, and at 36 s,
    // finished.
    loop.advance(10);
    w().propsFamily().beginPropRest(false, true);
    loop.advance(25 - 10 + 1);  // past the first timer's end
    EXPECT_EQ(phase(), Phase::resting);
    EXPECT_EQ(w().activity().value(), PlaygroundActivity(K::propVisit));
    loop.advance(10);  // past the second's: a flat mat has no exit vault, the pet heads home
    EXPECT_NE(w().activity().value(), PlaygroundActivity(K::propVisit));
    EXPECT_FALSE(w().propsFamily().propVisitSession());
    EXPECT_GT(loop.uptimeSeconds() - first, 25);
}

// MARK: - Walking onto a flat mat

TEST_F(PropRests, AWalkEndingThirteenPointsOffAFlatMatDoesNotStartTheRest) {
    choose("mat2", {});
    const Rect mat = placement("mat2")->rect;
    // 313 pt from the mat's centre, less the 13 pt by which the walk stops short, leaves exactly
    // 300 pt to walk.
    w().setPetPos({mat.midX() + 313, w().floorY()});
    w().setActivity(K::groundPaused);
    ASSERT_TRUE(w().propsFamily().maybeVisitProp());
    const double restX = w().propsFamily().propVisitSession()->restPoint.x;
    // A walk of the visit's own that stops 13 pt short (three whole strides of 100 pt).
    ASSERT_TRUE(w().walksFamily().startGroundWalk({.targetX = restX + 13}));
    // Set by hand because this walk is started directly on the walks family and not by the visit.
    w().locomotion().moveLeg = PlaygroundMoveLeg::walk;
    EXPECT_EQ(*w().locomotion().groundWalk->walkEndX, restX + 13);
    // That walk ends without a rest; the visit goes on from there (a short glide or another
    // walk), so the pet is seen between the walk's end and the rest point before it rests.
    bool reachedWalkEnd = false;
    // Remembers whether the pet was ever strictly between the two points. A jump straight from 13
    // pt off to the rest point would leave this false, although the final position would look
    // right.
    bool seenInBetween = false;
    ASSERT_TRUE(runWatching([&] { return phase() == Phase::resting; },
                            [&] {
                                const double x = w().petPos().value().x;
                                if (std::abs(x - (restX + 13)) < 0.01) reachedWalkEnd = true;
                                // Half a point is cut off at both ends, so standing at the walk's
                                // end or on the rest point doesn't count. Samples count only once
                                // the walk's end was reached.
                                if (reachedWalkEnd && x > restX + 0.5 && x < restX + 12.5) seenInBetween = true;
                            },
                            20));
    EXPECT_TRUE(reachedWalkEnd);
    EXPECT_TRUE(seenInBetween);
    EXPECT_NEAR(w().petPos().value().x, restX, 1e-9);
}

TEST_F(PropRests, AFlatMatIsWalkedOntoAndTheSeatedRestPlays) {
    choose("mat2", {});
    const Rect mat = placement("mat2")->rect;
    w().setPetPos({mat.midX() + 300, w().floorY()});
    w().setActivity(K::groundPaused);
    ASSERT_TRUE(w().propsFamily().maybeVisitProp());
    bool walked = false;
    ASSERT_TRUE(runWatching([&] { return phase() == Phase::resting; },
                            [&] { walked = walked || w().locomotion().moveLeg == PlaygroundMoveLeg::walk; }, 20));
    EXPECT_TRUE(walked);
    EXPECT_FALSE(w().locomotion().groundWalk);
    EXPECT_FALSE(w().propsFamily().visitingPropID().value());
    EXPECT_TRUE(w().settleSquash().value());
    ASSERT_TRUE(w().clipStage().activePlan());
    EXPECT_EQ(w().clipStage().activePlan()->steps.front().clip, "idle.sit.a");
}

// MARK: - Reduce Motion

TEST_F(PropRests, UnderReduceMotionTheVisitPlacesThePetAndEndsWithoutAJump) {
    reduceMotion.set(true);
    perchOnTop();
    const auto box = *placement("box");
    ASSERT_TRUE(w().propsFamily().maybeVisitProp());
    EXPECT_EQ(phase(), Phase::resting);
    // The rest point is centred on the box and lies 0.44 × 104 + 16 = 61.76 pt above its bottom
    // edge.
    EXPECT_EQ(w().petPos().value(), (Point{box.rect.midX(), box.rect.maxY() - 0.44 * 104 - 16}));
    EXPECT_TRUE(w().propsFamily().hasPropVisitRestTask());
    // Set for the box, whose front covers part of the pet, where a flat mat leaves it empty.
    EXPECT_EQ(w().propsFamily().visitingPropID().value(), std::optional<std::string>("box"));
    EXPECT_FALSE(w().facingLeft().value());  // faces the middle of the canvas
    // 24.9 s and then 0.2 s more step over the 25 s end of the rest, so the timer can run neither
    // short nor long by more than a fraction of a second.
    loop.advance(24.9);
    EXPECT_EQ(phase(), Phase::resting);
    loop.advance(0.2);
    EXPECT_FALSE(w().propsFamily().propVisitSession());
    EXPECT_FALSE(w().locomotion().leap);
    EXPECT_EQ(w().activity().value(), PlaygroundActivity(K::perchedTop));
    // No leap is started on the way back, so the pet must stand exactly on its home spot as soon
    // as the timer fires.
    EXPECT_EQ(w().petPos().value(), w().homeSpotPoint());
    EXPECT_FALSE(w().propsFamily().visitingPropID().value());
}

// MARK: - Ending early

TEST_F(PropRests, RemovingTheVisitedPropEndsTheVisitAtOnce) {
    perchOnTop();
    ASSERT_TRUE(w().propsFamily().maybeVisitProp());
    // Beginning the rest directly skips the descent, the walk and the jump in. The phase is
    // resting from here on, whatever it was before.
    w().propsFamily().beginPropRest(false, true);
    choose("none", {});
    // The loop isn't advanced after the selection changes, so session, timer and visited id must
    // all be cleared within setProps itself.
    EXPECT_FALSE(w().propsFamily().propVisitSession());
    EXPECT_FALSE(w().propsFamily().hasPropVisitRestTask());
    EXPECT_FALSE(w().propsFamily().visitingPropID().value());
    EXPECT_NE(w().activity().value(), PlaygroundActivity(K::propVisit));
}

TEST_F(PropRests, MovingTheVisitedPropCarriesTheRestingPet) {
    perchOnTop();
    ASSERT_TRUE(w().propsFamily().maybeVisitProp());
    w().propsFamily().beginPropRest(false, true);
    MacPropSelection selection = w().props().value();
    // The box may have no saved position of its own, so the resolved one is taken and just its x
    // changed. Height and support stay as they were.
    MacPropPosition2D moved = selection.resolvedAccessoryPosition("box", w().propCatalog());
    moved.normalizedX = 0.2;
    selection.accessoryPositions["box"] = moved;
    w().setProps(selection);
    const auto box = *placement("box");
    EXPECT_EQ(w().propsFamily().propVisitSession()->restPoint,
              (Point{box.rect.midX(), box.rect.maxY() - 0.44 * 104 - 16}));
    // The pet moves along within the same call, without any loop time passing, and the rest goes
    // on.
    EXPECT_EQ(w().petPos().value(), w().propsFamily().propVisitSession()->restPoint);
    EXPECT_EQ(phase(), Phase::resting);
}

TEST_F(PropRests, AMatMovedBehindTheWalkingPetIsWalkedToWhereItStandsNow) {
    choose("mat2", {});
    const Rect mat = placement("mat2")->rect;
    w().setPetPos({mat.midX() + 400, w().floorY()});
    w().setActivity(K::groundPaused);
    ASSERT_TRUE(w().propsFamily().maybeVisitProp());
    // Waits until the pet is well into its walk, at least 100 pt from the start, so that the mat
    // moves in the middle of a stride sequence and not before it.
    ASSERT_TRUE(runUntil([&] { return w().locomotion().groundWalk && w().petPos().value().x < mat.midX() + 300; }, 20));
    // The mat goes to the right of the pet: the walk heading left is given up.
    MacPropSelection selection = w().props().value();
    selection.matX = 0.9;
    w().setProps(selection);
    // Read again, because the rectangle taken at the start still describes the old place.
    const auto now = *placement("mat2");
    // Makes sure the mat really ended up on the pet's other side. Otherwise the old walk to the
    // left could still arrive and the test would prove nothing.
    ASSERT_GT(now.rect.midX(), w().petPos().value().x + 12);
    EXPECT_EQ(w().propsFamily().propVisitSession()->restPoint.x, now.rect.midX());
    ASSERT_TRUE(runUntil([&] { return phase() == Phase::resting; }, 30));
    EXPECT_EQ(w().petPos().value(), w().propsFamily().propVisitSession()->restPoint);
    EXPECT_EQ(w().petPos().value().x, now.rect.midX());
}

TEST_F(PropRests, TheTypingCompanionsCallJumpsOutAndPausesOnTheFloor) {
    perchOnTop();
    ASSERT_TRUE(w().propsFamily().maybeVisitProp());
    w().propsFamily().beginPropRest(false, true);
    w().propsFamily().leavePropVisit(false, true);
    EXPECT_EQ(phase(), Phase::exiting);
    ASSERT_TRUE(w().locomotion().leapVaultPlan);
    EXPECT_EQ(w().locomotion().leapVaultPlan->direction, MacPropVaultDirection::exit);
    // The rest timer has to go when the exit starts, or it could fire while the pet is already on
    // its way out.
    EXPECT_FALSE(w().propsFamily().hasPropVisitRestTask());
    // The exit is a leap that plays over time; the activity stays propVisit until the pet has
    // landed.
    ASSERT_TRUE(runUntil([&] { return w().activity().value() != PlaygroundActivity(K::propVisit); }, 20));
    EXPECT_EQ(w().activity().value(), PlaygroundActivity(K::groundPaused));
    EXPECT_FALSE(w().propsFamily().propVisitSession());
    EXPECT_NEAR(w().petPos().value().y, w().floorY(), 0.5);
}

TEST_F(PropRests, ALostSessionSendsThePetHomeAndAnotherActivityEndsTheVisit) {
    perchOnTop();
    ASSERT_TRUE(w().propsFamily().maybeVisitProp());
    // Emptying the session through the returned reference leaves the activity at propVisit with
    // nothing behind it. The pet must get out of that state by itself within a second.
    w().propsFamily().propVisitSession().reset();
    ASSERT_TRUE(runUntil([&] { return w().activity().value() != PlaygroundActivity(K::propVisit); }, 1));
    // The log is checked because it keeps the change itself, whatever activity the pet has moved
    // on to since.
    EXPECT_TRUE(logged("活动 propVisit → returningToTree"));

    perchOnTop();
    ASSERT_TRUE(w().propsFamily().maybeVisitProp());
    w().propsFamily().beginPropRest(false, true);
    // Nothing asks the visit to leave here: a change of activity alone has to clear the session,
    // the timer and the visited id.
    w().setActivity(K::groundPaused);
    EXPECT_FALSE(w().propsFamily().propVisitSession());
    EXPECT_FALSE(w().propsFamily().hasPropVisitRestTask());
    EXPECT_FALSE(w().propsFamily().visitingPropID().value());
}

TEST_F(PropRests, CallingThePetHomeFromARestPlaysTheExitFirst) {
    perchOnTop();
    ASSERT_TRUE(w().propsFamily().maybeVisitProp());
    w().propsFamily().beginPropRest(false, true);
    // From a rest the call home is put off: the phase turns to exiting first, and returningToTree
    // follows once the exit has played.
    w().commandsFamily().returnToTree();
    EXPECT_EQ(phase(), Phase::exiting);
    ASSERT_TRUE(runUntil([&] { return w().activity().value() == PlaygroundActivity(K::returningToTree); }, 20));
    EXPECT_FALSE(w().propsFamily().propVisitSession());

    // Not resting yet: the visit ends at once.
    perchOnTop();
    ASSERT_TRUE(w().propsFamily().maybeVisitProp());
    w().commandsFamily().returnToTree();
    EXPECT_FALSE(w().propsFamily().propVisitSession());
    // Checked without advancing the loop: with no rest to leave, the way home starts within the
    // call.
    EXPECT_EQ(w().activity().value(), PlaygroundActivity(K::returningToTree));
}

}  // namespace
}  // namespace nappaw::test
