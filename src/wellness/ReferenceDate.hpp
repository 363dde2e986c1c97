#pragma once
// Dates in the shared wellness records: JSON numbers of seconds since 2001-01-01 00:00:00
// UTC, with fraction. In memory they are wall-clock epoch milliseconds like every other
// date of the app.
#include <cstdint>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "base/Calendar.hpp"

namespace nappaw {

// 2001-01-01 00:00:00 UTC in epoch milliseconds.
inline constexpr std::int64_t kReferenceDateEpochMillis = 978'307'200'000;
// "Never": 0001-01-01 00:00:00 UTC. Earlier than any real write, and exact both as epoch
// milliseconds and as seconds since 2001, so it survives a round trip unchanged.
inline constexpr std::int64_t kDistantPastEpochMillis = -62'135'596'800'000;

double secondsSinceReferenceDate(std::int64_t epochMillis);
// Nullopt for a value that is not a finite number or lies beyond the millisecond range.
std::optional<std::int64_t> epochMillisFromReferenceSeconds(double seconds);
// A JSON date as stored: nullopt unless it is a finite number in range.
std::optional<std::int64_t> epochMillisFromReferenceJson(const nlohmann::json& value);

// Whether two times fall on one local calendar day.
bool isSameCalendarDay(std::int64_t aMillis, std::int64_t bMillis, const Calendar& calendar);

}  // namespace nappaw
