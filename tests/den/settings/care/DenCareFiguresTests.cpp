/*
 * Checks the arithmetic and texts behind the care tab against tables of stored values, without a
 * model, a store or a run loop. The step tables pass a stored number and a plus or minus through
 * MacDenCareFigures, including damaged values far outside the sensible range. The chip test runs
 * the selection rules over the preset lists, and the last table turns a notification status into
 * the row's subtitle and button.
 */
#include <gtest/gtest.h>

#include <limits>

#include "den/settings/care/MacDenCareFigures.hpp"

namespace nappaw::test {
namespace {

namespace F = MacDenCareFigures;
// The ends of the stored type. Adding to the largest value or subtracting from the smallest
// overflows, which is undefined for signed integers, so a step has to guard before it computes.
constexpr std::int64_t kCareMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kCareMin = std::numeric_limits<std::int64_t>::min();

// ---- water goal ----

struct GoalStepCase {
    // Empty means that no millilitre goal is stored; the cups then decide at 250 ml each, so 8
    // cups give 2000.
    std::optional<std::int64_t> storedML;
    std::int64_t storedCups;
    CareStep step;
    std::int64_t wantML;
    std::int64_t wantCups;
};

class WaterGoalStep : public ::testing::TestWithParam<GoalStepCase> {};

// A step writes both forms of the goal: the millilitres moved by 250, and the cups as those
// millilitres divided by 250 and rounded. Writing one alone would leave the two disagreeing.
TEST_P(WaterGoalStep, MovesFromTheEffectiveGoalWithinItsRange) {
    const GoalStepCase c = GetParam();
    ReminderSettings s;
    s.drinkGoalML = c.storedML;
    s.drinkGoal = c.storedCups;
    const ReminderSettings before = s;
    F::applyWaterGoalStep(s, c.step);
    EXPECT_EQ(s.drinkGoalML, c.wantML);
    EXPECT_EQ(s.drinkGoal, c.wantCups);
    // Nothing else moves.
    s.drinkGoalML = before.drinkGoalML;
    s.drinkGoal = before.drinkGoal;
    // With both goal fields put back, this one comparison covers the remaining settings.
    EXPECT_EQ(s, before);
}

// Minus is held only by the floor of 1000 and plus only by the ceiling of 4000, so 800 plus gives
// 1050 and 4500 minus gives 4250. In the last two rows the huge cup count is held at the largest
// integer before 250 comes off, and the negative one counts as 500, so plus gives 750.
INSTANTIATE_TEST_SUITE_P(
    Table, WaterGoalStep,
    ::testing::Values(GoalStepCase{std::nullopt, 8, CareStep::plus, 2250, 9},   // defaults: 2000
                      GoalStepCase{std::nullopt, 8, CareStep::minus, 1750, 7},  // 7 cups
                      GoalStepCase{450, 8, CareStep::plus, 2250, 9},            // under 500: cups count
                      GoalStepCase{800, 8, CareStep::minus, 1000, 4},           // against its sign
                      GoalStepCase{800, 8, CareStep::plus, 1050, 4},
                      GoalStepCase{4500, 8, CareStep::plus, 4000, 16},          // against its sign
                      GoalStepCase{4500, 8, CareStep::minus, 4250, 17},
                      GoalStepCase{1000, 4, CareStep::minus, 1000, 4},          // stays at its floor
                      GoalStepCase{4000, 16, CareStep::plus, 4000, 16},         // and its ceiling
                      GoalStepCase{std::nullopt, 24, CareStep::minus, 5750, 23}, // 6000, no upper bound
                      GoalStepCase{2100, 8, CareStep::minus, 1850, 7},          // 7.4 cups
                      GoalStepCase{2100, 8, CareStep::plus, 2350, 9},           // 9.4 cups
                      GoalStepCase{1125, 8, CareStep::plus, 1375, 6},           // 5.5 cups: half away from 0
                      GoalStepCase{std::nullopt, kCareMax, CareStep::minus, kCareMax - 250, (kCareMax - 125) / 250},
                      GoalStepCase{kCareMin, kCareMin, CareStep::plus, 750, 3}));

TEST(WaterGoalFigures, EffectiveGoalAndItsTextInBothUnits) {
    ReminderSettings s;
    EXPECT_EQ(F::effectiveWaterGoalML(s), 2000);
    s.drinkGoal = 24;
    EXPECT_EQ(F::effectiveWaterGoalML(s), 6000);
    // A stored millilitre goal of 500 or more wins over the 24 cups, but it is capped at 5000,
    // while the cups alone reached 6000.
    s.drinkGoalML = 5750;
    EXPECT_EQ(F::effectiveWaterGoalML(s), 5000);

    struct TextCase {
        std::int64_t ml;
        bool oz;
        const char* text;
    };
    // Ounces round to the nearest whole: 2000 ml is about 67.6 oz and shows 68, 4000 ml is about
    // 135.3 and shows 135.
    for (const TextCase c : {TextCase{2000, false, "2000 ml"}, TextCase{2000, true, "68 oz"},
                             TextCase{2250, true, "76 oz"}, TextCase{1000, true, "34 oz"},
                             TextCase{4000, true, "135 oz"}, TextCase{6000, false, "6000 ml"}}) {
        EXPECT_EQ(F::waterGoalValueText(c.ml, c.oz), c.text) << c.ml << (c.oz ? " oz" : " ml");
    }
}

// ---- sedentary minutes ----

struct SedentaryCase {
    std::int64_t stored;
    CareStep step;
    std::int64_t want;
};

class SedentaryStep : public ::testing::TestWithParam<SedentaryCase> {};

// Steps are 5 minutes. Minus stops at 15 and plus at 120, but neither checks the other end: 13
// plus gives 18, and 200 minus gives 195, so a stray value walks back step by step.
TEST_P(SedentaryStep, StaysWithinFifteenToOneHundredTwenty) {
    const SedentaryCase c = GetParam();
    EXPECT_EQ(F::steppedSedentaryMinutes(c.stored, c.step), c.want);
}

INSTANTIATE_TEST_SUITE_P(Table, SedentaryStep,
                         ::testing::Values(SedentaryCase{15, CareStep::minus, 15}, SedentaryCase{120, CareStep::plus, 120},
                                           SedentaryCase{13, CareStep::minus, 15}, SedentaryCase{13, CareStep::plus, 18},
                                           SedentaryCase{200, CareStep::plus, 120}, SedentaryCase{200, CareStep::minus, 195},
                                           SedentaryCase{50, CareStep::plus, 55}, SedentaryCase{50, CareStep::minus, 45},
                                           SedentaryCase{kCareMin, CareStep::minus, 15},
                                           SedentaryCase{kCareMax, CareStep::plus, 120}));

TEST(MinutesChips, SelectionFollowsTheDensCopy) {
    ReminderSettings s;  // 50 and 90
    // Collects the presets that the rule accepts, so comparing with a one-element list also shows
    // that no second chip is selected.
    const auto selected = [&](auto presets, auto rule) {
        std::vector<std::int64_t> out;
        for (const std::int64_t p : presets)
            if (rule(p, s)) out.push_back(p);
        return out;
    };
    EXPECT_EQ(selected(F::kSedentaryPresetMinutes, F::sedentaryChipSelected), std::vector<std::int64_t>{50});
    EXPECT_EQ(selected(F::kDrinkIntervalPresetMinutes, F::drinkIntervalChipSelected), std::vector<std::int64_t>{90});
    s.sedentaryMinutes = 55;
    EXPECT_TRUE(selected(F::kSedentaryPresetMinutes, F::sedentaryChipSelected).empty());
    // Outside 30...240 the interval counts as its bound, which no chip is.
    for (const std::int64_t stored : {20, 300}) {
        s.macDrinkReminderIntervalMinutes = stored;
        EXPECT_TRUE(selected(F::kDrinkIntervalPresetMinutes, F::drinkIntervalChipSelected).empty()) << stored;
    }
    s.macDrinkReminderIntervalMinutes = 120;
    EXPECT_EQ(selected(F::kDrinkIntervalPresetMinutes, F::drinkIntervalChipSelected), std::vector<std::int64_t>{120});

    EXPECT_EQ(F::sedentaryChipText(45), "45 分");
    EXPECT_EQ(F::sedentaryStepperText(55), "55 分");
    EXPECT_EQ(F::drinkIntervalChipText(120), "120 分");
}

// ---- sleep hours ----

struct SleepCase {
    std::int64_t storedMinute;
    const char* shown;
    std::int64_t afterMinus;
    std::int64_t afterPlus;
};

class SleepHourStep : public ::testing::TestWithParam<SleepCase> {};

// Steps count from the shown hour, not from the stored minute. 1350 is 22:30 and shows 22:00, so
// minus gives 21 * 60 = 1260 and the half hour is dropped.
TEST_P(SleepHourStep, ShowsWholeHoursAndWrapsAtMidnight) {
    const SleepCase c = GetParam();
    const std::int64_t hour = F::shownSleepHour(c.storedMinute);
    EXPECT_EQ(F::sleepHourText(hour), c.shown);
    EXPECT_EQ(F::steppedSleepMinute(hour, CareStep::minus), c.afterMinus);
    EXPECT_EQ(F::steppedSleepMinute(hour, CareStep::plus), c.afterPlus);
}

// Minutes outside the day are held at its ends, not wrapped: -5 shows 00:00 and 99999 shows 23:00.
// Only the step wraps, so 23:00 plus gives 0 and 00:00 minus gives 1380.
INSTANTIATE_TEST_SUITE_P(Table, SleepHourStep,
                         ::testing::Values(SleepCase{1320, "22:00", 1260, 1380}, SleepCase{480, "08:00", 420, 540},
                                           SleepCase{1350, "22:00", 1260, 1380},  // 22:30
                                           SleepCase{-5, "00:00", 1380, 60}, SleepCase{0, "00:00", 1380, 60},
                                           SleepCase{1380, "23:00", 1320, 0}, SleepCase{99999, "23:00", 1320, 0},
                                           SleepCase{kCareMin, "00:00", 1380, 60}));

// ---- notification row ----

struct RowCase {
    NotificationAuthorization status;
    bool settingsPage;
    const char* subtitle;
    std::optional<std::string> button;
};

class NotificationRowStates : public ::testing::TestWithParam<RowCase> {};

TEST_P(NotificationRowStates, TextsAndButtonByStatus) {
    const RowCase c = GetParam();
    const auto row = F::notificationRow(c.status, c.settingsPage);
    EXPECT_EQ(row.subtitle, c.subtitle);
    EXPECT_EQ(row.buttonTitle, c.button);
}

constexpr const char* kCareAllowed = "已开启：77 在桌面可见时只在桌面提醒，全屏或隐藏时弹右上角通知。";
constexpr const char* kCareRefused = "系统通知已关闭，全屏或藏起 77 时将收不到久坐与喝水提醒。";
constexpr const char* kCareNotAsked = "全屏或藏起 77 时用右上角通知提醒你，桌面看得见 ta 时不重复打扰。";

// The settings page flag changes buttons but not subtitles. Without a page, authorized and denied
// have no button; notDetermined keeps the same one either way, because asking needs no page.
INSTANTIATE_TEST_SUITE_P(
    Table, NotificationRowStates,
    ::testing::Values(RowCase{NotificationAuthorization::authorized, false, kCareAllowed, std::nullopt},
                      RowCase{NotificationAuthorization::denied, false, kCareRefused, std::nullopt},
                      RowCase{NotificationAuthorization::notDetermined, false, kCareNotAsked, "开启通知"},
                      RowCase{NotificationAuthorization::authorized, true, kCareAllowed, "系统设置"},
                      RowCase{NotificationAuthorization::denied, true, kCareRefused, "前往开启"},
                      RowCase{NotificationAuthorization::notDetermined, true, kCareNotAsked, "开启通知"}));

}  // namespace
}  // namespace nappaw::test
