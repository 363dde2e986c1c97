/*
 * Converts between epoch milliseconds and the stored seconds since 2001, and compares times by
 * local calendar day.
 */
#include "wellness/ReferenceDate.hpp"

#include <cmath>

#include <nlohmann/json.hpp>

#include "base/JsonRead.hpp"
#include "wellness/Saturating.hpp"

namespace nappaw {

double secondsSinceReferenceDate(std::int64_t epochMillis) {
    return static_cast<double>(saturatingAdd(epochMillis, -kReferenceDateEpochMillis)) / 1000.0;
}

std::optional<std::int64_t> epochMillisFromReferenceSeconds(double seconds) {
    // Comes before the range check because NaN would pass both comparisons.
    if (!std::isfinite(seconds)) return std::nullopt;
    // Far beyond any calendar date anyone writes (about 285 million years), and well inside
    // the 64-bit millisecond range once the reference is added.
    constexpr double kLimitSeconds = 9.0e15;
    if (seconds > kLimitSeconds || seconds < -kLimitSeconds) return std::nullopt;
    // Rounding, not truncating, recovers a millisecond whose double lies just below it; 1.5 gives
    // 978307201500.
    return static_cast<std::int64_t>(std::llround(seconds * 1000.0)) + kReferenceDateEpochMillis;
}

std::optional<std::int64_t> epochMillisFromReferenceJson(const nlohmann::json& value) {
    const auto seconds = jsonFiniteNumber(value);
    if (!seconds) return std::nullopt;
    return epochMillisFromReferenceSeconds(*seconds);
}

// Compares local dates, not elapsed time: 23:59 and 00:01 are two minutes apart yet on different
// days.
bool isSameCalendarDay(std::int64_t aMillis, std::int64_t bMillis, const Calendar& calendar) {
    const LocalDateTime a = calendar.local(aMillis);
    const LocalDateTime b = calendar.local(bMillis);
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

}  // namespace nappaw
