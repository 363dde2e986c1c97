#pragma once
// Dates in the stretch records' JSON: numbers of milliseconds since 1970.
#include <cstdint>
#include <optional>

#include <nlohmann/json_fwd.hpp>

namespace nappaw {

// Further than this from 1970 no real date lies (about 275,000 years); larger numbers
// are refused before they are turned into whole milliseconds.
inline constexpr double kMaxStoredEpochMillis = 8.64e15;

// A finite number within ±kMaxStoredEpochMillis, rounded to whole milliseconds (halves
// away from zero); nullopt otherwise.
std::optional<std::int64_t> epochMillisFromJson(const nlohmann::json& value);

}  // namespace nappaw
