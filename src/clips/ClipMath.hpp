#pragma once
// Small numeric helpers of the clip code. Manifest integers are carried as written, so
// arithmetic on them saturates instead of overflowing.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace nappaw::clipmath {

inline std::int64_t satAdd(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return r;
}

inline std::int64_t satSub(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_sub_overflow(a, b, &r))
        return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return r;
}

// Clamp that tolerates lo > hi by letting lo win, as "first limit to hi, then raise to lo".
inline std::int64_t clampInt(std::int64_t v, std::int64_t lo, std::int64_t hi) {
    return std::max(std::min(v, hi), lo);
}

// NaN goes to lo.
inline double clampDouble(double v, double lo, double hi) {
    if (std::isnan(v)) return lo;
    return std::max(std::min(v, hi), lo);
}

// Nearest integer, halves away from zero, saturating at the 64-bit range.
inline std::int64_t roundToInt(double v) {
    if (std::isnan(v)) return 0;
    const double r = std::round(v);
    if (r >= 0x1p63) return std::numeric_limits<std::int64_t>::max();
    if (r < -0x1p63) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

// Toward negative infinity, saturating.
inline std::int64_t floorToInt(double v) {
    if (std::isnan(v)) return 0;
    const double r = std::floor(v);
    if (r >= 0x1p63) return std::numeric_limits<std::int64_t>::max();
    if (r < -0x1p63) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

// Toward zero, saturating.
inline std::int64_t truncToInt(double v) {
    if (std::isnan(v)) return 0;
    const double r = std::trunc(v);
    if (r >= 0x1p63) return std::numeric_limits<std::int64_t>::max();
    if (r < -0x1p63) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

}  // namespace nappaw::clipmath
