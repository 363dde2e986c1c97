// The reminder notifications over the in-memory notification service and the manual run loop.
#include <gtest/gtest.h>

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "base/Defaults.hpp"
#include "base/Log.hpp"
#include "platform/fake/FakeDesktopNotifications.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "wellness/MacNotificationManager.hpp"

namespace nappaw {
namespace {

using Manager = MacNotificationManager;

using Result = std::expected<void, Manager::DeliveryError>;

// Records what the buttons ask of the world.
struct TestActions final : Manager::Actions {
    // One string per call, in call order, with the arguments joined on, so a test can check which
    // actions ran, their order and their values with one vector comparison.
    std::vector<std::string> calls;

    void resetSedentaryStreak() override { calls.push_back("resetStreak"); }
    void recordStand(std::int64_t atMillis) override { calls.push_back("stand@" + std::to_string(atMillis)); }
    void pauseRemindersForOneHour() override { calls.push_back("pause"); }
    void snoozeDrinkReminders(double untilUptime) override {
        // The cast cuts the uptime to whole seconds; to_string on the double itself would give
        // "4600.000000" rather than the "4600" the tests compare with.
        calls.push_back("drinkSnooze@" + std::to_string(static_cast<long long>(untilUptime)));
    }
    void drinkLogged(DrinkSource source, std::int64_t amountML) override {
        calls.push_back(std::string("drink:") + std::string(rawValue(source)) + ":" + std::to_string(amountML));
    }
    void showToday() override { calls.push_back("today"); }
};

// Members are built in declaration order and destroyed in reverse, so the loop, service and
// defaults handed to the manager exist before it and outlive it. Keep them declared above it.
class Notifications : public ::testing::Test {
protected:
    void SetUp() override {
        // The provider is a callback rather than a fixed pointer, so a test can swap it later,
        // even for one that returns null.
        manager.actionsProvider = [this] { return &actions; };
        // This one flag is enough for shouldNotify to return true, so posts go through to the
        // service unless a test clears it.
        world.playgroundHidden = true;  // the pet cannot deliver it on screen
    }
    // The sink is shared by the whole process, and one test installs a lambda that refers to a
    // local vector. Clearing it here keeps later log lines from writing into a vector that is
    // gone.
    void TearDown() override { setLogSink({}); }

    // Collects the completions in order.
    Manager::Completion record() {
        // Results are appended as completions run, so the vector shows completion order. The
        // lambda holds the fixture, not a manager, and stays valid when a shorter-lived manager is
        // destroyed.
        return [this](Result r) { results.push_back(r); };
    }

    ManualRunLoop loop;
    FakeDesktopNotifications service;
    MemoryDefaults standard;
    Manager manager{loop, service, &standard, nullptr, "小猫桌宠"};
    Manager::WorldState world;
    TestActions actions;
    std::vector<Result> results;
};

TEST(NotificationsRule, NotifiesOnlyWhenThePetCannotDeliverItOnScreen) {
    struct Case {
        const char* name;
        bool hidden, petHere, fullscreen, asleep, locked;
        bool expected;
    };
    // The first row is the one case where the pet can deliver the reminder itself. Each later row
    // flips a single flag from it, which shows that any one of the five conditions is enough to
    // notify.
    const Case cases[] = {
        {"on screen", false, true, false, false, false, false},
        {"playground hidden", true, true, false, false, false, true},
        {"pet on another device", false, false, false, false, false, true},
        {"full screen or shared", false, true, true, false, false, true},
        {"screen asleep", false, true, false, true, false, true},
        {"screen locked", false, true, false, false, true, true},
    };
    for (const auto& c : cases) {
        // The flags are matched to WorldState by position, and since they are all bool, a changed
        // field order would still compile. Keep the columns in the order of that struct.
        const Manager::WorldState world{c.hidden, c.petHere, c.fullscreen, c.asleep, c.locked};
        EXPECT_EQ(Manager::shouldNotify(world), c.expected) << c.name;
    }
}

TEST_F(Notifications, OnScreenNothingIsPostedAndNoPermissionIsAsked) {
    world.playgroundHidden = false;
    // With permission undecided, a manager that looked at it before checking the world would show
    // up in the read and request counts below.
    service.status = NotificationAuthorization::notDetermined;
    manager.postSedentaryReminder(50, world, record());
    manager.postDrinkReminder(600, 2000, world, record());
    EXPECT_TRUE(results.empty()) << "completions run on the main loop, after the call";
    loop.runPending();
    EXPECT_TRUE(service.posts().empty());
    EXPECT_EQ(service.authorizationReads(), 0);
    EXPECT_EQ(service.authorizationRequests(), 0);
    EXPECT_EQ(results, (std::vector<Result>{std::unexpected(Manager::DeliveryError::notNeeded),
                                            std::unexpected(Manager::DeliveryError::notNeeded)}));
}

TEST_F(Notifications, SedentaryReminderCarriesItsTextAndButtons) {
    manager.start();
    manager.postSedentaryReminder(50, world, record());
    EXPECT_TRUE(service.posts().empty()) << "delivery runs after the caller's work";
    loop.runPending();
    const auto* shown = service.shownAt("lumaro.mac.sedentary");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->notification.title, "小猫桌宠");
    EXPECT_EQ(shown->notification.body, "坐了 50 分钟。起来晃一晃。");
    EXPECT_EQ(shown->notification.category, "MAC_SEDENTARY");
    EXPECT_TRUE(shown->notification.playsSound);
    const std::vector<NotificationAction> expected{{"MAC_SEDENTARY_STOOD", "站起来了"},
                                                   {"MAC_SEDENTARY_SNOOZE", "暂停 1 小时"}};
    EXPECT_EQ(shown->actions, expected);
    // The status becomes known while posting, so it is read after the loop has run.
    EXPECT_EQ(manager.authorizationStatus().value(), NotificationAuthorization::authorized);
    EXPECT_EQ(results, std::vector<Result>{Result{}});
}

TEST_F(Notifications, DrinkBodyTable) {
    struct Case {
        std::int64_t progress, goal;
        WaterUnit unit;
        const char* body;
    };
    // Zero or negative progress gives the line without numbers. Ounces are rounded to the nearest
    // whole: 600 ml is about 20.3 oz and shows 20, 2000 ml is about 67.6 and shows 68. Positive
    // progress never shows as 0, so 1 ml, about 0.03 oz, still reads 1.
    const Case cases[] = {
        {0, 2000, WaterUnit::ml, "好久没喝水了。喝一口，我也舔一口。"},
        {-5, 2000, WaterUnit::oz, "好久没喝水了。喝一口，我也舔一口。"},
        {1, 2000, WaterUnit::ml, "好久没喝水了。今天已喝 1 / 2000 ml。"},
        {1, 2000, WaterUnit::oz, "好久没喝水了。今天已喝 1 / 68 oz。"},
        {600, 2000, WaterUnit::oz, "好久没喝水了。今天已喝 20 / 68 oz。"},
        {600, 2000, WaterUnit::ml, "好久没喝水了。今天已喝 600 / 2000 ml。"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Manager::drinkBody(c.progress, c.goal, c.unit), c.body) << c.progress << " " << c.body;
    }
}

TEST_F(Notifications, DrinkReminderInTheUsersUnit) {
    manager.start();
    // The completion may be left out. No unit has been stored yet, so the text and the button come
    // out in millilitres.
    manager.postDrinkReminder(600, 2000, world);
    loop.runPending();
    const auto* shown = service.shownAt("lumaro.mac.drink");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->notification.body, "好久没喝水了。今天已喝 600 / 2000 ml。");
    EXPECT_EQ(shown->notification.category, "MAC_DRINK");
    const std::vector<NotificationAction> ml{{"MAC_DRINK_LOG_250", "记入 250 ml"},
                                             {"MAC_DRINK_SNOOZE", "1 小时后再喊"}};
    EXPECT_EQ(shown->actions, ml);

    // Switching the unit re-registers the categories; the next notification names ounces.
    standard.setBool("me.unitOz", true);
    // A notification carries just its category's identifier, and the buttons come from what was
    // registered under it. Without this call the label would stay at 250 ml; in ounces that is
    // about 8.45, shown as 8.
    manager.registerCategories();
    manager.postDrinkReminder(600, 2000, world);
    loop.runPending();
    // Looked up again because the second post replaced the entry the old pointer referred to.
    shown = service.shownAt("lumaro.mac.drink");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->notification.body, "好久没喝水了。今天已喝 20 / 68 oz。");
    ASSERT_EQ(shown->actions.size(), 2u);
    EXPECT_EQ(shown->actions[0].label, "记入 8 oz");
    EXPECT_EQ(service.shown().size(), 1u) << "a second reminder of a kind replaces the first";
}

TEST_F(Notifications, EmptyDisplayNameTitlesLumaro) {
    // This manager has no defaults and is never started, yet it still posts; an empty name falls
    // back to a fixed title.
    Manager unnamed(loop, service, nullptr, nullptr, "");
    unnamed.postSedentaryReminder(30, world);
    loop.runPending();
    const auto* shown = service.shownAt("lumaro.mac.sedentary");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->notification.title, "Lumaro");
}

TEST_F(Notifications, ButtonsActOnTheWorldOnTheMainLoop) {
    struct Case {
        const char* identifier;
        const char* action;
        std::vector<std::string> calls;
    };
    // ManualRunLoop starts at uptime 1000 s.
    const std::string now = std::to_string(loop.epochMillis());
    // Standing up resets the streak first and then records the stand at the loop's current wall
    // time. The drink snooze runs one hour from now: 1000 + 3600 = 4600. The "default" action
    // opens today's view for either kind.
    const Case cases[] = {
        {"lumaro.mac.sedentary", "MAC_SEDENTARY_STOOD", {"resetStreak", "stand@" + now}},
        {"lumaro.mac.sedentary", "MAC_SEDENTARY_SNOOZE", {"pause"}},
        {"lumaro.mac.drink", "MAC_DRINK_LOG_250", {"drink:water:250"}},
        {"lumaro.mac.drink", "MAC_DRINK_SNOOZE", {"drinkSnooze@4600"}},
        {"lumaro.mac.drink", "default", {"today"}},
        {"lumaro.mac.sedentary", "default", {"today"}},
    };
    manager.start();
    for (const auto& c : cases) {
        actions.calls.clear();
        // Both reminders are posted anew for each row, since an earlier press may have withdrawn
        // one, as the drink snooze does.
        manager.postSedentaryReminder(50, world);
        manager.postDrinkReminder(0, 2000, world);
        loop.runPending();
        ASSERT_TRUE(service.press(c.identifier, c.action)) << c.action;
        EXPECT_TRUE(actions.calls.empty()) << "the press is handed to the main loop first";
        loop.runPending();
        EXPECT_EQ(actions.calls, c.calls) << c.action;
    }
}

TEST_F(Notifications, UnknownOrDismissActionsDoNothing) {
    // Identifiers must match exactly, including case, and a category identifier is not an action.
    for (const char* action : {"dismiss", "", "MAC_SEDENTARY", "mac_sedentary_stood", "closed"}) {
        manager.handleAction(action);
    }
    EXPECT_TRUE(actions.calls.empty());
    manager.actionsProvider = [] { return static_cast<Manager::Actions*>(nullptr); };
    manager.handleAction("MAC_SEDENTARY_STOOD");  // no world: nothing, no crash
    EXPECT_TRUE(actions.calls.empty());
}

TEST_F(Notifications, DrinkSnoozeWithdrawsOnlyTheDrinkNotification) {
    manager.start();
    manager.postSedentaryReminder(50, world);
    manager.postDrinkReminder(0, 2000, world);
    loop.runPending();
    ASSERT_EQ(service.shown().size(), 2u);
    // Called directly, the action takes effect at once, so the withdrawal is visible without
    // running the loop.
    manager.handleAction("MAC_DRINK_SNOOZE");
    EXPECT_EQ(service.withdrawals(), std::vector<std::string>{"lumaro.mac.drink"});
    EXPECT_NE(service.shownAt("lumaro.mac.sedentary"), nullptr);
    EXPECT_EQ(service.shownAt("lumaro.mac.drink"), nullptr);
}

TEST_F(Notifications, StartRegistersAndReadsButNeverAsks) {
    service.status = NotificationAuthorization::notDetermined;
    manager.start();
    // A second start changes nothing: there are still two categories and a single status read.
    manager.start();
    loop.runPending();
    EXPECT_TRUE(manager.started());
    ASSERT_EQ(service.categories().size(), 2u);
    EXPECT_EQ(service.categories()[0].identifier, "MAC_SEDENTARY");
    EXPECT_EQ(service.categories()[1].identifier, "MAC_DRINK");
    EXPECT_EQ(service.authorizationReads(), 1);
    EXPECT_EQ(service.authorizationRequests(), 0);
    EXPECT_EQ(manager.authorizationStatus().value(), NotificationAuthorization::notDetermined);
}

TEST_F(Notifications, PermissionIsAskedAtTheFirstReminderOnly) {
    struct Case {
        NotificationAuthorization answer;
        bool shown;
    };
    for (const Case c : {Case{NotificationAuthorization::authorized, true}, Case{NotificationAuthorization::denied, false}}) {
        // A new service and manager per answer, so that neither the remembered status nor the
        // request count carries over from the previous case.
        FakeDesktopNotifications fresh;
        fresh.status = NotificationAuthorization::notDetermined;
        fresh.answerToRequest = c.answer;
        Manager m(loop, fresh, nullptr, nullptr, "");
        results.clear();
        m.postSedentaryReminder(50, world, record());
        // Both posts are queued before the loop runs, so the second must rely on the first one's
        // request instead of asking again.
        m.postSedentaryReminder(55, world, record());
        loop.runPending();
        EXPECT_EQ(fresh.authorizationRequests(), 1);
        EXPECT_EQ(fresh.shownAt("lumaro.mac.sedentary") != nullptr, c.shown);
        // Refused when asked; afterwards the status reads denied, which here means no server.
        const std::vector<Result> expected =
            c.shown ? std::vector<Result>{Result{}, Result{}}
                    : std::vector<Result>{std::unexpected(Manager::DeliveryError::refused),
                                          std::unexpected(Manager::DeliveryError::unavailable)};
        EXPECT_EQ(results, expected);
        EXPECT_EQ(m.authorizationStatus().value(), c.answer);
    }
}

// A reminder that never reached the screen must not count as delivered.
TEST_F(Notifications, AFailedReminderIsReportedBackAndLoggedOncePerStreak) {
    std::vector<std::string> lines;
    setLogSink([&](std::string_view category, std::string_view line) {
        if (category == "notifications") lines.emplace_back(line);
    });
    using E = Manager::DeliveryError;
    // A denied status fails before any service error matters and reports unavailable. Otherwise
    // the service's error decides: rejected becomes refused, and unavailable stays unavailable.
    struct Case {
        const char* name;
        NotificationAuthorization status;
        std::optional<NotificationError> error;
        E expected;
    };
    const Case cases[] = {
        {"no server", NotificationAuthorization::denied, std::nullopt, E::unavailable},
        {"error reply", NotificationAuthorization::authorized, NotificationError::rejected, E::refused},
        {"server gone mid-way", NotificationAuthorization::authorized, NotificationError::unavailable, E::unavailable},
    };
    for (const auto& c : cases) {
        results.clear();
        lines.clear();
        service.status = c.status;
        service.postError = c.error;
        manager.postSedentaryReminder(50, world, record());
        // Mixing the kinds shows that the failure streak is shared: three failures across two
        // kinds leave one log line.
        manager.postDrinkReminder(0, 2000, world, record());
        manager.postSedentaryReminder(52, world, record());
        loop.runPending();
        EXPECT_EQ(results, std::vector<Result>(3, std::unexpected(c.expected))) << c.name;
        EXPECT_TRUE(service.shown().empty()) << c.name;
        EXPECT_EQ(lines.size(), 1u) << c.name;

        // The server answers again: the reminder goes out, and the next failure logs anew.
        service.status = NotificationAuthorization::authorized;
        service.postError.reset();
        results.clear();
        // This success ends the streak, which is why the next row can expect a log line of its
        // own.
        manager.postSedentaryReminder(54, world, record());
        loop.runPending();
        EXPECT_EQ(results, std::vector<Result>{Result{}}) << c.name;
        ASSERT_NE(service.shownAt("lumaro.mac.sedentary"), nullptr) << c.name;
        // Cleared away so that the next row's check for an empty screen does not find this
        // reminder.
        service.withdraw("lumaro.mac.sedentary");
    }
}

TEST_F(Notifications, EveryPostCompletesOnceEvenWhenTheManagerIsGone) {
    // The service keeps posts unanswered until completePosts, which lets an answer arrive after
    // the manager is destroyed.
    service.holdPosts = true;
    {
        Manager shortLived(loop, service, nullptr, nullptr, "");
        shortLived.start();
        shortLived.postSedentaryReminder(50, world, record());  // its answer comes after the manager
        loop.runPending();
        // The loop is not run again inside this block, so this post is still queued when the
        // manager is destroyed.
        shortLived.postSedentaryReminder(51, world, record());  // not yet handed to the service
    }
    // Set after the first post was handed over, yet it decides that post's answer, because the
    // answer is given in completePosts.
    service.postError = NotificationError::rejected;
    service.completePosts();
    loop.runPending();
    // The post already with the service gets the service's answer, refused. The queued one finds
    // its manager gone and ends as unavailable instead of being dropped.
    EXPECT_EQ(results, (std::vector<Result>{std::unexpected(Manager::DeliveryError::refused),
                                            std::unexpected(Manager::DeliveryError::unavailable)}));
    EXPECT_FALSE(service.onAction) << "presses after the manager is gone reach nobody";
}

}  // namespace
}  // namespace nappaw
