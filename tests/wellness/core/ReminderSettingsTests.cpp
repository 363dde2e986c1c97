/*
 * Checks how reminder settings are decoded, saved, merged between two stores and turned into the
 * values the reminders use. A copy lives as one JSON record under the same key in the standard
 * suite and in the app group, and its modification time decides which one a load from the standard
 * suite returns. Saving to the standard suite also writes the app group, while a change starts
 * from the app group's copy and writes both. The last tests cover time windows and the clamping of
 * derived numbers.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/ReminderSettings.hpp"
#include "wellness/core/WellnessCoreSupport.hpp"

using namespace nappaw;
using nlohmann::json;
using wellness_test::at;
using wellness_test::zone;

namespace {

constexpr std::string_view kSettingsKey = ReminderSettings::kDefaultsKey;

// The standard suite and an app group of its own, both in memory.
struct TwoSuites {
    MemoryDefaults standard;
    // Built from the standard suite above, so the two members must stay in this order: members are
    // initialised as they are declared.
    AppGroupSuite suites{standard, std::make_unique<MemoryDefaults>()};
    Defaults& group() { return suites.appGroupDefaults(); }
};

// Builds a stored copy whose sedentary minutes act as a tag, so that a test can tell from the
// loaded value which suite it came from.
json stamped(std::int64_t modifiedAtMillis, std::int64_t sedentaryMinutes) {
    ReminderSettings s;
    s.modifiedAt = modifiedAtMillis;
    s.sedentaryMinutes = sedentaryMinutes;
    return s.toJson();
}

const std::int64_t kNow = at(2026, 3, 2, 10, 0);

TEST(ReminderSettings, DecodesPresentKeysAndDefaultsTheRest) {
    const ReminderSettings defaults;
    EXPECT_EQ(ReminderSettings::decode(json::object()), defaults);
    // Settings that were never saved carry the distant past as their time, not the current one.
    EXPECT_EQ(defaults.modifiedAt, kDistantPastEpochMillis);

    auto only = ReminderSettings::decode(json{{"sedentaryMinutes", 30}});
    ASSERT_TRUE(only);
    ReminderSettings expected;
    expected.sedentaryMinutes = 30;
    EXPECT_EQ(*only, expected);

    auto emptySnooze = ReminderSettings::decode(json{{"snoozeOptions", json::array()}});
    ASSERT_TRUE(emptySnooze);
    // An empty list is a stored value like another: it decodes to no options and is written back
    // as an empty array.
    EXPECT_TRUE(emptySnooze->snoozeOptions.empty());
    EXPECT_EQ(emptySnooze->toJson().at("snoozeOptions"), json::array());
}

TEST(ReminderSettings, OneBadValueMakesTheWholeCopyUnreadable) {
    // All-or-nothing by design: a copy half understood is not trusted.
    const json bad[] = {
        json{{"sleepHours", {{"startMinute", 1320}}}},
        json{{"strictMode", 1}},
        json{{"sedentaryMinutes", "50"}},
        json{{"sedentaryMinutes", 12.5}},
        json{{"snoozeOptions", {10, "x"}}},
        json{{"activeHours", json::array({480, 1320})}},
        json{{"modifiedAt", "yesterday"}},
        json::array(),
        json("{\"sedentaryMinutes\":30}"),
    };
    for (const auto& value : bad) EXPECT_EQ(ReminderSettings::decode(value), std::nullopt) << value.dump();

    TwoSuites s;
    s.standard.setRecord(kSettingsKey, json{{"sleepHours", {{"startMinute", 60}}}});
    s.group().setRecord(kSettingsKey, stamped(kNow - 1000, 25));
    // The unreadable standard copy is treated like an absent one, so the load falls back to the
    // group's 25 instead of to the defaults.
    EXPECT_EQ(ReminderSettings::load(s.standard, s.suites, kNow).sedentaryMinutes, 25);
}

TEST(ReminderSettings, RoundTripsEveryFieldAndLeavesOutAnAbsentGoal) {
    ReminderSettings s;
    s.standEnabled = false;
    s.sedentaryMinutes = 40;
    s.drinkGoal = 6;
    s.macDrinkReminderIntervalMinutes = 45;
    s.activeHours = {420, 1380};
    s.sleepHours = {1380, 360};
    s.strictMode = true;
    s.snoozeOptions = {5, 15};
    s.useFocus = true;
    s.useCalendar = true;
    // The extra 250 ms check that the fraction of a second survives the trip through
    // floating-point seconds.
    s.modifiedAt = at(2026, 3, 2, 9, 30, 15) + 250;
    const json encoded = s.toJson();
    EXPECT_FALSE(encoded.contains("drinkGoalML"));
    // The absent goal is left out, so with a goal there are 14 keys. A field added to the record
    // has to raise this count.
    EXPECT_EQ(encoded.size(), 13u);
    // Seconds since 2001 with fraction.
    EXPECT_DOUBLE_EQ(encoded.at("modifiedAt").get<double>(),
                     static_cast<double>(s.modifiedAt - kReferenceDateEpochMillis) / 1000.0);
    EXPECT_EQ(ReminderSettings::decode(encoded), s);

    s.drinkGoalML = 2200;
    EXPECT_EQ(s.toJson().at("drinkGoalML"), 2200);
    EXPECT_EQ(ReminderSettings::decode(s.toJson()), s);
    // The distant-past time of untouched settings must survive the conversion to seconds and back
    // as well.
    EXPECT_EQ(ReminderSettings::decode(ReminderSettings{}.toJson()), ReminderSettings{});
}

TEST(ReminderSettings, LoadFromTheStandardSuitePicksTheLaterCopyWithinTheCap) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> standardStamp;
        std::optional<std::int64_t> groupStamp;
        std::int64_t expectedMinutes;  // 11: standard copy, 22: app-group copy, 50: defaults
    };
    // Times later than now + 300 s are lowered to that cap before comparing, so a clock running
    // ahead cannot win for long. With the standard copy at now + 200 s, a group copy a day ahead
    // counts as now + 300 s and wins. With the standard copy at now + 400 s, both land on the cap,
    // and a tie goes to the standard copy.
    const Case cases[] = {
        {"neither", std::nullopt, std::nullopt, 50},
        {"only standard", kNow, std::nullopt, 11},
        {"only group", std::nullopt, kNow - 86'400'000, 22},
        {"group newer", kNow - 10'000, kNow - 5'000, 22},
        {"standard newer", kNow - 5'000, kNow - 10'000, 11},
        {"tie", kNow, kNow, 11},
        {"group a day ahead counts as now + 300 s", kNow + 200'000, kNow + 86'400'000, 22},
        {"both far ahead tie at the cap", kNow + 400'000, kNow + 86'400'000, 11},
    };
    for (const auto& c : cases) {
        TwoSuites s;
        if (c.standardStamp) s.standard.setRecord(kSettingsKey, stamped(*c.standardStamp, 11));
        if (c.groupStamp) s.group().setRecord(kSettingsKey, stamped(*c.groupStamp, 22));
        EXPECT_EQ(ReminderSettings::load(s.standard, s.suites, kNow).sedentaryMinutes, c.expectedMinutes) << c.name;
    }
}

TEST(ReminderSettings, LoadFromTheAppGroupNeverLooksAtTheStandardCopy) {
    TwoSuites s;
    s.standard.setRecord(kSettingsKey, stamped(kNow, 11));
    // Defaults come back although the standard suite holds a current copy: the fallback works in
    // one direction only.
    EXPECT_EQ(ReminderSettings::load(s.group(), s.suites, kNow), ReminderSettings{});

    // Without a suite of its own the standard suite is read alone.
    MemoryDefaults standard;
    AppGroupSuite none(standard, std::unique_ptr<Defaults>{});
    standard.setRecord(kSettingsKey, stamped(kNow, 33));
    EXPECT_EQ(ReminderSettings::load(standard, none, kNow).sedentaryMinutes, 33);
}

TEST(ReminderSettings, SavingToTheStandardSuiteWritesTheAppGroupToo) {
    TwoSuites s;
    ReminderSettings settings;
    settings.modifiedAt = kNow;
    settings.drinkGoal = 5;
    settings.save(s.standard, s.suites);
    ASSERT_TRUE(s.group().contains(kSettingsKey));
    EXPECT_EQ(*s.group().record(kSettingsKey), *s.standard.record(kSettingsKey));
    EXPECT_EQ(ReminderSettings::load(s.group(), s.suites, kNow), settings);

    // Saving to the app group stays there and does not reach back into the standard suite.
    TwoSuites t;
    settings.save(t.group(), t.suites);
    EXPECT_FALSE(t.standard.contains(kSettingsKey));
}

TEST(ReminderSettings, AChangeStartsFromTheAppGroupCopyAndReachesBothSuites) {
    TwoSuites s;
    s.group().setRecord(kSettingsKey, stamped(kNow - 60'000, 22));
    s.standard.setRecord(kSettingsKey, stamped(kNow - 1'000, 11));
    // The group's copy is the base even though the standard copy is 59 s newer, hence 22 and not
    // 11 below. The edited copy is stamped with the time passed in and written to both suites,
    // which replaces the newer standard copy.
    const auto saved = ReminderSettings::change(s.suites, kNow, [](ReminderSettings& r) { r.strictMode = true; });
    EXPECT_EQ(saved.sedentaryMinutes, 22);
    EXPECT_TRUE(saved.strictMode);
    EXPECT_EQ(saved.modifiedAt, kNow);
    EXPECT_EQ(ReminderSettings::load(s.group(), s.suites, kNow), saved);
    EXPECT_EQ(ReminderSettings::load(s.standard, s.suites, kNow), saved);
    EXPECT_EQ(*s.standard.record(kSettingsKey), *s.group().record(kSettingsKey));
}

TEST(ReminderSettings, PetNameComesFromTheFirstNonBlankKey) {
    TwoSuites s;
    // Nothing is stored yet, so this is the built-in name. The steps below then show the order of
    // precedence: in the app group pet.name.v1, pelko.petName and character.petName.v1, and after
    // those the standard suite. A value of blanks is skipped, and the name found is trimmed of
    // spaces, tabs and line breaks.
    EXPECT_EQ(ReminderSettings::petName(s.group(), s.suites), "77");
    s.standard.setString("character.petName.v1", "Mochi");
    EXPECT_EQ(ReminderSettings::petName(s.group(), s.suites), "Mochi");
    s.group().setString("pet.name.v1", "   ");
    s.group().setString("character.petName.v1", "Tofu");
    EXPECT_EQ(ReminderSettings::petName(s.group(), s.suites), "Tofu");
    s.group().setString("pelko.petName", "\t小七\n");
    EXPECT_EQ(ReminderSettings::petName(s.group(), s.suites), "小七");
    s.group().setString("pet.name.v1", "  团子 \n");
    EXPECT_EQ(ReminderSettings::petName(s.group(), s.suites), "团子");
}

TEST(ReminderSettings, WindowsAndDerivedReminderValues) {
    // A start after the end means the window runs past midnight. The start belongs to the window
    // and the end does not: minute 1410 (23:30) and minute 359 are inside, minute 360 is outside.
    const ReminderSettings::DayWindow night{1380, 360};
    EXPECT_TRUE(night.contains(minuteOfDay(at(2026, 3, 2, 23, 30), zone())));
    EXPECT_TRUE(night.contains(minuteOfDay(at(2026, 3, 2, 5, 59), zone())));
    EXPECT_FALSE(night.contains(minuteOfDay(at(2026, 3, 2, 6, 0), zone())));
    const ReminderSettings::DayWindow day{480, 1320};
    EXPECT_TRUE(day.contains(480));
    EXPECT_FALSE(day.contains(1320));

    ReminderSettings s;
    // Equal ends mean no window, not a full day. The reminders then use 22:00 to 8:00.
    s.sleepHours = {420, 420};
    EXPECT_FALSE(s.sleepHours.isSet());
    EXPECT_FALSE(s.sleepHours.contains(420));
    EXPECT_EQ(s.reminderSleepHours(), (ReminderSettings::DayWindow{1320, 480}));
}

TEST(ReminderSettings, OutsideValuesSaturateInTheDerivedValues) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    ReminderSettings s;
    s.sedentaryMinutes = 10;
    // Thresholds under 15 minutes are raised to 15.
    EXPECT_EQ(s.sedentaryThresholdSeconds(), 15 * 60);
    s.sedentaryMinutes = kMax / 2;
    // Half the largest integer times 60 would overflow, so the result stops at the largest
    // integer.
    EXPECT_EQ(s.sedentaryThresholdSeconds(), kMax);

    s.drinkGoal = kMax / 100;
    // Without a goal in millilitres, cups count 250 ml each. This product saturates and is not
    // held to the 5000 that limits an explicit goal below.
    EXPECT_EQ(s.drinkGoalMLForReminders(), kMax);
    s.drinkGoal = std::numeric_limits<std::int64_t>::min() / 100;
    // A product far below zero ends at the lower bound of 500.
    EXPECT_EQ(s.drinkGoalMLForReminders(), 500);
    s.drinkGoal = 8;
    EXPECT_EQ(s.drinkGoalMLForReminders(), 2000);
    s.drinkGoalML = 499;
    // An explicit goal under 500 is ignored and the 8 cups decide, whereas one above 5000 is cut
    // to 5000.
    EXPECT_EQ(s.drinkGoalMLForReminders(), 2000);
    s.drinkGoalML = 9000;
    EXPECT_EQ(s.drinkGoalMLForReminders(), 5000);

    s.macDrinkReminderIntervalMinutes = kMax;
    // The interval is held between 30 and 240 minutes, which also keeps the conversion to seconds
    // from overflowing.
    EXPECT_EQ(s.drinkIntervalSeconds(), 240 * 60);
    s.macDrinkReminderIntervalMinutes = -5;
    EXPECT_EQ(s.drinkIntervalSeconds(), 30 * 60);
}

}  // namespace
