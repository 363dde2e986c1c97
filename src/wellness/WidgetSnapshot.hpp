#pragma once
// What a home-screen widget shows at one moment, computed from the day record, the
// widgets' own record and the presence widget record in the app-group suite; and the
// read-modify-write update of those records around one change. On this desktop nothing
// draws widgets, but the tray, the presence store and the skin pick read the snapshot.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/Calendar.hpp"
#include "wellness/ReminderSettings.hpp"
#include "wellness/WidgetSupplementalState.hpp"

namespace nappaw {

class AppGroupSuite;
class Defaults;
class WidgetReloadCoordinator;
struct TodayState;

// What the builds and updates reach besides the store they are given: both suites (the
// settings' second copy is in the standard one), the calendar that decides days and
// hours, and the reload spacing. All outlive the context.
struct WidgetContext {
    const AppGroupSuite& suites;
    Calendar calendar;
    WidgetReloadCoordinator& reloads;
};

// The working copy of the widget state that an update hands to its change.
struct WidgetDraft {
    std::int64_t standDone = 0;
    std::int64_t standGoal = 1;
    std::int64_t stretchSets = 0;
    std::int64_t drinkCups = 0;
    std::int64_t drinkGoalCups = 1;
    std::int64_t waterML = 0;
    std::int64_t cupSizeML = 250;
    std::optional<WidgetPosterFrame> posterFrame;
    std::optional<std::string> posterFrameKind;
    std::int64_t chaseLevel = 0;
    std::optional<std::string> activeReminderKind;
    std::optional<std::int64_t> nextReminderAt;  // epoch ms
    std::string petName;
    std::string skinID;
    std::optional<WidgetPetPlace> petPlace;
    std::optional<bool> isPetHere;
    ReminderSettings::DayWindow activeHours;
    ReminderSettings::DayWindow sleepHours;
    // Set by a change that asked for or cleared a poster, set or ended a chase, or
    // reported the pet's place; the update renews the matching time stamps by them.
    bool didUpdatePose = false;
    bool didUpdateChase = false;
    bool didUpdatePlace = false;

    friend bool operator==(const WidgetDraft&, const WidgetDraft&) = default;

    // --- The named changes (run through WidgetSnapshot::update) ---
    // After the reminder settings were saved: goals and windows follow them; a chase of a
    // reminder now switched off ends, and its reminder poster goes.
    void apply(const ReminderSettings& settings);
    // A stand was recorded (count for the day; goal when known).
    void recordStand(std::int64_t count, std::optional<std::int64_t> goal, bool answersReminder,
                     std::optional<std::int64_t> nextReminderAtMillis);
    // A drink was recorded; every value but now is optional.
    void recordDrink(std::optional<std::int64_t> cupSizeML, std::optional<std::int64_t> goalCups,
                     std::optional<std::int64_t> cups, std::optional<std::int64_t> waterML,
                     std::int64_t nowMillis);

    // The poster of a celebrated event: slowblink with its kind.
    void showPoster(std::string_view kind);
    // chaseLevel 0, no kind.
    void endChase();
};

// The place rule's answer (see WidgetSnapshot::resolvePlace).
struct WidgetPlaceResolution {
    WidgetPetPlace place = WidgetPetPlace::mac;
    bool isHere = true;
    std::optional<std::string> skinOverride;
    std::optional<std::int64_t> awaySince;  // epoch ms
    friend bool operator==(const WidgetPlaceResolution&, const WidgetPlaceResolution&) = default;
};

struct WidgetGoals {
    std::int64_t standGoal = 1;
    std::int64_t cupGoal = 1;
    friend bool operator==(const WidgetGoals&, const WidgetGoals&) = default;
};

struct WidgetSnapshot {
    std::int64_t date = 0;  // epoch ms
    WidgetHost host = WidgetHost::mac;
    std::string petName;
    std::string skinID;
    WidgetPetPlace place = WidgetPetPlace::mac;
    bool isPetHere = true;
    std::optional<std::int64_t> awaySince;  // epoch ms; absent while here
    std::int64_t standDone = 0;
    std::int64_t standGoal = 1;
    std::int64_t drinkCups = 0;
    std::int64_t drinkGoalCups = 1;
    std::int64_t waterML = 0;
    std::int64_t stretchSets = 0;
    std::optional<WidgetPosterFrame> posterFrame;  // absent: the pet is not drawn
    std::int64_t chaseLevel = 0;
    std::optional<std::string> activeReminderKind;
    std::optional<std::int64_t> nextReminderAt;  // epoch ms
    bool isSleepingWindow = false;
    bool hasDataToday = false;

    friend bool operator==(const WidgetSnapshot&, const WidgetSnapshot&) = default;

    // Stored posters and chases count this far in the future (a clock that went back).
    static constexpr std::int64_t kFutureToleranceMillis = 30'000;
    // A poster or a non-stand chase lasts this long.
    static constexpr std::int64_t kPosterLifetimeMillis = 900'000;
    // Stand posters and chases end at 55 minutes past their hour.
    static constexpr std::int64_t kStandHourEndMillis = 3'300'000;

    using Change = std::function<void(WidgetDraft&)>;

    // Where the pet is, weighing the widgets' record against the presence widget record
    // stored in `store`.
    static WidgetPlaceResolution resolvePlace(WidgetHost host, const WidgetSupplementalState& supplemental,
                                              const Defaults& store);

    // The snapshot for nowMillis; never fails.
    static WidgetSnapshot build(const WidgetContext& context, std::int64_t nowMillis, WidgetHost host,
                                const Defaults& store);
    // Loads both records, runs `change` on the working copy, writes both back, asks for a
    // reload when the picture changed (or when forced), and returns the fresh snapshot.
    static WidgetSnapshot update(const WidgetContext& context, Defaults& store, std::int64_t nowMillis,
                                 bool forceReload, const Change& change);

    // The stand goal and the cup goal, both at least 1.
    static WidgetGoals goals(const TodayState& today, const WidgetSupplementalState& supplemental,
                             const std::optional<ReminderSettings>& settings);
    // The settings copy in `suite`, else in `standard` when that is another store; a
    // present but unreadable copy gives the defaults.
    static std::optional<ReminderSettings> loadReminderSettings(const Defaults& suite, const Defaults& standard);
    // Both absent: true; one absent: false; else the same whole minute since 1970.
    static bool isSameMinute(std::optional<std::int64_t> a, std::optional<std::int64_t> b);

    // --- Entry points with their change built in ---
    // The pet's place, here-flag, name, skin or a poster changed.
    static WidgetSnapshot updatePresence(const WidgetContext& context, Defaults& store, std::int64_t nowMillis,
                                         bool forceReload, std::optional<WidgetPetPlace> place,
                                         std::optional<bool> isHere, std::optional<std::string> petName,
                                         std::optional<std::string> skinID,
                                         std::optional<WidgetPosterFrame> posterFrame);
    // The day's counts go back to 0 (identity and account resets).
    static WidgetSnapshot resetToday(const WidgetContext& context, Defaults& store, std::int64_t nowMillis,
                                     bool forceReload);
    // A stretch set was finished: the count given, else one more than stored.
    static WidgetSnapshot recordStretchSet(const WidgetContext& context, Defaults& store, std::int64_t nowMillis,
                                           bool forceReload, std::optional<std::int64_t> count);
};

// Whole hours of a waking window: (end − start) modulo 1440 minutes, in hours rounded
// down; 1 when under an hour (also for an unset window).
std::int64_t widgetWholeHours(const ReminderSettings::DayWindow& window);

}  // namespace nappaw
