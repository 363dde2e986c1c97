// The walk-out: which screen edge the pet uses, where it stops beside its tree, when it stands
// on the floor, how the walk-out starts and ends; and the desk presence questions.
#include "PresenceActingFixture.hpp"
#include "world/presence/DepartureRunOff.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;

// Gives the frame and the visible frame the same rectangle, so the edge tests don't depend on
// space taken by a menu bar or the Dock.
DesktopScreen screenAt(Rect frame) {
    DesktopScreen s;
    s.frame = frame;
    s.visibleFrame = frame;
    return s;
}

// The world's own screen, and screens beside its left and right edges.
const Rect kOwn{0, 0, 1440, 900};
// Ends at −1920 + 1920 = 0, exactly on the left edge of the own screen.
const Rect kLeftNeighbour{-1920, 0, 1920, 1080};
// Starts at x = 1440, the right edge of the own screen, and shares the heights 100 to 900 with it.
const Rect kRightNeighbour{1440, 100, 1280, 800};

struct EdgeCase {
    const char* name;
    double treeX;  // normalized furniture position
    // Goes to the screen list as it stands; an empty list means that no neighbour can block an
    // edge.
    std::vector<Rect> screens;
    bool left;
};

class EdgeChoice : public ActingTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(EdgeChoice, UsesTheNearerFreeEdge) {
    const EdgeCase& c = GetParam();
    buildActing();
    w().setFurnitureNormalizedX(c.treeX);
    std::vector<DesktopScreen> list;
    for (const Rect& r : c.screens) list.push_back(screenAt(r));
    // Set after the furniture, and the edge is asked for only then, so the answer reflects both
    // inputs.
    screens.set(list);
    EXPECT_EQ(family().prefersLeftEdge(), c.left);
}

// A neighbour blocks an edge when it lies within 2 pt of it and shares more than 80 pt of height.
// x = −1923 leaves a gap of 3 and does not block, −1922 leaves 2 and does. From y = 820 the shared
// height is 900 − 820 = 80, not enough; from 819 it is 81. A blocked edge sends the pet to the
// other one, but with both blocked the choice falls back to the nearer, so 0.8 stays right.
INSTANTIATE_TEST_SUITE_P(
    Cases, EdgeChoice,
    ::testing::Values(
        EdgeCase{"treeNearLeft", 0.2, {}, true}, EdgeCase{"treeNearRight", 0.8, {}, false},
        EdgeCase{"oneScreenListedIsNeverBlocked", 0.2, {kOwn}, true},
        EdgeCase{"leftNeighbourSendsItRight", 0.2, {kOwn, kLeftNeighbour}, false},
        EdgeCase{"rightNeighbourKeepsLeft", 0.2, {kOwn, kRightNeighbour}, true},
        EdgeCase{"rightNeighbourSendsItLeft", 0.8, {kOwn, kRightNeighbour}, true},
        EdgeCase{"bothBlockedKeepsTheNearest", 0.8, {kOwn, kLeftNeighbour, kRightNeighbour}, false},
        EdgeCase{"gapOfThreePointsIsNoNeighbour", 0.2, {kOwn, Rect{-1923, 0, 1920, 1080}}, true},
        EdgeCase{"gapOfTwoPointsIsANeighbour", 0.2, {kOwn, Rect{-1922, 0, 1920, 1080}}, false},
        EdgeCase{"overlapOfEightyIsNoNeighbour", 0.2, {kOwn, Rect{-1920, 820, 1920, 1080}}, true},
        EdgeCase{"overlapOfEightyOneIsANeighbour", 0.2, {kOwn, Rect{-1920, 819, 1920, 1080}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Finds the furniture position whose tree has equal room on both sides.
TEST_F(ActingTest, TreeInTheMiddleUsesTheLeftEdge) {
    buildActing();
    double lo = 0, hi = 1;
    // Bisection. At hi the tree has at least as much room on its left as on its right, at lo it
    // has less. Eighty halvings go past the precision of a double; once lo and hi are neighbours,
    // further rounds change nothing.
    for (int i = 0; i < 80; ++i) {
        const double mid = (lo + hi) / 2;
        w().setFurnitureNormalizedX(mid);
        const Rect tree = w().catTreeRect();
        if (tree.minX() < kWidth - tree.maxX()) lo = mid; else hi = mid;
    }
    // The last position tried may have been lo's side, so the furniture is put at hi before
    // measuring.
    w().setFurnitureNormalizedX(hi);
    const Rect tree = w().catTreeRect();
    // The tie rule can be tested only on exact equality, which floating-point positions may never
    // reach; then there is nothing to check.
    if (tree.minX() != kWidth - tree.maxX()) GTEST_SKIP() << "the furniture never sits exactly in the middle";
    EXPECT_TRUE(family().prefersLeftEdge());
}

// Walks the furniture through four positions: room on the left, room on the right, and the tree
// against either edge.
TEST_F(ActingTest, StopPointBesideTheTreeOrNearTheEdge) {
    buildActing();
    const double b = body();

    w().setFurnitureNormalizedX(0.3);  // room on the left
    Rect tree = w().catTreeRect();
    // 1.2 bodies is the room that makes an outer gap. The assertions on the tree's position make
    // sure each part tests the branch it is meant for.
    ASSERT_GE(tree.minX(), 1.2 * b);
    ASSERT_TRUE(family().prefersLeftEdge());
    EXPECT_TRUE(family().hasOuterGap());
    // The stop point is 0.6 of a body off the tree. In the narrowest gap that counts, 1.2 bodies,
    // this is the middle, with 0.6 left to the screen edge.
    EXPECT_NEAR(family().nearEdgeStopPoint().x, tree.minX() - 0.6 * b, 1e-9);
    EXPECT_NEAR(family().nearEdgeStopPoint().y, standY(), 1e-9);

    w().setFurnitureNormalizedX(0.7);  // room on the right
    // The rectangle is a copy and does not follow the furniture, so it is read again after each
    // move.
    tree = w().catTreeRect();
    ASSERT_FALSE(family().prefersLeftEdge());
    EXPECT_NEAR(family().nearEdgeStopPoint().x, tree.maxX() + 0.6 * b, 1e-9);

    w().setFurnitureNormalizedX(0.0);  // the tree against the left edge
    tree = w().catTreeRect();
    ASSERT_LT(tree.minX(), 1.2 * b);
    ASSERT_TRUE(family().prefersLeftEdge());
    EXPECT_FALSE(family().hasOuterGap());
    // Without a gap the pet can't stand beside the tree. The stop point is then measured from the
    // screen edge, 0.35 of a body inside it.
    EXPECT_NEAR(family().nearEdgeStopPoint().x, 0.35 * b, 1e-9);

    w().setFurnitureNormalizedX(1.0);
    ASSERT_FALSE(family().prefersLeftEdge());
    // The mirror image: 0.35 of a body in from the right edge.
    EXPECT_NEAR(family().nearEdgeStopPoint().x, kWidth - 0.35 * b, 1e-9);
}

struct FloorCase {
    const char* name;
    double aboveFloor;  // points above the standing y
    K activity;
    // Passed straight to isPetOnFloor(); when true it rules out the floor even for a pet exactly
    // at standing height.
    bool airborne;
    bool onFloor;
};

class FloorTest : public ActingTest, public ::testing::WithParamInterface<FloorCase> {};

TEST_P(FloorTest, StandsOnTheFloorLine) {
    const FloorCase& c = GetParam();
    buildActing();
    w().setActivity(c.activity);
    // y grows downward, so a height above the floor is subtracted.
    w().setPetPos({600, standY() - c.aboveFloor});
    EXPECT_EQ(family().isPetOnFloor(c.airborne), c.onFloor);
}

// The limit of 44 pt is inclusive: 44 counts as the floor and 45 does not. The perched row shows
// that the pet's own height decides here, whatever the activity.
INSTANTIATE_TEST_SUITE_P(Cases, FloorTest,
                         ::testing::Values(FloorCase{"standing", 0, K::groundPaused, false, true},
                                           FloorCase{"within44", 44, K::perchedTop, false, true},
                                           FloorCase{"beyond44", 45, K::cursorPlay, false, false},
                                           FloorCase{"airborneNever", 0, K::groundPaused, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A guided leap about to hand the pet over on the floor counts for the floor-walking activities.
TEST_F(ActingTest, GuidedHandOffOnTheFloorCountsForFloorActivities) {
    buildActing();
    // 200 pt up is far beyond the 44 pt limit, so a positive answer below can come only from the
    // hand-off target.
    w().setPetPos({600, standY() - 200});
    // The target has a tighter limit than the pet itself: 10 pt above the floor counts, 15 pt
    // further down in this test does not, though both are within 44.
    w().locomotion().pendingGuidedHandoffTarget = Point{620, standY() - 10};
    w().setActivity(K::cursorPlay);
    EXPECT_TRUE(family().isPetOnFloor(false));
    // Same position and target, but perching is not a floor activity, so the target is ignored.
    w().setActivity(K::perchedTop);
    EXPECT_FALSE(family().isPetOnFloor(false));
    w().locomotion().pendingGuidedHandoffTarget = Point{620, standY() - 15};
    w().setActivity(K::cursorPlay);
    EXPECT_FALSE(family().isPetOnFloor(false));
}

TEST_F(ActingTest, WalkOutFromTheFloorRunsOffTowardTheEdge) {
    buildActing();
    w().setFurnitureNormalizedX(0.2);
    w().setActivity(K::groundPaused);
    // 20 pt above the floor is within the 44 pt limit, so the pet counts as standing and skips the
    // hop. The walk-out then sets it exactly on the standing line.
    w().setPetPos({800, standY() - 20});
    w().presenceFamily().showPetSpeech("喵");
    family().startWalkOut(PetDeviceKind::iphone, PetTravelReason::call, PlaygroundDepartureMode::normal);
    EXPECT_EQ(w().activity().value(),
              PlaygroundActivity::departingRunOff(PetDeviceKind::iphone, PetTravelReason::call,
                                                  PlaygroundDepartureMode::normal));
    EXPECT_DOUBLE_EQ(w().petPos().value().y, standY());
    EXPECT_TRUE(w().facingLeft().value());
    EXPECT_TRUE(w().touch().walkOutSideways);
    // A landing point belongs to the hop-down; a pet that starts from the floor must not carry
    // one.
    EXPECT_FALSE(w().touch().departingHopLandingOverride.has_value());
    EXPECT_EQ(line(), "");
}

TEST_F(ActingTest, WalkOutFromTheTreeHopsDownFirst) {
    buildActing();
    w().setFurnitureNormalizedX(0.8);
    const Point home = w().homeSpotPoint();
    // If the perch were within 44 pt of the floor, the pet would count as standing and run off
    // directly, and the hop would go untested.
    ASSERT_GT(standY() - home.y, 44);
    w().setActivity(K::perchedTop);
    w().setPetPos(home);
    family().startWalkOut(PetDeviceKind::watch, PetTravelReason::remind, PlaygroundDepartureMode::x2SedentaryDispatch);
    EXPECT_EQ(w().activity().value().kind, K::departingHopDown);
    // The sideways part starts only with the run-off, so the flag stays down during the hop.
    EXPECT_FALSE(w().touch().walkOutSideways);
    // The right edge: the stop point lies right of the tree.
    EXPECT_EQ(w().facingLeft().value(), home.x > family().nearEdgeStopPoint().x);
    // The check above follows the rule for either side; this one fixes the result for this layout,
    // where the pet faces right.
    EXPECT_FALSE(w().facingLeft().value());
}

// A pet caught in the air comes down inside the screen; over the tree it lands at the stop
// point instead.
TEST_F(ActingTest, AirbornePetLandsBesideTheTreeOrBelowItself) {
    buildActing();
    w().setFurnitureNormalizedX(0.5);
    const Rect tree = w().catTreeRect();

    w().setActivity(K::falling);
    // In the air directly over the tree. Coming straight down would end in the furniture, so the
    // landing point moves to the stop point beside it.
    w().setPetPos({tree.midX(), 100});
    family().startWalkOut(PetDeviceKind::iphone, PetTravelReason::call, PlaygroundDepartureMode::normal);
    ASSERT_TRUE(w().touch().departingHopLandingOverride.has_value());
    EXPECT_NEAR(w().touch().departingHopLandingOverride->x, family().nearEdgeStopPoint().x, 1e-9);
    EXPECT_NEAR(w().touch().departingHopLandingOverride->y, standY(), 1e-9);

    // Activity and position are set afresh, so the second case does not start from what the first
    // walk-out left behind.
    w().setActivity(K::falling);
    w().setPetPos({kWidth + 300, -50});
    family().startWalkOut(PetDeviceKind::iphone, PetTravelReason::call, PlaygroundDepartureMode::normal);
    // The pet is first brought back to half a body inside the screen on both axes: x from kWidth +
    // 300 to kWidth − 0.5 × body, y from −50 to 0.5 × body.
    EXPECT_NEAR(w().petPos().value().x, kWidth - 0.5 * body(), 1e-9);
    EXPECT_NEAR(w().petPos().value().y, 0.5 * body(), 1e-9);
    ASSERT_TRUE(w().touch().departingHopLandingOverride.has_value());
    // That x is clear of the tree in the middle, so the pet lands straight below itself.
    EXPECT_NEAR(w().touch().departingHopLandingOverride->x, kWidth - 0.5 * body(), 1e-9);
    EXPECT_EQ(w().activity().value().kind, K::departingHopDown);
}

// Without a walk the pet glides off past the edge; then the desk is cleared. A dispatch to
// the watch commits its stand reminder on the way out.
TEST_F(ActingTest, RunOffEndsPastTheEdgeAndClearsTheDesk) {
    buildActing();
    w().setFurnitureNormalizedX(0.2);
    w().setActivity(K::groundPaused);
    w().setPetPos({500, standY()});
    // Without this the depart intent at the end would not be sent, since leaving the desk sends it
    // only while the store says the pet is leaving.
    store.leaving = true;
    family().startWalkOut(PetDeviceKind::watch, PetTravelReason::remind, PlaygroundDepartureMode::x2SedentaryDispatch);
    ASSERT_EQ(w().activity().value().kind, K::departingRunOff);

    // The run-off works with the time passed to it, so the test drives its own clock and the loop
    // stands still.
    double t = 1000;
    w().departureRunOffFamily().stepDepartureRunOff(t, 1.0 / 60);
    // The first step records the start. The deadline is a duration counted from it and not a point
    // in time: 25 beside a start of 1000.
    EXPECT_DOUBLE_EQ(w().departureRunOffFamily().x2WalkStartedAt(), 1000);
    EXPECT_DOUBLE_EQ(w().departureRunOffFamily().x2WalkDeadline(), 25);  // no walk estimate without a gait
    EXPECT_FALSE(w().departureRunOffFamily().x2WalkOutStopX().has_value());
    int frames = 0;
    // 600 frames are 10 s, far less than the 25 s limit. A loop that ends by itself therefore
    // shows that the pet passed the edge and was not timed out.
    while (w().activity().value().kind == K::departingRunOff && frames < 600) {
        t += 1.0 / 60;
        w().departureRunOffFamily().stepDepartureRunOff(t, 1.0 / 60);
        ++frames;
    }
    EXPECT_LT(frames, 600);
    // A cleared desk goes back to the resting perch, and the flag checked next records that the
    // pet is not really there and has to arrive visibly.
    EXPECT_EQ(w().activity().value().kind, K::perchedTop);
    EXPECT_TRUE(w().needsVisibleArrival());
    // Comparing the whole list also shows that the departure was committed exactly once over all
    // the frames.
    EXPECT_EQ(store.departures, std::vector<MacPetLocation>{MacPetLocation::watch});
    loop.runPending();
    EXPECT_EQ(store.departIntents, 1);
}

// The hop-down hands over to the run-off with its own leg still set: the run-off starts afresh.
TEST_F(ActingTest, RunOffAfterTheHopDownStartsAfresh) {
    buildActing();
    w().setActivity(K::groundPaused);
    w().setPetPos({700, standY()});
    family().startWalkOut(PetDeviceKind::iphone, PetTravelReason::call, PlaygroundDepartureMode::normal);
    // Gives the run-off a first start time, which must not survive the hop-down that follows.
    w().departureRunOffFamily().stepDepartureRunOff(loop.uptimeSeconds(), 1.0 / 60);
    loop.advance(0.5);
    // Keeps a copy, so that the same run-off, with its device, reason and mode, can be put back
    // after the hop.
    const PlaygroundActivity runOff = w().activity().value();
    w().setActivity(PlaygroundActivity::departingHopDown(runOff.device, runOff.reason, runOff.mode));
    // The leg the hop would leave behind. If the run-off kept it, the pet would go on as in a leap
    // and not walk.
    w().locomotion().moveLeg = PlaygroundMoveLeg::leap;
    // The clock has to move between the two starts; otherwise the old start time would equal the
    // new one and pass the check unnoticed.
    loop.advance(0.5);
    w().setActivity(runOff);
    const double t = loop.uptimeSeconds();
    w().departureRunOffFamily().stepDepartureRunOff(t, 1.0 / 60);
    EXPECT_DOUBLE_EQ(w().departureRunOffFamily().x2WalkStartedAt(), t);
    EXPECT_EQ(w().locomotion().moveLeg, PlaygroundMoveLeg::walk);
}

TEST_F(ActingTest, RunOffThatNeverArrivesEndsAtItsDeadline) {
    buildActing();
    w().setActivity(K::groundPaused);
    w().setPetPos({700, standY()});
    family().startWalkOut(PetDeviceKind::iphone, PetTravelReason::call, PlaygroundDepartureMode::normal);
    // The first step fixes the start at t, so the limit is reached at t + 25.
    const double t = loop.uptimeSeconds();
    w().departureRunOffFamily().stepDepartureRunOff(t, 1.0 / 60);
    // The next frame comes only after the time limit.
    w().departureRunOffFamily().stepDepartureRunOff(t + 25.01, 1.0 / 60);
    // The second step still covers a mere 1/60 s of movement, so the pet can't have reached the
    // edge from x = 700. The time limit alone ends the run-off, and it clears the desk just as an
    // arrival would.
    EXPECT_EQ(w().activity().value().kind, K::perchedTop);
    EXPECT_TRUE(w().needsVisibleArrival());
}

TEST_F(ActingTest, LeaveDeskDropsPendingGrabsAndTasksAndSendsDepartOnlyWhileLeaving) {
    buildActing();
    // Two requests left over from a grab, plus a spoken line. If they outlived the departure, they
    // would act on a pet that is gone.
    w().touch().pendingStayRequest = true;
    w().touch().pendingTransitArrivalReason = PetTravelReason::call;
    w().presenceFamily().showPetSpeech("喵");
    family().leaveDesk();
    EXPECT_FALSE(w().touch().pendingStayRequest);
    EXPECT_FALSE(w().touch().pendingTransitArrivalReason.has_value());
    EXPECT_EQ(line(), "");
    EXPECT_TRUE(w().needsVisibleArrival());
    // Running the loop first makes the zero meaningful, since an intent would be sent on a later
    // turn and not inside leaveDesk().
    loop.runPending();
    EXPECT_EQ(store.departIntents, 0);

    // Leaving a second time, now with the store agreeing, isolates this flag as the condition for
    // the intent.
    store.leaving = true;
    family().leaveDesk();
    EXPECT_EQ(store.departIntents, 0);  // on a later turn
    loop.runPending();
    EXPECT_EQ(store.departIntents, 1);
}

// MARK: - Desk presence queries

TEST_F(ActingTest, OnTheDeskWhileActingOutEvenWhenTheStoreSaysElsewhere) {
    buildActing();
    EXPECT_TRUE(family().isPetOnDesk());
    EXPECT_FALSE(family().isPetAwayFromDesk());

    // The beat counts as not on the desk although the store still places the pet here.
    w().setWaitingIncomingBeat(true);  // the pet is not drawn during the beat
    EXPECT_FALSE(family().isPetOnDesk());
    w().setWaitingIncomingBeat(false);

    // No activity is acted out at this point, so the store's location decides and the away note
    // appears.
    store.setLocation(MacPetLocation::watch);
    EXPECT_FALSE(family().isPetOnDesk());
    EXPECT_TRUE(family().isPetAwayFromDesk());
    EXPECT_TRUE(family().showsAwayNote());
    w().presenceFamily().showPetSpeech("喵");
    // A spoken line takes the place of the away note while it shows.
    EXPECT_FALSE(family().showsAwayNote());

    // The store still says watch, but a pet that is walking out is visible on screen, and that
    // outweighs the location.
    w().setActivity(PlaygroundActivity::departingRunOff(PetDeviceKind::watch, PetTravelReason::call,
                                                        PlaygroundDepartureMode::normal));
    EXPECT_TRUE(family().isPetOnDesk());
    EXPECT_FALSE(family().isPetAwayFromDesk());

    w().setActivity(K::perchedTop);
    // A pending request to stay has the same effect as an acted departure, even for a perched pet
    // that the store places elsewhere.
    w().touch().pendingStayRequest = true;
    EXPECT_TRUE(family().isPetOnDesk());
}

TEST_F(ActingTest, ComingHereAndThePresenceMotion) {
    buildActing();
    using M = PlaygroundPresenceMotion;
    EXPECT_FALSE(family().isPetComingHere());
    EXPECT_EQ(family().presenceMotionKind(), std::nullopt);

    // Either source is enough: first the store's incoming flag without any activity, then, with
    // the flag lowered again, an arriving activity.
    store.incoming = true;
    EXPECT_TRUE(family().isPetComingHere());
    store.incoming = false;

    w().setActivity(PlaygroundActivity::arrivingClimb(PetDeviceKind::iphone, PetTravelReason::follow));
    EXPECT_TRUE(family().isPetComingHere());
    EXPECT_EQ(family().presenceMotionKind(), (M{M::Kind::arriving, PetDeviceKind::iphone, PetTravelReason::follow}));

    // Device and reason are fixed, so the mode is the one thing that varies between the checks
    // below.
    const auto runOff = [](PlaygroundDepartureMode mode) {
        return PlaygroundActivity::departingRunOff(PetDeviceKind::watch, PetTravelReason::remind, mode);
    };
    // A dispatch is reported although the store's leaving flag is still down; a normal departure
    // needs that flag, as the next checks show.
    w().setActivity(runOff(PlaygroundDepartureMode::x2SedentaryDispatch));
    EXPECT_EQ(family().presenceMotionKind(), (M{M::Kind::dispatch, PetDeviceKind::watch, PetTravelReason::remind}));
    w().setActivity(runOff(PlaygroundDepartureMode::normal));
    EXPECT_EQ(family().presenceMotionKind(), std::nullopt);  // the coordinator does not see it leave
    store.leaving = true;
    EXPECT_EQ(family().presenceMotionKind(), (M{M::Kind::departing, PetDeviceKind::watch, PetTravelReason::remind}));
    // Visiting a friend reports no motion, even with the leaving flag still up from the check
    // before.
    w().setActivity(runOff(PlaygroundDepartureMode::visitingFriend));
    EXPECT_EQ(family().presenceMotionKind(), std::nullopt);
}

TEST_F(ActingTest, FollowCooldownCountsFromTheLaterOfArrivalAndDeparture) {
    buildActing();
    // One moment is used for the timestamps and the queries, so the differences are not blurred by
    // time passing during the test.
    const PresenceDate now = wallNow();
    const auto ago = [&](double seconds) { return now.plusSeconds(-seconds); };
    // The cooldown is 300 s from the later of the two moments. With arrival 299 s and departure 10
    // s ago, 300 − 10 = 290 remain. Without the departure it is 300 − 299 = 1. At 301 s the rest
    // would be −1 and is held at 0, and with neither moment set there is nothing to wait for.
    store.arrivedAt = ago(299);
    store.departedMacAt = ago(10);
    // The recent departure would leave 290 s, but with follow-you off the answer is 0 whatever the
    // timestamps say.
    EXPECT_DOUBLE_EQ(family().followCooldownRemaining(now), 0);  // follow-you off
    store.followYou = true;
    EXPECT_DOUBLE_EQ(family().followCooldownRemaining(now), 290);
    store.departedMacAt.reset();
    EXPECT_DOUBLE_EQ(family().followCooldownRemaining(now), 1);
    store.arrivedAt = ago(301);
    EXPECT_DOUBLE_EQ(family().followCooldownRemaining(now), 0);
    store.arrivedAt.reset();
    EXPECT_DOUBLE_EQ(family().followCooldownRemaining(now), 0);
}

TEST_F(ActingTest, SquashedPetSinksWithoutItsOwnSquash) {
    buildActing();
    // The 1.5 pt sink replaces a squash the profile does not bring itself; for a profile that had
    // one, the values below would not be the ones to expect.
    ASSERT_FALSE(w().petProfile().settleSquash);
    EXPECT_DOUBLE_EQ(family().settleSinkPoints(), 0);
    w().setCrouchPrep(true);
    EXPECT_DOUBLE_EQ(family().settleSinkPoints(), 1.5);
    // The crouch is cleared first so that the settle squash is measured alone; each of the two
    // gives the same 1.5 pt.
    w().setCrouchPrep(false);
    w().setSettleSquash(true);
    EXPECT_DOUBLE_EQ(family().settleSinkPoints(), 1.5);
}

}  // namespace
}  // namespace nappaw::test
