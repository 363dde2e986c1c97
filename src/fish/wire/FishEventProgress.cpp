// What the interface derives from one event: its texts and its place in a list.
#include <string>

#include "base/Text.hpp"
#include "fish/wire/FishWire.hpp"

namespace nappaw {

namespace {

// Events without a start day close their group.
constexpr std::string_view kNoStartDay = "9999-12-31";

// Absent text and text of nothing but whitespace both come back empty, so callers need one test
// instead of two.
std::string trimmedOrEmpty(const std::optional<std::string>& text) {
    return text ? trimWhitespace(*text) : std::string();
}

std::string reachedText() { return localized("已达成", "活动状态：已达成"); }

}  // namespace

std::string FishEventProgress::displayTitle() const {
    // A built-in title wins over whatever the server calls the event.
    if (id == "event.xmas2026") return localized("圣诞活动", "节日活动标题：圣诞活动");
    if (id == "event.cny2027") return localized("春节活动", "节日活动标题：春节活动");
    if (id == "event.newbie.zodu") return localized("新手相伴 14 天 · Zodu", "新手活动标题：14 天送 Zodu");
    std::string sent = trimmedOrEmpty(title);
    if (!sent.empty()) return sent;
    return localized("节日活动", "节日活动默认标题");
}

// Works on the trimmed days, so a blank start day counts as missing and the end day then stands
// alone.
std::optional<std::string> FishEventProgress::dateRangeText() const {
    const std::string start = trimmedOrEmpty(startDay);
    const std::string end = trimmedOrEmpty(endDay);
    if (!start.empty() && !end.empty()) return start + " \u2013 " + end;
    if (!start.empty()) return start;
    if (!end.empty()) return end;
    return std::nullopt;
}

std::optional<std::string> FishEventProgress::rewardText() const {
    std::optional<std::string> itemName;
    if (rewardItem && !rewardItem->empty()) itemName = FishCatalogItem::displayName(*rewardItem);
    // A count below 1 means no fish: rewardFish 0 with an item gives the item's name alone, and
    // without an item gives none.
    if (!rewardFish || *rewardFish < 1) return itemName;
    const std::string fish = std::to_string(*rewardFish);
    if (itemName)
        return fillFormat(localized("%lld 颗小鱼干 + %@", "活动奖励：小鱼干加摆件"), {fish, *itemName});
    return fillFormat(localized("%lld 颗小鱼干", "活动奖励：仅小鱼干"), {fish});
}

std::string FishEventProgress::statusText() const {
    // Order is precedence here. An absent status equals none of these texts and falls through,
    // while "expired" is tested before `claimed`, so a claimed event that is over reads as ended.
    if (status == "unavailable") return localized("暂未开放", "货架行状态：商品暂未开放");
    if (status == "upcoming") return localized("即将开始", "活动状态：尚未开始");
    if (status == "expired") return localized("已结束", "活动状态：已结束");
    if (claimed || status == "completed") return reachedText();
    // A target of 0 or less cannot be reached by counting; without the first test, 0 of 0 days
    // would read as reached.
    if (targetDays > 0 && activeDays >= targetDays) return reachedText();
    return fillFormat(localized("%lld / %lld 天", "活动活跃日进度"),
                      {std::to_string(activeDays), std::to_string(targetDays)});
}

bool FishEventProgress::isRunning() const {
    // A status that is present decides alone: text other than "active" means not running, and
    // `claimed` and the day counts are not consulted.
    if (status) return *status == "active";
    return !claimed && (targetDays <= 0 || activeDays < targetDays);
}

bool FishEventProgress::isOrderedBefore(const FishEventProgress& a, const FishEventProgress& b) {
    const bool aRunning = a.isRunning();
    if (aRunning != b.isRunning()) return aRunning;
    // Days are compared as text, which follows the calendar only for zero-padded year-month-day
    // strings. The views point into `a` and `b`, so nothing is copied per comparison.
    const std::string_view aStart = (a.startDay && !a.startDay->empty()) ? std::string_view(*a.startDay) : kNoStartDay;
    const std::string_view bStart = (b.startDay && !b.startDay->empty()) ? std::string_view(*b.startDay) : kNoStartDay;
    if (aStart != bStart) return aStart < bStart;
    return a.id < b.id;
}

}  // namespace nappaw
