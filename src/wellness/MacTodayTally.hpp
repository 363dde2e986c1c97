#pragma once
// One day's wellness events counted (stands, stretch sets, drinks and their water), and
// the short reminder-state text of the menu-bar panel.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/Calendar.hpp"

namespace nappaw {

enum class MacTallyKind : std::uint8_t { stand, stretch, drink };

std::string_view rawValue(MacTallyKind kind);
std::optional<MacTallyKind> macTallyKindFromRaw(std::string_view raw);

struct MacTallyEntry {
    std::string id;  // two entries with one id are one event
    MacTallyKind kind = MacTallyKind::stand;
    std::int64_t at = 0;  // epoch ms
    std::optional<std::int64_t> ml;  // drinks only; absent: not recorded
    friend bool operator==(const MacTallyEntry&, const MacTallyEntry&) = default;
};

struct MacTodayTally {
    // Water a drink counts for when its amount was not recorded.
    static constexpr std::int64_t kUnrecordedDrinkML = 250;

    std::int64_t stand = 0;
    std::int64_t stretch = 0;
    std::int64_t drink = 0;
    std::int64_t waterML = 0;

    MacTodayTally() = default;
    // The entries on the calendar day of dayMillis, each id counted once (the first wins).
    MacTodayTally(std::span<const MacTallyEntry> entries, std::int64_t dayMillis, const Calendar& calendar);

    friend bool operator==(const MacTodayTally&, const MacTodayTally&) = default;
};

// "暂停到 H:mm" today, "暂停到明天 H:mm" tomorrow, "暂停到 M/d H:mm" on a later day;
// "提醒关着" with no next reminder; "马上" under a minute; else "N 分钟后" (minutes
// rounded up). A pause not later than now counts as none.
std::string nextReminderText(std::optional<std::int64_t> nextReminderAtMillis,
                             std::optional<std::int64_t> pausedUntilMillis, std::int64_t nowMillis,
                             const Calendar& calendar);

}  // namespace nappaw
