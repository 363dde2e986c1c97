/*
 * Computes the care rows' texts and the values their buttons lead to, from the settings passed in.
 * The goal stepper changes the struct it is given, while the other steppers return the new value;
 * saving is left to the caller either way. Sleep times are handled as minutes of the day but shown
 * and stepped by whole hours, so shownSleepHour() comes before sleepHourText() and
 * steppedSleepMinute().
 */
#include "den/settings/care/MacDenCareFigures.hpp"

#include <algorithm>
#include <cstdio>

#include "base/Text.hpp"
#include "wellness/DrinkSource.hpp"
#include "wellness/Saturating.hpp"

namespace nappaw::MacDenCareFigures {

namespace {

// The pattern is the same for the four callers; only the comment handed to localized differs.
std::string careFiguresMinutes(std::int64_t minutes, std::string_view comment) {
    return fillFormat(localized("%lld 分", comment), {std::to_string(minutes)});
}

// Interval the reminders count a stored drink interval as.
constexpr std::int64_t kCareFiguresIntervalMin = 30;
constexpr std::int64_t kCareFiguresIntervalMax = 240;

}  // namespace

std::string minutesValueText(std::int64_t minutes) { return careFiguresMinutes(minutes, "分钟档位按钮"); }

std::string sedentaryChipText(std::int64_t minutes) { return careFiguresMinutes(minutes, "久坐时长档位按钮"); }

std::string drinkIntervalChipText(std::int64_t minutes) {
    return careFiguresMinutes(minutes, "喝水提醒间隔档位按钮");
}

std::string sedentaryStepperText(std::int64_t minutes) { return careFiguresMinutes(minutes, "久坐时长步进器数值"); }

// Compared with the stored value as it stands, so a stepped value such as 35 selects no chip.
bool sedentaryChipSelected(std::int64_t presetMinutes, const ReminderSettings& settings) {
    return presetMinutes == settings.sedentaryMinutes;
}

bool drinkIntervalChipSelected(std::int64_t presetMinutes, const ReminderSettings& settings) {
    return presetMinutes ==
           std::clamp(settings.macDrinkReminderIntervalMinutes, kCareFiguresIntervalMin, kCareFiguresIntervalMax);
}

std::int64_t steppedSedentaryMinutes(std::int64_t storedMinutes, CareStep step) {
    switch (step) {
        case CareStep::minus:
            // The addition saturates, so a stored value near the integer limit cannot overflow
            // before the bound applies. From 17, minus gives 12, which is raised to 15; from 118,
            // plus gives 123, which is cut to 120.
            return std::max(saturatingAdd(storedMinutes, -kSedentaryStepMinutes), kSedentaryMinMinutes);
        case CareStep::plus:
            return std::min(saturatingAdd(storedMinutes, kSedentaryStepMinutes), kSedentaryMaxMinutes);
    }
    // Reached only for a step outside the two enumerators, which leaves the value unchanged.
    return storedMinutes;
}

std::int64_t effectiveWaterGoalML(const ReminderSettings& settings) { return settings.drinkGoalMLForReminders(); }

void applyWaterGoalStep(ReminderSettings& stored, CareStep step) {
    const std::int64_t goal = effectiveWaterGoalML(stored);
    std::int64_t next = goal;
    switch (step) {
        case CareStep::minus: next = std::max(saturatingAdd(goal, -kGoalStepML), kGoalMinML); break;
        case CareStep::plus: next = std::min(saturatingAdd(goal, kGoalStepML), kGoalMaxML); break;
    }
    // Both fields are written together so that the cups keep matching the millilitres. From 1900,
    // plus gives 2150 ml, and (2150 + 125) / 250 makes 9 cups.
    stored.drinkGoalML = next;
    // Cups to the nearest whole one, halves away from zero (the goal is positive here).
    stored.drinkGoal = std::max<std::int64_t>(saturatingAdd(next, kCupML / 2) / kCupML, 1);
}

std::string waterGoalValueText(std::int64_t goalML, bool unitOz) {
    const WaterUnit unit = unitOz ? WaterUnit::oz : WaterUnit::ml;
    return waterAmountText(unit, goalML) + " " + std::string(waterUnitLabel(unit));
}

// The division drops the minutes within the hour: 510 (08:30) shows as 8. The clamp covers stored
// values outside the day, such as 1440, which shows as 23.
std::int64_t shownSleepHour(std::int64_t minute) { return std::clamp<std::int64_t>(minute / 60, 0, 23); }

std::string sleepHourText(std::int64_t hour) {
    // Large enough for any 64-bit hour: at most 20 characters, then ":00" and the terminator.
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:00", static_cast<long long>(hour));
    return text;
}

// Steps from the hour on show, not from the stored minute, so a stored 08:30 goes to 09:00 on plus
// and 07:00 on minus, and its half hour is lost.
std::int64_t steppedSleepMinute(std::int64_t shownHour, CareStep step) {
    const std::int64_t hour = std::clamp<std::int64_t>(shownHour, 0, 23);
    switch (step) {
        // Adding 23 instead of subtracting 1 keeps the remainder from going negative: hour 0
        // becomes 23, stored as 1380.
        case CareStep::minus: return ((hour + 23) % 24) * 60;
        case CareStep::plus: return ((hour + 1) % 24) * 60;
    }
    return hour * 60;
}

std::string notificationRowTitle() { return localized("系统通知", "主窗口设置行：macOS 系统通知权限"); }

NotificationRowModel notificationRow(NotificationAuthorization status, bool settingsPageAvailable) {
    NotificationRowModel row;
    switch (status) {
        case NotificationAuthorization::authorized:
            row.subtitle = localized("已开启：77 在桌面可见时只在桌面提醒，全屏或隐藏时弹右上角通知。", "系统通知状态：已授权");
            // The action is set even when the title stays empty, so a caller has to look at
            // buttonTitle to know whether there is a button.
            if (settingsPageAvailable) row.buttonTitle = localized("系统设置", "主窗口设置按钮：打开系统通知设置");
            row.action = NotificationRowAction::openSettings;
            return row;
        case NotificationAuthorization::denied:
            row.subtitle = localized("系统通知已关闭，全屏或藏起 77 时将收不到久坐与喝水提醒。", "系统通知状态：已拒绝");
            if (settingsPageAvailable) row.buttonTitle = localized("前往开启", "主窗口设置按钮：去系统设置开启通知");
            row.action = NotificationRowAction::openSettings;
            return row;
        case NotificationAuthorization::notDetermined:
            // Leaves the switch for the shared ending below, which a status outside the
            // enumerators would reach too. That button asks for permission instead of opening a
            // page, so it does not depend on settingsPageAvailable.
            break;
    }
    row.subtitle = localized("全屏或藏起 77 时用右上角通知提醒你，桌面看得见 ta 时不重复打扰。", "系统通知状态：未授权");
    row.buttonTitle = localized("开启通知", "主窗口设置按钮：申请系统通知权限");
    row.action = NotificationRowAction::requestPermission;
    return row;
}

}  // namespace nappaw::MacDenCareFigures
