#include <gtest/gtest.h>

#include "base/Calendar.hpp"

using namespace nappaw;

namespace {
// Central European time with its rules spelt out, so no zone database is needed.
const char* kCet = "CET-1CEST,M3.5.0,M10.5.0/3";
}  // namespace

TEST(Calendar, DayKeysAndStartsAcrossSpringForward) {
    const Calendar cal = Calendar::fixed(kCet);
    // 2026-03-29: clocks go from 02:00 CET to 03:00 CEST, so the day has 23 hours.
    const std::int64_t dayStart = 1774738800LL * 1000;   // 00:00 CET
    const std::int64_t beforeJump = 1774745999LL * 1000; // 01:59:59 CET
    const std::int64_t afterJump = 1774746000LL * 1000;  // 03:00:00 CEST
    const std::int64_t lateEvening = 1774819800LL * 1000; // 23:30 CEST
    const std::int64_t nextDay = 1774821600LL * 1000;    // 00:00 CEST on the 30th

    EXPECT_EQ(cal.dayKey(beforeJump), "2026-03-29");
    EXPECT_EQ(cal.hour(beforeJump), 1);
    EXPECT_EQ(cal.hour(afterJump), 3);
    EXPECT_EQ(cal.dayKey(lateEvening), "2026-03-29");
    EXPECT_EQ(cal.dayKey(nextDay), "2026-03-30");
    for (auto t : {dayStart, beforeJump, afterJump, lateEvening}) EXPECT_EQ(cal.startOfDay(t), dayStart);
    EXPECT_EQ(cal.startOfDay(nextDay) - dayStart, 23LL * 3600 * 1000);
    EXPECT_EQ(cal.weekday(afterJump), 1) << "a Sunday";
}

TEST(Calendar, FallBackDayHas25Hours) {
    const Calendar cal = Calendar::fixed(kCet);
    // 2026-10-25 00:00 CEST = 2026-10-24T22:00Z; the next midnight is CET.
    const std::int64_t dayStart = 1792879200LL * 1000;
    const std::int64_t evening = dayStart + 24LL * 3600 * 1000;  // 23:00 CET, still the 25th
    EXPECT_EQ(cal.dayKey(evening), "2026-10-25");
    EXPECT_EQ(cal.startOfDay(evening), dayStart);
    EXPECT_EQ(cal.dayKey(dayStart + 25LL * 3600 * 1000), "2026-10-26");
}

TEST(Calendar, FixedZoneDoesNotLeakIntoOtherCalendars) {
    const Calendar utc = Calendar::fixed("UTC0");
    const Calendar tokyo = Calendar::fixed("JST-9");
    const std::int64_t t = 1774745999LL * 1000;
    EXPECT_EQ(utc.local(t).hour, 0);
    EXPECT_EQ(tokyo.local(t).hour, 9);
    EXPECT_EQ(utc.local(-1).year, 1969) << "negative epochs round down, not toward zero";
}
