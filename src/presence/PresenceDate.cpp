/*
 * Converts dates between seconds in a double and whole milliseconds, for storage, calendar fields
 * and JSON. Both conversions to milliseconds end in clampedMillis, which keeps the cast to an
 * integer in range. Reading JSON keeps fractions; callers that need whole milliseconds round
 * afterwards.
 */
#include "presence/PresenceDate.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "presence/PresenceJson.hpp"

namespace nappaw {

namespace {

std::int64_t clampedMillis(double millis) {
    // NaN and the infinities must go before the cast, where converting them to an integer would be
    // undefined behavior.
    if (!std::isfinite(millis)) return 0;
    const double limit = static_cast<double>(kPresenceMillisLimit);  // exact: a power of two
    return static_cast<std::int64_t>(std::clamp(millis, -limit, limit));
}

}  // namespace

std::int64_t epochMilliseconds(PresenceDate date) {
    const double x = date.secondsSince1970 * 1000.0;
    // The largest double below one half: adding it and truncating rounds halves away from
    // zero without lifting 0.49999999999999994 to 1.
    const double rounded = std::trunc(x + std::copysign(0.49999999999999994, x));
    return clampedMillis(rounded);
}

PresenceDate roundedToWholeMilliseconds(PresenceDate date) {
    return PresenceDate::fromMillis(epochMilliseconds(date));
}

// Flooring differs from epochMilliseconds: 0.9996 seconds gives 999 here and 1000 there.
std::int64_t calendarMillis(PresenceDate date) {
    return clampedMillis(std::floor(date.secondsSince1970 * 1000.0));
}

void encodePresenceDate(nlohmann::json& json, PresenceDate date) {
    json = epochMilliseconds(date);
}

PresenceDate decodePresenceDate(const nlohmann::json& json) {
    // nlohmann reports unsigned numbers as integers too, so they are kept out here and
    // range-checked below.
    if (json.is_number_integer() && !json.is_number_unsigned()) {
        return PresenceDate::fromMillis(json.get<std::int64_t>());
    }
    if (json.is_number_unsigned()) {
        const auto value = json.get<std::uint64_t>();
        if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return PresenceDate::fromMillis(static_cast<std::int64_t>(value));
        }
        return PresenceDate::fromSeconds(static_cast<double>(value) / 1000.0);
    }
    if (json.is_number_float()) return PresenceDate::fromSeconds(json.get<double>() / 1000.0);
    throw PresenceDecodingError(PresenceDecodeError{PresenceDecodeError::Kind::wrongType, ""});
}

}  // namespace nappaw
