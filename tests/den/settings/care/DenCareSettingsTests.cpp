/*
 * Drives the care model through its public calls, on a rig built fresh in each test, and checks
 * where a change arrives. A settings change goes into both stored suites, the den's copy, the push
 * recorder and a forced widget reload; when the save fails, none of them may show the new value.
 * The unit choice takes a shorter path that leaves the settings record alone. The permission tests
 * give the fake service a status, and where needed an answer, then run the manual loop before they
 * check the outcome.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <unistd.h>
#include <fstream>

#include <nlohmann/json.hpp>

#include "DenCareFixture.hpp"
#include "wellness/DrinkSource.hpp"

namespace nappaw::test {
namespace {

// The widgets reload in this order when forced.
const std::vector<std::string> kCareReloadKinds{"PelkoToday", "PelkoWater", "PelkoStretch"};

// The last reload was the forced one of all three kinds.
bool careEndsWithForcedReload(const std::vector<std::string>& reloads) {
    // The size test must come first: with fewer than three entries, end() - 3 would point before
    // the start of the vector.
    return reloads.size() >= kCareReloadKinds.size() &&
           std::equal(kCareReloadKinds.begin(), kCareReloadKinds.end(), reloads.end() - 3);
}

// Gives an empty string while no registered category has the drink log action, so a missing button
// fails a comparison with a real label.
std::string careDrinkLogLabel(const FakeDesktopNotifications& notifications) {
    for (const auto& category : notifications.categories())
        for (const auto& action : category.actions)
            if (action.key == MacNotificationManager::kDrinkLogAction) return action.label;
    return {};
}

TEST(DenCareUpdate, SwitchOffWritesBothSuitesStampsPushesAndReloadsTheWidgets) {
    CareRig rig;
    rig.build();
    // The clock is set after the build, so this exact stamp in the stored record can only come
    // from the change below.
    rig.loop.setEpochMillis(1'766'000'000'000);
    rig.care->setSedentaryEnabled(false);

    for (const Defaults* suite : {&rig.suites.standardDefaults(), &rig.suites.appGroupDefaults()}) {
        const auto stored = CareRig::storedIn(*suite);
        ASSERT_TRUE(stored.has_value());
        EXPECT_FALSE(stored->sedentaryEnabled);
        EXPECT_EQ(stored->modifiedAt, 1'766'000'000'000);
    }
    EXPECT_FALSE(rig.care->reminderSettings()->sedentaryEnabled);
    ASSERT_EQ(rig.pushes.size(), 1u);
    // The push carries the same record the den now holds, stamp included, not just the field that
    // changed.
    EXPECT_EQ(rig.pushes[0], rig.care->reminderSettings().value());
    EXPECT_TRUE(careEndsWithForcedReload(rig.center.reloads));
    // The reload time is kept in seconds, while the loop and the settings stamp count
    // milliseconds.
    EXPECT_EQ(rig.shared().number(WidgetReloadCoordinator::kLastReloadAtKey), 1'766'000'000.0);
    // Turning off asks nothing.
    EXPECT_EQ(rig.notifications.authorizationRequests(), 0);
}

TEST(DenCareUpdate, EachChangeWritesAgainWithANewStampAndReloadsAgain) {
    CareRig rig;
    rig.build();
    rig.care->setDrinkEnabled(false);
    const std::int64_t first = CareRig::storedIn(rig.shared())->modifiedAt;
    const std::size_t reloadsAfterFirst = rig.center.reloads.size();
    // Five seconds is well inside the reload spacing, so an unforced reload would have to wait. It
    // also shows in the stamp as 5000 ms.
    rig.loop.advance(5);
    rig.care->setDrinkEnabled(true);
    const auto stored = CareRig::storedIn(rig.shared());
    EXPECT_TRUE(stored->drinkEnabled);
    EXPECT_EQ(stored->modifiedAt, first + 5000);
    EXPECT_EQ(rig.pushes.size(), 2u);
    // Forced again in spite of the 60 s spacing; the widget update's deferred one is dropped.
    EXPECT_EQ(rig.center.reloads.size(), reloadsAfterFirst + kCareReloadKinds.size());
    EXPECT_TRUE(careEndsWithForcedReload(rig.center.reloads));
    EXPECT_FALSE(rig.reloads.hasPending());
}

TEST(DenCareUpdate, AChangeAppliesToTheStoredSettingsAndTheDenTakesThemOver) {
    CareRig rig;
    rig.build();
    // Another window changed the store after the den loaded its copy.
    ReminderSettings elsewhere;
    elsewhere.strictMode = true;
    elsewhere.sedentaryMinutes = 35;
    elsewhere.modifiedAt = rig.loop.epochMillis() - 1000;
    rig.store(elsewhere);
    // Makes sure the den still holds its old copy; otherwise the checks below would pass without
    // the change having read the store.
    ASSERT_FALSE(rig.care->reminderSettings()->strictMode);

    // The change is applied to a fresh read of the store. Applying it to the den's copy would
    // write strictMode back to false and the minutes back to 50, undoing the other window's
    // change.
    rig.care->chooseDrinkInterval(120);
    const ReminderSettings& den = rig.care->reminderSettings().value();
    EXPECT_EQ(den.macDrinkReminderIntervalMinutes, 120);
    EXPECT_TRUE(den.strictMode);
    EXPECT_EQ(den.sedentaryMinutes, 35);
    EXPECT_EQ(CareRig::storedIn(rig.suites.standardDefaults()), den);

    // The sedentary stepper counts from the stored 35, not the den's first copy.
    rig.care->stepSedentaryMinutes(CareStep::minus);
    // 35 - 5 = 30; counting from the den's first copy would have given 45.
    EXPECT_EQ(rig.care->reminderSettings()->sedentaryMinutes, 30);
}

TEST(DenCareUpdate, WithoutAnAppGroupEverythingWorksOnTheStandardSuite) {
    CareRig rig(false);
    rig.build();
    rig.care->stepWaterGoal(CareStep::plus);
    const auto stored = CareRig::storedIn(rig.standard);
    ASSERT_TRUE(stored.has_value());
    // No goal was stored, so the step starts from the default 8 cups: 2000 + 250 = 2250 ml, which
    // is 9 cups.
    EXPECT_EQ(stored->drinkGoalML, 2250);
    EXPECT_EQ(stored->drinkGoal, 9);
    EXPECT_TRUE(careEndsWithForcedReload(rig.center.reloads));
    EXPECT_TRUE(rig.standard.contains(WidgetReloadCoordinator::kLastReloadAtKey));
    // The widget state took the new cup goal.
    const WidgetSnapshot snapshot = WidgetSnapshot::build(rig.widgets, rig.loop.epochMillis(), WidgetHost::mac, rig.standard);
    // The snapshot is built from the suites, not from the model, so it shows what a widget would
    // read.
    EXPECT_EQ(snapshot.drinkGoalCups, 9);
}

TEST(DenCareUpdate, SleepStepsCountFromTheShownHourAndChangeOnlyThatEnd) {
    CareRig rig;
    ReminderSettings stored;
    stored.sleepHours = {1350, 450};  // 22:30 to 07:30
    stored.modifiedAt = rig.loop.epochMillis() - 1000;
    rig.store(stored);
    rig.build();
    rig.care->stepSleepStart(CareStep::plus);
    // 22:30 is shown as 22:00, so plus gives 23:00, or 1380. The end keeps its half hour at 450,
    // because only the stepped end is cut to a whole hour.
    EXPECT_EQ(rig.care->reminderSettings()->sleepHours, (ReminderSettings::DayWindow{1380, 450}));
    rig.care->stepSleepEnd(CareStep::minus);
    // The end of 450 is shown as 07:00, so minus gives 06:00, or 360.
    EXPECT_EQ(rig.care->reminderSettings()->sleepHours, (ReminderSettings::DayWindow{1380, 360}));
    rig.care->stepSleepStart(CareStep::plus);  // 23:00 wraps to 00:00
    EXPECT_EQ(rig.care->reminderSettings()->sleepHours.startMinute, 0);
}

// A save the file suite cannot write (its temporary file is blocked by a folder) must not
// leave an unsaved value in the den, the widgets or the other devices.
TEST(DenCareUpdate, AFailedSaveLeavesTheDenAtWhatTheStoreHolds) {
    // The process id keeps test runs going on at the same time out of each other's folder; the
    // removal below clears what an earlier process with the same id may have left.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("dencare-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "group.json";
    {
        // The rig lives in its own block, so the suite is destroyed before the file is read back
        // and the folder removed.
        CareRig rig(true, std::make_unique<FileDefaults>(file));
        rig.build();
        // A good save first puts a known record in the file, so the failed one has something to
        // fall back to.
        rig.care->chooseSedentaryMinutes(45);  // saved fine
        ASSERT_EQ(rig.care->reminderSettings()->sedentaryMinutes, 45);
        const auto pushesBefore = rig.pushes.size();
        const auto reloadsBefore = rig.center.reloads.size();

        // A folder with the temporary file's name cannot be opened for writing, so the next save
        // fails even when the tests run with full rights.
        std::filesystem::create_directory(file.string() + ".tmp");
        rig.loop.advance(1);
        rig.care->setSedentaryEnabled(false);

        EXPECT_TRUE(rig.care->reminderSettings()->sedentaryEnabled);
        EXPECT_EQ(rig.care->reminderSettings()->sedentaryMinutes, 45);
        EXPECT_TRUE(CareRig::storedIn(rig.shared())->sedentaryEnabled);
        // The standard suite is in memory and could have taken the value, yet it must keep the old
        // one too, or the two suites would disagree.
        EXPECT_TRUE(CareRig::storedIn(rig.standard)->sedentaryEnabled);
        // Compared with the counts from before the failure, since the good save has already pushed
        // and reloaded.
        EXPECT_EQ(rig.pushes.size(), pushesBefore);
        EXPECT_EQ(rig.center.reloads.size(), reloadsBefore);
    }
    // What is on disk is the last saved record.
    std::ifstream in(file);
    const nlohmann::json onDisk = nlohmann::json::parse(in);
    EXPECT_TRUE(onDisk.at(std::string(ReminderSettings::kDefaultsKey)).at("sedentaryEnabled").get<bool>());
    std::filesystem::remove_all(folder);
}

TEST(DenCareUnit, ChoosingOuncesSetsBothSuitesAndRenamesTheLogButtonWithoutAChange) {
    CareRig rig;
    rig.build();
    // The label comes from the registered categories, so the manager is started and the loop
    // drained before it is read.
    rig.manager.start();
    rig.loop.runPending();
    EXPECT_EQ(careDrinkLogLabel(rig.notifications), MacNotificationManager::drinkLogActionLabel(WaterUnit::ml));
    const ReminderSettings before = rig.care->reminderSettings().value();

    rig.care->chooseUnit(WaterUnit::oz);
    EXPECT_TRUE(rig.care->unitOz().value());
    EXPECT_EQ(rig.standard.boolValue(kWaterUnitOzKey), true);
    EXPECT_EQ(rig.shared().boolValue(kWaterUnitOzKey), true);
    EXPECT_EQ(careDrinkLogLabel(rig.notifications), MacNotificationManager::drinkLogActionLabel(WaterUnit::oz));
    // If both units had the same label, the two label checks above would pass without any
    // renaming.
    EXPECT_NE(MacNotificationManager::drinkLogActionLabel(WaterUnit::oz),
              MacNotificationManager::drinkLogActionLabel(WaterUnit::ml));
    // A display preference: no settings change, no push, no reload.
    EXPECT_EQ(rig.care->reminderSettings().value(), before);
    // The record was absent before and still is, so choosing a unit does not even save unchanged
    // settings.
    EXPECT_FALSE(rig.shared().contains(ReminderSettings::kDefaultsKey));
    EXPECT_TRUE(rig.pushes.empty());
    EXPECT_TRUE(rig.center.reloads.empty());
}

TEST(DenCareUnit, TheDenFollowsAUnitChangedElsewhere) {
    CareRig rig;
    rig.standard.setBool(kWaterUnitOzKey, true);
    rig.build();
    EXPECT_TRUE(rig.care->unitOz().value());
    // Written straight to the suite, past the model and with no loop run afterwards, so the next
    // read must already see it.
    rig.standard.setBool(kWaterUnitOzKey, false);  // the tray
    EXPECT_FALSE(rig.care->unitOz().value());
}

// ---- notification permission ----

struct PermissionCase {
    NotificationAuthorization status;
    // What the fake service replies if it is asked; it has no effect when no request is made.
    NotificationAuthorization answer;
    bool wantAllowed;
    int wantRequests;
    NotificationAuthorization wantStatus;
};

class DenCarePermission : public ::testing::TestWithParam<PermissionCase> {};

TEST_P(DenCarePermission, AsksOnlyWhenNotAskedYet) {
    const PermissionCase c = GetParam();
    CareRig rig;
    rig.build();
    // Set after the build, so the request has to look at the current status instead of one
    // remembered from the start.
    rig.notifications.status = c.status;
    rig.notifications.answerToRequest = c.answer;
    // An empty optional tells a callback that never ran from one that answered false; it equals
    // neither bool in the check below.
    std::optional<bool> allowed;
    rig.care->requestNotificationPermission([&](bool a) { allowed = a; });
    rig.loop.runPending();
    EXPECT_EQ(allowed, c.wantAllowed);
    EXPECT_EQ(rig.notifications.authorizationRequests(), c.wantRequests);
    EXPECT_EQ(rig.care->authorizationStatus().value(), c.wantStatus);
}

// In the first two rows the answer is the opposite of the status, so a needless request would show
// in the result as well as in the count.
INSTANTIATE_TEST_SUITE_P(
    Table, DenCarePermission,
    ::testing::Values(PermissionCase{NotificationAuthorization::authorized, NotificationAuthorization::denied, true, 0,
                                     NotificationAuthorization::authorized},
                      PermissionCase{NotificationAuthorization::denied, NotificationAuthorization::authorized, false,
                                     0, NotificationAuthorization::denied},
                      PermissionCase{NotificationAuthorization::notDetermined, NotificationAuthorization::authorized,
                                     true, 1, NotificationAuthorization::authorized},
                      PermissionCase{NotificationAuthorization::notDetermined, NotificationAuthorization::denied, false,
                                     1, NotificationAuthorization::denied}));

TEST(DenCarePermissionRow, TurningAReminderOnAsksOnceWhileNotAskedAndTheRowFollows) {
    CareRig rig;
    rig.notifications.status = NotificationAuthorization::notDetermined;
    rig.notifications.answerToRequest = NotificationAuthorization::denied;
    rig.build();
    EXPECT_EQ(rig.care->notificationRow().buttonTitle, "开启通知");
    // Turning the reminder off first makes the next call a real switch from off to on.
    rig.care->setDrinkEnabled(false);
    EXPECT_EQ(rig.notifications.authorizationRequests(), 0);
    rig.care->setDrinkEnabled(true);
    rig.loop.runPending();
    EXPECT_EQ(rig.notifications.authorizationRequests(), 1);
    EXPECT_EQ(rig.care->authorizationStatus().value(), NotificationAuthorization::denied);
    // Refused: no button on this desktop, and turning on again asks nothing.
    EXPECT_EQ(rig.care->notificationRow().buttonTitle, std::nullopt);
    // With no button on the row the action must do nothing; in particular it must not try to open
    // a settings page.
    rig.care->notificationRowAction();
    EXPECT_EQ(rig.care->settingsPageOpens(), 0);
    // The other reminder's switch follows the same rule: the status is now denied, so the count
    // stays at one.
    rig.care->setSedentaryEnabled(true);
    rig.loop.runPending();
    EXPECT_EQ(rig.notifications.authorizationRequests(), 1);
}

TEST(DenCarePermissionRow, TheRowsButtonAsksWhileNotAskedAndSwitchesToTheAllowedTexts) {
    CareRig rig;
    rig.notifications.status = NotificationAuthorization::notDetermined;
    rig.build();
    // No answer is set in this test, so the fake's own default decides, and the texts below show
    // that it grants permission.
    rig.care->notificationRowAction();
    rig.loop.runPending();
    EXPECT_EQ(rig.notifications.authorizationRequests(), 1);
    EXPECT_EQ(rig.care->notificationRow().subtitle,
              "已开启：77 在桌面可见时只在桌面提醒，全屏或隐藏时弹右上角通知。");
    EXPECT_EQ(rig.care->notificationRow().buttonTitle, std::nullopt);
}

}  // namespace
}  // namespace nappaw::test
