/*
 * Checks the record of today's counts: how it is stored and loaded, how damage to it is contained,
 * and when its counts still apply. Tests write JSON into an in-memory store and load it again,
 * with the filled record from one helper as the common starting point. The last tests cover the
 * date conversion, the day boundary and the goal computed from cups.
 */
#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "wellness/ReferenceDate.hpp"
#include "wellness/TodayState.hpp"
#include "wellness/core/WellnessCoreSupport.hpp"

using namespace nappaw;
using nlohmann::json;
using wellness_test::at;
using wellness_test::zone;

namespace {

constexpr std::string_view kTodayKey = TodayState::kDefaultsKey;

TodayState written() {
    TodayState s;
    s.standDone = 3;
    s.standGoal = 10;
    s.stretchSets = 2;
    s.waterML = 750;
    s.waterGoalML = 2000;
    s.nextReminderAt = at(2026, 3, 2, 11, 15);
    // The 125 ms make the round trip prove that fractions of a second are kept.
    s.updatedAt = at(2026, 3, 2, 10, 40, 5) + 125;
    return s;
}

TEST(TodayState, NothingStoredIsTheDefaultRecord) {
    MemoryDefaults store;
    const TodayState loaded = TodayState::load(store);
    EXPECT_EQ(loaded, TodayState{});
    EXPECT_EQ(loaded.mood, "normal");
    EXPECT_EQ(loaded.standGoal, 12);
    EXPECT_EQ(loaded.waterGoalML, 1800);
    EXPECT_FALSE(loaded.wasEverWritten());
    // A stored value that is not an object gives the whole default record, unlike an object with
    // single bad keys.
    store.setRecord(kTodayKey, json::array({1, 2}));
    EXPECT_EQ(TodayState::load(store), TodayState{});
}

TEST(TodayState, RoundTripsWithDatesAsSecondsSince2001) {
    MemoryDefaults store;
    const TodayState s = written();
    s.save(store);
    const json stored = *store.record(kTodayKey);
    // Seven values come from the helper and the mood from its default; an absent reminder time
    // drops its key instead of storing null.
    EXPECT_EQ(stored.size(), 8u);
    EXPECT_DOUBLE_EQ(stored.at("updatedAt").get<double>(), secondsSinceReferenceDate(s.updatedAt));
    EXPECT_EQ(TodayState::load(store), s);

    TodayState none = s;
    none.nextReminderAt.reset();
    none.save(store);
    EXPECT_FALSE(store.record(kTodayKey)->contains("nextReminderAt"));
    EXPECT_EQ(TodayState::load(store), none);

    // "Never written" survives the trip exactly.
    TodayState never;
    never.save(store);
    EXPECT_EQ(TodayState::load(store), never);
    EXPECT_FALSE(TodayState::load(store).wasEverWritten());
}

TEST(TodayState, AMissingOrIllTypedKeyDefaultsOnlyThatKey) {
    // One damaged value must not wipe the day's other counts.
    const TodayState good = written();
    struct Case {
        const char* key;
        json value;  // null: the key is removed
        // Plain function pointers are enough here because the lambdas capture nothing; the loaded
        // and the original record are passed in.
        void (*expect)(const TodayState& loaded, const TodayState& good);
    };
    const Case cases[] = {
        {"waterGoalML", nullptr, [](const TodayState& l, const TodayState& g) {
             // Each check looks at the damaged key's default and at a neighbour that must keep its
             // value. Reminder settings behave differently: there one bad value discards the copy.
             EXPECT_EQ(l.waterGoalML, 1800);
             EXPECT_EQ(l.waterML, g.waterML);
             EXPECT_EQ(l.standDone, g.standDone);
         }},
        {"standDone", "3", [](const TodayState& l, const TodayState& g) {
             EXPECT_EQ(l.standDone, 0);
             EXPECT_EQ(l.stretchSets, g.stretchSets);
             EXPECT_EQ(l.updatedAt, g.updatedAt);
         }},
        {"mood", 7, [](const TodayState& l, const TodayState& g) {
             EXPECT_EQ(l.mood, "normal");
             EXPECT_EQ(l.waterML, g.waterML);
         }},
        {"updatedAt", "today", [](const TodayState& l, const TodayState& g) {
             EXPECT_EQ(l.updatedAt, kDistantPastEpochMillis);
             EXPECT_EQ(l.standGoal, g.standGoal);
         }},
        {"nextReminderAt", json::object(), [](const TodayState& l, const TodayState& g) {
             EXPECT_FALSE(l.nextReminderAt.has_value());
             EXPECT_EQ(l.waterGoalML, g.waterGoalML);
         }},
        {"stretchSets", 1.5, [](const TodayState& l, const TodayState& g) {
             EXPECT_EQ(l.stretchSets, 0);
             EXPECT_EQ(l.standDone, g.standDone);
         }},
    };
    for (const auto& c : cases) {
        json stored = good.toJson();
        // Null in the table stands for a missing key, so it is erased instead of being stored as
        // null.
        if (c.value.is_null()) stored.erase(c.key);
        else stored[c.key] = c.value;
        MemoryDefaults store;
        store.setRecord(kTodayKey, stored);
        // Names the key in failures, since the expectations run inside lambdas shared by no other
        // row.
        SCOPED_TRACE(c.key);
        c.expect(TodayState::load(store), good);
    }
}

TEST(TodayState, StoredValuesAreKeptAsTheyAre) {
    json stored = written().toJson();
    stored["standDone"] = -4;
    stored["waterML"] = std::numeric_limits<std::int64_t>::max();
    MemoryDefaults store;
    store.setRecord(kTodayKey, stored);
    const TodayState loaded = TodayState::load(store);
    // Loading does not clamp: negative and extreme counts reach the caller, which has to cope with
    // them.
    EXPECT_EQ(loaded.standDone, -4);
    EXPECT_EQ(loaded.waterML, std::numeric_limits<std::int64_t>::max());
}

TEST(TodayState, HostileDatesAreRefusedNotConverted) {
    // Converting 1e300 s to an integer of milliseconds would overflow. 9.1e15 s would be 9.1e18
    // ms, which still fits in 64 bits, so the accepted range ends before the integer's own limit.
    // Booleans and numeric text are not numbers.
    for (const json& value : {json(1e300), json(-1e300), json(9.1e15), json(true), json("1")}) {
        EXPECT_EQ(epochMillisFromReferenceJson(value), std::nullopt) << value.dump();
    }
    EXPECT_EQ(epochMillisFromReferenceJson(json(0.0)), kReferenceDateEpochMillis);
    EXPECT_EQ(epochMillisFromReferenceJson(json(-12.25)), kReferenceDateEpochMillis - 12250);
}

TEST(TodayState, CountersApplyOnlyOnTheDayOfTheLastUpdate) {
    // Midnight belongs to the day it starts: an update one minute earlier no longer applies, while
    // one at midnight applies through 23:59:59.
    const std::int64_t midnight = at(2026, 3, 2, 0, 0);
    EXPECT_FALSE(todayCountersApply(at(2026, 3, 1, 23, 59), midnight, zone()));
    EXPECT_TRUE(todayCountersApply(midnight, at(2026, 3, 2, 23, 59, 59), zone()));
    EXPECT_FALSE(todayCountersApply(kDistantPastEpochMillis, midnight, zone()));
}

TEST(TodayState, WaterGoalForCupsClampsAndSaturates) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(waterGoalMLForCups(8, 250), 2000);
    // No cups count as one cup.
    EXPECT_EQ(waterGoalMLForCups(0, 250), 250);
    // One cup of 10 ml would be 10, but the result does not go under 50.
    EXPECT_EQ(waterGoalMLForCups(-3, 10), 50);
    EXPECT_EQ(waterGoalMLForCups(kMax / 10, 250), kMax);
    EXPECT_EQ(waterGoalMLForCups(kMax, kMax), kMax);
}

}  // namespace
