/*
 * Settles one day's stood hours from two rival sources and never blends them: with evidence of a
 * watch, its hours and summary are the whole answer, and inferred hours and app events count only
 * without it. Parsing a source name goes through the same function that writes it, so the two
 * directions agree. The diagnostic line prints the raw input beside the outcome.
 */
#include "wellness/StandHourResolver.hpp"

#include <algorithm>

namespace nappaw {

std::string_view rawValue(StandHourSource source) {
    switch (source) {
        case StandHourSource::watch: return "watch";
        case StandHourSource::algorithm: return "algorithm";
        case StandHourSource::mixed: return "mixed";
    }
    return "algorithm";
}

std::optional<StandHourSource> standHourSourceFromRaw(std::string_view raw) {
    for (const auto source : {StandHourSource::watch, StandHourSource::algorithm, StandHourSource::mixed}) {
        if (rawValue(source) == raw) return source;
    }
    return std::nullopt;
}

namespace {

std::set<std::int64_t> dayHours(const std::set<std::int64_t>& hours) {
    std::set<std::int64_t> out;
    for (const auto h : hours) {
        if (h >= 0 && h <= 23) out.insert(h);
    }
    return out;
}

std::string listText(const std::set<std::int64_t>& hours) {
    std::string out;
    for (const auto h : hours) {
        if (!out.empty()) out += ',';
        out += std::to_string(h);
    }
    return out;
}

}  // namespace

namespace StandHourResolver {

StandHourDayResult resolve(const StandHourDayInput& input) {
    const auto stood = dayHours(input.watchStood);
    const auto idle = dayHours(input.watchIdle);
    const std::int64_t summary = input.summaryHours && *input.summaryHours > 0 ? *input.summaryHours : 0;
    // Idle hours alone are enough: idle {9} with nothing stood gives a watch count of 0, not the
    // inferred hours. A summary alone needs a positive goal as well.
    const bool watchEvidence =
        !stood.empty() || !idle.empty() || (input.summaryGoal && *input.summaryGoal > 0 && summary > 0);

    StandHourDayResult result;
    if (watchEvidence) {
        result.hours = stood;
        // The summary may exceed the listed hours: stood {9, 10} with summary 5 counts 5, so count
        // and hours.size() can differ.
        result.count = std::max(static_cast<std::int64_t>(stood.size()), summary);
        result.source = StandHourSource::watch;
        result.hasWatchData = true;
    } else {
        result.hours = dayHours(input.inferred);
        const auto events = dayHours(input.appEvents);
        result.hours.insert(events.begin(), events.end());
        result.count = static_cast<std::int64_t>(result.hours.size());
        result.source = StandHourSource::algorithm;
        result.hasWatchData = false;
    }
    // Only the count is capped, hours keeps its whole set. A negative maxElapsedHours counts as 0.
    result.count = std::min({result.count, std::max<std::int64_t>(input.maxElapsedHours, 0), std::int64_t{24}});
    return result;
}

std::string debugSummary(const StandHourDayInput& input, const StandHourDayResult& result) {
    std::string out = "手表 stood=[" + listText(input.watchStood) + "] idle=[" + listText(input.watchIdle) + "]";
    if (input.summaryHours) out += " summary=" + std::to_string(*input.summaryHours);
    out += " 推算=[" + listText(input.inferred) + "] 事件=[" + listText(input.appEvents) + "] → 结果=" +
           std::to_string(result.count) + " 来源=" + std::string(rawValue(result.source));
    return out;
}

}  // namespace StandHourResolver

}  // namespace nappaw
