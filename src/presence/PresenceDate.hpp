#pragma once
// Dates of the shared pet. In memory a date is seconds since 1970 in a double (so a value
// read from a peer keeps its exact fraction); on the wire and in every order comparison it
// is whole epoch milliseconds.
#include <cstdint>

#include <nlohmann/json_fwd.hpp>

namespace nappaw {

struct PresenceDate {
    double secondsSince1970 = 0;

    static constexpr PresenceDate fromSeconds(double seconds) { return PresenceDate{seconds}; }
    static constexpr PresenceDate fromMillis(std::int64_t millis) {
        return PresenceDate{static_cast<double>(millis) / 1000.0};
    }
    constexpr PresenceDate plusSeconds(double seconds) const {
        return PresenceDate{secondsSince1970 + seconds};
    }
    // Exact equality of the seconds, as peers compare them.
    friend constexpr bool operator==(const PresenceDate&, const PresenceDate&) = default;
};

// Bounds of the millisecond form: about 36.5 million years either side of 1970.
inline constexpr std::int64_t kPresenceMillisLimit = std::int64_t{1} << 60;

// Whole milliseconds, halves away from zero; a non-finite date gives 0; clamped to
// plus or minus 2^60.
std::int64_t epochMilliseconds(PresenceDate date);

// The date at its whole milliseconds: what every presence rule stores.
PresenceDate roundedToWholeMilliseconds(PresenceDate date);

// Seconds from `earlier` to `later` (negative when `later` is before `earlier`).
constexpr double secondsBetween(PresenceDate earlier, PresenceDate later) {
    return later.secondsSince1970 - earlier.secondsSince1970;
}

// Milliseconds for calendar fields: floored, so 09:04:59.9996 still reads 09:04.
std::int64_t calendarMillis(PresenceDate date);

// The date step of every presence coder: one integer of milliseconds on writing; any
// JSON number of milliseconds on reading (throws PresenceDecodingError otherwise).
void encodePresenceDate(nlohmann::json& json, PresenceDate date);
PresenceDate decodePresenceDate(const nlohmann::json& json);

}  // namespace nappaw
