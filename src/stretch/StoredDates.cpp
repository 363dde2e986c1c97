/*
 * Reads a stored date from JSON as whole epoch milliseconds, refusing whatever falls outside the
 * allowed range.
 */
#include "stretch/StoredDates.hpp"

#include <cmath>

#include <nlohmann/json.hpp>

#include "base/JsonRead.hpp"

namespace nappaw {

std::optional<std::int64_t> epochMillisFromJson(const nlohmann::json& value) {
    // Whole numbers are returned as they are; only the range test uses a double.
    if (const auto whole = jsonIntegralValue(value)) {
        if (std::fabs(static_cast<double>(*whole)) > kMaxStoredEpochMillis) return std::nullopt;
        return *whole;
    }
    const auto number = jsonFiniteNumber(value);
    if (!number || std::fabs(*number) > kMaxStoredEpochMillis) return std::nullopt;
    return static_cast<std::int64_t>(std::llround(*number));
}

}  // namespace nappaw
