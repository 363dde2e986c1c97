/*
 * Checks how one day's stand hours are settled from watch data or, failing that, from the app's
 * own evidence. Each case fills an input record, resolves it and compares hours, count, source and
 * a flag in one go. A second test prints an input with its result, to show that the debug text
 * keeps values the resolver dropped.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "wellness/StandHourResolver.hpp"

using namespace nappaw;

namespace {

using Hours = std::set<std::int64_t>;

// Every field spelled out, in declaration order.
StandHourDayInput day(Hours stood, Hours idle, std::optional<std::int64_t> summary, std::optional<std::int64_t> goal,
                      Hours inferred, Hours events, std::int64_t maxElapsedHours = 24) {
    StandHourDayInput input;
    input.watchStood = std::move(stood);
    input.watchIdle = std::move(idle);
    input.summaryHours = summary;
    input.summaryGoal = goal;
    input.inferred = std::move(inferred);
    input.appEvents = std::move(events);
    input.maxElapsedHours = maxElapsedHours;
    return input;
}

TEST(StandHourResolver, ResolvesFromTheWatchOrTheAppsOwnEvidence) {
    struct Case {
        const char* name;
        StandHourDayInput input;
        StandHourDayResult expected;
    };
    // The watch is the source when it has a valid stood or idle hour, or a summary with a goal
    // above 0. The count is then the larger of the stood hours and the summary: {9} with summary 6
    // gives 6. Otherwise inferred hours and app events are merged: {9} and {9, 10} give 2. The
    // count is capped by the hours passed, held to 0 to 24, but the set of hours is not shortened:
    // five hours with a cap of 2 keep all five.
    const Case cases[] = {
        {"watch stood", day({9, 14}, {}, {}, {}, {}, {}), {{9, 14}, 2, StandHourSource::watch, true}},
        {"watch idle only", day({}, {8}, {}, {}, {}, {}), {{}, 0, StandHourSource::watch, true}},
        {"summary with a goal", day({}, {}, 5, 12, {}, {}), {{}, 5, StandHourSource::watch, true}},
        {"summary without a goal", day({}, {}, 5, {}, {7}, {}), {{7}, 1, StandHourSource::algorithm, false}},
        {"summary with goal 0", day({}, {}, 5, 0, {}, {}), {{}, 0, StandHourSource::algorithm, false}},
        {"out-of-range watch hours drop out",
         day({25, -1}, {}, {}, {}, {9}, {9, 10}),
         {{9, 10}, 2, StandHourSource::algorithm, false}},
        {"stood outnumbers the summary", day({9, 10, 11}, {}, 2, {}, {}, {}),
         {{9, 10, 11}, 3, StandHourSource::watch, true}},
        {"the summary raises the count", day({9}, {}, 6, {}, {}, {}), {{9}, 6, StandHourSource::watch, true}},
        {"capped by the hours passed", day({}, {}, {}, {}, {1, 2, 3, 4, 5}, {}, 2),
         {{1, 2, 3, 4, 5}, 2, StandHourSource::algorithm, false}},
        {"negative hours passed", day({}, {}, {}, {}, {1, 2, 3, 4, 5}, {}, -3),
         {{1, 2, 3, 4, 5}, 0, StandHourSource::algorithm, false}},
        {"never above 24", day({}, {}, 30, 12, {}, {}, 30),
         {{}, 24, StandHourSource::watch, true}},
    };
    for (const auto& c : cases) EXPECT_EQ(StandHourResolver::resolve(c.input), c.expected) << c.name;
}

TEST(StandHourResolver, DebugSummaryShowsTheInputBeforeFiltering) {
    const StandHourDayInput input = day({14, 9}, {}, 3, {}, {10}, {});
    const auto result = StandHourResolver::resolve(input);
    // The hours print in ascending order because they are held in a set. An absent summary is left
    // out of the text altogether, as the second line shows.
    EXPECT_EQ(StandHourResolver::debugSummary(input, result),
              "手表 stood=[9,14] idle=[] summary=3 推算=[10] 事件=[] → 结果=3 来源=watch");
    const StandHourDayInput raw = day({-1, 25}, {}, {}, {}, {}, {4});
    // Hours -1 and 25 are printed although the resolver ignored them; the result of 1 comes from
    // the event at hour 4.
    EXPECT_EQ(StandHourResolver::debugSummary(raw, StandHourResolver::resolve(raw)),
              "手表 stood=[-1,25] idle=[] 推算=[] 事件=[4] → 结果=1 来源=algorithm");
}

TEST(StandHourResolver, SourcesByRawValue) {
    EXPECT_EQ(standHourSourceFromRaw("mixed"), StandHourSource::mixed);
    EXPECT_EQ(standHourSourceFromRaw("phone"), std::nullopt);
    EXPECT_EQ(rawValue(StandHourSource::algorithm), "algorithm");
}

}  // namespace
