// The reminders from the idle monitor through the world to the notifications and back: a
// reminder the playground cannot show goes out as a notification, a failed one is said by a
// pet in sight or else dropped until the next reminder, and the buttons reach the monitor and
// the day record.
#include <algorithm>
#include <expected>
#include <optional>

#include <nlohmann/json.hpp>

#include "WellwireFixture.hpp"
#include "world/reactions/Reactions.hpp"
#include "world/commands/Commands.hpp"

namespace nappaw::test {
namespace {

// 3000 s, the sedentary threshold when no settings are stored. Tests advance 4 s more to land just
// past it.
constexpr double kFiftyMinutes = 50 * 60;

// Matches by key alone; the order and labels of the buttons do not matter.
bool hasAction(const FakeDesktopNotifications::Shown& shown, std::string_view key) {
    return std::ranges::any_of(shown.actions, [&](const NotificationAction& a) { return a.key == key; });
}

// Searches the record of withdrawals, so it stays true even if the same identifier is posted again
// later.
bool withdrew(const FakeDesktopNotifications& service, std::string_view identifier) {
    return std::ranges::find(service.withdrawals(), identifier) != service.withdrawals().end();
}

TEST_F(WellwireTest, HiddenPlaygroundPostsTheSedentaryReminderWithItsButtons) {
    buildWired();
    w().setManuallyHidden(true);
    idleMonitor->start();
    // Advancing the loop also runs the work posted along the way, so the notification can be
    // looked up without a separate runPending().
    loop.advance(kFiftyMinutes + 4);
    const auto* shown = service.shownAt(MacNotificationManager::kSedentaryIdentifier);
    // shownAt() gives null when nothing is shown, so this has to stop the test before the pointer
    // is used.
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(hasAction(*shown, MacNotificationManager::kSedentaryStoodAction));
    EXPECT_TRUE(hasAction(*shown, MacNotificationManager::kSedentarySnoozeAction));
    EXPECT_EQ(shownCount(MacNotificationManager::kSedentaryIdentifier), 1);
    // Delivered once: the monitor does not ask again in the same streak.
    loop.advance(60);
    EXPECT_EQ(shownCount(MacNotificationManager::kSedentaryIdentifier), 1);
}

// A post can fail in two places: the status is denied before anything is sent, or the status is
// fine and the post itself comes back with an error.
struct FailedPost {
    const char* name;
    NotificationAuthorization status;
    std::optional<NotificationError> error;
};

class FailedPostWhileHidden : public WellwireTest, public ::testing::WithParamInterface<FailedPost> {};

// Nobody can be told a reminder the server did not show while the pet is hidden: it is
// dropped, asked once per reminder and not on every tick, and the next reminder tries again.
TEST_P(FailedPostWhileHidden, IsAskedOncePerReminderAndTheNextOneTriesAgain) {
    service.status = GetParam().status;
    service.postError = GetParam().error;
    // Both reminders get 30 minutes, so a single advance of 1804 s makes both due and each is
    // expected to fail once.
    suites.appGroupDefaults().set("remind.settings.v1",
                                  nlohmann::json{{"sedentaryMinutes", 30}, {"macDrinkReminderIntervalMinutes", 30}});
    buildWired();
    w().setManuallyHidden(true);
    idleMonitor->start();
    loop.advance(30 * 60 + 4);
    EXPECT_EQ(service.shownAt(MacNotificationManager::kSedentaryIdentifier), nullptr);
    EXPECT_EQ(logCount("久坐通知没发出去"), 1);
    EXPECT_EQ(logCount("喝水通知没发出去"), 1);
    // Counting the authorization reads catches a retry that logs nothing, which the line counts
    // alone would miss.
    const int reads = service.authorizationReads();
    loop.advance(20);
    EXPECT_EQ(logCount("久坐通知没发出去"), 1);
    EXPECT_EQ(logCount("喝水通知没发出去"), 1);
    EXPECT_EQ(service.authorizationReads(), reads);
    // Never said on the desktop by a pet nobody sees.
    EXPECT_EQ(logCount("改在桌面提醒久坐"), 0);
    EXPECT_EQ(logCount("改在桌面提醒喝水"), 0);

    // The server answers again: the next drink reminder goes out.
    service.status = NotificationAuthorization::authorized;
    // Status and error are both put right, because the cases break one or the other.
    service.postError.reset();
    // The clock is now at 1804 + 20 + 1800 = 3624 s, past a second 30-minute interval. The drink
    // reminder is the one checked, since the sedentary one is asked once per streak and this
    // streak never ended.
    loop.advance(30 * 60);
    EXPECT_NE(service.shownAt(MacNotificationManager::kDrinkIdentifier), nullptr);
    // Still the one failure from the first round; the second reminder added none.
    EXPECT_EQ(logCount("喝水通知没发出去"), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedPostWhileHidden,
                         ::testing::Values(FailedPost{"noServer", NotificationAuthorization::denied, std::nullopt},
                                           FailedPost{"errorReply", NotificationAuthorization::authorized,
                                                      NotificationError::rejected},
                                           FailedPost{"serverGone", NotificationAuthorization::authorized,
                                                      NotificationError::unavailable}),
                         [](const auto& info) { return std::string(info.param.name); });

// The pet in sight while another program is full screen: the reminders go out as
// notifications, and one that fails is said on the desktop instead, once.
class FailedPostBesideThePet : public WellwireTest, public ::testing::WithParamInterface<FailedPost> {};

TEST_P(FailedPostBesideThePet, IsSaidOnTheDesktopOnce) {
    service.status = GetParam().status;
    service.postError = GetParam().error;
    suites.appGroupDefaults().set("remind.settings.v1",
                                  nlohmann::json{{"sedentaryMinutes", 30}, {"macDrinkReminderIntervalMinutes", 30}});
    // One rectangle serves as the display's frame, its visible frame and the player's bounds, so
    // the window covers the whole screen. The window's owner and the frontmost process are both
    // 200.
    const Rect screen(0, 0, 1920, 1080);
    DesktopScreen display;
    display.displayID = 1;
    display.frame = display.visibleFrame = screen;
    probes.screenList = {display};
    probes.displays = {{1, screen}};
    ProbeWindow player;
    player.ownerPID = 200;
    player.layer = 0;
    player.bounds = screen;
    probes.windows = std::vector<ProbeWindow>{player};
    probes.frontmost = 200;
    buildWired();
    w().setManualOverrideFullscreen(true);  // shown anyway
    idleMonitor->start();
    loop.advance(30 * 60 + 4);
    // Both conditions are needed. Without full screen the pet would be free to speak and no
    // notification would be tried; with the playground hidden there would be no pet in sight to
    // say the failed one.
    ASSERT_TRUE(idleMonitor->isFullscreenOrSharing().value());
    ASSERT_FALSE(w().isPlaygroundHidden());
    EXPECT_EQ(logCount("改在桌面提醒久坐"), 1);
    EXPECT_EQ(logCount("改在桌面提醒喝水"), 1);
    // Said is delivered: the next 20 s bring neither another line nor another try.
    const int reads = service.authorizationReads();
    loop.advance(20);
    EXPECT_EQ(logCount("改在桌面提醒久坐"), 1);
    EXPECT_EQ(logCount("改在桌面提醒喝水"), 1);
    EXPECT_EQ(service.authorizationReads(), reads);
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedPostBesideThePet,
                         ::testing::Values(FailedPost{"noServer", NotificationAuthorization::denied, std::nullopt},
                                           FailedPost{"errorReply", NotificationAuthorization::authorized,
                                                      NotificationError::rejected}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WellwireTest, StoodResetsTheStreakWithdrawsAndWritesTheStand) {
    buildWired();
    w().setManuallyHidden(true);
    idleMonitor->start();
    loop.advance(kFiftyMinutes + 4);
    ASSERT_NE(service.shownAt(MacNotificationManager::kSedentaryIdentifier), nullptr);
    // The streak must be above zero here, or the zero after the press would prove nothing.
    ASSERT_GT(idleMonitor->sedentarySeconds().value(), 0);

    ASSERT_TRUE(service.press(MacNotificationManager::kSedentaryIdentifier,
                              MacNotificationManager::kSedentaryStoodAction));
    // The press is only handled once the loop has run, so the streak, the withdrawal and the
    // record are read after this.
    loop.runPending();
    EXPECT_EQ(idleMonitor->sedentarySeconds().value(), 0);
    EXPECT_TRUE(withdrew(service, MacNotificationManager::kSedentaryIdentifier));
    const TodayState stored = today();
    EXPECT_EQ(stored.standDone, 1);
    EXPECT_EQ(stored.standGoal, 14);  // the default waking hours, 08:00 to 22:00
    EXPECT_TRUE(todayCountersApply(stored.updatedAt, loop.epochMillis(), utc));
    // A second stand in the same clock hour adds nothing.
    actions->recordStand(loop.epochMillis() + 60'000);
    // The second stand is dated 60,000 ms, one minute, after the current time, while the clock
    // itself stays put. The count remains 1.
    EXPECT_EQ(today().standDone, 1);
}

TEST_F(WellwireTest, AClickOnTheNotificationItselfOpensToday) {
    buildWired();
    w().setManuallyHidden(true);
    idleMonitor->start();
    loop.advance(kFiftyMinutes + 4);
    ASSERT_NE(service.shownAt(MacNotificationManager::kSedentaryIdentifier), nullptr);
    ASSERT_TRUE(service.press(MacNotificationManager::kSedentaryIdentifier, kNotificationDefaultAction));
    loop.runPending();
    EXPECT_EQ(todayShown, 1);
    // Opening the app says nothing about having stood up, so the streak must run on.
    EXPECT_GT(idleMonitor->sedentarySeconds().value(), 0) << "a click is not a stand";
}

TEST_F(WellwireTest, DrinkLogButtonAddsTwoHundredFiftyAndWithdraws) {
    buildWired();
    w().setManuallyHidden(true);
    std::optional<std::expected<void, ReminderPostError>> answer;
    // Posts through the notifier directly, with no need to sit through the monitor's interval. The
    // outer optional tells whether the callback ran at all, the inner expected whether the post
    // succeeded.
    notifier->postDrinkReminder(0, 2000, [&](std::expected<void, ReminderPostError> r) { answer = r; });
    loop.runPending();
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->has_value());
    ASSERT_TRUE(service.press(MacNotificationManager::kDrinkIdentifier, MacNotificationManager::kDrinkLogAction));
    loop.runPending();
    EXPECT_EQ(today().waterML, 250);
    EXPECT_TRUE(withdrew(service, MacNotificationManager::kDrinkIdentifier));
    // The stored record and the world's own figure must agree after the press.
    EXPECT_EQ(w().reactionsFamily().drinkProgress().first, 250);
    // Again: the day's water adds up.
    notifier->postDrinkReminder(250, 2000, {});
    loop.runPending();
    ASSERT_TRUE(service.press(MacNotificationManager::kDrinkIdentifier, MacNotificationManager::kDrinkLogAction));
    loop.runPending();
    EXPECT_EQ(today().waterML, 500);
}

TEST_F(WellwireTest, ALoggedDrinkSpeaksInTheAppGroupsUnit) {
    // Stored before the world is built, in the app group's defaults and not in the app's own.
    suites.appGroupDefaults().setBool(kWaterUnitOzKey, true);
    buildWired();
    w().commandsFamily().drinkLogged(DrinkSource::water, 250, false);
    // 250 ml is about 8.45 oz and is spoken as a whole 8.
    EXPECT_EQ(w().spokenLine().value().value_or(""), "今天 8 oz 了。算你乖。");
}

struct PostAnswer {
    const char* name;
    bool hidden;
    NotificationAuthorization status;
    std::optional<NotificationError> error;
    // What the world is told. Having no value stands for success, not for a missing answer.
    std::optional<ReminderPostError> expected;  // none: shown
};

class NotifierAnswer : public WellwireTest, public ::testing::WithParamInterface<PostAnswer> {};

TEST_P(NotifierAnswer, MapsTheManagersAnswerForTheWorld) {
    service.status = GetParam().status;
    service.postError = GetParam().error;
    buildWired();
    w().setManuallyHidden(GetParam().hidden);
    std::optional<std::expected<void, ReminderPostError>> answer;
    notifier->postSedentaryReminder(50, [&](std::expected<void, ReminderPostError> r) { answer = r; });
    loop.runPending();
    ASSERT_TRUE(answer.has_value());
    if (GetParam().expected) {
        // Reading error() from an expected that holds a value is undefined, so a wrong success has
        // to end the test here.
        ASSERT_FALSE(answer->has_value());
        EXPECT_EQ(answer->error(), *GetParam().expected);
    } else {
        EXPECT_TRUE(answer->has_value());
    }
}

// "refused" covers two situations: the playground is in sight and the pet can speak for itself,
// even with a willing server, or the server answered with an error. A denied status is reported as
// noServer.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotifierAnswer,
    ::testing::Values(
        PostAnswer{"shown", true, NotificationAuthorization::authorized, std::nullopt, std::nullopt},
        PostAnswer{"petCanSayIt", false, NotificationAuthorization::authorized, std::nullopt,
                   ReminderPostError::refused},
        PostAnswer{"noServer", true, NotificationAuthorization::denied, std::nullopt, ReminderPostError::noServer},
        PostAnswer{"errorReply", true, NotificationAuthorization::authorized, NotificationError::rejected,
                   ReminderPostError::refused}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WellwireTest, ShouldNotifyFollowsTheWorldsState) {
    buildWired();
    EXPECT_FALSE(notifier->shouldNotify(w()));
    w().setManuallyHidden(true);
    EXPECT_TRUE(notifier->shouldNotify(w()));
    // Shown again first, so that the locked screen alone has to account for the second true.
    w().setManuallyHidden(false);
    idleMonitor->setScreenLocked(true);
    EXPECT_TRUE(notifier->shouldNotify(w()));
}

struct GoalCase {
    const char* name;
    // A JSON null keeps the key out of the defaults altogether, which differs from storing a null
    // under it.
    nlohmann::json appGroup;  // null: nothing stored
    int expectedGoalML;
};

class DrinkGoalFromSuites : public WellwireTest, public ::testing::WithParamInterface<GoalCase> {};

TEST_P(DrinkGoalFromSuites, ReadsTheAppGroupSettings) {
    // Has to be in place before buildWired(), since the goal is checked straight afterwards with
    // no reload in between.
    if (!GetParam().appGroup.is_null()) suites.appGroupDefaults().set("remind.settings.v1", GetParam().appGroup);
    buildWired();
    // The pair holds the water drunk first and the goal second.
    EXPECT_EQ(w().reactionsFamily().drinkProgress().second, GetParam().expectedGoalML);
}

// A cup counts 250 ml, so 10 cups make 2500, but a goal in millilitres wins over cups and is
// capped at 5000. In "unreadable" the 6 valid cups would give 1500, and 2000 shows they were
// dropped as well. For "hugeCups" the product would not fit in 64 bits; the goal stops at the
// largest int, so the 5000 cap does not apply to cups.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrinkGoalFromSuites,
    ::testing::Values(GoalCase{"none", nullptr, 2000}, GoalCase{"cups", {{"drinkGoal", 10}}, 2500},
                      GoalCase{"millilitres", {{"drinkGoal", 10}, {"drinkGoalML", 1800}}, 1800},
                      GoalCase{"cappedMillilitres", {{"drinkGoalML", 9000}}, 5000},
                      // One ill-typed key makes the whole record unreadable: the defaults.
                      GoalCase{"unreadable", {{"drinkGoal", 6}, {"drinkGoalML", "lots"}}, 2000},
                      GoalCase{"hugeCups", {{"drinkGoal", 9'000'000'000'000'000'000LL}}, 2'147'483'647}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nappaw::test
