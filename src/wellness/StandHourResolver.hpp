#pragma once
// Which hours of a day count as stood, from a watch's record when there is any, else from
// the app's own inference and stand events.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace nappaw {

enum class StandHourSource : std::uint8_t { watch, algorithm, mixed };

std::string_view rawValue(StandHourSource source);
std::optional<StandHourSource> standHourSourceFromRaw(std::string_view raw);

// Hours are 0...23 of the local day; values outside are dropped by the resolver.
struct StandHourDayInput {
    std::set<std::int64_t> watchStood;
    std::set<std::int64_t> watchIdle;
    std::optional<std::int64_t> summaryHours;
    std::optional<std::int64_t> summaryGoal;
    std::set<std::int64_t> inferred;
    std::set<std::int64_t> appEvents;
    std::int64_t maxElapsedHours = 24;
    friend bool operator==(const StandHourDayInput&, const StandHourDayInput&) = default;
};

struct StandHourDayResult {
    std::set<std::int64_t> hours;
    std::int64_t count = 0;
    StandHourSource source = StandHourSource::algorithm;
    bool hasWatchData = false;
    friend bool operator==(const StandHourDayResult&, const StandHourDayResult&) = default;
};

namespace StandHourResolver {
StandHourDayResult resolve(const StandHourDayInput& input);
// One diagnostic line: the input's sets (unfiltered), the summary, the count and source.
std::string debugSummary(const StandHourDayInput& input, const StandHourDayResult& result);
}  // namespace StandHourResolver

}  // namespace nappaw
