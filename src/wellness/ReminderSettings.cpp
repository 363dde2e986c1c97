/*
 * Reads, writes and reconciles the reminder settings record, which can live in both the standard
 * suite and an app group suite. Decoding starts from the defaults and overlays the keys present,
 * and one badly typed key rejects the whole record. When both suites hold a copy, load picks by
 * modifiedAt, while the save methods mirror a standard write into the group. The small methods at
 * the end turn raw fields into bounded values, so stored numbers may lie outside those bounds.
 */
#include "wellness/ReminderSettings.hpp"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "base/JsonRead.hpp"
#include "base/Text.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/Saturating.hpp"

namespace nappaw {

namespace {

using nlohmann::json;

// Reads the keys that are present; the first one of the wrong type fails the whole value.
class SettingsReader {
public:
    // Keeps a reference, so the JSON object must outlive the reader.
    explicit SettingsReader(const json& object) : object_(object) {}
    bool ok() const { return ok_; }

    void boolean(std::string_view key, bool& field) {
        const json* v = find(key);
        if (v == nullptr) return;
        if (!v->is_boolean()) {
            ok_ = false;
            return;
        }
        field = v->get<bool>();
    }
    void integer(std::string_view key, std::int64_t& field) {
        const json* v = find(key);
        if (v == nullptr) return;
        if (const auto n = jsonIntegralValue(*v)) field = *n;
        else ok_ = false;
    }
    void optionalInteger(std::string_view key, std::optional<std::int64_t>& field) {
        const json* v = find(key);
        if (v == nullptr) return;
        if (const auto n = jsonIntegralValue(*v)) field = *n;
        else ok_ = false;
    }
    void window(std::string_view key, ReminderSettings::DayWindow& field) {
        const json* v = find(key);
        if (v == nullptr) return;
        if (!v->is_object()) {
            ok_ = false;
            return;
        }
        const auto start = v->find("startMinute");
        const auto end = v->find("endMinute");
        // A window needs both ends; half of one fails the record instead of mixing a stored end
        // with a default.
        if (start == v->end() || end == v->end()) {
            ok_ = false;
            return;
        }
        const auto s = jsonIntegralValue(*start);
        const auto e = jsonIntegralValue(*end);
        if (!s || !e) {
            ok_ = false;
            return;
        }
        field = {*s, *e};
    }
    void integers(std::string_view key, std::vector<std::int64_t>& field) {
        const json* v = find(key);
        if (v == nullptr) return;
        if (!v->is_array()) {
            ok_ = false;
            return;
        }
        // Collected aside so that a bad item leaves the field untouched. An empty array is valid
        // and replaces the default list.
        std::vector<std::int64_t> out;
        out.reserve(v->size());
        for (const auto& item : *v) {
            const auto n = jsonIntegralValue(item);
            if (!n) {
                ok_ = false;
                return;
            }
            out.push_back(*n);
        }
        field = std::move(out);
    }
    void date(std::string_view key, std::int64_t& field) {
        const json* v = find(key);
        if (v == nullptr) return;
        if (const auto millis = epochMillisFromReferenceJson(*v)) field = *millis;
        else ok_ = false;
    }

private:
    // A key holding null counts as absent, as an optional field decodes it.
    const json* find(std::string_view key) const {
        // Makes a failure stick: after it, every further read finds nothing and leaves its field
        // alone, so callers need to check ok() only once, at the end.
        if (!ok_) return nullptr;
        const auto it = object_.find(key);
        if (it == object_.end() || it->is_null()) return nullptr;
        return &*it;
    }

    const json& object_;
    bool ok_ = true;
};

json windowJson(const ReminderSettings::DayWindow& window) {
    return json{{"startMinute", window.startMinute}, {"endMinute", window.endMinute}};
}

// A missing record and one that fails to decode both come back as nullopt, so load treats them
// alike.
std::optional<ReminderSettings> decodeStored(const Defaults& store) {
    const auto stored = store.record(ReminderSettings::kDefaultsKey);
    if (!stored) return std::nullopt;
    return ReminderSettings::decode(*stored);
}

// Stores `encoded` under the settings key and checks that the store kept it; puts the
// previous record back when it did not.
bool keepSettingsRecord(Defaults& store, const json& encoded) {
    // Must be read before the write, as it is what gets put back.
    const auto previous = store.value(ReminderSettings::kDefaultsKey);
    store.setRecord(ReminderSettings::kDefaultsKey, encoded);
    const auto held = store.value(ReminderSettings::kDefaultsKey);
    const auto* file = dynamic_cast<const FileDefaults*>(&store);
    // Reading the value back is not enough for a file-backed store, which must also report that
    // its last write succeeded.
    if (held && *held == encoded && (file == nullptr || file->lastWriteSucceeded())) return true;
    if (previous) store.set(ReminderSettings::kDefaultsKey, *previous);
    else store.remove(ReminderSettings::kDefaultsKey);
    return false;
}

}  // namespace

// The start is included and the end is not. A start after the end wraps past midnight: 1320 to 480
// contains 1400 and 60 but not 480. Equal ends contain nothing.
bool ReminderSettings::DayWindow::contains(std::int64_t minute) const {
    if (startMinute < endMinute) return startMinute <= minute && minute < endMinute;
    if (startMinute > endMinute) return minute >= startMinute || minute < endMinute;
    return false;
}

std::optional<ReminderSettings> ReminderSettings::decode(const json& stored) {
    if (!stored.is_object()) return std::nullopt;
    // Fields whose keys are absent or null keep the defaults set here.
    ReminderSettings s;
    SettingsReader r(stored);
    r.boolean("standEnabled", s.standEnabled);
    r.boolean("sedentaryEnabled", s.sedentaryEnabled);
    r.integer("sedentaryMinutes", s.sedentaryMinutes);
    r.boolean("drinkEnabled", s.drinkEnabled);
    r.integer("drinkGoal", s.drinkGoal);
    r.optionalInteger("drinkGoalML", s.drinkGoalML);
    r.integer("macDrinkReminderIntervalMinutes", s.macDrinkReminderIntervalMinutes);
    r.window("activeHours", s.activeHours);
    r.window("sleepHours", s.sleepHours);
    r.boolean("strictMode", s.strictMode);
    r.integers("snoozeOptions", s.snoozeOptions);
    r.boolean("useFocus", s.useFocus);
    r.boolean("useCalendar", s.useCalendar);
    r.date("modifiedAt", s.modifiedAt);
    if (!r.ok()) return std::nullopt;
    return s;
}

json ReminderSettings::toJson() const {
    json out = json::object();
    out["standEnabled"] = standEnabled;
    out["sedentaryEnabled"] = sedentaryEnabled;
    out["sedentaryMinutes"] = sedentaryMinutes;
    out["drinkEnabled"] = drinkEnabled;
    out["drinkGoal"] = drinkGoal;
    // Left out when unset, which decode reads back as unset.
    if (drinkGoalML) out["drinkGoalML"] = *drinkGoalML;
    out["macDrinkReminderIntervalMinutes"] = macDrinkReminderIntervalMinutes;
    out["activeHours"] = windowJson(activeHours);
    out["sleepHours"] = windowJson(sleepHours);
    out["strictMode"] = strictMode;
    out["snoozeOptions"] = snoozeOptions;
    out["useFocus"] = useFocus;
    out["useCalendar"] = useCalendar;
    // Stored as seconds since 2001, the form that r.date reads in decode.
    out["modifiedAt"] = secondsSinceReferenceDate(modifiedAt);
    return out;
}

ReminderSettings ReminderSettings::load(const Defaults& from, const AppGroupSuite& suites, std::int64_t nowMillis) {
    auto given = decodeStored(from);
    // Only a read of the standard suite with a separate group suite compares two copies; otherwise
    // the given store alone decides, with defaults if it has no usable record.
    if (!suites.isStandard(from) || !suites.hasOwnSuite()) return given.value_or(ReminderSettings{});
    auto group = decodeStored(suites.appGroupDefaults());
    if (!given && !group) return {};
    if (!group) return *given;
    if (!given) return *group;
    // A clock set ahead somewhere must not let its copy win for good.
    const std::int64_t cap = saturatingAdd(nowMillis, kFutureStampCapMillis);
    const std::int64_t standardStamp = std::min(given->modifiedAt, cap);
    const std::int64_t groupStamp = std::min(group->modifiedAt, cap);
    // A tie goes to the standard copy, also when both stamps lie beyond the cap and so become
    // equal. The cap serves the comparison only; the returned settings keep their stored stamp.
    return standardStamp >= groupStamp ? *given : *group;
}

// Mirrors in one direction: a save to the standard suite also writes the group, but a save to the
// group stays there.
void ReminderSettings::save(Defaults& to, const AppGroupSuite& suites) const {
    const json encoded = toJson();
    to.setRecord(kDefaultsKey, encoded);
    if (suites.isStandard(to) && suites.hasOwnSuite()) suites.appGroupDefaults().setRecord(kDefaultsKey, encoded);
}

// Each store is checked and rolled back on its own, so false can mean that one of them holds the
// new record. The group is written even when the first store failed, because the call stands
// before `&& kept`.
bool ReminderSettings::saveKept(Defaults& to, const AppGroupSuite& suites) const {
    const json encoded = toJson();
    bool kept = keepSettingsRecord(to, encoded);
    if (suites.isStandard(to) && suites.hasOwnSuite())
        kept = keepSettingsRecord(suites.appGroupDefaults(), encoded) && kept;
    return kept;
}

ReminderSettings ReminderSettings::change(const AppGroupSuite& suites, std::int64_t nowMillis,
                                          const std::function<void(ReminderSettings&)>& edit) {
    ReminderSettings settings = load(suites.appGroupDefaults(), suites, nowMillis);
    if (edit) edit(settings);
    // Set after the edit, so a modifiedAt written by the edit is overwritten. An empty edit still
    // renews the stamp.
    settings.modifiedAt = nowMillis;
    settings.save(suites.appGroupDefaults(), suites);
    // Without a separate suite the save above is the only one needed.
    if (suites.hasOwnSuite()) settings.save(suites.standardDefaults(), suites);
    return settings;
}

std::string ReminderSettings::petName(const Defaults& from, const AppGroupSuite& suites) {
    static constexpr std::array<std::string_view, 3> kKeys{"pet.name.v1", "pelko.petName", "character.petName.v1"};
    // Store order outranks key order: all three keys are tried in `from` before the standard suite
    // is consulted. A name of only whitespace counts as missing and the search goes on.
    for (const Defaults* store : std::array<const Defaults*, 2>{&from, &suites.standardDefaults()}) {
        for (const auto key : kKeys) {
            if (const auto stored = store->string(key)) {
                std::string trimmed = trimWhitespace(*stored);
                if (!trimmed.empty()) return trimmed;
            }
        }
    }
    return std::string(kDefaultPetName);
}

ReminderSettings::DayWindow ReminderSettings::reminderSleepHours() const {
    // The fallback runs from 22:00 to 8:00 and relies on contains() wrapping past midnight.
    return sleepHours.isSet() ? sleepHours : DayWindow{1320, 480};
}

std::int64_t ReminderSettings::sedentaryThresholdSeconds() const {
    // At least 15 minutes, so 5 gives 900 seconds and 45 gives 2700. There is no upper bound,
    // hence the saturating product.
    return saturatingMultiply(std::max<std::int64_t>(sedentaryMinutes, 15), 60);
}

std::int64_t ReminderSettings::drinkGoalMLForReminders() const {
    // An explicit goal below 500 is ignored, not raised: with 400 stored and a drinkGoal of 8, the
    // result is 2000. One above 5000 is cut to 5000.
    if (drinkGoalML && *drinkGoalML >= 500) return std::min<std::int64_t>(*drinkGoalML, 5000);
    return std::max<std::int64_t>(saturatingMultiply(drinkGoal, 250), 500);
}

std::int64_t ReminderSettings::drinkIntervalSeconds() const {
    // Clamping first keeps the plain product within 1800 to 14400 seconds; 20 minutes counts as
    // 30.
    return std::clamp<std::int64_t>(macDrinkReminderIntervalMinutes, 30, 240) * 60;
}

// Gives local minutes since midnight, the scale DayWindow uses: 22:30 is 1350.
std::int64_t minuteOfDay(std::int64_t epochMillis, const Calendar& calendar) {
    const LocalDateTime local = calendar.local(epochMillis);
    return static_cast<std::int64_t>(local.hour) * 60 + local.minute;
}

}  // namespace nappaw
