/*
 * Checks the texts an event shows (title, dates, reward and status) and the order in which events
 * sort. The text tests run tables of cases, building a new record with event() for each case so
 * that no field carries over to the next. The sorting test builds records with ordered() and reads
 * the result back as a list of ids from sortedIds(). The one state shared between tests is the
 * installed localization catalog: the test that sets it must also clear it, because the others
 * expect the built-in Chinese texts.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "base/Text.hpp"
#include "fish/wire/FishWire.hpp"

namespace nappaw {
namespace {

// Sets the id alone and leaves the other fields at their defaults. Tests lean on those defaults,
// above all on a target of 7 days, which is where "3 of 7 days" gets its 7.
FishEventProgress event(std::string id) {
    FishEventProgress e;
    e.id = std::move(id);
    return e;
}

TEST(FishEventProgress, TitlesBuiltInFirstThenTheServersTrimmed) {
    struct Case {
        std::string id;
        std::optional<std::string> title;
        std::string expected;
    };
    // A known id wins over whatever title the server sent: "event.cny2027" with "春节" still gives
    // "春节活动". Ids are compared exactly, so the upper-case one gets the default title. A title that
    // is blank after trimming counts as missing.
    const std::vector<Case> cases{
        {"event.cny2027", "春节", "春节活动"},
        {"event.xmas2026", std::nullopt, "圣诞活动"},
        {"event.newbie.zodu", "x", "新手相伴 14 天 · Zodu"},
        {"event.other", " \n小雪\t ", "小雪"},
        {"event.other", "\u3000小雪\u3000", "小雪"},  // ideographic spaces are white space too
        {"event.other", "   ", "节日活动"},
        {"event.other", std::nullopt, "节日活动"},
        {"EVENT.CNY2027", std::nullopt, "节日活动"},
        {"event.other", "<b>x</b>", "<b>x</b>"},
    };
    for (const auto& c : cases) {
        auto e = event(c.id);
        e.title = c.title;
        EXPECT_EQ(e.displayTitle(), c.expected) << c.id << " " << c.title.value_or("(none)");
    }
}

TEST(FishEventProgress, DateRange) {
    struct Case {
        std::optional<std::string> start;
        std::optional<std::string> end;
        std::optional<std::string> expected;
    };
    // Each day is trimmed first, and a blank one counts as missing. One remaining day stands alone
    // without a dash; with none left there is no text at all, rather than an empty string.
    const std::vector<Case> cases{
        {" 2026-12-20 ", std::nullopt, "2026-12-20"},
        {std::nullopt, "2027-01-03", "2027-01-03"},
        {"2026-12-20", "2027-01-03", "2026-12-20 \u2013 2027-01-03"},
        {"", " ", std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
        {"soon", "later", "soon \u2013 later"},  // shown as sent
    };
    for (const auto& c : cases) {
        auto e = event("e");
        e.startDay = c.start;
        e.endDay = c.end;
        EXPECT_EQ(e.dateRangeText(), c.expected) << c.start.value_or("-") << " " << c.end.value_or("-");
    }
}

TEST(FishEventProgress, RewardLine) {
    struct Case {
        std::optional<std::string> item;
        std::optional<std::int64_t> fish;
        std::optional<std::string> expected;
    };
    // The fish part appears only for amounts above zero, so 0 and -3 drop out, and an empty item
    // id drops out too. What remains is joined with the fish first: 30 and "furn.mac.box" give "30
    // 颗小鱼干 + 纸箱". An id without a known name is shown as it is.
    const std::vector<Case> cases{
        {"furn.mac.box", 0, "纸箱"},
        {"furn.mac.box", std::nullopt, "纸箱"},
        {"", 20, "20 颗小鱼干"},
        {std::nullopt, 20, "20 颗小鱼干"},
        {"furn.mac.box", 30, "30 颗小鱼干 + 纸箱"},
        {"char.zodu", 1, "1 颗小鱼干 + Zodu"},
        {"extra.%@", 2, "2 颗小鱼干 + extra.%@"},  // a name is never read as format text
        {std::nullopt, std::nullopt, std::nullopt},
        {"", -3, std::nullopt},
    };
    for (const auto& c : cases) {
        auto e = event("e");
        e.rewardItem = c.item;
        e.rewardFish = c.fish;
        EXPECT_EQ(e.rewardText(), c.expected) << c.item.value_or("-") << " " << c.fish.value_or(-99);
    }
}

TEST(FishEventProgress, StatusLine) {
    struct Case {
        std::optional<std::string> status;
        bool claimed;
        std::int64_t active;
        std::int64_t target;
        std::string expected;
    };
    // The status word is looked at before the numbers: "expired" wins even when claimed at 7 of 7.
    // Next, a claim or "completed" counts as reached, even at 0 of 7. Otherwise the days decide,
    // and 9 of 7 is reached as well. A target of 0 is never reached through the days, so 0 of 0
    // shows the count. Unknown words such as "paused" are treated like no status.
    const std::vector<Case> cases{
        {"expired", true, 7, 7, "已结束"},
        {"unavailable", true, 0, 7, "暂未开放"},
        {"upcoming", false, 0, 7, "即将开始"},
        {"active", true, 0, 7, "已达成"},
        {"completed", false, 0, 7, "已达成"},
        {std::nullopt, false, 7, 7, "已达成"},
        {std::nullopt, false, 9, 7, "已达成"},
        {std::nullopt, false, 3, 7, "3 / 7 天"},
        {"active", false, 0, 0, "0 / 0 天"},
        {"Expired", false, 1, 7, "1 / 7 天"},  // exact comparison
        {"paused", false, 2, 7, "2 / 7 天"},
    };
    for (const auto& c : cases) {
        auto e = event("e");
        e.status = c.status;
        e.claimed = c.claimed;
        e.activeDays = c.active;
        e.targetDays = c.target;
        EXPECT_EQ(e.statusText(), c.expected) << c.status.value_or("-") << " " << c.active << "/" << c.target;
    }
}

TEST(FishEventProgress, TextsUseTheCatalogKeysAndComments) {
    std::vector<std::string> keys;
    // The callback holds a reference to the local keys vector, so it must be uninstalled before
    // this test returns. The checks in between are EXPECT, not ASSERT, because a failed ASSERT
    // would return early and leave the callback installed.
    installLocalizationCatalog([&](std::string_view text, std::string_view comment) -> std::string {
        keys.push_back(std::string(text) + "|" + std::string(comment));
        // The lookup gets the text with its placeholders still in it; the numbers 3 and 7 are
        // filled into the translation afterwards. An empty answer means no translation, and the
        // built-in text is used, as "5 颗小鱼干" shows.
        if (text == "%lld / %lld 天") return "%lld of %lld days";
        return "";
    });
    auto e = event("e");
    e.activeDays = 3;
    EXPECT_EQ(e.statusText(), "3 of 7 days");
    e.rewardFish = 5;
    EXPECT_EQ(e.rewardText(), "5 颗小鱼干");
    EXPECT_EQ(e.displayTitle(), "节日活动");
    installLocalizationCatalog({});
    // The list also fixes the number and order of lookups: one for each text asked for above.
    EXPECT_EQ(keys, (std::vector<std::string>{"%lld / %lld 天|活动活跃日进度", "%lld 颗小鱼干|活动奖励：仅小鱼干",
                                              "节日活动|节日活动默认标题"}));
}

// The target stays at the default 7, so passing 7 as active makes an event without a status count
// as reached.
FishEventProgress ordered(std::string id, std::optional<std::string> status, std::optional<std::string> start,
                          bool claimed = false, std::int64_t active = 0) {
    auto e = event(std::move(id));
    e.status = std::move(status);
    e.startDay = std::move(start);
    e.claimed = claimed;
    e.activeDays = active;
    return e;
}

// Takes the events by value because the sort rearranges them. std::ranges::sort is not stable, so
// a test can expect a fixed order only where the comparison itself settles ties, here by id.
std::vector<std::string> sortedIds(std::vector<FishEventProgress> events) {
    std::ranges::sort(events, FishEventProgress::isOrderedBefore);
    std::vector<std::string> ids;
    for (const auto& e : events) ids.push_back(e.id);
    return ids;
}

TEST(FishEventProgress, RunningFirstThenStartDayThenId) {
    // "b" has the earliest start day but has expired, so both active events go before it. Between
    // those two, "c" has a start day and "a" has none, which puts "c" first.
    EXPECT_EQ(sortedIds({ordered("b", "expired", "2026-01-01"), ordered("a", "active", std::nullopt),
                         ordered("c", "active", "2026-02-01")}),
              (std::vector<std::string>{"c", "a", "b"}));
    // Without a status: claimed is not running, short of the target is.
    EXPECT_EQ(sortedIds({ordered("a", std::nullopt, std::nullopt, true), ordered("z", std::nullopt, std::nullopt)}),
              (std::vector<std::string>{"z", "a"}));
    // At the target without a status is over; an empty start day sorts last; ties go by id.
    EXPECT_EQ(sortedIds({ordered("late", std::nullopt, "", false, 0), ordered("done", std::nullopt, "2026-01-01", false, 7),
                         ordered("b", "active", "2026-03-01"), ordered("a", "active", "2026-03-01"),
                         ordered("up", "upcoming", "2025-01-01")}),
              (std::vector<std::string>{"a", "b", "late", "up", "done"}));

    const auto same = ordered("x", "active", "2026-01-01");
    // An event must not come before itself: sorting with a comparison that breaks this rule is
    // undefined behaviour.
    EXPECT_FALSE(FishEventProgress::isOrderedBefore(same, same));
    auto zeroTarget = ordered("t", std::nullopt, std::nullopt, false, 5);
    // With a target of 0, a bare check of 5 >= 0 would call the event reached and over. A zero
    // target is exempt, so the event still counts as running.
    zeroTarget.targetDays = 0;
    EXPECT_TRUE(zeroTarget.isRunning());
}

}  // namespace
}  // namespace nappaw
