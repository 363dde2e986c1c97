/*
 * Checks the day's tally of drinks, stands and stretches, and the text that announces the next
 * reminder. Entries go in as one list together with a moment of the wanted day and a time zone,
 * and the counts come out. The reminder text depends on the next time, the pause end and the
 * current time, all passed in, so no clock is read.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "wellness/MacTodayTally.hpp"
#include "wellness/core/WellnessCoreSupport.hpp"

using namespace nappaw;
using wellness_test::at;
using wellness_test::zone;

namespace {

// Any moment of the day selects the whole local day, so the stretch at 23:59:59 counts although it
// is later than this. The zone comes from a function-local static, which is built on first use and
// is therefore ready during static initialisation.
const std::int64_t kDay = at(2026, 3, 2, 15, 0);

MacTallyEntry entry(std::string id, MacTallyKind kind, std::int64_t when, std::optional<std::int64_t> ml = {}) {
    return {.id = std::move(id), .kind = kind, .at = when, .ml = ml};
}

TEST(MacTodayTally, CountsEachEventOfTheDayOnce) {
    EXPECT_EQ(MacTodayTally({}, kDay, zone()), MacTodayTally{});

    const std::vector<MacTallyEntry> entries{
        entry("a", MacTallyKind::drink, at(2026, 3, 2, 9, 0), 300),
        entry("a", MacTallyKind::drink, at(2026, 3, 2, 9, 5), 500),  // same event again
        entry("b", MacTallyKind::drink, at(2026, 3, 2, 10, 0)),       // not recorded: 250
        entry("c", MacTallyKind::drink, at(2026, 3, 2, 11, 0), 0),
        entry("d", MacTallyKind::drink, at(2026, 3, 2, 12, 0), -50),
        entry("e", MacTallyKind::stand, at(2026, 3, 1, 23, 59, 59)),  // yesterday
        entry("f", MacTallyKind::stand, at(2026, 3, 2, 0, 0)),
        entry("g", MacTallyKind::stretch, at(2026, 3, 2, 23, 59, 59)),
        entry("f", MacTallyKind::stretch, at(2026, 3, 2, 13, 0)),  // the first of an id wins
    };
    const MacTodayTally tally(entries, kDay, zone());
    // Ids a, b, c and d count as drinks. Amounts of zero or less count as a drink but add no
    // water, so the sum is 300 + 250 = 550.
    EXPECT_EQ(tally.drink, 4);
    EXPECT_EQ(tally.waterML, 550);
    EXPECT_EQ(tally.stand, 1);
    EXPECT_EQ(tally.stretch, 1);
}

TEST(MacTodayTally, KindsByRawValue) {
    EXPECT_EQ(macTallyKindFromRaw("drink"), MacTallyKind::drink);
    EXPECT_EQ(macTallyKindFromRaw("stretch"), MacTallyKind::stretch);
    EXPECT_EQ(macTallyKindFromRaw("Stand"), std::nullopt);
    EXPECT_EQ(rawValue(MacTallyKind::stand), "stand");
}

TEST(NextReminderText, FirstMatchingRuleGivesTheText) {
    const std::int64_t now = at(2026, 3, 2, 20, 30);
    struct Case {
        const char* name;
        std::optional<std::int64_t> next;
        std::optional<std::int64_t> paused;
        std::string expected;
    };
    // A pause still running is checked first and hides the next reminder. The pause end is shown
    // as a bare time today, with 明天 tomorrow, and with month/day beyond that. After that come no
    // reminder at all, one that is due, and minutes rounded up: 61 s gives 2.
    const Case cases[] = {
        {"paused later today", now + 60'000, at(2026, 3, 2, 21, 0), "暂停到 21:00"},
        {"paused until tomorrow morning", std::nullopt, at(2026, 3, 3, 8, 5), "暂停到明天 8:05"},
        {"paused until just after midnight", std::nullopt, at(2026, 3, 3, 0, 0), "暂停到明天 0:00"},
        {"paused two days ahead names the date", std::nullopt, at(2026, 3, 4, 8, 5), "暂停到 3/4 8:05"},
        {"paused into next month", std::nullopt, at(2026, 4, 10, 13, 30), "暂停到 4/10 13:30"},
        {"a pause already over counts as none", std::nullopt, now, "提醒关着"},
        {"reminders off", std::nullopt, std::nullopt, "提醒关着"},
        {"exactly now", now, std::nullopt, "马上"},
        {"in the past", now - 90'000, std::nullopt, "马上"},
        {"30 s ahead rounds up", now + 30'000, std::nullopt, "1 分钟后"},
        {"61 s ahead", now + 61'000, std::nullopt, "2 分钟后"},
        {"50 minutes", now + 3'000'000, now - 1, "50 分钟后"},
    };
    for (const auto& c : cases) EXPECT_EQ(nextReminderText(c.next, c.paused, now, zone()), c.expected) << c.name;
}

TEST(NextReminderText, TomorrowFollowsTheCalendarAcrossMonthAndYearEnds) {
    const std::int64_t newYearsEve = at(2026, 12, 31, 23, 0);
    // Only nine hours ahead, but in another month and year; comparing day numbers (31 and 1) would
    // miss that it is tomorrow.
    EXPECT_EQ(nextReminderText(std::nullopt, at(2027, 1, 1, 8, 0), newYearsEve, zone()), "暂停到明天 8:00");
    EXPECT_EQ(nextReminderText(std::nullopt, at(2027, 1, 2, 8, 0), newYearsEve, zone()), "暂停到 1/2 8:00");
}

}  // namespace
