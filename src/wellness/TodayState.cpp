#include "wellness/TodayState.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "base/JsonRead.hpp"
#include "wellness/Saturating.hpp"

namespace nappaw {

namespace {

using nlohmann::json;

const json* member(const json& object, std::string_view key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Each key on its own: one that is missing or unreadable keeps the field's default, so a
// single bad value does not wipe the day's other counts.
void readInteger(const json& object, std::string_view key, std::int64_t& field) {
    if (const json* v = member(object, key)) {
        if (const auto n = jsonIntegralValue(*v)) field = *n;
    }
}

void readDate(const json& object, std::string_view key, std::int64_t& field) {
    if (const json* v = member(object, key)) {
        if (const auto millis = epochMillisFromReferenceJson(*v)) field = *millis;
    }
}

}  // namespace

TodayState TodayState::decode(const json& stored) {
    TodayState state;
    if (!stored.is_object()) return state;
    if (const json* mood = member(stored, "mood"); mood != nullptr && mood->is_string())
        state.mood = mood->get<std::string>();
    readInteger(stored, "standDone", state.standDone);
    readInteger(stored, "standGoal", state.standGoal);
    readInteger(stored, "stretchSets", state.stretchSets);
    readInteger(stored, "waterML", state.waterML);
    readInteger(stored, "waterGoalML", state.waterGoalML);
    if (const json* next = member(stored, "nextReminderAt")) state.nextReminderAt = epochMillisFromReferenceJson(*next);
    readDate(stored, "updatedAt", state.updatedAt);
    return state;
}

TodayState TodayState::load(const Defaults& from) {
    const auto stored = from.record(kDefaultsKey);
    if (!stored) return {};
    return decode(*stored);
}

json TodayState::toJson() const {
    json out = json::object();
    out["mood"] = mood;
    out["standDone"] = standDone;
    out["standGoal"] = standGoal;
    out["stretchSets"] = stretchSets;
    out["waterML"] = waterML;
    out["waterGoalML"] = waterGoalML;
    if (nextReminderAt) out["nextReminderAt"] = secondsSinceReferenceDate(*nextReminderAt);
    out["updatedAt"] = secondsSinceReferenceDate(updatedAt);
    return out;
}

void TodayState::save(Defaults& to) const {
    // The mood is the only text; one that is not UTF-8 cannot be written as JSON.
    try {
        const json encoded = toJson();
        (void)encoded.dump();
        to.setRecord(kDefaultsKey, encoded);
    } catch (const json::exception&) {
        // Nothing written: the stored record stays as it was.
    }
}

bool todayCountersApply(std::int64_t lastUpdateMillis, std::int64_t nowMillis, const Calendar& calendar) {
    if (lastUpdateMillis == kDistantPastEpochMillis) return false;
    return isSameCalendarDay(lastUpdateMillis, nowMillis, calendar);
}

std::int64_t waterGoalMLForCups(std::int64_t cups, std::int64_t cupSizeML) {
    return saturatingMultiply(std::max<std::int64_t>(cups, 1), std::max<std::int64_t>(cupSizeML, 50));
}

}  // namespace nappaw
