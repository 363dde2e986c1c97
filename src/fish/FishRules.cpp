/*
 * Decides what a fish fact is worth: facts are filtered by kind, source and device, placed on a
 * local day and hour, folded into one day's tally and priced. dayTally drives the first steps,
 * asking counts and dayKey about each fact, and dayPoints then turns its tally into capped points.
 * The per-device source tables serve both the eligibility test and the list of earning ways, so
 * those two follow the same data. isInQuietHours stands apart and compares a local clock time with
 * the sleep window. No state is kept between calls.
 */
#include "fish/FishRules.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <limits>

#include "base/Calendar.hpp"
#include "wellness/ReminderSettings.hpp"

namespace nappaw {

namespace FishRules {

namespace {

// The tables have static storage because the functions below return spans into them.
constexpr std::array<FishFactSource, 6> kAllStandSources{
    FishFactSource::standHour, FishFactSource::activitySummary, FishFactSource::pedometer,
    FishFactSource::motionActivity, FishFactSource::moveGame, FishFactSource::idleBreak};
constexpr std::array<FishFactSource, 5> kPhoneStandSources{
    FishFactSource::standHour, FishFactSource::activitySummary, FishFactSource::pedometer,
    FishFactSource::motionActivity, FishFactSource::moveGame};
constexpr std::array<FishFactSource, 1> kDesktopStandSources{FishFactSource::idleBreak};

// earningWays lists these numbers and dayPoints pays by them, so a change here reaches both.
constexpr int kMaxStandHours = 4;
constexpr int kMaxStretchHours = 2;
constexpr int kStretchPoints = 2;
constexpr int kDrinkGoalPoints = 2;
constexpr int kMeetPoints = 1;

constexpr std::int64_t kSecondsPerDay = 86'400;

// Rounds towards negative infinity, where plain division rounds towards zero. Instants before 1970
// need this: -1 / 1000 is 0, but the floor is -1, the second that really contains the instant. b
// must not be zero.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// A stored fact's offset is outside input: an absurd one saturates instead of overflowing.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    // Two numbers overflow only when they have the same sign, so the sign of b alone tells which
    // end was passed.
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// Days since 1970-01-01 to a proleptic Gregorian date (Howard Hinnant's civil_from_days).
CivilDate civilFromDays(std::int64_t days) {
    // Counts from 0000-03-01, so that a leap day falls at the end of a counted year. For days = 0,
    // z is 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10, which gives day 1, month 1 and
    // year 369 + 1600 + 1 = 1970.
    const std::int64_t z = days + 719'468;
    const std::int64_t era = floorDiv(z, 146'097);
    const auto doe = static_cast<std::uint64_t>(z - era * 146'097);
    const std::uint64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
    const std::uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::uint64_t mp = (5 * doy + 2) / 153;
    const auto day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    const auto month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the counted year that began the March before, hence the extra
    // 1.
    const std::int64_t year = static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

bool inSources(std::span<const FishFactSource> sources, FishFactSource source) {
    return std::ranges::find(sources, source) != sources.end();
}

// Whether a fact enters the day's tally: meet facts only as the server's on the phone.
bool counts(const FishFact& fact) {
    // isEligible refuses every meet fact, so this case has to be decided before asking it.
    if (fact.k == FishFactKind::meet) return fact.src == FishFactSource::server && fact.dev == FishFactDevice::iphone;
    return isEligible(fact.k, fact.src, fact.dev);
}

// The hour must lie in 0...23, which dayKey guarantees with its clamp; a shift by 32 or more would
// be undefined.
std::uint32_t hourBit(int hour) { return std::uint32_t{1} << static_cast<unsigned>(hour); }

}  // namespace

std::span<const FishFactSource> allStandSources() { return kAllStandSources; }

std::span<const FishFactSource> standSources(FishFactDevice device) {
    switch (device) {
        case FishFactDevice::watch:
        case FishFactDevice::iphone: return kPhoneStandSources;
        case FishFactDevice::mac:
        case FishFactDevice::windows: return kDesktopStandSources;
    }
    // Reached only for a value outside the enum. The empty span then makes every stand source
    // ineligible.
    return {};
}

std::vector<EarningWay> earningWays(FishFactDevice device) {
    std::vector<EarningWay> ways;
    const auto stand = standSources(device);
    if (std::ranges::any_of(stand, [](FishFactSource s) { return inSources(kAllStandSources, s); }))
        ways.push_back({FishFactKind::stand, 1, kMaxStandHours, device});
    // These device lists repeat the device cases of isEligible by hand, so the two have to change
    // together. Windows is absent here and refused there, which leaves it with stand alone.
    if (device == FishFactDevice::watch || device == FishFactDevice::iphone || device == FishFactDevice::mac)
        ways.push_back({FishFactKind::stretch, kStretchPoints, kMaxStretchHours, device});
    if (device == FishFactDevice::iphone || device == FishFactDevice::mac)
        ways.push_back({FishFactKind::drinkGoal, kDrinkGoalPoints, 1, device});
    if (device == FishFactDevice::iphone) ways.push_back({FishFactKind::meet, kMeetPoints, 1, device});
    return ways;
}

bool isEligible(FishFactKind kind, FishFactSource source, FishFactDevice device) {
    switch (kind) {
        case FishFactKind::stand: return inSources(standSources(device), source);
        case FishFactKind::stretch:
            switch (device) {
                case FishFactDevice::watch: return source == FishFactSource::squeeze;
                case FishFactDevice::iphone:
                case FishFactDevice::mac: return source == FishFactSource::airpods || source == FishFactSource::together;
                case FishFactDevice::windows: return false;
            }
            return false;
        case FishFactKind::drinkGoal:
            return (device == FishFactDevice::iphone || device == FishFactDevice::mac) &&
                   source == FishFactSource::daily;
        case FishFactKind::meet: return false;
    }
    return false;
}

DayAndHour dayKey(std::int64_t epochMillis, std::int64_t offsetSeconds) {
    // The offset shifts the instant to the fact's own wall clock, read in GMT.
    const std::int64_t seconds = saturatingAdd(floorDiv(epochMillis, 1000), offsetSeconds);
    // Floor division and the corrected remainder belong together. With epochMillis 0 and an offset
    // of -3600, seconds is -3600, days is -1 and secondOfDay becomes 82800: hour 23 of 1969-12-31.
    const std::int64_t days = floorDiv(seconds, kSecondsPerDay);
    std::int64_t secondOfDay = seconds % kSecondsPerDay;
    if (secondOfDay < 0) secondOfDay += kSecondsPerDay;
    const CivilDate date = civilFromDays(days);
    // Wide enough for the far years that a saturated sum produces, which have many more than four
    // digits.
    char key[48];
    std::snprintf(key, sizeof key, "%04lld-%02u-%02u", static_cast<long long>(date.year), date.month, date.day);
    return {key, std::clamp(static_cast<int>(secondOfDay / 3600), 0, 23)};
}

DayTally dayTally(std::span<const FishFact> facts, std::optional<std::string_view> day) {
    DayTally tally;
    std::optional<std::string> dayOfTally;
    if (day) dayOfTally = std::string(*day);
    std::optional<std::int64_t> fixedOffset;
    for (const auto& fact : facts) {
        if (!counts(fact)) continue;
        // Until a fact has been accepted, each one is placed by its own offset. A fact skipped for
        // lying on another day therefore does not fix the offset for the rest.
        const std::int64_t offset = fixedOffset.value_or(fact.tz);
        const DayAndHour placed = dayKey(fact.at, offset);
        if (!dayOfTally) {
            dayOfTally = placed.dayKey;
        } else if (placed.dayKey != *dayOfTally) {
            continue;
        }
        // The first counted fact's offset places every later one.
        if (!fixedOffset) fixedOffset = offset;
        switch (fact.k) {
            // Setting a bit twice changes nothing, so several facts in the same hour, or a
            // repeated fact, count once.
            case FishFactKind::stand: tally.standHours |= hourBit(placed.hour); break;
            case FishFactKind::stretch: tally.stretchHours |= hourBit(placed.hour); break;
            case FishFactKind::drinkGoal: tally.drinkGoalReached = true; break;
            case FishFactKind::meet: tally.met = true; break;
        }
    }
    return tally;
}

int dayPoints(const DayTally& tally) {
    // Each way is limited first and the sum afterwards. Five stand hours give 4, three stretch
    // hours 2 * 2 = 4, the drink goal 2 and a meet 1; that makes 11, which the daily cap cuts to
    // 8.
    int points = std::min(std::popcount(tally.standHours), kMaxStandHours);
    points += kStretchPoints * std::min(std::popcount(tally.stretchHours), kMaxStretchHours);
    if (tally.drinkGoalReached) points += kDrinkGoalPoints;
    if (tally.met) points += kMeetPoints;
    return std::min(points, kDailyPointsCap);
}

}  // namespace FishRules

bool isInQuietHours(std::int64_t epochMillis, const ReminderSettings& settings, const Calendar& calendar) {
    const LocalDateTime local = calendar.local(epochMillis);
    const std::int64_t minuteOfDay = std::int64_t{local.hour} * 60 + local.minute;
    std::int64_t start = settings.sleepHours.startMinute;
    std::int64_t end = settings.sleepHours.endMinute;
    // Equal ends stand for an unset window, not for an empty or a full day.
    if (start == end) {
        start = 1320;  // 22:00
        end = 480;     // 08:00
    }
    // The start belongs to the window and the end does not. A window that ends before it starts
    // crosses midnight: with 1320 to 480, minute 1410 (23:30) and minute 479 (07:59) are inside,
    // minute 480 is not.
    if (start < end) return start <= minuteOfDay && minuteOfDay < end;
    return minuteOfDay >= start || minuteOfDay < end;
}

}  // namespace nappaw
