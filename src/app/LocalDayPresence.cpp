/*
 * Keeps today's stands, stretch sets, drinks and water in memory and writes them through to the
 * widget snapshot. The recording methods share one order: catchUp() first, then the count, the
 * snapshot update, the timeline reload and the change announcement. Counts are merged with the
 * stored snapshot by taking the larger, so neither side can pull a day's total down.
 */
#include "app/LocalDayPresence.hpp"

#include <algorithm>
#include <string>

#include "base/Calendar.hpp"
#include "base/Log.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/ReminderSettings.hpp"
#include "wellness/Saturating.hpp"
#include "wellness/StandHourResolver.hpp"
#include "wellness/WidgetReloadCoordinator.hpp"

namespace nappaw {

LocalDayPresence::LocalDayPresence(const WidgetContext& widgets) : widgets_(widgets) {}

std::string LocalDayPresence::petName() const {
    return ReminderSettings::petName(widgets_.suites.appGroupDefaults(), widgets_.suites);
}

// Must run before a new event is counted. With 3 drinks stored and 0 in memory, catching up gives
// 3 and the new drink makes 4; counting first would give 1, and the merge would then yield 3,
// losing the drink.
void LocalDayPresence::catchUp(std::int64_t nowMillis, const Calendar& calendar) {
    const std::string key = calendar.dayKey(nowMillis);
    if (key != day_.key) {
        // A new day key drops all of yesterday's counts together, including the hours already
        // stood.
        day_ = Day{};
        day_.key = key;
    }
    const WidgetSnapshot stored =
        WidgetSnapshot::build(widgets_, nowMillis, WidgetHost::mac, widgets_.suites.appGroupDefaults());
    // Without data for today the stored numbers are ignored and memory stands alone.
    if (!stored.hasDataToday) return;
    day_.stands = std::max(day_.stands, stored.standDone);
    day_.stretchSets = std::max(day_.stretchSets, stored.stretchSets);
    day_.drinks = std::max(day_.drinks, stored.drinkCups);
    day_.waterML = std::max(day_.waterML, stored.waterML);
}

DrinkDayTally LocalDayPresence::recordDrink(DrinkSource source, std::int64_t amountML, bool useDefaultAmount,
                                            PresenceDate at, const Calendar& calendar) {
    const std::int64_t now = calendarMillis(at);
    catchUp(now, calendar);
    // With useDefaultAmount set, the caller's amountML is ignored in favour of the source's
    // default.
    const std::int64_t amount = useDefaultAmount ? drinkDefaultAmountML(source) : amountML;
    day_.drinks = saturatingAdd(day_.drinks, 1);
    day_.waterML = saturatingAdd(day_.waterML, drinkHydrationML(source, amount));

    Defaults& store = widgets_.suites.appGroupDefaults();
    const ReminderSettings settings = ReminderSettings::load(store, widgets_.suites, now);
    // A goal of zero or less is raised to one cup.
    const std::int64_t goalCups = std::max<std::int64_t>(settings.drinkGoal, 1);
    const std::int64_t drinks = day_.drinks;
    const std::int64_t water = day_.waterML;
    WidgetSnapshot::update(widgets_, store, now, false, [&](WidgetDraft& draft) {
        draft.recordDrink(std::nullopt, goalCups, drinks, water, now);
    });
    widgets_.reloads.reloadTimelinesIfNeeded(store, now, true);
    announceChange();
    return todayTally();
}

void LocalDayPresence::syncWidget(PresenceDate at, const Calendar& calendar) {
    const std::int64_t now = calendarMillis(at);
    catchUp(now, calendar);
    const std::int64_t hour = calendar.hour(now);
    // A set insert fails for an hour already present, so repeated calls within one hour count once
    // and skip the write, the reload and the announcement.
    if (!day_.standHours.insert(hour).second) return;  // this hour is already stood

    StandHourDayInput input;
    input.appEvents = day_.standHours;
    const StandHourDayResult resolved = StandHourResolver::resolve(input);
    // The day may hold stands from the stored snapshot whose hours are not in the set. With 3
    // stored and the resolver counting 1, the result is max(1, 4) = 4.
    day_.stands = std::max(resolved.count, saturatingAdd(day_.stands, 1));

    Defaults& store = widgets_.suites.appGroupDefaults();
    const ReminderSettings settings = ReminderSettings::load(store, widgets_.suites, now);
    const std::int64_t count = day_.stands;
    const std::int64_t goal = widgetWholeHours(settings.activeHours);
    WidgetSnapshot::update(widgets_, store, now, false,
                           [&](WidgetDraft& draft) { draft.recordStand(count, goal, true, std::nullopt); });
    widgets_.reloads.reloadTimelinesIfNeeded(store, now, true);
    announceChange();
}

// Merges like catchUp() but changes nothing, so it compares the day key itself: water kept from
// another day counts as 0.
std::int64_t LocalDayPresence::todayWaterML(PresenceDate at, const Calendar& calendar) const {
    const std::int64_t now = calendarMillis(at);
    const WidgetSnapshot stored =
        WidgetSnapshot::build(widgets_, now, WidgetHost::mac, widgets_.suites.appGroupDefaults());
    const std::int64_t fromRecord = stored.hasDataToday ? stored.waterML : 0;
    const std::int64_t own = day_.key == calendar.dayKey(now) ? day_.waterML : 0;
    return std::max(own, fromRecord);
}

// Takes its calendar from the widget context, unlike the methods that are handed one. The
// repetitions are not used; a call counts as one set.
void LocalDayPresence::recordStretchSet(int /*reps*/, std::int64_t atMillis) {
    catchUp(atMillis, widgets_.calendar);
    day_.stretchSets = saturatingAdd(day_.stretchSets, 1);
    Defaults& store = widgets_.suites.appGroupDefaults();
    WidgetSnapshot::recordStretchSet(widgets_, store, atMillis, false, day_.stretchSets);
    widgets_.reloads.reloadTimelinesIfNeeded(store, atMillis, true);
    announceChange();
}

bool LocalDayPresence::recordStretchTogether(FishFactSource source, int reps, std::int64_t atMillis,
                                             double durationSeconds) {
    // Written as a negated comparison so that a NaN duration is refused along with one that is too
    // short.
    if (!(durationSeconds >= kMinStretchTogetherSeconds)) return false;
    if (source != FishFactSource::airpods && source != FishFactSource::together) return false;
    logLine("stretch fact: " + std::string(rawValue(source)) + ", " + std::to_string(reps) + " reps at " +
            std::to_string(atMillis) + " (no fish wallet yet; not kept)");
    return true;
}

}  // namespace nappaw
