/*
 * Counts one local day's stands, stretches and drinks in a single pass, and words the reminder
 * state for the menu-bar panel. The text is chosen in a fixed order: a running pause first, then a
 * missing reminder, then the time left. Both parts split days with isSameCalendarDay, so the
 * calendar passed in decides where a day ends.
 */
#include "wellness/MacTodayTally.hpp"

#include <cstdio>
#include <set>

#include "base/Text.hpp"
#include "wellness/ReferenceDate.hpp"
#include "wellness/Saturating.hpp"

namespace nappaw {

std::string_view rawValue(MacTallyKind kind) {
    switch (kind) {
        case MacTallyKind::stand: return "stand";
        case MacTallyKind::stretch: return "stretch";
        case MacTallyKind::drink: return "drink";
    }
    return "stand";
}

std::optional<MacTallyKind> macTallyKindFromRaw(std::string_view raw) {
    // Parses through rawValue, so both directions share one spelling; a new kind must join this
    // list too, or its string reads as nullopt.
    for (const auto kind : {MacTallyKind::stand, MacTallyKind::stretch, MacTallyKind::drink}) {
        if (rawValue(kind) == raw) return kind;
    }
    return std::nullopt;
}

MacTodayTally::MacTodayTally(std::span<const MacTallyEntry> entries, std::int64_t dayMillis,
                             const Calendar& calendar) {
    std::set<std::string, std::less<>> seen;
    for (const auto& entry : entries) {
        if (!isSameCalendarDay(entry.at, dayMillis, calendar)) continue;
        // Runs after the day check, so an entry from another day does not use up its id.
        if (!seen.insert(entry.id).second) continue;
        switch (entry.kind) {
            case MacTallyKind::stand: stand = saturatingAdd(stand, 1); break;
            case MacTallyKind::stretch: stretch = saturatingAdd(stretch, 1); break;
            case MacTallyKind::drink:
                drink = saturatingAdd(drink, 1);
                // An absent amount counts as 250, a recorded 0 stays 0, and -100 counts as 0, so
                // the water total never falls.
                waterML = saturatingAdd(waterML, entry.ml ? std::max<std::int64_t>(*entry.ml, 0) : kUnrecordedDrinkML);
                break;
        }
    }
}

namespace {

std::string clockText(const LocalDateTime& local) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d", local.hour, local.minute);
    return buf;
}

}  // namespace

std::string nextReminderText(std::optional<std::int64_t> nextReminderAtMillis,
                             std::optional<std::int64_t> pausedUntilMillis, std::int64_t nowMillis,
                             const Calendar& calendar) {
    if (pausedUntilMillis && *pausedUntilMillis > nowMillis) {
        const LocalDateTime until = calendar.local(*pausedUntilMillis);
        if (isSameCalendarDay(*pausedUntilMillis, nowMillis, calendar))
            return localized("暂停到 ", "菜单栏面板：今天暂停提醒直到某时间") + clockText(until);
        // Only the next calendar day reads as tomorrow; a pause ending later names its date.
        LocalDateTime tomorrow = calendar.local(nowMillis);
        // On the 31st this gives day 32, so it relies on epochMillisOf carrying into the next
        // month.
        tomorrow.day += 1;
        tomorrow.hour = 12;  // midday: clear of any daylight-saving shift
        tomorrow.minute = 0;
        tomorrow.second = 0;
        if (isSameCalendarDay(*pausedUntilMillis, calendar.epochMillisOf(tomorrow), calendar))
            return localized("暂停到明天 ", "菜单栏面板：暂停提醒直到明天某时间") + clockText(until);
        char date[32];
        std::snprintf(date, sizeof date, "%d/%d ", until.month, until.day);
        return localized("暂停到 ", "菜单栏面板：暂停提醒直到某日某时间") + date + clockText(until);
    }
    if (!nextReminderAtMillis) return localized("提醒关着", "菜单栏面板：久坐提醒已关闭");
    // Whole minutes, rounded up: 30 s ahead reads 1, 61 s reads 2.
    const std::int64_t diffMillis = saturatingAdd(*nextReminderAtMillis, -nowMillis);
    std::int64_t minutes = diffMillis / 60'000;
    if (diffMillis % 60'000 > 0) ++minutes;
    // Reached only when the time is now or past, since a positive remainder has already been
    // rounded up to 1.
    if (minutes < 1) return localized("马上", "菜单栏面板：即将触发下次久坐提醒");
    std::string text = localized("%lld 分钟后", "菜单栏面板：距离下次久坐提醒的分钟数");
    // The number goes wherever the translated text puts the placeholder; a text without one is
    // returned as it is.
    if (const auto at = text.find("%lld"); at != std::string::npos)
        text.replace(at, 4, std::to_string(minutes));
    return text;
}

}  // namespace nappaw
