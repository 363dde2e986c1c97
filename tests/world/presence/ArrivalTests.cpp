// The arrival: the beat before it, the entrance (paw landing without a walk gait, the tree at
// once with reduce motion), a withdrawn call during the beat, and the sulking walk back after
// a trip nobody answered.
#include "PresenceActingFixture.hpp"
#include "world/stretch/StretchCall.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;

// One state of the shared travel and the wait it should leave before the entrance.
struct BeatCase {
    const char* name;
    std::optional<PetDeviceKind> travelFrom;  // none: no travel in the shared state
    // Negative values put the start of the travel in the future, as when the other device's clock
    // runs ahead.
    double startedSecondsAgo;
    bool gated;
    double delay;  // < 0: the walk-in estimate + 1.2 s
};

class Beat : public ActingTest, public ::testing::WithParamInterface<BeatCase> {};

TEST_P(Beat, WaitsTheRestOfTheBeat) {
    const BeatCase& c = GetParam();
    buildActing();
    if (c.travelFrom) travelHere(*c.travelFrom, c.startedSecondsAgo);
    w().touch().incomingWasGated = c.gated;
    // The expected value for the computer rows can't be a constant in the table, since
    // walkInDuration() needs the built world. Without a gait it is 1.6 s, so those rows expect 2.8
    // s.
    const double expected = c.delay >= 0 ? c.delay : family().walkInDuration() + 1.2;
    EXPECT_NEAR(family().incomingEntranceDelay(), expected, 1e-6);
}

// The delay is the full beat less the time already passed, kept between 0 and the full beat. From
// the phone half a second ago: 1.2 − 0.5 = 0.7. After 60 s the rest would be negative and becomes
// 0. A start 30 s ahead would give 31.2 and stays at 1.2. "gated" differs from "fromPhoneJustNow"
// in its flag alone, and that flag takes the wait away.
INSTANTIATE_TEST_SUITE_P(Cases, Beat,
                         ::testing::Values(BeatCase{"noTravel", std::nullopt, 0, false, 0},
                                           BeatCase{"gated", PetDeviceKind::iphone, 0, true, 0},
                                           BeatCase{"fromPhoneJustNow", PetDeviceKind::iphone, 0, false, 1.2},
                                           BeatCase{"fromPhoneHalfASecondAgo", PetDeviceKind::iphone, 0.5, false, 0.7},
                                           BeatCase{"fromPhoneLongAgo", PetDeviceKind::iphone, 60, false, 0},
                                           BeatCase{"clockAheadCountsAsJustNow", PetDeviceKind::iphone, -30, false, 1.2},
                                           BeatCase{"fromComputerJustNow", PetDeviceKind::mac, 0, false, -1},
                                           BeatCase{"fromComputerLongAgo", PetDeviceKind::mac, 60, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActingTest, WalkInEstimateWithoutAGait) {
    buildActing();
    EXPECT_DOUBLE_EQ(family().walkInDuration(), 1.6);
    // The world's presence family has to give the same answer as the acting family, since callers
    // can ask either.
    EXPECT_DOUBLE_EQ(w().presenceFamily().incomingEntranceDelay(), family().incomingEntranceDelay());
}

TEST_F(ActingTest, ShortBeatEntersAtOnce) {
    buildActing();
    // A rest as short as 0.03 s is not worth a timer: the entrance happens inside this call, with
    // no loop turn and without the waiting flag ever being seen.
    family().scheduleIncomingEntrance(PetDeviceKind::iphone, PetTravelReason::call, 0.03);
    EXPECT_FALSE(w().isWaitingIncomingBeat().value());
    EXPECT_EQ(w().activity().value().kind, K::arrivingPawLand);
}

TEST_F(ActingTest, BeatHidesThePetThenEnters) {
    buildActing();
    // The view still announces the incoming pet when the beat ends. The withdrawn-call test below
    // swaps it for a window view and gets no entrance.
    store.publishedLocalView.set(LocalPetView{LocalPetView::Incoming{PetDeviceKind::iphone, PetTravelReason::call, "p"}});
    // Puts a line on screen so that the empty line below proves the beat cleared it.
    w().presenceFamily().showPetSpeech("喵");
    family().scheduleIncomingEntrance(PetDeviceKind::iphone, PetTravelReason::call, 0.5);
    EXPECT_TRUE(w().isWaitingIncomingBeat().value());
    EXPECT_FALSE(family().isPetOnDesk());
    EXPECT_EQ(line(), "");
    // 0.49 s and then 0.51 s bracket the 0.5 s beat: still waiting just before it, entered just
    // after.
    loop.advance(0.49);
    EXPECT_TRUE(w().isWaitingIncomingBeat().value());
    loop.advance(0.02);
    EXPECT_FALSE(w().isWaitingIncomingBeat().value());
    EXPECT_EQ(w().activity().value(), PlaygroundActivity::arrivingPawLand(PetDeviceKind::iphone, PetTravelReason::call));
}

// A call withdrawn during the beat never shows a pet.
TEST_F(ActingTest, WithdrawnCallDuringTheBeatClearsTheDesk) {
    buildActing();
    int stretchWaitsCancelled = 0;
    w().stretchCallFamily().onStretchArrivalCancelled = [&] { ++stretchWaitsCancelled; };
    family().scheduleIncomingEntrance(PetDeviceKind::iphone, PetTravelReason::call, 1.0);
    // From here on the shared state says the pet is on the phone, while the beat's timer is still
    // running. The end of the beat must look at this state again and not rely on what held when it
    // was scheduled.
    store.setLocation(MacPetLocation::iphone);
    store.publishedLocalView.set(LocalPetView{LocalPetView::Window{PetDeviceKind::iphone, "p", std::nullopt}});
    // The observer's own reaction to the view is not what this tests: the beat's end is.
    loop.advance(1.01);
    EXPECT_FALSE(w().activity().value().isArrival());
    // The desk is left as after a departure, so that the next real arrival is acted out and the
    // pet does not simply appear.
    EXPECT_TRUE(w().needsVisibleArrival());
    EXPECT_TRUE(family().isPetAwayFromDesk());
    // At least one and not exactly one, because the observer may cancel the wait as well when the
    // view changes.
    EXPECT_GE(stretchWaitsCancelled, 1);
}

TEST_F(ActingTest, OpenStretchWindowTakesTheArrivalOver) {
    buildActing();
    w().stretchCallFamily().isStretchWindowOpen = [] { return true; };
    // Raises needsVisibleArrival first; otherwise the check that the stretch window lowers it
    // would pass without any effect.
    family().leaveDesk();
    ASSERT_TRUE(w().needsVisibleArrival());
    family().scheduleIncomingEntrance(PetDeviceKind::iphone, PetTravelReason::stretchDone, 2.0);
    EXPECT_FALSE(w().isWaitingIncomingBeat().value());
    EXPECT_FALSE(w().needsVisibleArrival());
    // Runs past the 2 s delay to show that no entrance was left scheduled behind the stretch
    // window.
    loop.advance(3);
    EXPECT_EQ(w().activity().value().kind, K::perchedTop);
}

struct PawCase {
    const char* name;
    double treeX;
    PetDeviceKind from;
    // Distance of the pet's centre from the edge in use, in body widths and counted inward; a
    // negative value lies off screen.
    double bodiesFromEdge;
    bool left;
};

class PawLanding : public ActingTest, public ::testing::WithParamInterface<PawCase> {};

TEST_P(PawLanding, LandsBesideTheEdgeWithPawMarks) {
    const PawCase& c = GetParam();
    buildActing();
    w().setFurnitureNormalizedX(c.treeX);
    // The expected positions below are mirrored by c.left, so a wrong edge is caught here instead
    // of as a string of confusing coordinate failures.
    ASSERT_EQ(family().prefersLeftEdge(), c.left);
    const double floorLine = kHeight - 14;
    family().performEntrance(c.from, PetTravelReason::follow);

    EXPECT_EQ(w().activity().value(), PlaygroundActivity::arrivingPawLand(c.from, PetTravelReason::follow));
    // On the left edge the 0.42 row gives 0.42 × body, and −0.6 gives a point 0.6 of a body left
    // of x = 0. On the right the same distance is taken off kWidth.
    const double x = c.left ? c.bodiesFromEdge * body() : kWidth - c.bodiesFromEdge * body();
    EXPECT_NEAR(w().petPos().value().x, x, 1e-9);
    EXPECT_NEAR(w().petPos().value().y, standY(), 1e-9);
    // The pet looks into the screen: facing right from the left edge and facing left from the
    // right edge.
    EXPECT_EQ(w().facingLeft().value(), !c.left);
    EXPECT_TRUE(w().showPawLandingMarks().value());
    EXPECT_FALSE(w().pawLandingFromBottom().value());
    // The marks sit at a fixed 28 pt from the edge and 26 pt above the floor line, so at kHeight −
    // 40. They don't follow the body size or the pet, and they stay on screen even when the pet
    // lands outside it.
    EXPECT_EQ(w().pawLandingPoint().value(), (Point{c.left ? 28 : kWidth - 28, floorLine - 26}));
    EXPECT_NEAR(w().touch().phaseRemaining, 0.28, 1e-9);
    EXPECT_TRUE(w().settleSquash().value());
    // The squash is the shorter of the two effects: it is over after 0.12 s, while the landing
    // phase was set to 0.28 s.
    loop.advance(0.12);
    EXPECT_FALSE(w().settleSquash().value());
}

INSTANTIATE_TEST_SUITE_P(Cases, PawLanding,
                         ::testing::Values(PawCase{"fromPhoneLeft", 0.2, PetDeviceKind::iphone, 0.42, true},
                                           PawCase{"fromPhoneRight", 0.8, PetDeviceKind::iphone, 0.42, false},
                                           PawCase{"fromComputerJustOffScreen", 0.2, PetDeviceKind::mac, -0.6, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActingTest, EntranceClearsTheVisibleArrivalFlag) {
    buildActing();
    // Leaving the desk is what raises the flag; without it the final check would prove nothing.
    family().leaveDesk();
    ASSERT_TRUE(w().needsVisibleArrival());
    family().performEntrance(PetDeviceKind::iphone, PetTravelReason::call);
    EXPECT_FALSE(w().needsVisibleArrival());
}

// With reduce motion the pet is put on its tree and speaks; nothing crosses the screen.
TEST_F(ActingTest, ReduceMotionPutsThePetOnTheTree) {
    buildActing();
    reduceMotion.set(true);
    // The observer enters at once for a view without a travel, and hands the arrival on.
    store.publishedLocalView.set(LocalPetView{LocalPetView::Incoming{PetDeviceKind::iphone, PetTravelReason::call, "p"}});
    loop.runPending();
    // The observer's own entrance accounts for this first confirmation. It is the baseline for the
    // count of 2 below, which belongs to the direct performEntrance call.
    ASSERT_EQ(store.arrivalConfirmations, 1);
    // Takes the pet off its tree and gives it another line, so that perch, position and speech
    // below can come from nothing but the entrance.
    w().setActivity(K::groundPaused);
    w().setPetPos({100, standY()});
    w().presenceFamily().showPetSpeech("喵");
    family().performEntrance(PetDeviceKind::iphone, PetTravelReason::call);
    EXPECT_EQ(w().activity().value().kind, K::perchedTop);
    EXPECT_EQ(w().petPos().value(), w().homeSpotPoint());
    EXPECT_EQ(line(), "爬架还在老地方。我趴会儿。");
    // The confirmation is posted to the loop, so the count is unchanged right after the call and
    // rises once the loop has run.
    EXPECT_EQ(store.arrivalConfirmations, 1);  // on a later turn
    loop.runPending();
    EXPECT_EQ(store.arrivalConfirmations, 2);

    // The failed trip takes the same short way: perch and line come at once, and no sulking mood
    // is set that would later need clearing.
    family().returnAfterTimeout(PetDeviceKind::iphone);
    EXPECT_EQ(w().activity().value().kind, K::perchedTop);
    EXPECT_EQ(w().petPos().value(), w().homeSpotPoint());
    EXPECT_EQ(line(), "手机小窝没开门。我先回爬架趴着。");
    EXPECT_EQ(w().director().core().mood, std::nullopt);
}

TEST_F(ActingTest, TimedOutTripWalksBackSulkingThenSpeaks) {
    buildActing();
    // A perch other than the usual one, so the change to returnFailedClimb is plain to see.
    w().setActivity(K::perchedMid);
    family().returnAfterTimeout(PetDeviceKind::mac);
    EXPECT_EQ(w().activity().value(), PlaygroundActivity::returnFailedClimb(PetDeviceKind::mac));
    // Without a walk gait it starts from the floor beside the furniture, facing home.
    EXPECT_EQ(w().facingLeft().value(), w().homeSpotPoint().x < w().petPos().value().x);
    EXPECT_EQ(w().director().core().mood, CharacterState::sulk);
    // The sulk lasts longer than 2.0 s and is over by 2.11 s. The line waits for the mood to
    // clear, so the pet does not speak while it sulks.
    loop.advance(2.0);
    EXPECT_EQ(line(), "");
    loop.advance(0.11);
    EXPECT_EQ(w().director().core().mood, std::nullopt);
    EXPECT_EQ(line(), "那边没应我。我回爬架待着。");
}

// A later time-out replaces the pending sulk; leaving the desk cancels it.
TEST_F(ActingTest, SulkRecoveryIsAPresenceTask) {
    buildActing();
    family().returnAfterTimeout(PetDeviceKind::watch);
    loop.advance(1.0);
    family().leaveDesk();
    // 3 s in total since the time-out, well past the 2.11 s by which the line is heard in the test
    // above. Silence here means that leaving the desk cancelled the task.
    loop.advance(2.0);
    EXPECT_EQ(line(), "");
}

}  // namespace
}  // namespace nappaw::test
