// The idle monitor's other moments: back from a pause, the drink reminder and its goal, the
// user leaving, and the reminder pause shared with other devices.
#include <nlohmann/json.hpp>

#include "world/reactions/ReactionsFixture.hpp"
#include "characters/CharacterDirector.hpp"
#include "world/presence/Presence.hpp"
#include "world/tutorial/WandTutorial.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;

// The stretch runs on the loop's virtual clock: the pet yawns as soon as the call returns and has
// left that state 1.3 s later. What it changes to is left open here.
TEST_F(ReactionsTest, ReturnFromPauseStretchesAndSpeaks) {
    buildReactions();
    w().reactionsFamily().handleReturnFromPause();
    EXPECT_EQ(line(), "停手了？我也伸个懒腰。");
    EXPECT_EQ(w().director().state().value(), CharacterState::stretchYawn);
    loop.advance(1.3);
    EXPECT_NE(w().director().state().value(), CharacterState::stretchYawn);
}

// One situation in which a return from a pause has to pass without a word. `arrange` runs on the
// finished world, just before the call, and reaches the fixture through its public members.
struct PauseGate {
    const char* name;
    std::function<void(ReactionsTest&)> arrange;
};

class ReturnFromPauseGate : public ReactionsTest, public ::testing::WithParamInterface<PauseGate> {};

TEST_P(ReturnFromPauseGate, DoesNothing) {
    buildReactions();
    GetParam().arrange(*this);
    w().reactionsFamily().handleReturnFromPause();
    // `line()` gives an empty string when nothing was spoken, so this checks the pet's silence;
    // the director's state is not looked at.
    EXPECT_EQ(line(), "");
}

// The two typing rows differ in how far the companion has come: "typing" has arrived and is past
// the props' fade, while "forcedTyping" has just been called over and has not taken a step. The
// gate has to hold from that first moment.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReturnFromPauseGate,
    ::testing::Values(PauseGate{"petAway", [](ReactionsTest& t) { t.store.setLocation(MacPetLocation::watch); }},
                      PauseGate{"hidden", [](ReactionsTest& t) { t.w().setManuallyHidden(true); }},
                      PauseGate{"departing",
                                [](ReactionsTest& t) {
                                    // The activity is set directly, without starting a walk, so
                                    // the departure kind alone has to close the gate.
                                    t.w().setActivity(PlaygroundActivity::departingRunOff(
                                        PetDeviceKind::iphone, PetTravelReason::call, PlaygroundDepartureMode::normal));
                                }},
                      PauseGate{"typing", [](ReactionsTest& t) { t.putCompanionInSession(); }},
                      PauseGate{"forcedTyping", [](ReactionsTest& t) { t.w().typingCompanionFamily().typingCompanion().forceComeOver(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The flags are stored before the build, so the world starts with a tutorial that was shown once
// but not completed. Each return is followed by hiding the tip, which leaves room for the next
// try. Of the three returns two count as retries; after the third the count is still 2 and the
// pet's last words are the ordinary ones.
TEST_F(ReactionsTest, ReturnFromPauseShowsTheUnfinishedWandTipAtMostTwice) {
    defaults.setBool("mac.wand.tutorialCompleted.v1", false);
    defaults.setBool("mac.wand.tutorialFirstShown.v1", true);
    buildReactions();
    w().tutorialFamily().hideTutorialTip();
    for (int i = 0; i < 3; ++i) {
        w().reactionsFamily().handleReturnFromPause();
        w().tutorialFamily().hideTutorialTip();
    }
    EXPECT_EQ(w().tutorialFamily().tutorialRetryCount().value(), 2);
    EXPECT_EQ(line(), "停手了？我也伸个懒腰。");
}

// `goalML` is the goal in millilitres and may be absent; `cups` is the fallback, at 250 ml a cup.
// The inputs are 64 bits wide and the result is an `int`, so extreme values have to be bounded on
// the way.
struct GoalCase {
    std::optional<std::int64_t> goalML;
    std::int64_t cups;
    int expected;
};

class DrinkGoal : public ::testing::TestWithParam<GoalCase> {};

TEST_P(DrinkGoal, FromTheSettings) {
    EXPECT_EQ(Reactions::drinkGoalML(GetParam().goalML, GetParam().cups), GetParam().expected);
}

// A goal of 450 is too small to count, so 8 cups give 8 × 250 = 2000, while 1500 is taken as it is
// and 6000 is cut to 5000. Without a goal, 1 cup (250) and -3 cups are both raised to 500. The
// largest count gives 250,000,000, which is 1,000,000 cups: the count has to be limited before the
// multiplication, or that would overflow.
INSTANTIATE_TEST_SUITE_P(Cases, DrinkGoal,
                         ::testing::Values(GoalCase{450, 8, 2000}, GoalCase{6000, 8, 5000}, GoalCase{std::nullopt, 1, 500},
                                           GoalCase{1500, 8, 1500}, GoalCase{std::nullopt, -3, 500},
                                           GoalCase{std::nullopt, INT64_MAX, 250'000'000}));

TEST_F(ReactionsTest, DrinkProgressReadsTheStoredGoalAndFallsBackWhenTheRecordIsIllTyped) {
    store.waterML = 300;
    defaults.set("remind.settings.v1", nlohmann::json{{"drinkGoal", 6}});
    buildReactions();
    // 300 ml come from the store and 6 cups × 250 give the goal of 1500. The later changes to the
    // settings are seen without a rebuild or a loop turn, so the record has to be read at each
    // call.
    EXPECT_EQ(w().reactionsFamily().drinkProgress(), std::make_pair(300, 1500));
    // The stored settings decode whole or not at all: one ill-typed field gives the defaults.
    defaults.set("remind.settings.v1", nlohmann::json{{"drinkGoal", 6}, {"drinkGoalML", "lots"}});
    // The 6 cups are still readable here; keeping them would give 1500 instead of the default
    // 2000.
    EXPECT_EQ(w().reactionsFamily().drinkProgress(), std::make_pair(300, 2000));
    defaults.set("remind.settings.v1", nlohmann::json::array({1, 2}));
    EXPECT_EQ(w().reactionsFamily().drinkProgress(), std::make_pair(300, 2000));
}

struct DrinkLine {
    int progress;
    const char* line;
};

// The notifier refuses notifications unless a test sets `allows`, so these reminders are spoken on
// the desktop.
class DrinkReminderLine : public ReactionsTest, public ::testing::WithParamInterface<DrinkLine> {};

TEST_P(DrinkReminderLine, SaysTheAmounts) {
    buildReactions();
    EXPECT_TRUE(w().reactionsFamily().handleDrinkReminderDue(GetParam().progress, 2000));
    EXPECT_EQ(line(), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Cases, DrinkReminderLine,
                         ::testing::Values(DrinkLine{0, "好久没喝水了。喝一口，我也舔一口。"},
                                           DrinkLine{250, "好久没喝水了。今天已喝 250 / 2000 ml。"}));

// The result tells whether the reminder is dealt with. With the pet on another device it is,
// silently; during the stretch preparation it is not, so it stays due. The pet is brought back to
// the Mac first, so that the activity alone explains the false.
TEST_F(ReactionsTest, DrinkReminderAnswersWithoutALineWhenAwayAndWaitsDuringATransit) {
    buildReactions();
    store.setLocation(MacPetLocation::iphone);
    EXPECT_TRUE(w().reactionsFamily().handleDrinkReminderDue(0, 2000));
    EXPECT_EQ(line(), "");
    store.setLocation(MacPetLocation::mac);
    w().setActivity(K::sedentaryStretchPrep);
    EXPECT_FALSE(w().reactionsFamily().handleDrinkReminderDue(0, 2000));
}

TEST_F(ReactionsTest, AllowedDrinkNotificationOnlyPosts) {
    buildReactions();
    notifier.allows = true;
    EXPECT_TRUE(w().reactionsFamily().handleDrinkReminderDue(250, 2000));
    EXPECT_EQ(notifier.drinkPosts.size(), 1u);
    // An empty `expected` is a successful post. The line is checked after this, because the
    // completion is where a spoken fallback would come from.
    notifier.settle({});
    EXPECT_EQ(line(), "");
}

TEST_F(ReactionsTest, RefusedDrinkNotificationSaysTheLineOnTheDesktop) {
    buildReactions();
    notifier.allows = true;
    // The reminder is already answered with true while the post is still open, so the fallback
    // line has to come from the completion when the refusal arrives.
    ASSERT_TRUE(w().reactionsFamily().handleDrinkReminderDue(250, 2000));
    notifier.settle(std::unexpected(ReminderPostError::refused));
    EXPECT_EQ(line(), "好久没喝水了。今天已喝 250 / 2000 ml。");
}

// The departure carries two reasons: the store is told `bedtime`, while the activity on screen has
// `deviceAway`. The virtual clock does not move during the call, so the 30 s of suppression can be
// compared exactly.
TEST_F(ReactionsTest, UserLeftWithFollowAndAnotherDeviceWalksOutToThePhone) {
    buildReactions();
    store.followYou = true;
    store.otherDevice = true;
    w().reactionsFamily().handleUserLeftMac();
    ASSERT_EQ(store.departures.size(), 1u);
    EXPECT_EQ(store.departures.front(), std::make_pair(MacPetLocation::iphone, PetTravelReason::bedtime));
    const PlaygroundActivity a = w().activity().value();
    EXPECT_TRUE(a.isDeparture());
    EXPECT_EQ(a.device, PetDeviceKind::iphone);
    EXPECT_EQ(a.reason, PetTravelReason::deviceAway);
    EXPECT_DOUBLE_EQ(w().presenceFamily().suppressDepartureVisualUntil(), loop.uptimeSeconds() + 30.0);
}

// `followYou` alone is not enough to send the pet away. It keeps its place on the tree and just
// its presence changes to dozing.
TEST_F(ReactionsTest, UserLeftWithoutAnotherDeviceDozes) {
    buildReactions();
    store.followYou = true;
    w().reactionsFamily().handleUserLeftMac();
    EXPECT_TRUE(store.departures.empty());
    EXPECT_EQ(kind(), K::perchedTop);
    EXPECT_EQ(w().director().presence().value(), PelkoPresence::dozing);
}

// A pause set here goes out through a queued task, whereas one from another device reaches the
// monitor at once, with no loop turn. An absent time has to pass through as well, since it ends
// the pause.
TEST_F(ReactionsTest, QuietTimesTravelBothWays) {
    buildReactions();
    const std::int64_t until = loop.epochMillis() + 3'600'000;
    idleMonitor->onPausedUntilChanged(until);
    EXPECT_TRUE(store.quietTimesSent.empty());  // in the next turn
    loop.runPending();
    ASSERT_EQ(store.quietTimesSent.size(), 1u);
    EXPECT_EQ(store.quietTimesSent.front(), until);
    store.onRemoteQuietUntilChanged(until);
    EXPECT_EQ(idleMonitor->pausedUntilMillis(), until);
    store.onRemoteQuietUntilChanged(std::nullopt);
    EXPECT_EQ(idleMonitor->pausedUntilMillis(), std::nullopt);
}

}  // namespace
}  // namespace nappaw::test
