// The least presence: the day's stands (once per clock hour), drinks and stretch sets in the
// day record, carried on from what an earlier run wrote, and the stretch fact's rules.
#include <cmath>
#include <limits>
#include <vector>

#include "WellwireFixture.hpp"

namespace nappaw::test {
namespace {

// Gives each test in-memory stores, a hand-driven clock and a UTC calendar. The members are
// declared in the order they need each other: the coordinator takes the suites, loop and
// timelines, and the context takes the coordinator, so moving one up could hand a constructor
// something not yet built.
class LocalDayTest : public ::testing::Test {
protected:
    // Read from the group's store on each call, so a check sees what was written and not what a
    // presence holds in memory.
    TodayState today() const { return TodayState::load(suites.appGroupDefaults()); }
    // The time of the stand is the argument; the loop's own clock isn't moved.
    void stand(LocalDayPresence& presence, std::int64_t at) {
        presence.syncWidget(PresenceDate::fromMillis(at), utc);
    }

    ManualRunLoop loop{1000.0, kMorningMillis};
    Calendar utc = Calendar::fixed("UTC");
    MemoryDefaults standard;
    AppGroupSuite suites{standard, std::make_unique<MemoryDefaults>()};
    UnavailableWidgetTimelineCenter timelines;
    WidgetReloadCoordinator reloads{suites, loop, timelines};
    WidgetContext widgets{suites, utc, reloads};
};

struct StandCase {
    // Becomes part of the test's name, so it must be unique in its table and use only characters
    // gtest allows there.
    const char* name;
    std::vector<std::int64_t> offsetsMinutes;  // from 10:00 UTC
    std::int64_t expected;
};

// The fixture already is a gtest Test, so only the parameter interface is added.
class StandHours : public LocalDayTest, public ::testing::WithParamInterface<StandCase> {};

TEST_P(StandHours, CountOncePerClockHourOfTheDay) {
    LocalDayPresence presence(widgets);
    // One presence takes all the stands of a row, so the count also depends on what it remembers
    // between calls.
    for (const std::int64_t minutes : GetParam().offsetsMinutes) stand(presence, kMorningMillis + minutes * 60'000);
    EXPECT_EQ(today().standDone, GetParam().expected);
}

// With 10:00 as the start, 10:40 and 10:59 fall in the same hour and add nothing, while 11:05
// makes two. In the four-stand row 12:00 and 12:10 share an hour, which leaves three.
INSTANTIATE_TEST_SUITE_P(Cases, StandHours,
                         ::testing::Values(StandCase{"one", {0}, 1}, StandCase{"sameHour", {0, 40, 59}, 1},
                                           StandCase{"twoHours", {0, 65}, 2},
                                           StandCase{"threeHours", {0, 60, 120, 130}, 3},
                                           // 10:00 today, then 10:00 tomorrow: a new day.
                                           StandCase{"nextDay", {0, 24 * 60}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalDayTest, TheNameIsTheStoredOneEachTimeItIsAsked) {
    LocalDayPresence presence(widgets);
    // The name used while none is stored.
    EXPECT_EQ(presence.petName(), "77");
    // A rename saved in the den after the start reaches every reader of the presence.
    suites.appGroupDefaults().setString("pet.name.v1", "团子");
    EXPECT_EQ(presence.petName(), "团子");
}

TEST_F(LocalDayTest, AStandAnnouncesAChange) {
    LocalDayPresence presence(widgets);
    const auto before = presence.willChange.value();
    stand(presence, kMorningMillis);
    EXPECT_GT(presence.willChange.value(), before);
    const auto after = presence.willChange.value();
    // 10:01 lies in an hour already counted, so nothing changes and observers must not be told.
    stand(presence, kMorningMillis + 60'000);
    EXPECT_EQ(presence.willChange.value(), after);
}

TEST_F(LocalDayTest, DrinksAddUpInTheDayRecord) {
    LocalDayPresence presence(widgets);
    const auto at = PresenceDate::fromMillis(kMorningMillis);
    // The returned tally is the day's total and not the single drink: 250 first, then 250 + 300 =
    // 550.
    EXPECT_EQ(presence.recordDrink(DrinkSource::water, 250, false, at, utc).waterML, 250);
    const DrinkDayTally tally = presence.recordDrink(DrinkSource::water, 300, false, at, utc);
    EXPECT_EQ(tally.waterML, 550);
    EXPECT_EQ(tally.drinks, 2);
    EXPECT_EQ(today().waterML, 550);
    EXPECT_EQ(presence.todayWaterML(at, utc), 550);
    // Tomorrow starts at 0.
    EXPECT_EQ(presence.todayWaterML(PresenceDate::fromMillis(kMorningMillis + 24 * kHourMillis), utc), 0);
}

TEST_F(LocalDayTest, AfterAnEraseTheNextDrinkStartsFromTheClearedRecord) {
    LocalDayPresence presence(widgets);
    const auto at = PresenceDate::fromMillis(kMorningMillis);
    presence.recordDrink(DrinkSource::water, 400, false, at, utc);
    // The record is cleared first and the held day dropped after it. With the reset alone the next
    // drink would answer 500 instead of 100.
    WidgetSnapshot::resetToday(widgets, suites.appGroupDefaults(), kMorningMillis, true);
    presence.forgetDay();
    // Without forgetting, the run would add to the 400 it still holds and write them back.
    EXPECT_EQ(presence.recordDrink(DrinkSource::water, 100, false, at, utc).waterML, 100);
    EXPECT_EQ(today().waterML, 100);
}

TEST_F(LocalDayTest, ALaterRunCarriesOnFromTheDayRecord) {
    {
        // The scope ends the earlier run, so only the stores link it to the next one.
        LocalDayPresence earlier(widgets);
        stand(earlier, kMorningMillis);
        earlier.recordDrink(DrinkSource::water, 400, false, PresenceDate::fromMillis(kMorningMillis), utc);
        earlier.recordStretchSet(8, kMorningMillis);
    }
    LocalDayPresence presence(widgets);
    // Two hours on is 12:00, another clock hour of the same day, so the second stand counts.
    const std::int64_t later = kMorningMillis + 2 * kHourMillis;
    // Asked before the new run records anything, so the 400 can only come from the stored record.
    EXPECT_EQ(presence.todayWaterML(PresenceDate::fromMillis(later), utc), 400);
    stand(presence, later);
    presence.recordDrink(DrinkSource::water, 100, false, PresenceDate::fromMillis(later), utc);
    presence.recordStretchSet(8, later);
    const TodayState stored = today();
    EXPECT_EQ(stored.standDone, 2);
    EXPECT_EQ(stored.waterML, 500);
    EXPECT_EQ(stored.stretchSets, 2);
}

struct TogetherCase {
    const char* name;
    FishFactSource source;
    double seconds;
    bool accepted;
};

class StretchTogether : public LocalDayTest, public ::testing::WithParamInterface<TogetherCase> {};

TEST_P(StretchTogether, KeepsTheTwentySecondAndSourceRules) {
    LocalDayPresence presence(widgets);
    EXPECT_EQ(presence.recordStretchTogether(GetParam().source, 8, kMorningMillis, GetParam().seconds),
              GetParam().accepted);
    // The fact never touches the day record.
    EXPECT_FALSE(today().wasEverWritten());
}

// Twenty seconds is enough and 19.9 is not. The stand hour is refused for its source, although 60
// seconds is long enough. NaN compares false with every number, so a test written as "less than
// 20" would let it in; this row holds the rule against that.
INSTANTIATE_TEST_SUITE_P(
    Cases, StretchTogether,
    ::testing::Values(TogetherCase{"headFollow", FishFactSource::airpods, 25, true},
                      TogetherCase{"together", FishFactSource::together, 20, true},
                      TogetherCase{"tooShort", FishFactSource::together, 19.9, false},
                      TogetherCase{"otherSource", FishFactSource::standHour, 60, false},
                      TogetherCase{"notANumber", FishFactSource::airpods, std::numeric_limits<double>::quiet_NaN(),
                                   false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nappaw::test
