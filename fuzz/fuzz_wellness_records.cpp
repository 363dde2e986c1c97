// The wellness records other processes share with us through the defaults suites: the
// reminder settings, the day record, the widgets' own record, and the stored reminder
// pause as the idle monitor reads it at start. Every input goes through each reader.
// They never throw; a record that decodes encodes to JSON that decodes to the same record
// (dates exactly while they lie within some 35,000 years of 2001); the keys read
// are the keys written; what is saved to a suite loads back.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/Calendar.hpp"
#include "base/Defaults.hpp"
#include "base/JsonRead.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "platform/fake/FakeSystemIdle.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "wellness/ReferenceDate.hpp"
#include "wellness/ReminderSettings.hpp"
#include "wellness/Saturating.hpp"
#include "wellness/TodayState.hpp"
#include "wellness/WidgetSupplementalState.hpp"

using namespace nappaw;
using nlohmann::json;

namespace {

constexpr std::int64_t kNowMillis = 1'765'000'000'000;

// Dates travel as seconds since 2001 in a double. Within 2^50 ms of 2001 (about 35,000
// years) the millisecond survives the trip; further out the stored date only has to read
// again.
void settleDate(std::int64_t first, std::int64_t& again) {
    const std::int64_t offset = first - kReferenceDateEpochMillis;
    constexpr std::int64_t kExactSpan = std::int64_t{1} << 50;
    if (offset > -kExactSpan && offset < kExactSpan) FUZZ_CHECK(again == first);
    again = first;
}

void settleDate(const std::optional<std::int64_t>& first, std::optional<std::int64_t>& again) {
    FUZZ_CHECK(first.has_value() == again.has_value());
    if (first) settleDate(*first, *again);
}

// A key that is there and not null.
const json* present(const json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

// Text through the bounded parse, as the next reader of the suite's file gets it.
json throughText(const json& value) {
    auto parsed = parseJsonBounded(value.dump());
    FUZZ_CHECK(parsed.has_value());
    return std::move(*parsed);
}

void reminderSettings(const json& input) {
    const auto settings = ReminderSettings::decode(input);
    if (!input.is_object()) FUZZ_CHECK(!settings);
    if (!settings) return;

    // The keys read are the keys written; a missing or null one takes its default.
    const ReminderSettings defaults;
    struct IntegerKey {
        const char* key;
        std::int64_t ReminderSettings::* field;
    };
    static constexpr IntegerKey kIntegers[] = {
        {"sedentaryMinutes", &ReminderSettings::sedentaryMinutes},
        {"drinkGoal", &ReminderSettings::drinkGoal},
        {"macDrinkReminderIntervalMinutes", &ReminderSettings::macDrinkReminderIntervalMinutes},
    };
    for (const auto& [key, field] : kIntegers) {
        const json* v = present(input, key);
        FUZZ_CHECK((*settings).*field == (v ? jsonIntegralValue(*v).value() : defaults.*field));
    }
    struct BooleanKey {
        const char* key;
        bool ReminderSettings::* field;
    };
    static constexpr BooleanKey kBooleans[] = {
        {"standEnabled", &ReminderSettings::standEnabled},   {"sedentaryEnabled", &ReminderSettings::sedentaryEnabled},
        {"drinkEnabled", &ReminderSettings::drinkEnabled},   {"strictMode", &ReminderSettings::strictMode},
        {"useFocus", &ReminderSettings::useFocus},           {"useCalendar", &ReminderSettings::useCalendar},
    };
    for (const auto& [key, field] : kBooleans) {
        const json* v = present(input, key);
        FUZZ_CHECK((*settings).*field == (v ? v->get<bool>() : defaults.*field));
    }
    if (const json* v = present(input, "drinkGoalML")) FUZZ_CHECK(settings->drinkGoalML == jsonIntegralValue(*v));
    else FUZZ_CHECK(!settings->drinkGoalML);
    if (const json* v = present(input, "activeHours"))
        FUZZ_CHECK(settings->activeHours.startMinute == jsonIntegralValue(v->at("startMinute")) &&
                   settings->activeHours.endMinute == jsonIntegralValue(v->at("endMinute")));
    else FUZZ_CHECK(settings->activeHours == defaults.activeHours);
    if (const json* v = present(input, "snoozeOptions")) FUZZ_CHECK(settings->snoozeOptions.size() == v->size());
    else FUZZ_CHECK(settings->snoozeOptions == defaults.snoozeOptions);
    if (const json* v = present(input, "modifiedAt"))
        FUZZ_CHECK(settings->modifiedAt == epochMillisFromReferenceJson(*v));
    else FUZZ_CHECK(settings->modifiedAt == defaults.modifiedAt);

    // Encoded, it reads back as the same record, also through the suite file's text.
    const json encoded = settings->toJson();
    for (const json& form : {encoded, throughText(encoded)}) {
        auto again = ReminderSettings::decode(form);
        FUZZ_CHECK(again.has_value());
        settleDate(settings->modifiedAt, again->modifiedAt);
        FUZZ_CHECK(*again == *settings);
    }

    // What the reminder rules derive stays in its documented range, however odd the values.
    FUZZ_CHECK(settings->sedentaryThresholdSeconds() >= 15 * 60);
    const std::int64_t goal = settings->drinkGoalMLForReminders();
    FUZZ_CHECK(goal >= 500);
    if (settings->drinkGoalML && *settings->drinkGoalML >= 500) FUZZ_CHECK(goal <= 5000);
    const std::int64_t interval = settings->drinkIntervalSeconds();
    FUZZ_CHECK(interval >= 30 * 60 && interval <= 240 * 60);
    FUZZ_CHECK(settings->reminderSleepHours().isSet());
    for (const std::int64_t minute : {std::int64_t{0}, std::int64_t{479}, std::int64_t{480}, std::int64_t{1439}}) {
        (void)settings->activeHours.contains(minute);
        (void)settings->reminderSleepHours().contains(minute);
    }

    // Both suites holding the record: the copies tie and the record loads. A change then
    // stamps it with now and writes it to both.
    MemoryDefaults standard;
    AppGroupSuite suites(standard, std::make_unique<MemoryDefaults>());
    standard.setRecord(ReminderSettings::kDefaultsKey, input);
    suites.appGroupDefaults().setRecord(ReminderSettings::kDefaultsKey, input);
    if (standard.record(ReminderSettings::kDefaultsKey) == nullptr) return;  // nested beyond what a suite stores
    auto loaded = ReminderSettings::load(standard, suites, kNowMillis);
    FUZZ_CHECK(loaded == *settings);
    // Against a copy in the app group's suite stamped far ahead, the later stamp wins, each
    // capped at now + 300 s; a tie goes to the standard copy.
    {
        MemoryDefaults otherStandard;
        AppGroupSuite otherSuites(otherStandard, std::make_unique<MemoryDefaults>());
        otherStandard.setRecord(ReminderSettings::kDefaultsKey, input);
        ReminderSettings group;
        group.modifiedAt = kNowMillis + 1'000'000'000;
        group.save(otherSuites.appGroupDefaults(), otherSuites);
        const auto winner = ReminderSettings::load(otherStandard, otherSuites, kNowMillis);
        const bool standardWins = settings->modifiedAt >= kNowMillis + ReminderSettings::kFutureStampCapMillis;
        FUZZ_CHECK(winner == (standardWins ? *settings : group));
    }
    const ReminderSettings changed = ReminderSettings::change(suites, kNowMillis, nullptr);
    FUZZ_CHECK(changed.modifiedAt == kNowMillis);
    for (const Defaults* suite : std::initializer_list<const Defaults*>{&standard, &suites.appGroupDefaults()}) {
        auto reread = ReminderSettings::load(*suite, suites, kNowMillis);
        FUZZ_CHECK(reread == changed);
    }
}

void todayState(const json& input) {
    const TodayState state = TodayState::decode(input);
    const TodayState defaults;
    if (!input.is_object()) {
        FUZZ_CHECK(state == defaults);
        return;
    }
    // Each key on its own: readable ones keep their value, the others their default.
    struct IntegerKey {
        const char* key;
        std::int64_t TodayState::* field;
    };
    static constexpr IntegerKey kIntegers[] = {
        {"standDone", &TodayState::standDone},     {"standGoal", &TodayState::standGoal},
        {"stretchSets", &TodayState::stretchSets}, {"waterML", &TodayState::waterML},
        {"waterGoalML", &TodayState::waterGoalML},
    };
    for (const auto& [key, field] : kIntegers) {
        const json* v = present(input, key);
        const auto n = v ? jsonIntegralValue(*v) : std::nullopt;
        FUZZ_CHECK(state.*field == n.value_or(defaults.*field));
    }
    const json* mood = present(input, "mood");
    FUZZ_CHECK(state.mood == (mood && mood->is_string() ? mood->get<std::string>() : defaults.mood));
    const json* next = present(input, "nextReminderAt");
    FUZZ_CHECK(state.nextReminderAt == (next ? epochMillisFromReferenceJson(*next) : std::nullopt));
    const json* updated = present(input, "updatedAt");
    FUZZ_CHECK(state.updatedAt ==
               (updated ? epochMillisFromReferenceJson(*updated) : std::nullopt).value_or(defaults.updatedAt));

    const json encoded = state.toJson();
    for (const json& form : {encoded, throughText(encoded)}) {
        TodayState again = TodayState::decode(form);
        settleDate(state.nextReminderAt, again.nextReminderAt);
        settleDate(state.updatedAt, again.updatedAt);
        FUZZ_CHECK(again == state);
    }

    // Saved whole and loaded back.
    MemoryDefaults suite;
    state.save(suite);
    FUZZ_CHECK(suite.record(TodayState::kDefaultsKey) != nullptr);
    TodayState loaded = TodayState::load(suite);
    settleDate(state.nextReminderAt, loaded.nextReminderAt);
    settleDate(state.updatedAt, loaded.updatedAt);
    FUZZ_CHECK(loaded == state);
    (void)todayCountersApply(state.updatedAt, kNowMillis, Calendar::fixed("UTC"));
}

void settleDates(const WidgetSupplementalState& first, WidgetSupplementalState& again) {
    settleDate(first.petPlaceUpdatedAt, again.petPlaceUpdatedAt);
    settleDate(first.posterFrameSetAt, again.posterFrameSetAt);
    settleDate(first.chaseSetAt, again.chaseSetAt);
    settleDate(first.updatedAt, again.updatedAt);
}

void widgetState(const json& input) {
    const auto state = WidgetSupplementalState::decode(input);
    if (!input.is_object() && !input.is_string()) FUZZ_CHECK(!state);
    // The text of an object reads as the object; text of anything else does not read.
    if (input.is_string()) {
        const auto inner = parseJsonBounded(input.get_ref<const std::string&>());
        if (!inner || inner->is_string()) FUZZ_CHECK(!state);
        else FUZZ_CHECK(state == WidgetSupplementalState::decode(*inner));
    } else if (input.is_object()) {
        FUZZ_CHECK(WidgetSupplementalState::decode(json(input.dump())) == state);
    }
    if (!state) return;

    if (input.is_object()) {
        const json* name = present(input, "petName");
        FUZZ_CHECK(state->petName == (name ? name->get<std::string>() : std::string("77")));
        const json* place = present(input, "petPlace");
        FUZZ_CHECK(state->petPlace == (place ? widgetPetPlaceNamed(place->get<std::string>()) : std::nullopt));
        const json* cups = present(input, "drinkCups");
        FUZZ_CHECK(state->drinkCups == (cups ? jsonIntegralValue(*cups) : std::nullopt));
    }
    if (state->petPlace) FUZZ_CHECK(widgetPetPlaceNamed(rawName(*state->petPlace)) == state->petPlace);
    if (state->posterFrame) FUZZ_CHECK(widgetPosterFrameNamed(rawName(*state->posterFrame)) == state->posterFrame);
    (void)widgetPosterFrameForPose(state->petName);
    if (state->posterFrameKind) (void)widgetPosterFrameForPose(*state->posterFrameKind);

    const json encoded = state->toJson();
    for (const json& form : {encoded, throughText(encoded), json(encoded.dump())}) {
        auto again = WidgetSupplementalState::decode(form);
        FUZZ_CHECK(again.has_value());
        settleDates(*state, *again);
        FUZZ_CHECK(*again == *state);
    }

    // Saved with a stamp and loaded back with it.
    MemoryDefaults suite;
    state->save(suite, kNowMillis);
    FUZZ_CHECK(suite.value(WidgetSupplementalState::kDefaultsKey) != nullptr);
    WidgetSupplementalState expected = *state;
    expected.updatedAt = kNowMillis;
    WidgetSupplementalState loaded = WidgetSupplementalState::load(suite);
    settleDates(expected, loaded);
    FUZZ_CHECK(loaded == expected);
}

// The pause is stored as seconds since 1970 in the standard suite. A number above zero
// that ends after now pauses until then; one that has ended is removed; anything else is
// no pause and stays as it is.
void storedPause(const json& input) {
    MemoryDefaults standard;
    AppGroupSuite suites(standard, nullptr);
    standard.set(MacIdleMonitor::kPausedUntilKey, input);
    standard.setRecord(ReminderSettings::kDefaultsKey, input);
    const auto stored = standard.number(MacIdleMonitor::kPausedUntilKey);
    const bool wasStored = standard.contains(MacIdleMonitor::kPausedUntilKey);

    ManualRunLoop loop(1000.0, kNowMillis);
    FakeSystemIdle idle;
    MacIdleMonitor monitor(MacIdleMonitor::Services{loop, idle, nullptr, &suites, Calendar::fixed("UTC")});
    monitor.loadPausedUntil();

    const auto paused = monitor.pausedUntilMillis();
    if (!stored || !(*stored > 0)) {
        FUZZ_CHECK(!paused);
        FUZZ_CHECK(standard.contains(MacIdleMonitor::kPausedUntilKey) == wasStored);
    } else {
        const std::int64_t until = saturatingRound(*stored * 1000.0);
        if (until > kNowMillis) {
            FUZZ_CHECK(paused == until);
            FUZZ_CHECK(standard.contains(MacIdleMonitor::kPausedUntilKey));
        } else {
            FUZZ_CHECK(!paused);
            FUZZ_CHECK(!standard.contains(MacIdleMonitor::kPausedUntilKey));
        }
    }
    // The menu's line is worded for any pause end and any stored settings.
    FUZZ_CHECK(!monitor.reminderStatusLine().empty());
    // A pause set here is stored so that the next start reads the same end.
    if (paused) {
        MemoryDefaults fresh;
        AppGroupSuite freshSuites(fresh, nullptr);
        MacIdleMonitor setter(MacIdleMonitor::Services{loop, idle, nullptr, &freshSuites, Calendar::fixed("UTC")});
        setter.setPausedUntil(paused, kNowMillis);
        MacIdleMonitor reader(MacIdleMonitor::Services{loop, idle, nullptr, &freshSuites, Calendar::fixed("UTC")});
        reader.loadPausedUntil();
        auto reread = reader.pausedUntilMillis();
        FUZZ_CHECK(reread.has_value());
        settleDate(*paused, *reread);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = parseJsonBounded(fuzz::text(data, size));
    if (!input) return 0;
    reminderSettings(*input);
    todayState(*input);
    widgetState(*input);
    storedPause(*input);
    return 0;
}
