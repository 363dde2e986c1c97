#pragma once
// The client's rule book of fish earning: the ways of earning per device, which facts can
// earn at all, the sleep window in which nothing is queued, the local day and hour of a
// fact, and the worth of one day's facts. Pure functions; the server keeps its own account.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fish/wire/FishWire.hpp"

namespace nappaw {

class Calendar;
struct ReminderSettings;

namespace FishRules {

// The client never counts more fish than this for one day.
inline constexpr int kDailyPointsCap = 8;
// The largest day's cap shown from the server's day record: no way of earning comes near
// it, so a larger one is a broken or hostile answer, and it would stretch the day's capsule.
inline constexpr std::int64_t kLargestShownDailyCap = 999;

struct EarningWay {
    FishFactKind kind = FishFactKind::stand;
    std::int64_t points = 0;    // fish per counted occurrence
    std::int64_t maxCount = 0;  // occurrences paid per day
    FishFactDevice device = FishFactDevice::mac;
    friend bool operator==(const EarningWay&, const EarningWay&) = default;
};

// One day's counted facts.
struct DayTally {
    std::uint32_t standHours = 0;    // bit h: a counted stand fact in local hour h
    std::uint32_t stretchHours = 0;  // bit h: a counted stretch fact in local hour h
    bool drinkGoalReached = false;
    bool met = false;
    friend bool operator==(const DayTally&, const DayTally&) = default;
};

struct DayAndHour {
    std::string dayKey;  // "%04d-%02d-%02d"
    int hour = 0;        // 0...23
    friend bool operator==(const DayAndHour&, const DayAndHour&) = default;
};

// The six sources that can earn a stand on some device, in their fixed order.
std::span<const FishFactSource> allStandSources();
// The sources that earn a stand on the device.
std::span<const FishFactSource> standSources(FishFactDevice device);

// The ways of earning on the device, in their fixed order (stand, stretch, drink goal, meet).
std::vector<EarningWay> earningWays(FishFactDevice device);
// Whether a fact of this kind, source and device can earn. Meet facts never can.
bool isEligible(FishFactKind kind, FishFactSource source, FishFactDevice device);

// The local day and hour of an instant, given its offset from GMT in seconds.
DayAndHour dayKey(std::int64_t epochMillis, std::int64_t offsetSeconds);

// Folds one day's facts in list order. Without a day the first counted fact decides it;
// the first counted fact's offset places every later fact.
DayTally dayTally(std::span<const FishFact> facts, std::optional<std::string_view> day = std::nullopt);
// What a tally is worth: stand hours (at most 4), 2 per stretch hour (at most 2), 2 for the
// drink goal, 1 for a meet; at most kDailyPointsCap.
int dayPoints(const DayTally& tally);

}  // namespace FishRules

// Whether the moment lies in the user's sleep window (an unset window means 22:00 to 08:00).
bool isInQuietHours(std::int64_t epochMillis, const ReminderSettings& settings, const Calendar& calendar);

}  // namespace nappaw
