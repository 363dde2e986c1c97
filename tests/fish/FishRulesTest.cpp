/*
 * Checks how recorded facts become daily fish points. A fact has to be of a kind, source and
 * device that can earn; it is then placed in a local day and hour, folded into a DayTally with one
 * bit per hour, and the tally is turned into capped points. The tests build facts with fact(),
 * mostly as whole hours from kDayStart, so the expected bit can be read from the time. Quiet hours
 * are tested apart from the points, with the calendar passed in so that the machine's own time
 * zone plays no part.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <tuple>

#include "base/Calendar.hpp"
#include "fish/FishRules.hpp"
#include "wellness/ReminderSettings.hpp"

namespace nappaw {
namespace {

using FishRules::DayAndHour;
using FishRules::DayTally;
using FishRules::EarningWay;
using K = FishFactKind;
using S = FishFactSource;
using D = FishFactDevice;

constexpr std::int64_t kHourMillis = 3'600'000;
// 2026-03-05 00:00 GMT.
constexpr std::int64_t kDayStart = 1'772'668'800'000;

// The time is in milliseconds since 1970 and the offset in seconds east of GMT. Every fact gets
// the same id "F"; tallies still count them separately, so repeats are merged by hour and not by
// id.
FishFact fact(K kind, S source, D device, std::int64_t at, std::int64_t tz = 0) {
    return FishFact{"F", kind, source, device, at, tz, std::nullopt};
}

TEST(FishRules, EarningWaysPerDevice) {
    // The two numbers in a row are the points for one count and how many counts a day can earn:
    // stand gives 1 point up to 4 times. The lists are compared in order, so moving a row fails
    // the test.
    EXPECT_EQ(FishRules::earningWays(D::windows), (std::vector<EarningWay>{{K::stand, 1, 4, D::windows}}));
    EXPECT_EQ(FishRules::earningWays(D::watch),
              (std::vector<EarningWay>{{K::stand, 1, 4, D::watch}, {K::stretch, 2, 2, D::watch}}));
    EXPECT_EQ(FishRules::earningWays(D::mac), (std::vector<EarningWay>{{K::stand, 1, 4, D::mac},
                                                                       {K::stretch, 2, 2, D::mac},
                                                                       {K::drinkGoal, 2, 1, D::mac}}));
    const auto phone = FishRules::earningWays(D::iphone);
    // ASSERT stops the test here if the size is wrong, since back() on an empty vector is
    // undefined.
    ASSERT_EQ(phone.size(), 4u);
    EXPECT_EQ(phone.back(), (EarningWay{K::meet, 1, 1, D::iphone}));
    EXPECT_EQ(FishRules::allStandSources().size(), 6u);
}

TEST(FishRules, EligibilityTable) {
    // Every kind, source and device against the table, written out as the allowed triples.
    const std::vector<std::tuple<K, S, D>> allowed{
        {K::stand, S::standHour, D::watch},       {K::stand, S::activitySummary, D::watch},
        {K::stand, S::pedometer, D::watch},       {K::stand, S::motionActivity, D::watch},
        {K::stand, S::moveGame, D::watch},        {K::stand, S::standHour, D::iphone},
        {K::stand, S::activitySummary, D::iphone}, {K::stand, S::pedometer, D::iphone},
        {K::stand, S::motionActivity, D::iphone}, {K::stand, S::moveGame, D::iphone},
        {K::stand, S::idleBreak, D::mac},         {K::stand, S::idleBreak, D::windows},
        {K::stretch, S::squeeze, D::watch},       {K::stretch, S::airpods, D::iphone},
        {K::stretch, S::together, D::iphone},     {K::stretch, S::airpods, D::mac},
        {K::stretch, S::together, D::mac},        {K::drinkGoal, S::daily, D::iphone},
        {K::drinkGoal, S::daily, D::mac}};
    int eligible = 0;
    // Runs through all 4 x 11 x 4 = 176 combinations, so a triple that is wrongly allowed fails
    // just like one that is missing. No meet triple is in the table: isEligible is false even for
    // server on iphone, although dayTally does count that one.
    for (auto k : {K::stand, K::stretch, K::drinkGoal, K::meet})
        for (auto s : {S::standHour, S::activitySummary, S::pedometer, S::motionActivity, S::moveGame, S::idleBreak,
                       S::squeeze, S::airpods, S::together, S::daily, S::server})
            for (auto d : {D::watch, D::iphone, D::mac, D::windows}) {
                const bool expected = std::ranges::find(allowed, std::tuple{k, s, d}) != allowed.end();
                EXPECT_EQ(FishRules::isEligible(k, s, d), expected)
                    << rawValue(k) << " " << rawValue(s) << " " << rawValue(d);
                eligible += expected ? 1 : 0;
            }
    // Guards the test's own table: a row entered twice, or one the loops never reach, would make
    // this count differ from the number of rows.
    EXPECT_EQ(eligible, 19);
}

TEST(FishRules, QuietHoursWrapPastMidnightAndDefaultWhenUnset) {
    const auto utc = Calendar::fixed("UTC0");
    const auto at = [](int hour, int minute) { return kDayStart + hour * kHourMillis + minute * 60'000; };
    ReminderSettings night;  // 22:00 to 08:00
    ReminderSettings unset;
    // The hours are minutes since midnight. A start equal to its end, here 10:00, describes no
    // window and is read as unset, so the default night applies and the nightQuiet column serves
    // for both settings.
    unset.sleepHours = {600, 600};
    ReminderSettings day;
    // 08:00 to 22:00, a window that starts and ends on the same day. It is the exact opposite of
    // the default night, which is why the two expected columns always differ.
    day.sleepHours = {480, 1320};
    struct Case {
        int hour, minute;
        bool nightQuiet, dayQuiet;
    };
    // The start minute belongs to the window and the end minute does not: for the night, 22:00 is
    // quiet and 08:00 is not. The rows sit on both sides of each edge, plus midnight and noon.
    for (const auto& c : std::vector<Case>{{21, 59, false, true},
                                           {22, 0, true, false},
                                           {7, 59, true, false},
                                           {8, 0, false, true},
                                           {0, 0, true, false},
                                           {12, 0, false, true}}) {
        EXPECT_EQ(isInQuietHours(at(c.hour, c.minute), night, utc), c.nightQuiet) << c.hour << ":" << c.minute;
        EXPECT_EQ(isInQuietHours(at(c.hour, c.minute), unset, utc), c.nightQuiet) << c.hour << ":" << c.minute;
        EXPECT_EQ(isInQuietHours(at(c.hour, c.minute), day, utc), c.dayQuiet) << c.hour << ":" << c.minute;
    }
    // Read in the caller's calendar: 21:30 GMT is 22:30 in Paris in March.
    EXPECT_TRUE(isInQuietHours(at(21, 30), night, Calendar::fixed("CET-1CEST,M3.5.0,M10.5.0/3")));
}

TEST(FishRules, DayKeyFloorsAndShiftsByTheOffset) {
    struct Case {
        std::int64_t millis;
        std::int64_t offset;
        DayAndHour expected;
    };
    // Division has to round down, not towards zero: -1 ms belongs to hour 23 of 1969-12-31, and
    // cutting it to 0 would move it to 1970. The offset is added before the split: 16:00 plus
    // 28,800 s (8 h) is hour 0 of the next day, while one millisecond less is still hour 23. A
    // negative offset works the same way, 02:00 minus 3 h being 23:00 the day before.
    const std::vector<Case> cases{
        {1999, 0, {"1970-01-01", 0}},
        {-1, 0, {"1969-12-31", 23}},
        {-1000, 0, {"1969-12-31", 23}},
        {kDayStart + 16 * kHourMillis, 28'800, {"2026-03-06", 0}},
        {kDayStart + 16 * kHourMillis - 1, 28'800, {"2026-03-05", 23}},
        {kDayStart + 2 * kHourMillis, -10'800, {"2026-03-04", 23}},
        {951'782'400'000, 0, {"2000-02-29", 0}},  // leap day
        {253'402'300'799'000, 0, {"9999-12-31", 23}},
    };
    for (const auto& c : cases) EXPECT_EQ(FishRules::dayKey(c.millis, c.offset), c.expected) << c.millis;
    // Absurd stored values saturate instead of overflowing.
    const auto far = FishRules::dayKey(std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max());
    // Only the range is checked, which leaves open the day that a saturated time lands on. The
    // hour must stay within 0 to 23 because it is used as a bit position in the tally.
    EXPECT_GE(far.hour, 0);
    EXPECT_LE(far.hour, 23);
    const auto early = FishRules::dayKey(std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min());
    EXPECT_FALSE(early.dayKey.empty());
}

TEST(FishRules, TallyCountsHoursOnceAndCapsPoints) {
    const std::int64_t nine = kDayStart + 9 * kHourMillis;
    // Two stretches in one hour count once.
    const std::vector<FishFact> stretches{fact(K::stretch, S::together, D::mac, nine),
                                          fact(K::stretch, S::airpods, D::mac, nine + 59 * 60'000)};
    const auto oneHour = FishRules::dayTally(stretches);
    // The fields are stand hours, stretch hours, drink goal and met. 09:00 and 09:59 both set bit
    // 9, so the second stretch changes nothing and the hour earns 2 points once.
    EXPECT_EQ(oneHour, (DayTally{0, 1u << 9, false, false}));
    EXPECT_EQ(FishRules::dayPoints(oneHour), 2);

    std::vector<FishFact> stands;
    // Five different hours, 9 to 13, but only four stand hours earn, so the points stop at 4.
    for (int h = 0; h < 5; ++h) stands.push_back(fact(K::stand, S::idleBreak, D::mac, nine + h * kHourMillis));
    EXPECT_EQ(FishRules::dayPoints(FishRules::dayTally(stands)), 4);

    std::vector<FishFact> full = stands;
    full.push_back(fact(K::stretch, S::together, D::mac, nine));
    full.push_back(fact(K::stretch, S::together, D::mac, nine + kHourMillis));
    full.push_back(fact(K::stretch, S::together, D::mac, nine + 2 * kHourMillis));
    full.push_back(fact(K::drinkGoal, S::daily, D::mac, nine));
    full.push_back(fact(K::meet, S::server, D::iphone, nine));
    const auto fullDay = FishRules::dayTally(full);
    EXPECT_TRUE(fullDay.drinkGoalReached);
    EXPECT_TRUE(fullDay.met);
    // Stand gives 4 (five hours, four count), stretch 2 x 2 = 4 (three hours, two count), the
    // drink goal 2 and the meeting 1. That makes 11, which the daily limit cuts to 8.
    EXPECT_EQ(FishRules::dayPoints(fullDay), 8);  // not 11
    // 0xFFFFFF has 24 bits set, one for each hour, so this is the fullest tally possible.
    EXPECT_EQ(FishRules::dayPoints(DayTally{0xFFFFFFu, 0xFFFFFFu, true, true}), 8);

    EXPECT_EQ(FishRules::dayTally({}), DayTally{});
    EXPECT_EQ(FishRules::dayPoints(DayTally{}), 0);
    EXPECT_EQ(FishRules::dayPoints(DayTally{0, 0, true, false}), 2);
    EXPECT_EQ(FishRules::dayPoints(DayTally{0, 0, false, true}), 1);
}

TEST(FishRules, TallySkipsFactsThatCannotEarn) {
    const std::int64_t noon = kDayStart + 12 * kHourMillis;
    // A meeting counts only from the server source on an iphone; changing either one, as the first
    // and third checks do, leaves it out.
    EXPECT_FALSE(FishRules::dayTally(std::vector{fact(K::meet, S::server, D::watch, noon)}).met);
    EXPECT_TRUE(FishRules::dayTally(std::vector{fact(K::meet, S::server, D::iphone, noon)}).met);
    EXPECT_FALSE(FishRules::dayTally(std::vector{fact(K::meet, S::together, D::iphone, noon)}).met);
    EXPECT_EQ(FishRules::dayTally(std::vector{fact(K::stand, S::standHour, D::mac, noon)}), DayTally{});
    // A fact that does not count does not choose the day either.
    const std::vector<FishFact> facts{fact(K::stand, S::standHour, D::mac, noon - 24 * kHourMillis),
                                      fact(K::stand, S::idleBreak, D::mac, noon)};
    // Had the skipped fact chosen the day, it would be 4 March, and the noon fact of 5 March would
    // fall outside it and leave no bits.
    EXPECT_EQ(FishRules::dayTally(facts).standHours, 1u << 12);
}

TEST(FishRules, TheDayAndOffsetComeFromTheFirstCountedFact) {
    const std::int64_t noon = kDayStart + 12 * kHourMillis;
    const std::vector<FishFact> days{fact(K::stand, S::idleBreak, D::mac, noon),
                                     fact(K::stand, S::idleBreak, D::mac, noon + 24 * kHourMillis),
                                     fact(K::stand, S::idleBreak, D::mac, noon - 24 * kHourMillis)};
    // With no day asked for, the first fact picks 5 March, and the facts a day later and a day
    // earlier are left out. Naming a day replaces that choice, and a day without facts gives an
    // empty tally.
    EXPECT_EQ(FishRules::dayTally(days).standHours, 1u << 12);
    EXPECT_EQ(FishRules::dayTally(days, std::string_view("2026-03-06")).standHours, 1u << 12);
    EXPECT_EQ(FishRules::dayTally(days, std::string_view("2026-03-07")), DayTally{});

    // The second fact says +8 h, which would put it at 07:00 the next day; the first
    // fact's offset (0) keeps it at 23:00 on the same day.
    const std::vector<FishFact> offsets{fact(K::stand, S::idleBreak, D::mac, noon, 0),
                                        fact(K::stand, S::idleBreak, D::mac, kDayStart + 23 * kHourMillis, 28'800)};
    EXPECT_EQ(FishRules::dayTally(offsets).standHours, (1u << 12) | (1u << 23));
    // With the +8 h fact first, the day is the next one (07:00 there), and the noon fact,
    // placed with +8 h at 20:00 on the day before, falls outside it.
    const std::vector<FishFact> reversed{offsets[1], offsets[0]};
    EXPECT_EQ(FishRules::dayTally(reversed).standHours, 1u << 7);
    // Asked for the earlier day, the +8 h fact is skipped and fixes nothing: noon is noon.
    EXPECT_EQ(FishRules::dayTally(reversed, std::string_view("2026-03-05")).standHours, 1u << 12);
    // A fact skipped for its day does not fix the offset.
    const std::vector<FishFact> skipped{fact(K::stand, S::idleBreak, D::mac, noon - 24 * kHourMillis, 3600),
                                        fact(K::stand, S::idleBreak, D::mac, noon, 7200)};
    // The first fact is at 13:00 on 4 March by its own offset and is skipped. The second then uses
    // its own 2 h, so noon becomes 14:00 and sets bit 14; with the skipped fact's 1 h it would be
    // bit 13.
    EXPECT_EQ(FishRules::dayTally(skipped, std::string_view("2026-03-05")).standHours, 1u << 14);
}

}  // namespace
}  // namespace nappaw
