// Presence notices and the local view: which become a visible walk-out, an instant vanish, a
// walk-in or nothing; and the departure visual deadline kept in uptime.
#include "ReactionsFixture.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;
using N = PresenceNotice;

// Setting the list only queues the reaction, so the pending turn has to run before any expectation
// about the pet can hold.
void deliver(ReactionsTest& t, std::vector<PresenceNotice> notices) {
    t.store.notices.set(std::move(notices));
    t.loop.runPending();
}

// How the pet left: a walk-out shows, an instant departure leaves it at home, flagged unseen.
enum class Leaves { visibly, atOnce, stays };

// The checks run in order of precedence: a running departure counts as visible whatever the
// arrival flag says, and only without one does the flag mean an instant leave. Everything else, a
// perch or an arrival alike, falls through to stays.
Leaves howLeft(ReactionsTest& t) {
    const PlaygroundActivity a = t.w().activity().value();
    if (a.isDeparture()) return Leaves::visibly;
    if (t.w().needsVisibleArrival()) return Leaves::atOnce;
    return Leaves::stays;
}

// One row of the table. The arrange step runs on built reactions but before the notice arrives, so
// it can lock the screen, hold the pet or fill the shared presence. The name becomes part of the
// test's name, so it must be unique and use only letters and digits.
struct NoticeCase {
    const char* name;
    std::function<void(ReactionsTest&)> arrange;
    PresenceNotice notice;
    Leaves leaves;
    PetDeviceKind target;  // lastDepartedTarget afterwards
};

class Notice : public ReactionsTest, public ::testing::WithParamInterface<NoticeCase> {};

// Besides the way of leaving, each row checks that the notice was consumed: a list still filled
// afterwards would mean the reaction never took it.
TEST_P(Notice, LeavesAsTheRulesSay) {
    const NoticeCase& c = GetParam();
    buildReactions();
    c.arrange(*this);
    deliver(*this, {c.notice});
    EXPECT_EQ(howLeft(*this), c.leaves);
    EXPECT_EQ(w().lastDepartedTarget(), c.target);
    EXPECT_TRUE(store.notices.value().empty());
}

// For rows that need no state beyond what the fixture and buildReactions() give.
void nothing(ReactionsTest&) {}

INSTANTIATE_TEST_SUITE_P(
    Cases, Notice,
    ::testing::Values(
        NoticeCase{"leftHereCallVisible", nothing, N{N::LeftHere{PetDeviceKind::iphone, PetTravelReason::call}},
                   Leaves::visibly, PetDeviceKind::iphone},
        NoticeCase{"leftHereDeviceAwayAlwaysAtOnce", nothing,
                   N{N::LeftHere{PetDeviceKind::iphone, PetTravelReason::deviceAway}}, Leaves::atOnce,
                   PetDeviceKind::iphone},
        NoticeCase{"leftHereScreenLocked", [](ReactionsTest& t) { t.idleMonitor->setScreenLocked(true); },
                   N{N::LeftHere{PetDeviceKind::watch, PetTravelReason::call}}, Leaves::atOnce, PetDeviceKind::watch},
        NoticeCase{"leftHereWhileHeldOnlyNotesTheTarget",
                   [](ReactionsTest& t) {
                       // A pending resume is what makes the pet count as held here. It names watch
                       // while the notice names iphone, so the expected iphone shows that the
                       // target comes from the notice even though the activity does not change.
                       t.w().touch().pendingDepartureResume = PlaygroundDepartureResume{
                           PetDeviceKind::watch, PetTravelReason::remind, PlaygroundDepartureMode::x2SedentaryDispatch};
                   },
                   N{N::LeftHere{PetDeviceKind::iphone, PetTravelReason::call}}, Leaves::stays, PetDeviceKind::iphone},
        NoticeCase{"lostClaimToATravellingPet", nothing, N{N::LostClaimWhileHere{PetLocation::traveling, "p1"}},
                   Leaves::visibly, PetDeviceKind::iphone},
        NoticeCase{"lostClaimUnseen", [](ReactionsTest& t) { t.reduceMotion.set(true); },
                   N{N::LostClaimWhileHere{PetLocation::watch, "w1"}}, Leaves::atOnce, PetDeviceKind::watch},
        NoticeCase{"lostCallRace", nothing, N{N::LostCallRace{PetLocation::iphone, "p1"}}, Leaves::atOnce,
                   PetDeviceKind::watch},
        NoticeCase{"visitStartedLongAgo",
                   [](ReactionsTest& t) {
                       // VisitStarted carries just the friend's name; the start time has to come
                       // from the shared presence, which is therefore set before the notice is
                       // delivered.
                       PetPresence p;
                       p.localDevice.deviceId = "this-mac";
                       PetVisit visit;
                       visit.friendName = "Ann";
                       visit.from = PetDeviceKind::mac;
                       visit.fromDeviceId = "this-mac";
                       // Five seconds old is too late to show a walk-out, while the one-second-old
                       // visit in the next row still gets one. The limit lies between the two;
                       // these rows do not fix it more closely.
                       visit.startedAt = PresenceDate::fromMillis(t.loop.epochMillis() - 5000);
                       p.state.visit = visit;
                       t.store.sharedPresence.set(p);
                   },
                   N{N::VisitStarted{"Ann"}}, Leaves::atOnce, PetDeviceKind::iphone},
        NoticeCase{"visitJustStartedHere",
                   [](ReactionsTest& t) {
                       PetPresence p;
                       p.localDevice.deviceId = "this-mac";
                       PetVisit visit;
                       visit.friendName = "Ann";
                       visit.from = PetDeviceKind::iphone;
                       // Matches localDevice.deviceId above, so the visit set out from this very
                       // device.
                       visit.fromDeviceId = "this-mac";
                       visit.startedAt = PresenceDate::fromMillis(t.loop.epochMillis() - 1000);
                       p.state.visit = visit;
                       t.store.sharedPresence.set(p);
                   },
                   N{N::VisitStarted{"Ann"}}, Leaves::visibly, PetDeviceKind::iphone},
        NoticeCase{"travelTimedOutElsewhere", nothing, N{N::TravelTimedOut{PetDeviceKind::iphone, true}},
                   Leaves::atOnce, PetDeviceKind::watch},
        NoticeCase{"travelTimedOutBackHere", nothing, N{N::TravelTimedOut{PetDeviceKind::mac, true}}, Leaves::stays,
                   PetDeviceKind::watch}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReactionsTest, EmptyNoticesStartNothing) {
    buildReactions();
    // An activity other than the perchedTop that other tests end on, so a reaction that restarted
    // the perch would show up as a changed kind.
    w().setActivity(K::perchedMid);
    store.notices.set({N{N::LostCallRace{}}});
    store.notices.set({});  // the earlier task takes the list as it is then: empty
    loop.runPending();
    EXPECT_EQ(kind(), K::perchedMid);
}

// The same notice as the travelTimedOutBackHere row. That row shows that the pet stays; this one
// fixes where it sits and what it says.
TEST_F(ReactionsTest, TravelTimedOutBackHereSaysTheHomeLine) {
    buildReactions();
    deliver(*this, {N{N::TravelTimedOut{PetDeviceKind::mac, true}}});
    EXPECT_EQ(kind(), K::perchedTop);
    EXPECT_EQ(line(), "爬架还在老地方。我趴会儿。");
}

TEST_F(ReactionsTest, IncomingNoticeWaitsForTheBeatThenWalksIn) {
    buildReactions();
    deliver(*this, {N{N::IncomingHere{PetDeviceKind::iphone, PetTravelReason::call}}});
    // No travel in the shared presence: the walk-in starts in the next turn.
    EXPECT_TRUE(w().isWaitingIncomingBeat().value());
    // The beat is a timer on the loop, so running pending tasks was not enough to end it; time has
    // to move, if only by 10 ms.
    loop.advance(0.01);
    EXPECT_FALSE(w().isWaitingIncomingBeat().value());
    EXPECT_EQ(kind(), K::arrivingClimb);
    EXPECT_EQ(logCount("边走进来（来自 iphone"), 1);
}

// The timing is 1.2 s less the time already travelled: a start 500 ms ago leaves 1.2 - 0.5 = 0.7.
TEST_F(ReactionsTest, ArrivalTimingCountsFromTheTravelStart) {
    buildReactions();
    PetPresence p;
    PetTravel travel;
    travel.from = PetDeviceKind::iphone;
    travel.startedAt = PresenceDate::fromMillis(loop.epochMillis() - 500);
    p.state.travel = travel;
    store.sharedPresence.set(p);
    EXPECT_NEAR(w().arrivalTiming(), 0.7, 1e-9);
    // A start 60 s in the future must count as no time elapsed. Without that floor the result
    // would be 1.2 + 60 = 61.2 s instead of 1.2.
    p.state.travel->startedAt = PresenceDate::fromMillis(loop.epochMillis() + 60'000);  // a clock ahead
    store.sharedPresence.set(p);
    EXPECT_NEAR(w().arrivalTiming(), 1.2, 1e-9);
}

// The window during which a departure stays hidden is uptime: a wall-clock jump neither ends
// nor stretches it.
TEST_F(ReactionsTest, HiddenDepartureDeadlineIsUptime) {
    buildReactions();
    store.watches = 1;
    store.followYou = true;
    // The lock makes the sedentary departure an unseen one, which opens the hidden window.
    // Unlocking afterwards matters too: a locked screen would by itself keep the later LeftHere
    // notices from showing.
    idleMonitor->setScreenLocked(true);
    ASSERT_TRUE(w().handleSedentaryReached(45));
    idleMonitor->setScreenLocked(false);
    loop.runPending();
    // The jump comes before the first notice, so a deadline kept in wall-clock time would already
    // have passed and that notice would wrongly show a walk-out.
    loop.setEpochMillis(loop.epochMillis() + 3'600'000);  // the clock jumps an hour
    loop.advance(1.0);
    deliver(*this, {N{N::LeftHere{PetDeviceKind::watch, PetTravelReason::call}}});
    EXPECT_FALSE(w().activity().value().isDeparture());
    // Uptime since the departure is now 1.0 + 3.5 = 4.5 s. The window still held at 1.0 s and must
    // be over here, so the same notice now gives a visible departure.
    loop.advance(3.5);
    deliver(*this, {N{N::LeftHere{PetDeviceKind::watch, PetTravelReason::call}}});
    EXPECT_TRUE(w().activity().value().isDeparture());
}

TEST_F(ReactionsTest, WindowViewWhileSleepingOnTheTreeShowsAwayWithoutMoving) {
    buildReactions();
    const Point before = w().petPos().value();
    // Location and view are both set before the loop turns, so the reaction sees them together.
    // The pet counts as away although its perch and position stay as they were.
    store.setLocation(MacPetLocation::iphone);
    store.publishedLocalView.set(LocalPetView{LocalPetView::Window{PetDeviceKind::iphone, "p1", std::nullopt}});
    loop.runPending();
    EXPECT_EQ(kind(), K::perchedTop);
    EXPECT_EQ(w().petPos().value(), before);
    EXPECT_TRUE(w().isPetAwayFromDesk());
}

TEST_F(ReactionsTest, IncomingViewBeginsTheArrivalAndClearsTheHiddenDeparture) {
    buildReactions();
    store.setLocation(MacPetLocation::iphone);
    store.publishedLocalView.set(LocalPetView{LocalPetView::Window{PetDeviceKind::iphone, "p1", std::nullopt}});
    loop.runPending();
    // No notice is delivered here: the change of view from Window to Incoming is enough to start
    // the waiting beat.
    store.publishedLocalView.set(LocalPetView{LocalPetView::Incoming{PetDeviceKind::iphone, PetTravelReason::call, "p1"}});
    loop.runPending();
    EXPECT_TRUE(w().isWaitingIncomingBeat().value());
    // Minus infinity lies before every uptime, so no departure is held back any longer. A leftover
    // deadline could hide the next walk-out.
    EXPECT_EQ(w().suppressDepartureVisualUntil(), -std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace nappaw::test
