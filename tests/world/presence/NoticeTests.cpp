// Presence notices and the local view: which become a visible walk-out, an instant vanish, a
// walk-in or nothing; and the departure visual deadline kept in uptime.
#include "../reactions/ReactionsFixture.hpp"
#include "characters/CharacterDirector.hpp"
#include "world/presence/Presence.hpp"
#include "world/commands/Commands.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;
using N = PresenceNotice;

// Setting the list only schedules the world's reaction; runPending then carries it out. Without
// it, the checks after a call would read the state from before the notice. A test that wants
// several changes to meet in one turn sets the store itself instead, as EmptyNoticesStartNothing
// does.
void deliver(ReactionsTest& t, std::vector<PresenceNotice> notices) {
    t.store.notices.set(std::move(notices));
    t.loop.runPending();
}

// How the pet left: a walk-out shows, an instant departure leaves it at home, flagged unseen.
enum class Leaves { visibly, atOnce, stays };

// The departure activity is checked first, so a pet still walking out counts as visible whatever
// it owes later. Only a pet that is not walking out is asked whether it owes a visible arrival,
// which is the trace an instant vanish leaves. With neither sign, the notice did not send it away.
Leaves howLeft(ReactionsTest& t) {
    const PlaygroundActivity a = t.w().activity().value();
    if (a.isDeparture()) return Leaves::visibly;
    if (t.w().needsVisibleArrival()) return Leaves::atOnce;
    return Leaves::stays;
}

struct NoticeCase {
    // Becomes the test's name through the lambda at the end of the suite, so it must be unique
    // there and hold only characters GoogleTest accepts in a name: letters, digits, underscore.
    const char* name;
    // Runs after buildReactions and before the notice, so it can use the world as well as the
    // store and the fakes.
    std::function<void(ReactionsTest&)> arrange;
    PresenceNotice notice;
    Leaves leaves;
    PetDeviceKind target;  // lastDepartedTarget afterwards
};

class Notice : public ReactionsTest, public ::testing::WithParamInterface<NoticeCase> {};

// Each row builds a world, arranges it, delivers one notice and then reads three results: how the
// pet left, which target was noted, and that the notice was taken off the list. The target is
// checked even for rows where the pet stays, because noting the target and leaving are separate
// effects. The expected target is not always the device in the notice: lostCallRace names the
// iPhone and still ends with the watch.
TEST_P(Notice, LeavesAsTheRulesSay) {
    const NoticeCase& c = GetParam();
    buildReactions();
    c.arrange(*this);
    deliver(*this, {c.notice});
    EXPECT_EQ(howLeft(*this), c.leaves);
    EXPECT_EQ(w().presenceFamily().lastDepartedTarget(), c.target);
    // A handled notice must not stay in the list, or the next change of the list would act on it
    // again.
    EXPECT_TRUE(store.notices.value().empty());
}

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
                       // The pending departure names the watch and the notice names the iPhone.
                       // The row expects the iPhone, so the target comes from the notice and not
                       // from the departure that waits for the pet's release.
                       t.w().touch().pendingDepartureResume = PlaygroundDepartureResume{
                           PetDeviceKind::watch, PetTravelReason::remind, PlaygroundDepartureMode::x2SedentaryDispatch};
                   },
                   N{N::LeftHere{PetDeviceKind::iphone, PetTravelReason::call}}, Leaves::stays, PetDeviceKind::iphone},
        NoticeCase{"lostClaimToATravellingPet", nothing, N{N::LostClaimWhileHere{PetLocation::traveling, "p1"}},
                   Leaves::visibly, PetDeviceKind::iphone},
        NoticeCase{"lostClaimUnseen", [](ReactionsTest& t) { t.reduceMotion.set(true); },
                   N{N::LostClaimWhileHere{PetLocation::watch, "w1"}}, Leaves::atOnce, PetDeviceKind::watch},
        NoticeCase{"lostClaimWhileTheScreenIsLocked", [](ReactionsTest& t) { t.idleMonitor->setScreenLocked(true); },
                   N{N::LostClaimWhileHere{PetLocation::watch, "w1"}}, Leaves::atOnce, PetDeviceKind::watch},
        NoticeCase{"lostCallRace", nothing, N{N::LostCallRace{PetLocation::iphone, "p1"}}, Leaves::atOnce,
                   PetDeviceKind::watch},
        NoticeCase{"visitStartedLongAgo",
                   [](ReactionsTest& t) {
                       // The visit's fromDeviceId equals localDevice.deviceId, so this visit set
                       // out from here. It began 5000 ms ago, which is too old for a walk-out, so
                       // the pet is simply gone. The visitJustStartedHere row uses 1000 ms and
                       // expects the walk-out; the two rows bracket the age limit without fixing
                       // its exact value.
                       PetPresence p;
                       p.localDevice.deviceId = "this-mac";
                       PetVisit visit;
                       visit.friendName = "Ann";
                       visit.from = PetDeviceKind::mac;
                       visit.fromDeviceId = "this-mac";
                       visit.startedAt = PresenceDate::fromMillis(t.loop.epochMillis() - 5000);
                       p.state.visit = visit;
                       t.store.sharedPresence.set(p);
                   },
                   N{N::VisitStarted{"Ann"}}, Leaves::atOnce, PetDeviceKind::iphone},
        NoticeCase{"visitJustStartedHere",
                   [](ReactionsTest& t) {
                       // As in the row above, the device ids match, but the visit is 1000 ms old,
                       // still recent enough for the user to see the pet go. The age is measured
                       // against the loop's own epoch clock, so the row does not depend on real
                       // time.
                       PetPresence p;
                       p.localDevice.deviceId = "this-mac";
                       PetVisit visit;
                       visit.friendName = "Ann";
                       visit.from = PetDeviceKind::iphone;
                       visit.fromDeviceId = "this-mac";
                       visit.startedAt = PresenceDate::fromMillis(t.loop.epochMillis() - 1000);
                       p.state.visit = visit;
                       t.store.sharedPresence.set(p);
                   },
                   N{N::VisitStarted{"Ann"}}, Leaves::visibly, PetDeviceKind::iphone},
        NoticeCase{"travelTimedOutElsewhere",
                   [](ReactionsTest& t) {
                       // The world must take in this view before the notice comes, so that the
                       // time-out meets a pet that is already shown on another device. The
                       // runPending below does that; without it, view and notice would be handled
                       // in the same run.
                       t.store.publishedLocalView.set(
                           LocalPetView{LocalPetView::Window{PetDeviceKind::iphone, "p1", std::nullopt}});
                       t.loop.runPending();
                   },
                   N{N::TravelTimedOut{PetDeviceKind::iphone, true}}, Leaves::atOnce, PetDeviceKind::watch},
        NoticeCase{"travelTimedOutBackHereButNotToItsOrigin", nothing, N{N::TravelTimedOut{PetDeviceKind::mac, false}},
                   Leaves::atOnce, PetDeviceKind::watch},
        NoticeCase{"travelTimedOutBackToAnotherDevice", nothing, N{N::TravelTimedOut{PetDeviceKind::iphone, true}},
                   Leaves::atOnce, PetDeviceKind::watch},
        NoticeCase{"travelTimedOutBackHere", nothing, N{N::TravelTimedOut{PetDeviceKind::mac, true}}, Leaves::stays,
                   PetDeviceKind::watch}),
    [](const auto& info) { return std::string(info.param.name); });

// Arrivals the notices start, or not.
enum class Enters { visibly, not_ };

// The counterpart of NoticeCase for arrivals: the same arrange step and single notice, but the
// only result is whether an arrival activity has begun.
struct ArrivalNoticeCase {
    const char* name;
    std::function<void(ReactionsTest&)> arrange;
    PresenceNotice notice;
    Enters enters;
};

class ArrivalNotice : public ReactionsTest, public ::testing::WithParamInterface<ArrivalNoticeCase> {};

TEST_P(ArrivalNotice, EntersAsTheRulesSay) {
    const ArrivalNoticeCase& c = GetParam();
    buildReactions();
    c.arrange(*this);
    deliver(*this, {c.notice});
    // Compares two booleans, so one line covers both outcomes. A not_ row proves only that no
    // arrival is under way; it says nothing about other changes to the pet.
    EXPECT_EQ(w().activity().value().isArrival(), c.enters == Enters::visibly);
}

// The arrivedX rows share this one notice, so only their arrange step can explain why one pet
// enters and another does not.
const PresenceNotice kArrived{N::ArrivedHere{PetDeviceKind::iphone, PetTravelReason::call}};

INSTANTIATE_TEST_SUITE_P(
    Cases, ArrivalNotice,
    ::testing::Values(
        ArrivalNoticeCase{"arrivedAfterAnUnseenDeparture", [](ReactionsTest& t) { t.w().presenceFamily().leaveDesk(); }, kArrived,
                          Enters::visibly},
        ArrivalNoticeCase{"arrivedWhileRestingHere", [](ReactionsTest&) {}, kArrived, Enters::not_},
        ArrivalNoticeCase{"arrivedWhileHidden",
                          [](ReactionsTest& t) {
                              // The pet has to be away first. A pet resting here ignores the
                              // arrival anyway, as the row above shows, and the row would then
                              // pass without testing the hidden state.
                              t.w().presenceFamily().leaveDesk();
                              t.w().setManuallyHidden(true);
                          },
                          kArrived, Enters::not_},
        ArrivalNoticeCase{"arrivedWhileAnArrivalWaitsForThePointer",
                          [](ReactionsTest& t) {
                              t.w().presenceFamily().leaveDesk();
                              // An arrival reason is already stored and waits for the pointer to
                              // let go. The new notice must not start a second entrance beside it.
                              t.w().touch().pendingTransitArrivalReason = PetTravelReason::call;
                          },
                          kArrived, Enters::not_},
        ArrivalNoticeCase{"recalledAfterRace", [](ReactionsTest&) {}, N{N::RecalledAfterRace{}}, Enters::visibly}),
    [](const auto& info) { return std::string(info.param.name); });

// Held by the scruff while a departure was pending: the arrival waits for the release; falling,
// the pet is here already and says its line.
TEST_F(ReactionsTest, IncomingWhileHeldOrFallingWithAPendingDeparture) {
    // Both halves deliver the same notice with the same pending departure; only the activity
    // differs. In each half the pending departure must be dropped, since a pet that is on its way
    // here must not resume leaving when it is released.
    buildReactions();
    const PlaygroundDepartureResume resume{PetDeviceKind::iphone, PetTravelReason::call, PlaygroundDepartureMode::normal};
    w().setActivity(K::scruffHeld);
    w().touch().pendingDepartureResume = resume;
    deliver(*this, {N{N::IncomingHere{PetDeviceKind::iphone, PetTravelReason::follow}}});
    EXPECT_FALSE(w().touch().pendingDepartureResume.has_value());
    // The reason is that of the notice (follow), not that of the dropped departure (call). It is
    // kept for the release, and no beat is waited for meanwhile.
    EXPECT_EQ(w().touch().pendingTransitArrivalReason, PetTravelReason::follow);
    EXPECT_FALSE(w().isWaitingIncomingBeat().value());

    // The first half left a stored arrival and used up the departure. Both are put back to their
    // starting state so the falling half is judged on its own.
    w().touch().pendingTransitArrivalReason.reset();
    w().setActivity(K::falling);
    w().touch().pendingDepartureResume = resume;
    deliver(*this, {N{N::IncomingHere{PetDeviceKind::iphone, PetTravelReason::follow}}});
    EXPECT_FALSE(w().touch().pendingDepartureResume.has_value());
    // Falling has no release to wait for, so the arrival line is spoken at once and no entrance
    // activity starts.
    EXPECT_EQ(line(), "爬架还在老地方。我趴会儿。");
    EXPECT_FALSE(w().activity().value().isArrival());
}

// Under Reduce Motion the arrival notice is left alone: the pet still owes a visible arrival.
TEST_F(ReactionsTest, ArrivedUnderReduceMotionIsSkipped) {
    buildReactions();
    w().presenceFamily().leaveDesk();
    // Set after leaveDesk, so the pet already owes an arrival when the notice comes. The debt must
    // survive the skipped notice, otherwise nothing would later know that the pet still has to
    // enter.
    reduceMotion.set(true);
    deliver(*this, {kArrived});
    EXPECT_TRUE(w().needsVisibleArrival());
    EXPECT_EQ(line(), "");
}

// Held or falling with no departure pending: no arrival starts under the user's hand; while
// the view says the pet is coming, this computer calls it here.
TEST_F(ReactionsTest, IncomingWhileHeldOrFallingOnlyCallsThePetHere) {
    buildReactions();
    for (const K held : {K::scruffHeld, K::falling}) {
        SCOPED_TRACE(caseName(held));
        // The store lives through both rounds of the loop and its counter keeps growing, so each
        // round compares with its own starting count. The count is read before the view is set, so
        // the expected single call covers view and notice together.
        const int callsBefore = store.callsHere;
        w().setActivity(held);
        store.publishedLocalView.set(
            LocalPetView{LocalPetView::Incoming{PetDeviceKind::iphone, PetTravelReason::call, std::nullopt}});
        loop.runPending();
        // Set again because the view has been processed in between. Whatever that did to the
        // activity, the notice now meets a pet that is held or falling.
        w().setActivity(held);
        deliver(*this, {N{N::IncomingHere{PetDeviceKind::iphone, PetTravelReason::call}}});
        EXPECT_FALSE(w().isWaitingIncomingBeat().value());
        EXPECT_EQ(w().activity().value().kind, held);
        EXPECT_EQ(store.callsHere, callsBefore + 1);
    }
}

// The card the user opened on the tree stays when only the first moments after the pet's
// arrival end; the pet's coming back here from elsewhere closes it.
TEST_F(ReactionsTest, TheTreeCardClosesWhenThePetArrivesNotWhenItsArrivalGetsOld) {
    // The flag in Here tells whether the pet has only just arrived. Going from Here{true} to
    // Here{false} is a mere ageing of the arrival and leaves the card open; going from Window to
    // Here{true} is a real return and closes it.
    buildReactions();
    store.publishedLocalView.set(LocalPetView{LocalPetView::Here{true}});
    loop.runPending();
    w().commandsFamily().openTreeCard();
    ASSERT_TRUE(w().isShowingTreeCard().value());
    store.publishedLocalView.set(LocalPetView{LocalPetView::Here{false}});
    loop.runPending();
    EXPECT_TRUE(w().isShowingTreeCard().value());

    store.publishedLocalView.set(LocalPetView{LocalPetView::Window{PetDeviceKind::iphone, "p", std::nullopt}});
    loop.runPending();
    // Opened after the window view has been handled, so the card can be closed below only by the
    // return.
    w().commandsFamily().openTreeCard();
    ASSERT_TRUE(w().isShowingTreeCard().value());
    store.publishedLocalView.set(LocalPetView{LocalPetView::Here{true}});
    loop.runPending();
    EXPECT_FALSE(w().isShowingTreeCard().value());
}

// What the first view that says "here" means depends on where the pet was when the world
// began to watch: sitting here all along, it only marks the pet as just arrived and the
// card the user opened stays; coming back from elsewhere, it closes the card.
struct FirstHereCase {
    const char* name;
    // The view published before the world is built, which is what the world takes as the pet's
    // place when it starts watching.
    LocalPetView atStart;
    bool cardStays;
};

class FirstHereAfterTheStart : public ReactionsTest, public ::testing::WithParamInterface<FirstHereCase> {};

TEST_P(FirstHereAfterTheStart, ClosesTheTreeCardOnlyWhenThePetCameBack) {
    // This must come before buildReactions, unlike in the other tests. Set afterwards, it would be
    // a change that the world observes, not its starting point, and both rows would test something
    // else.
    store.publishedLocalView.set(GetParam().atStart);
    buildReactions();
    w().commandsFamily().openTreeCard();
    ASSERT_TRUE(w().isShowingTreeCard().value());
    // Both rows receive this same view; only the starting view differs. From Here{false} the card
    // stays, from Window it closes.
    store.publishedLocalView.set(LocalPetView{LocalPetView::Here{true}});
    loop.runPending();
    EXPECT_EQ(w().isShowingTreeCard().value(), GetParam().cardStays);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstHereAfterTheStart,
    ::testing::Values(
        FirstHereCase{"here", LocalPetView{LocalPetView::Here{false}}, true},
        FirstHereCase{"window", LocalPetView{LocalPetView::Window{PetDeviceKind::iphone, "p", std::nullopt}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReactionsTest, EmptyNoticesStartNothing) {
    buildReactions();
    w().setActivity(K::perchedMid);
    // The loop does not run between the two sets. Had this notice been acted on, the pet would
    // have vanished at once, as the lostCallRace row shows.
    store.notices.set({N{N::LostCallRace{}}});
    store.notices.set({});  // the earlier task takes the list as it is then: empty
    loop.runPending();
    EXPECT_EQ(kind(), K::perchedMid);
}

// Back here after a trip to the watch nobody answered: the pet walks back sulking and says the
// watch's time-out line once the sulk is over.
TEST_F(ReactionsTest, TravelTimedOutBackHereWalksBackAndSaysTheTimeOutLine) {
    buildReactions();
    // The notice names only the origin, this computer. The failed target is the last departed
    // target, which is the watch in a fresh world, and it decides both the climb and the spoken
    // line.
    deliver(*this, {N{N::TravelTimedOut{PetDeviceKind::mac, true}}});
    EXPECT_EQ(w().activity().value(), PlaygroundActivity::returnFailedClimb(PetDeviceKind::watch));
    EXPECT_EQ(w().director().core().mood, CharacterState::sulk);
    // The line waits for the mood to recover, so it is still missing here and appears only after
    // the 2.1 s below, when the sulk is over.
    EXPECT_EQ(line(), "");
    loop.advance(2.1);
    EXPECT_EQ(w().director().core().mood, std::nullopt);
    EXPECT_EQ(line(), "手腕那边没连上。我先在爬架上盯着你，起来走两步。");
}

// A world stopped during the sulk: its recovery task is cancelled with the other presence tasks.
TEST_F(ReactionsTest, StopCancelsThePresenceTasks) {
    buildReactions();
    deliver(*this, {N{N::TravelTimedOut{PetDeviceKind::mac, true}}});
    // Makes sure the recovery is really pending before the stop; otherwise the silence below would
    // prove nothing.
    ASSERT_EQ(w().director().core().mood, CharacterState::sulk);
    w().stop();
    // The same 2.1 s after which the running world in the test above speaks its line, so the
    // silence here comes from the stop.
    loop.advance(2.1);
    EXPECT_EQ(line(), "");
}

// Replaces the whole shared presence with one that holds only a travel to this computer. The start
// is given as milliseconds before the loop's clock, because the arrival beat is counted from it.
void travelHere(ReactionsTest& t, PetDeviceKind from, std::int64_t startedMillisAgo) {
    PetPresence p;
    PetTravel travel;
    travel.from = from;
    travel.to = PetDeviceKind::mac;
    travel.startedAt = PresenceDate::fromMillis(t.loop.epochMillis() - startedMillisAgo);
    p.state.travel = travel;
    t.store.sharedPresence.set(p);
}

TEST_F(ReactionsTest, IncomingNoticeWaitsForTheBeatThenEnters) {
    buildReactions();
    // Must precede the notice: the beat is worked out from the travel's start, and without a
    // travel the pet enters at once, as the next test shows. With a start 0 ms ago the whole 1.2 s
    // remain, so the pet still waits at 1.1 s and has entered at 1.3 s.
    travelHere(*this, PetDeviceKind::iphone, 0);
    deliver(*this, {N{N::IncomingHere{PetDeviceKind::iphone, PetTravelReason::call}}});
    EXPECT_TRUE(w().isWaitingIncomingBeat().value());
    loop.advance(1.1);
    EXPECT_TRUE(w().isWaitingIncomingBeat().value());
    loop.advance(0.2);
    EXPECT_FALSE(w().isWaitingIncomingBeat().value());
    // This skin has no walk gait: it lands on its paws beside the edge.
    EXPECT_EQ(w().activity().value(), PlaygroundActivity::arrivingPawLand(PetDeviceKind::iphone, PetTravelReason::call));
}

TEST_F(ReactionsTest, IncomingNoticeWithoutTravelEntersAtOnce) {
    buildReactions();
    deliver(*this, {N{N::IncomingHere{PetDeviceKind::iphone, PetTravelReason::call}}});
    EXPECT_FALSE(w().isWaitingIncomingBeat().value());
    EXPECT_TRUE(w().activity().value().isArrival());
}

TEST_F(ReactionsTest, ArrivalTimingCountsFromTheTravelStart) {
    buildReactions();
    PetPresence p;
    PetTravel travel;
    travel.from = PetDeviceKind::iphone;
    travel.startedAt = PresenceDate::fromMillis(loop.epochMillis() - 500);
    p.state.travel = travel;
    store.sharedPresence.set(p);
    // The full beat is 1.2 s; a travel that began 0.5 s ago leaves 1.2 - 0.5 = 0.7 s.
    EXPECT_NEAR(w().presenceFamily().incomingEntranceDelay(), 0.7, 1e-9);
    p.state.travel->startedAt = PresenceDate::fromMillis(loop.epochMillis() + 60'000);  // a clock ahead
    store.sharedPresence.set(p);
    // A start 60 s in the future would give 61.2 s by the same sum. The delay is capped at the
    // full beat, so a wrong clock on the other device cannot keep the pet waiting for a minute.
    EXPECT_NEAR(w().presenceFamily().incomingEntranceDelay(), 1.2, 1e-9);
}

// The window during which a departure stays hidden is uptime: a wall-clock jump neither ends
// nor stretches it.
TEST_F(ReactionsTest, HiddenDepartureDeadlineIsUptime) {
    buildReactions();
    store.watches = 1;
    store.followYou = true;
    // The reminder sends the pet off behind a locked screen, so its departure goes unseen and
    // opens the hidden window.
    idleMonitor->setScreenLocked(true);
    ASSERT_TRUE(w().reactionsFamily().handleSedentaryReached(45));
    // Unlocked again before the notices, because a locked screen alone makes any departure unseen
    // and would hide what the deadline does.
    idleMonitor->setScreenLocked(false);
    loop.runPending();
    // A deadline kept in wall-clock time would have passed with this jump, and the first notice
    // would show a walk-out. Only 1.0 s of uptime follows, so the departure must stay hidden.
    loop.setEpochMillis(loop.epochMillis() + 3'600'000);  // the clock jumps an hour
    loop.advance(1.0);
    deliver(*this, {N{N::LeftHere{PetDeviceKind::watch, PetTravelReason::call}}});
    EXPECT_FALSE(w().activity().value().isDeparture());
    // Brings the uptime since the reminder to 4.5 s, past the end of the window. The very same
    // notice now shows the pet walking out.
    loop.advance(3.5);
    deliver(*this, {N{N::LeftHere{PetDeviceKind::watch, PetTravelReason::call}}});
    EXPECT_TRUE(w().activity().value().isDeparture());
}

TEST_F(ReactionsTest, WindowViewClearsTheDeskAndWaitsForAVisibleArrival) {
    buildReactions();
    // Starts on the middle perch, so that the move back to the top perch at the home spot can be
    // seen in the checks.
    w().setActivity(K::perchedMid);
    store.setLocation(MacPetLocation::iphone);
    store.publishedLocalView.set(LocalPetView{LocalPetView::Window{PetDeviceKind::iphone, "p1", std::nullopt}});
    loop.runPending();
    EXPECT_EQ(kind(), K::perchedTop);
    EXPECT_EQ(w().petPos().value(), w().homeSpotPoint());
    EXPECT_TRUE(w().presenceFamily().isPetAwayFromDesk());
    EXPECT_TRUE(w().needsVisibleArrival());
}

TEST_F(ReactionsTest, IncomingViewBeginsTheArrivalAndClearsTheHiddenDeparture) {
    buildReactions();
    store.setLocation(MacPetLocation::iphone);
    store.publishedLocalView.set(LocalPetView{LocalPetView::Window{PetDeviceKind::iphone, "p1", std::nullopt}});
    loop.runPending();
    // Started 0 ms ago, so the beat is still running when the view is handled. No notice is
    // delivered here: the incoming view alone begins the arrival.
    travelHere(*this, PetDeviceKind::iphone, 0);
    store.publishedLocalView.set(LocalPetView{LocalPetView::Incoming{PetDeviceKind::iphone, PetTravelReason::call, "p1"}});
    loop.runPending();
    EXPECT_TRUE(w().isWaitingIncomingBeat().value());
    // Minus infinity lies before every uptime, so it stands for no deadline at all and the next
    // departure can show.
    EXPECT_EQ(w().presenceFamily().suppressDepartureVisualUntil(), -std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace nappaw::test
