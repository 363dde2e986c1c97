#pragma once
// What the care tab's rows show and what their buttons compute: the minutes chips and
// their presets, the sedentary and water-goal steppers, the sleep-hour steppers and the
// notification row's texts. Plain values, no state.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/DesktopNotifications.hpp"
#include "wellness/ReminderSettings.hpp"

namespace nappaw {

// Which of a stepper's two buttons was pressed.
enum class CareStep : std::uint8_t { minus, plus };

namespace MacDenCareFigures {

// The preset chips, in the order they stand.
inline constexpr std::array<std::int64_t, 4> kSedentaryPresetMinutes{30, 45, 50, 60};
inline constexpr std::array<std::int64_t, 3> kDrinkIntervalPresetMinutes{60, 90, 120};
// The sedentary stepper's range and step, in minutes.
inline constexpr std::int64_t kSedentaryStepMinutes = 5;
inline constexpr std::int64_t kSedentaryMinMinutes = 15;
inline constexpr std::int64_t kSedentaryMaxMinutes = 120;
// The water goal stepper's range and step, in millilitres; one cup is 250 ml.
inline constexpr std::int64_t kGoalStepML = 250;
inline constexpr std::int64_t kGoalMinML = 1000;
inline constexpr std::int64_t kGoalMaxML = 4000;
inline constexpr std::int64_t kCupML = 250;

// "30 分": a chip's label and the sedentary stepper's value.
std::string minutesValueText(std::int64_t minutes);
std::string sedentaryChipText(std::int64_t minutes);
std::string drinkIntervalChipText(std::int64_t minutes);
std::string sedentaryStepperText(std::int64_t minutes);

// A chip is selected when its preset is the den's value (the drink interval counted as the
// reminders count it, within 30...240).
bool sedentaryChipSelected(std::int64_t presetMinutes, const ReminderSettings& settings);
bool drinkIntervalChipSelected(std::int64_t presetMinutes, const ReminderSettings& settings);

// The stored minutes moved by one press, within 15...120 (from wherever they stand).
std::int64_t steppedSedentaryMinutes(std::int64_t storedMinutes, CareStep step);

// The goal in millilitres the rows show and the reminders use.
std::int64_t effectiveWaterGoalML(const ReminderSettings& settings);
// One press of the goal stepper, measured from the effective goal of `stored`: sets
// drinkGoalML within 1000...4000 and drinkGoal to the cups it makes (at least 1). A goal
// stored outside that range can therefore move against the button's sign.
void applyWaterGoalStep(ReminderSettings& stored, CareStep step);
// "2000 ml" or "68 oz".
std::string waterGoalValueText(std::int64_t goalML, bool unitOz);

// The whole hour a stored minute shows as, within 0...23.
std::int64_t shownSleepHour(std::int64_t minute);
// "08:00".
std::string sleepHourText(std::int64_t hour);
// The minute a press stores: the shown hour moved by one, wrapping at midnight.
std::int64_t steppedSleepMinute(std::int64_t shownHour, CareStep step);

// --- The notification row ---
enum class NotificationRowAction : std::uint8_t {
    openSettings,       // the desktop's notification settings
    requestPermission,  // ask (where the desktop asks) and read the answer
};

struct NotificationRowModel {
    std::string subtitle;
    // None: the row has no button (nothing fitting to open on this desktop).
    std::optional<std::string> buttonTitle;
    NotificationRowAction action = NotificationRowAction::requestPermission;
    friend bool operator==(const NotificationRowModel&, const NotificationRowModel&) = default;
};

std::string notificationRowTitle();
// By the status: allowed, refused, or not asked yet. The two settled states offer the
// settings page only where the desktop has one (settingsPageAvailable).
NotificationRowModel notificationRow(NotificationAuthorization status, bool settingsPageAvailable);

}  // namespace MacDenCareFigures
}  // namespace nappaw
