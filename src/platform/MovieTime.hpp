#pragma once
// A movie time as an exact fraction of seconds (value / timescale). Frame n of a clip at
// f frames per second is (n, f) exactly, so seeks and end times land on whole frames
// instead of drifting by a rounding error.
#include <cmath>
#include <compare>
#include <cstdint>
#include <limits>

namespace nappaw {

struct MovieTime {
    std::int64_t value = 0;
    std::int32_t timescale = 0;  // 0 or less: the invalid time ("no time", clears an end time)

    static constexpr MovieTime invalid() { return {}; }
    static constexpr MovieTime zero() { return {0, 1}; }
    // The invalid time when timescale is not positive.
    static constexpr MovieTime make(std::int64_t value, std::int32_t timescale) {
        return timescale > 0 ? MovieTime{value, timescale} : MovieTime{};
    }
    // Nearest time on the given timescale; invalid for a non-finite input.
    static MovieTime fromSeconds(double seconds, std::int32_t timescale) {
        if (!std::isfinite(seconds) || timescale <= 0) return {};
        const double v = std::round(seconds * timescale);
        if (!(std::fabs(v) < 9.0e18)) return {};
        return {static_cast<std::int64_t>(v), timescale};
    }

    constexpr bool isValid() const { return timescale > 0; }
    // NaN for the invalid time, so callers' "not finite" checks catch it.
    double seconds() const {
        return isValid() ? static_cast<double>(value) / timescale : std::numeric_limits<double>::quiet_NaN();
    }

    // Exact comparison across timescales; the invalid time is unordered with every time
    // and equal only to itself.
    friend constexpr std::partial_ordering operator<=>(const MovieTime& a, const MovieTime& b) {
        if (!a.isValid() || !b.isValid()) {
            return (!a.isValid() && !b.isValid()) ? std::partial_ordering::equivalent
                                                  : std::partial_ordering::unordered;
        }
        const __int128 lhs = static_cast<__int128>(a.value) * b.timescale;
        const __int128 rhs = static_cast<__int128>(b.value) * a.timescale;
        return lhs <=> rhs;
    }
    friend constexpr bool operator==(const MovieTime& a, const MovieTime& b) {
        return (a <=> b) == std::partial_ordering::equivalent;
    }
};

}  // namespace nappaw
