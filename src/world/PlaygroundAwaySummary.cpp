#include "world/PlaygroundAwaySummary.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "base/Calendar.hpp"
#include "base/Text.hpp"
#include "world/LocalizedFormat.hpp"
#include "presence/PetPresence.hpp"
#include "presence/PresenceTexts.hpp"

namespace nappaw {

namespace {

std::string presencePlaceLabel(PetDeviceKind kind) { return presencePlaceMarkLabel(placeOf(kind)); }

// The origin's name inside a Chinese sentence stands apart when it is Latin.
std::string nameInSentence(const std::string& name, bool chinese) {
    return chinese ? presencePadLatinName(name) : name;
}

bool isSedentaryOnWatch(const PetPresence* presence, PresenceDate now) {
    if (!presence) return false;
    const PetState& state = presence->state;
    if (!state.followYouEnabled) return false;
    switch (state.location) {
        case PetLocation::watch: {
            if (!state.note) return false;
            const PetAwayNote& note = *state.note;
            if (note.from != PetDeviceKind::mac || note.to != PetLocation::watch ||
                note.reason != PetTravelReason::remind) {
                return false;
            }
            if (secondsBetween(note.leftAt, now) > PlaygroundAwaySummary::kSedentaryNoteMaxAgeSeconds) return false;
            const auto& events = presence->eventLog.events;
            return std::ranges::none_of(events, [&](const PetEvent& e) {
                return (e.type == PetEventType::stretched || e.type == PetEventType::stood) &&
                       epochMilliseconds(e.at) >= epochMilliseconds(note.leftAt);
            });
        }
        case PetLocation::traveling:
            return state.travel && state.travel->from == PetDeviceKind::mac && state.travel->to == PetDeviceKind::watch &&
                   state.travel->reason == PetTravelReason::remind;
        case PetLocation::iphone:
        case PetLocation::mac:
        case PetLocation::windows:
        case PetLocation::visiting: return false;
    }
    return false;
}

std::optional<PresenceDate> departureTime(const PetPresence* presence) {
    if (!presence) return std::nullopt;
    if (presence->state.travel) return presence->state.travel->startedAt;
    if (presence->state.note) return presence->state.note->leftAt;
    return std::nullopt;
}

std::string sedentaryNote(const PetPresence* presence, const std::optional<std::string>& time) {
    const bool traveling = presence && presence->state.location == PetLocation::traveling;
    if (traveling) {
        if (!time) return localized("从电脑跑去你手腕了。", "离开纸条：久坐到点正从电脑前往手表");
        return fillFormat(localized("从电脑跑去你手腕了。%@ 过去的。", "离开纸条：久坐到点正从电脑前往手表，带出发时间"),
                    {*time});
    }
    if (!time) return localized("去你手腕催你站起来了。", "离开纸条：久坐到点已到手表催站立");
    return fillFormat(localized("去你手腕催你站起来了。%@ 过去的。", "离开纸条：久坐到点已到手表催站立，带出发时间"),
                {*time});
}

// Where the pet is, by the local view.
std::string placeText(const LocalPetView& view, const std::optional<std::string>& otherName) {
    if (const auto* window = view.as<LocalPetView::Window>()) {
        switch (window->at) {
            case PetDeviceKind::watch: return localized("在你手腕上待着", "窗户面板状态：宠物当前在手表上");
            case PetDeviceKind::iphone: return localized("在小窝毯子上待着", "窗户面板状态：宠物当前在手机小窝里");
            case PetDeviceKind::mac:
            case PetDeviceKind::windows:
                if (otherName) {
                    return fillFormat(localized("在%@上待着", "窗户面板状态：宠物当前在另一台指定名称的电脑上"), {*otherName});
                }
                return localized("在另一台电脑那边", "窗户面板状态：宠物当前在另一台电脑上");
        }
    }
    std::optional<PetDeviceKind> heading;
    if (const auto* leaving = view.as<LocalPetView::Leaving>()) heading = leaving->to;
    if (const auto* transit = view.as<LocalPetView::InTransitElsewhere>()) heading = transit->to;
    if (heading) {
        const std::string name = otherName ? *otherName : presencePlaceLabel(*heading);
        return fillFormat(localized("正往%@跑", "窗户面板状态：宠物正前往另一台设备"), {name});
    }
    return localized("马上回猫爬架", "窗户面板状态：宠物即将回到猫爬架");
}

}  // namespace

std::string PlaygroundAwaySummary::timeOfDayText(PresenceDate date, const Calendar& calendar) {
    const LocalDateTime local = calendar.local(calendarMillis(date));
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", local.hour, local.minute);
    return buffer;
}

PlaygroundAwaySummary PlaygroundAwaySummary::make(const Inputs& in, const Calendar& calendar) {
    PlaygroundAwaySummary out;
    out.isX2SedentaryOnWatch = isSedentaryOnWatch(in.presence, in.now);
    out.isIncoming = in.isWaitingIncoming || in.isIncomingToThisDevice || in.localView.is<LocalPetView::Incoming>();

    const std::optional<PresenceDate> departure = departureTime(in.presence);
    const std::optional<std::string> departureText =
        departure ? std::optional(timeOfDayText(*departure, calendar)) : std::nullopt;
    out.paperNoteText = out.isX2SedentaryOnWatch ? sedentaryNote(in.presence, departureText) : in.awayNoteText;

    if (out.isIncoming) {
        std::string origin;
        if (in.otherDeviceName) {
            origin = nameInSentence(*in.otherDeviceName, in.textsAreChinese);
        } else if (!in.presence || !in.presence->state.travel) {
            origin = localized("那边", "跨端入场来源设备未知时的兜底称呼");
        } else {
            origin = presencePlaceLabel(in.presence->state.travel->from);
        }
        out.windowDetailText = fillFormat(localized("正从%@往猫爬架跑", "窗户面板状态：宠物正从另一台设备赶回电脑"), {origin});
        out.compactStatusBadge = localized("正赶来", "剑麻统一吊牌右上简短状态：宠物正赶回电脑");
    } else if (out.isX2SedentaryOnWatch) {
        out.windowDetailText = localized("久坐到点 · 正在手腕上催你站起来，站够会回爬架",
                                         "窗户面板状态：久坐提醒已触发并在手表上催站立");
        out.compactStatusBadge = localized("催站中", "剑麻统一吊牌右上简短状态：久坐到点在手表催站立");
    } else if (const auto* visiting = in.localView.as<LocalPetView::VisitingFriend>()) {
        out.windowDetailText =
            visiting->friendName.empty()
                ? localized("正在朋友家串门", "窗户面板状态：宠物正在朋友家串门（无好友名）")
                : fillFormat(localized("正在%@家串门", "窗户面板状态：宠物正在某位好友家串门"), {visiting->friendName});
        out.compactStatusBadge = localized("串门中", "剑麻统一吊牌右上简短状态：宠物正在朋友家串门");
    } else {
        const std::string place = placeText(in.localView, in.otherDeviceName);
        out.windowDetailText = place;
        out.compactStatusBadge = departureText;
        if (in.followYouEnabled) {
            if (in.followCooldownSeconds > kCooldownShownAboveSeconds) {
                const auto minutes = std::max<long long>(1, static_cast<long long>(std::ceil(in.followCooldownSeconds / 60)));
                const std::string n = std::to_string(minutes);
                out.windowDetailText = fillFormat(localized("%@ · 刚走，%lld 分钟内不自动乱跑",
                                                      "窗户面板状态：附带离开后防频繁跳转的冷却分钟数"),
                                            {place, n});
                out.compactStatusBadge = fillFormat(localized("%lld分后自回", "剑麻统一吊牌右上简短状态：冷却剩余分钟数"), {n});
            } else if (in.continuousActiveSeconds < kFollowAfterActiveSeconds) {
                out.windowDetailText = fillFormat(localized("%@ · 连续用电脑满 2 分钟会自己过来",
                                                      "窗户面板状态：附带自动跟随触发条件说明"),
                                            {place});
            }
        }
    }
    out.placeLabel = in.locationLabel;
    return out;
}

}  // namespace nappaw
