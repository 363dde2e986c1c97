// The sedentary reaction's decision order, the stretch before the walk to the watch, the
// hand-off of the reminder and the desktop fallback of a refused notification.
#include <cmath>

#include "world/reactions/ReactionsFixture.hpp"
#include "world/presence/Presence.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;

// Both lines carry the 45 minutes that the tests hand to handleSedentaryReached, so a test that
// compares against one of them has to ask with 45 as well. This one is expected wherever the
// reminder stays on the desktop.
const char* const kRemindHere = "坐了 45 分钟。键盘我先占了。";
const char* const kRemindThenGo = "坐了 45 分钟。我去你手腕上喊你。";

// One situation and all it should lead to. An answer of true does not mean that something was
// said: petAway and typing answer true with no line, no post and no departure, while arriving and
// stretchPrepRunning answer false.
struct SedentaryCase {
    const char* name;
    // Runs after buildReactions, so it may change the world as well as the store, the notifier and
    // the monitor. It must hold a callable, since calling an empty std::function throws; a case
    // with nothing to arrange passes an empty lambda.
    std::function<void(ReactionsTest&)> arrange;
    bool answer;
    const char* line;  // "": none
    int posts;         // sedentary notifications posted
    int departures;    // reports to the store
    // Read straight after the call with no virtual time in between, so a stretch that has just
    // begun is still seen as sedentaryStretchPrep and its departure is not counted yet.
    K activityAfter;
};

class SedentaryDecision : public ReactionsTest, public ::testing::WithParamInterface<SedentaryCase> {};

TEST_P(SedentaryDecision, FirstMatchWins) {
    const SedentaryCase& c = GetParam();
    buildReactions();
    c.arrange(*this);
    EXPECT_EQ(w().reactionsFamily().handleSedentaryReached(45), c.answer);
    EXPECT_EQ(line(), c.line);
    EXPECT_EQ(static_cast<int>(notifier.sedentaryPosts.size()), c.posts);
    EXPECT_EQ(static_cast<int>(store.departures.size()), c.departures);
    EXPECT_EQ(kind(), c.activityAfter);
}

// Both conditions for sending the pet to the watch. A watch without followYou ends in a
// notification instead, as watchNoFollowNotifies shows.
void watchAndFollow(ReactionsTest& t) {
    t.store.watches = 1;
    t.store.followYou = true;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SedentaryDecision,
    ::testing::Values(
        SedentaryCase{"petAway", [](ReactionsTest& t) { t.store.setLocation(MacPetLocation::iphone); }, true, "", 0,
                      0, K::perchedTop},
        SedentaryCase{"arriving",
                      [](ReactionsTest& t) {
                          t.w().setActivity(PlaygroundActivity::arrivingClimb(PetDeviceKind::iphone,
                                                                              PetTravelReason::call));
                      },
                      false, "", 0, 0, K::arrivingClimb},
        SedentaryCase{"stretchPrepRunning", [](ReactionsTest& t) { t.w().setActivity(K::sedentaryStretchPrep); },
                      false, "", 0, 0, K::sedentaryStretchPrep},
        SedentaryCase{"typing",
                      [](ReactionsTest& t) {
                          t.putCompanionInSession();
                          // With the watch and follow settings also in place, the missing stretch
                          // and departure show that the typing session is decided before the
                          // watch.
                          watchAndFollow(t);
                      },
                      true, "", 0, 0, K::perchedTop},
        SedentaryCase{"watchFollowScreenLocked",
                      [](ReactionsTest& t) {
                          watchAndFollow(t);
                          // With the screen locked there is no stretch to see, so the departure is
                          // reported within the call and no line is left, unlike
                          // watchFollowVisible, which has the same store settings.
                          t.idleMonitor->setScreenLocked(true);
                      },
                      true, "", 0, 1, K::perchedTop},
        SedentaryCase{"watchFollowVisible", watchAndFollow, true, kRemindThenGo, 0, 0, K::sedentaryStretchPrep},
        SedentaryCase{"watchFollowReduceMotion",
                      [](ReactionsTest& t) {
                          watchAndFollow(t);
                          t.reduceMotion.set(true);
                      },
                      // The line is said, then the instant departure clears it.
                      true, "", 0, 1, K::perchedTop},
        SedentaryCase{"watchNoFollowNotifies",
                      [](ReactionsTest& t) {
                          t.store.watches = 1;
                          t.notifier.allows = true;
                      },
                      true, "", 1, 0, K::perchedTop},
        SedentaryCase{"noWatchNotifies", [](ReactionsTest& t) { t.notifier.allows = true; }, true, "", 1, 0,
                      K::perchedTop},
        SedentaryCase{"notificationRefused", [](ReactionsTest&) {}, true, kRemindHere, 0, 0, K::perchedTop}),
    [](const auto& info) { return std::string(info.param.name); });

// The first reminder stamps the uptime at which the wait began. The second comes 5 s later and
// must leave that stamp alone, or the wait would start over with each reminder, while the pending
// minutes take the newer value, 32.
TEST_F(ReactionsTest, TypingStampsTheWaitOnceAndKeepsTheMinutes) {
    buildReactions();
    putCompanionInSession();
    EXPECT_TRUE(w().reactionsFamily().handleSedentaryReached(30));
    const double stamped = w().typingCompanionFamily().typingCompanion().reminderSince();
    EXPECT_EQ(stamped, loop.uptimeSeconds());
    loop.advance(5);
    EXPECT_TRUE(w().reactionsFamily().handleSedentaryReached(32));
    EXPECT_EQ(w().typingCompanionFamily().typingCompanion().reminderSince(), stamped);
    EXPECT_EQ(w().pendingTypingDeferredSedentaryMinutes(), 32);
}

// The notifier would accept a post here, and in the default world noWatchNotifies does post under
// the same setting, so it is the bench mode alone that turns the reminder into a desktop line.
TEST_F(ReactionsTest, BenchWorldRemindsOnTheDesktopNeverByNotification) {
    buildReactions(PlaygroundWorldMode::bench);
    notifier.allows = true;
    EXPECT_TRUE(w().reactionsFamily().handleSedentaryReached(45));
    EXPECT_TRUE(notifier.sedentaryPosts.empty());
    EXPECT_EQ(line(), kRemindHere);
}

TEST_F(ReactionsTest, UnseenDispatchHidesTheDepartureForFourSecondsOfUptime) {
    buildReactions();
    watchAndFollow(*this);
    idleMonitor->setScreenLocked(true);
    ASSERT_TRUE(w().reactionsFamily().handleSedentaryReached(45));
    EXPECT_EQ(store.departures.front(), std::make_pair(MacPetLocation::watch, PetTravelReason::remind));
    // Virtual time has not moved since the call, so the end of the suppression can be compared
    // with the current uptime plus 4 s.
    EXPECT_DOUBLE_EQ(w().presenceFamily().suppressDepartureVisualUntil(), loop.uptimeSeconds() + 4.0);
    EXPECT_EQ(w().presenceFamily().lastDepartedTarget(), PetDeviceKind::watch);
    EXPECT_TRUE(w().needsVisibleArrival());
}

TEST_F(ReactionsTest, StretchPrepLeavesForTheWatchAndHandsOffOnce) {
    buildReactions();
    watchAndFollow(*this);
    ASSERT_TRUE(w().reactionsFamily().handleSedentaryReached(45));
    // Nothing has left at this point: the call starts the preparation, and the departure follows
    // from the timers that the loop runs below.
    ASSERT_EQ(kind(), K::sedentaryStretchPrep);
    // Without a stretch clip the pet crouches after 0.85 s and leaves 0.4 s later.
    ASSERT_TRUE(runUntil([&] { return w().activity().value().isDeparture(); }, 3));
    EXPECT_EQ(w().activity().value().mode, PlaygroundDepartureMode::x2SedentaryDispatch);
    EXPECT_EQ(w().activity().value().device, PetDeviceKind::watch);
    // The crouch belongs to the preparation and has to be cleared once the departure is under way.
    EXPECT_FALSE(w().crouchPrep().value());
    // A further reminder during the episode waits.
    EXPECT_FALSE(w().reactionsFamily().handleSedentaryReached(46));
}

TEST_F(ReactionsTest, HandOffCommitsOnlyWhileTheEpisodeRuns) {
    buildReactions();
    // The activity is set by hand to have a running episode without the rest of the decision, so
    // the scheduled hand-off is the one source of the departure counted below.
    w().setActivity(K::sedentaryStretchPrep);
    w().reactionsFamily().scheduleX2Remind();
    loop.advance(2.2);
    EXPECT_TRUE(w().reactionsFamily().x2RemindSent());
    ASSERT_EQ(store.departures.size(), 1u);
    // A second commit in the episode tells nobody, but still hides the departure.
    w().reactionsFamily().commitX2Remind(true);
    EXPECT_EQ(store.departures.size(), 1u);
    // The suppression is counted from the second commit, not from the first, so it ends 4 s after
    // the present uptime.
    EXPECT_DOUBLE_EQ(w().presenceFamily().suppressDepartureVisualUntil(), loop.uptimeSeconds() + 4.0);
}

// The hand-off looks at the episode when it falls due, not when it is scheduled. The waits add up
// to 3 s, beyond the 2.2 s after which the test above finds it sent, so an empty store means it
// was dropped and not that it is still to come.
TEST_F(ReactionsTest, HandOffOfADismissedPrepCommitsNothing) {
    buildReactions();
    w().setActivity(K::sedentaryStretchPrep);
    w().reactionsFamily().scheduleX2Remind();
    loop.advance(1.0);
    w().setActivity(K::perchedTop);
    loop.advance(2.0);
    EXPECT_FALSE(w().reactionsFamily().x2RemindSent());
    EXPECT_TRUE(store.departures.empty());
}

// A post the notification server refuses is still delivered: the monitor marked the streak
// as reminded when the world answered true.
TEST_F(ReactionsTest, RefusedSedentaryNotificationRemindsOnTheDesktop) {
    buildReactions();
    notifier.allows = true;
    ASSERT_TRUE(w().reactionsFamily().handleSedentaryReached(45));
    // Silent while the outcome is open. Without this check the line below could have come from the
    // call itself and not from the refusal.
    EXPECT_EQ(line(), "");
    notifier.settle(std::unexpected(ReminderPostError::noServer));
    EXPECT_EQ(line(), kRemindHere);
}

TEST_F(ReactionsTest, ShownSedentaryNotificationSaysNothing) {
    buildReactions();
    notifier.allows = true;
    ASSERT_TRUE(w().reactionsFamily().handleSedentaryReached(45));
    // The empty value reports success, the counterpart of the std::unexpected in the refused case,
    // and must not bring up the desktop line on top of the notification.
    notifier.settle({});
    EXPECT_EQ(line(), "");
}

}  // namespace
}  // namespace nappaw::test
