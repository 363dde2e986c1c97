// Grabs of a pet walking in or out and what its release does: an arrival done on the spot
// whose greeting waits, a sedentary walk-out that resumes from the floor after the fall, a
// walk-out to another device whose stay the server refuses or grants; the hold of a normal
// walk-out, the travel gates, an arrival decided during a fall, and the paw-land countdown.
#include "TouchFixture.hpp"
#include "characters/PetMarkLog.hpp"
#include "world/presence/Presence.hpp"
#include "world/hit/HitTesting.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;
using Mode = PlaygroundDepartureMode;

// The shared pet as the world's presence reads it, set by the test.
class TravelPresence final : public PlaygroundPresence {
public:
    const Published<MacPetLocation>& location() const override { return location_; }
    std::string petName() const override { return "77"; }
    bool autoHideInFullscreen() const override { return false; }
    int snacksCount() const override { return 0; }
    bool skinSupportsWalking(std::string_view) const override { return true; }
    bool isIncomingToThisDevice() const override { return incoming; }
    bool isLeavingThisDevice() const override { return leaving; }
    // An incoming pet replaces the local view outright; in every other case the base class works
    // the view out, so leaving and gated have no branch here.
    LocalPetView localView() const override {
        if (incoming) return LocalPetView{LocalPetView::Incoming{}};
        return PlaygroundPresence::localView();
    }
    void bringPetHome() override { ++broughtHome; }
    void confirmArrivalHere() override { ++confirmed; }
    // The answer is kept instead of given, so a test chooses when it comes, what it says and
    // whether the same request is answered twice.
    void requestStay(std::function<void(bool)> done) override { stayAnswers.push_back(std::move(done)); }
    void sendDepartureHold() override { ++holds; }
    bool hasDepartureGatedTravelHere() const override { return gated; }

    void setLocation(MacPetLocation l) { location_.set(l); }
    bool incoming = false;
    bool leaving = false;
    bool gated = false;
    int broughtHome = 0;
    int confirmed = 0;
    int holds = 0;
    std::vector<std::function<void(bool)>> stayAnswers;

private:
    Published<MacPetLocation> location_{MacPetLocation::mac};
};

class Transit : public TouchTest {
protected:
    // The presence is put in place before the build, so the world reads travel from its first
    // moment and the tests can steer it through the flags.
    void SetUp() override {
        customPresence = &travel;
        buildTouch(false);
    }
    // The pet on the floor at x doing a.
    void walkingAt(double x, const PlaygroundActivity& a) {
        w().setPetPos({x, w().floorY()});
        w().setActivity(a);
    }
    // Press on the pet and lift it 150 pt, then hold it there still.
    void grabAndLift() {
        // The second drag to the same point, 0.3 s after the first, gives the pointer a last move
        // of zero length. Without it the 150 pt lift would be the latest movement when the pet is
        // let go, and the release could throw it.
        const Point p = w().petPos().value();
        press(p);
        dragTo({p.x, p.y - 150});
        loop.advance(0.3);
        dragTo({p.x, p.y - 150});
    }
    K kind() { return w().activity().value().kind; }
    TravelPresence travel;
};

// The grab finishes the arrival at once, but the greeting is only stored as a reason. The release
// speaks it and clears it, so it is said once, when the pet drops.
TEST_F(Transit, GrabbingAPetWalkingInEndsTheArrivalAndKeepsTheGreetingForTheDrop) {
    travel.incoming = true;
    w().setShowPawLandingMarks(true);
    // The travel flag and the paw marks are set before the walk starts, so the press meets an
    // arrival that is under way in both the presence and the world.
    walkingAt(1200, PlaygroundActivity::arrivingClimb(PetDeviceKind::iphone, PetTravelReason::call));
    const Point p = w().petPos().value();
    press(p);
    EXPECT_EQ(kind(), K::scruffHeld);  // lifted at once, without a drag
    EXPECT_EQ(takeTaps(), std::vector{MacHapticPattern::alignment});  // the raw press ticks the grab only
    EXPECT_TRUE(logged("入场途中被捏住：当场到达"));
    EXPECT_FALSE(w().showPawLandingMarks().value());
    EXPECT_EQ(w().touch().pendingTransitArrivalReason, PetTravelReason::call);
    // The loop runs for 10 ms before the call to the presence is counted.
    loop.advance(0.01);
    EXPECT_EQ(travel.broughtHome, 1);
    // An arrival decided meanwhile is absorbed.
    EXPECT_TRUE(w().presenceFamily().resumePendingArrival(PetTravelReason::follow));
    EXPECT_FALSE(w().spokenLine().value());
    release(p);
    EXPECT_EQ(w().spokenLine().value(), std::optional<std::string>("爬架还在老地方。我趴会儿。"));
    EXPECT_FALSE(w().touch().pendingTransitArrivalReason);
    EXPECT_EQ(kind(), K::falling);
}

// Here travel.leaving stays false, yet the walk-out can still be grabbed: a sedentary one does not
// depend on that flag. The pending resume must survive the hold and the fall, and is used up when
// the pet lands, which restores the very same activity with its device, reason and mode.
TEST_F(Transit, ASedentaryWalkOutPausesWhileHeldAndRunsOnFromTheFloorTowardTheSameEdge) {
    const auto walkOut = PlaygroundActivity::departingRunOff(PetDeviceKind::watch, PetTravelReason::remind,
                                                             Mode::x2SedentaryDispatch);
    walkingAt(900, walkOut);
    grabAndLift();
    EXPECT_TRUE(logged("久坐走出途中被拎起：松手接着走"));
    EXPECT_TRUE(w().touch().pendingDepartureResume);
    release(w().petPos().value());
    EXPECT_EQ(kind(), K::falling);
    // The fall only advances with frames, so the motion loop has to be running before the wait for
    // the landing.
    w().kickMotionLoop();
    ASSERT_TRUE(runUntil([&] { return kind() != K::falling; }, 2));
    EXPECT_EQ(w().activity().value(), walkOut);
    EXPECT_DOUBLE_EQ(w().petPos().value().y, w().floorY());
    EXPECT_FALSE(w().touch().pendingDepartureResume);
    // On the 1440 pt wide screen the middle is 720. A cat tree to the right of it means the pet
    // runs facing right, so facingLeft is false; a tree to the left means true.
    EXPECT_EQ(w().facingLeft().value(), w().catTreeRect().midX() > 720 ? false : true);
}

// During a hold an arrival is absorbed and its greeting waits for the release. During the fall the
// release is already past, so the greeting is spoken immediately, and the stored walk-out must be
// dropped or the pet would run off again on landing.
TEST_F(Transit, AnArrivalDuringTheFallOfAPausedWalkOutForgetsItAndGreetsAtOnce) {
    walkingAt(900, PlaygroundActivity::departingHopDown(PetDeviceKind::watch, PetTravelReason::remind,
                                                        Mode::x2SedentaryDispatch));
    grabAndLift();
    release(w().petPos().value());
    ASSERT_EQ(kind(), K::falling);
    EXPECT_TRUE(w().presenceFamily().resumePendingArrival(PetTravelReason::call));
    EXPECT_FALSE(w().touch().pendingDepartureResume);
    EXPECT_EQ(w().spokenLine().value(), std::optional<std::string>("爬架还在老地方。我趴会儿。"));
    w().kickMotionLoop();
    ASSERT_TRUE(runUntil([&] { return kind() != K::falling; }, 2));
    EXPECT_EQ(kind(), K::groundPaused);  // an ordinary landing, no walk-out
}

// The refusal arrives while the pet is still in the hand, so it may only set
// collapseStayOnRelease. The release reads that mark and turns into a new walk-out in place of a
// fall.
TEST_F(Transit, AStayRefusedWhileHeldShowsNothingUntilTheReleaseThenThePetLeaves) {
    travel.leaving = true;
    walkingAt(900, PlaygroundActivity::departingRunOff(PetDeviceKind::iphone, PetTravelReason::follow, Mode::normal));
    grabAndLift();
    EXPECT_TRUE(logged("走出途中被捏住：请求留下"));
    loop.advance(0.01);
    ASSERT_EQ(travel.stayAnswers.size(), 1u);
    travel.stayAnswers[0](false);
    EXPECT_TRUE(logged("走出途中被捏住：没留住（已出画 / 对方已到）"));
    EXPECT_EQ(kind(), K::scruffHeld);
    EXPECT_TRUE(w().touch().collapseStayOnRelease);
    // The travel under way when the pet is let go.
    PetPresence shared;
    // The new walk-out takes its device from this travel, so it has to be in the shared presence
    // before the release.
    PetTravel trip;
    trip.to = PetDeviceKind::iphone;
    trip.reason = PetTravelReason::follow;
    shared.state.travel = trip;
    travel.sharedPresence.set(shared);
    release(w().petPos().value());
    // The walk-out for that travel begins at once: no drop, no fall.
    EXPECT_NE(kind(), K::falling);
    EXPECT_TRUE(w().activity().value().isDeparture()) << static_cast<int>(kind());
    EXPECT_EQ(w().activity().value().device, PetDeviceKind::iphone);
    EXPECT_FALSE(w().touch().collapseStayOnRelease);
    EXPECT_FALSE(w().isPetPointerDown());
}

// The first answer settles the request. If the late refusal were still taken,
// collapseStayOnRelease would be set and the release would start a walk-out where a fall is
// expected.
TEST_F(Transit, AStayGrantedLeavesANormalDrop) {
    travel.leaving = true;
    walkingAt(900, PlaygroundActivity::departingHopDown(PetDeviceKind::iphone, PetTravelReason::follow, Mode::normal));
    grabAndLift();
    loop.advance(0.01);
    ASSERT_EQ(travel.stayAnswers.size(), 1u);
    travel.stayAnswers[0](true);
    EXPECT_TRUE(logged("走出途中被捏住：留下了"));
    // A late second answer changes nothing.
    travel.stayAnswers[0](false);
    EXPECT_FALSE(w().touch().collapseStayOnRelease);
    release(w().petPos().value());
    EXPECT_EQ(kind(), K::falling);
}

// Only the missing leaving flag sets this apart from the refused stay above, which uses the same
// activity. Without the flag a walk-out in normal mode is neither interruptible nor hittable.
TEST_F(Transit, ANormalWalkOutTheCoordinatorDoesNotReportAsLeavingIsAnOrdinaryPress) {
    walkingAt(900, PlaygroundActivity::departingRunOff(PetDeviceKind::iphone, PetTravelReason::follow, Mode::normal));
    EXPECT_FALSE(w().presenceFamily().interruptibleTransit());
    EXPECT_FALSE(w().hitTestingFamily().isPetHittable());
}

// The checks fall on both sides of the period: none at 2.9 s, one at 3.1 s, two at 6.1 s. Nine
// more seconds after the activity changes would fit three further holds, so an unchanged count
// shows that the repeat has ended.
TEST_F(Transit, ANormalWalkOutHoldsItsDepartureEveryThreeSecondsUntilItEnds) {
    travel.leaving = true;
    w().setManuallyHidden(true);  // the walk-out stands still: nothing ends it but the test
    walkingAt(300, PlaygroundActivity::departingRunOff(PetDeviceKind::iphone, PetTravelReason::follow, Mode::normal));
    w().presenceFamily().holdDeparture();
    loop.advance(2.9);
    EXPECT_EQ(travel.holds, 0);
    loop.advance(0.2);
    EXPECT_EQ(travel.holds, 1);
    loop.advance(3.0);
    EXPECT_EQ(travel.holds, 2);
    w().setActivity(K::perchedTop);
    loop.advance(9.0);
    EXPECT_EQ(travel.holds, 2);
}

// The location is the one read at the moment the gate opens, and tucksAway tells whether a pet
// still on screen must vanish then.
struct GateCase {
    const char* name;
    PetTravelReason reason;
    MacPetLocation location;
    bool tucksAway;
};

class DepartureGate : public Transit, public ::testing::WithParamInterface<GateCase> {};

// The release is an edge, not a state: the first sync has to see leaving as true and remember it
// before the second can notice that it is gone. Either way the mark is cleared, so one release is
// handled once.
TEST_P(DepartureGate, AReleasedGateTucksAStillVisibleWalkOutAway) {
    const GateCase& g = GetParam();
    walkingAt(900, PlaygroundActivity::departingRunOff(PetDeviceKind::iphone, g.reason, Mode::normal));
    travel.leaving = true;
    w().presenceFamily().syncTravelGates();
    EXPECT_TRUE(w().touch().localDepartureGateSeen);
    travel.leaving = false;
    travel.setLocation(g.location);
    w().presenceFamily().syncTravelGates();
    EXPECT_FALSE(w().touch().localDepartureGateSeen);
    EXPECT_EQ(logged("出画门被服务端放行：还在画面里，收起"), g.tucksAway);
    // Tucked away, the pet is gone from the desk until an arrival; otherwise it walks on.
    EXPECT_EQ(w().needsVisibleArrival(), g.tucksAway);
    EXPECT_EQ(w().activity().value().isDeparture(), !g.tucksAway);
}

// A follow is tucked away even while the location still says mac. A call is tucked away only once
// the location says traveling, and a deviceAway at mac walks on as well.
INSTANTIATE_TEST_SUITE_P(
    Table, DepartureGate,
    ::testing::Values(GateCase{"followReleased", PetTravelReason::follow, MacPetLocation::mac, true},
                      GateCase{"callWaitsForTravel", PetTravelReason::call, MacPetLocation::mac, false},
                      GateCase{"callTraveling", PetTravelReason::call, MacPetLocation::traveling, true},
                      GateCase{"deviceAwayWaits", PetTravelReason::deviceAway, MacPetLocation::mac, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Transit, TheArrivalGateFollowsTheSharedStateAndRedrawsOnlyOnAChange) {
    // Flushes left over from the build run out first, so the baseline counts only what the gate
    // causes. The second sync with the same value must then add nothing to it.
    loop.advance(0.1);
    const int flushes = hitFlushes;
    travel.gated = true;
    w().presenceFamily().syncTravelGates();
    EXPECT_TRUE(w().touch().incomingWasGated);
    loop.advance(0.01);
    EXPECT_EQ(hitFlushes, flushes + 1);
    w().presenceFamily().syncTravelGates();
    loop.advance(0.01);
    EXPECT_EQ(hitFlushes, flushes + 1);
    travel.gated = false;
    w().presenceFamily().syncTravelGates();
    EXPECT_FALSE(w().touch().incomingWasGated);
}

// With no time left on the countdown, a single frame has to move the pet from the paw marks to the
// climb, keeping device and reason. The confirmation is expected exactly once.
TEST_F(Transit, APawLandCountdownAtZeroClimbsOnTheFirstFrameAndConfirmsAnArrivalFromAMac) {
    travel.incoming = true;
    w().touch().phaseRemaining = 0;
    walkingAt(1300, PlaygroundActivity::arrivingPawLand(PetDeviceKind::mac, PetTravelReason::follow));
    w().kickMotionLoop();
    loop.advance(1.0 / 60);
    EXPECT_EQ(w().activity().value(), PlaygroundActivity::arrivingClimb(PetDeviceKind::mac, PetTravelReason::follow));
    EXPECT_EQ(travel.confirmed, 1);
}

// False hands the greeting back to the caller. A perched pet has no release or landing to wait
// for, so a true here would swallow the arrival.
TEST_F(Transit, ReleaseOfAnArrivalOutsideAHoldOrFallIsNotAbsorbed) {
    w().setActivity(K::perchedTop);
    EXPECT_FALSE(w().presenceFamily().resumePendingArrival(PetTravelReason::call));
}

}  // namespace
}  // namespace nappaw::test
