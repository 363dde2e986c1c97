#pragma once
// The user's wellness reminder choices, one JSON record under "remind.settings.v1" kept in
// the app-group suite and in the standard suite; modifiedAt settles which copy is current.
// Also the lookup of the pet's name, which lives beside them.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/Calendar.hpp"
#include "wellness/ReferenceDate.hpp"

namespace nappaw {

class AppGroupSuite;
class Defaults;

struct ReminderSettings {
    static constexpr std::string_view kDefaultsKey = "remind.settings.v1";
    // A copy stamped further ahead than this counts as stamped this far ahead.
    static constexpr std::int64_t kFutureStampCapMillis = 300'000;
    static constexpr std::string_view kDefaultPetName = "77";

    // Minutes after local midnight; the end is exclusive. start == end: unset.
    struct DayWindow {
        std::int64_t startMinute = 0;
        std::int64_t endMinute = 0;
        friend bool operator==(const DayWindow&, const DayWindow&) = default;

        bool isSet() const { return startMinute != endMinute; }
        // Wraps past midnight when start > end; an unset window contains nothing.
        bool contains(std::int64_t minuteOfDay) const;
    };

    bool standEnabled = true;
    bool sedentaryEnabled = true;
    std::int64_t sedentaryMinutes = 50;
    bool drinkEnabled = true;
    std::int64_t drinkGoal = 8;  // cups
    std::optional<std::int64_t> drinkGoalML;
    std::int64_t macDrinkReminderIntervalMinutes = 90;
    DayWindow activeHours{480, 1320};
    DayWindow sleepHours{1320, 480};
    bool strictMode = false;
    std::vector<std::int64_t> snoozeOptions{10, 20, 30};
    bool useFocus = false;
    bool useCalendar = false;
    std::int64_t modifiedAt = kDistantPastEpochMillis;  // epoch ms

    friend bool operator==(const ReminderSettings&, const ReminderSettings&) = default;

    // One stored value: every key optional (a missing one takes its default); a key of
    // the wrong type, a window lacking a minute, or a value that is not an object makes
    // the whole value unreadable (nullopt).
    static std::optional<ReminderSettings> decode(const nlohmann::json& stored);
    nlohmann::json toJson() const;

    // The copy in `from`, or the defaults. When `from` is the standard suite and the app
    // has a suite of its own, both copies are read and the later stamped one wins (each
    // stamp capped at now + 300 s; a tie goes to the standard copy).
    static ReminderSettings load(const Defaults& from, const AppGroupSuite& suites, std::int64_t nowMillis);
    // Writes the record to `to` and, when `to` is the standard suite, to the app group's
    // own suite too. modifiedAt is left as it is.
    void save(Defaults& to, const AppGroupSuite& suites) const;
    // As save, and says whether every store written now keeps the record (held, and on
    // disk for a file suite). A store that could not keep it gets its previous record
    // back, so it never holds what its file does not.
    [[nodiscard]] bool saveKept(Defaults& to, const AppGroupSuite& suites) const;

    // A user's change, in the one order every writer keeps: load the app group's copy,
    // edit it, stamp it with now, save it to the app group, then to the standard suite.
    // Returns the saved record.
    static ReminderSettings change(const AppGroupSuite& suites, std::int64_t nowMillis,
                                   const std::function<void(ReminderSettings&)>& edit);

    // The pet's name from `from`, then the standard suite: "pet.name.v1", "pelko.petName",
    // "character.petName.v1", trimmed; the first non-empty one, else "77".
    static std::string petName(const Defaults& from, const AppGroupSuite& suites);

    // --- Values the reminder rules derive (clamped here, saturating on outside values) ---
    // The sleep window the reminders test: an unset one counts as 22:00 to 08:00.
    DayWindow reminderSleepHours() const;
    // max(sedentaryMinutes, 15) × 60.
    std::int64_t sedentaryThresholdSeconds() const;
    // drinkGoalML capped at 5000 when set and at least 500, else drinkGoal × 250 but at
    // least 500.
    std::int64_t drinkGoalMLForReminders() const;
    // macDrinkReminderIntervalMinutes clamped to 30...240, in seconds.
    std::int64_t drinkIntervalSeconds() const;
};

// hour × 60 + minute of the local time of epochMillis.
std::int64_t minuteOfDay(std::int64_t epochMillis, const Calendar& calendar);

}  // namespace nappaw
