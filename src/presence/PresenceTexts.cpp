/*
 * Turns the pet's location, away note and device list into short localized phrases.
 * presenceAwayNoteText picks a sentence by destination and fills in a friend's name, or the
 * departure time with an optional device name that presenceDestinationName can supply. Place marks
 * come from a switch on the location; LocalPetView::placeMarkLabel first reduces its view to a
 * location, except that a visit shows the friend's name. The language argument affects just the
 * spaces around a device name, as the sentences themselves come from localized.
 */
#include "presence/PresenceTexts.hpp"

#include <cctype>
#include <cstdio>
#include <initializer_list>

#include "base/Calendar.hpp"
#include "base/Text.hpp"
#include "presence/DeviceRegistry.hpp"
#include "presence/LocalPetView.hpp"
#include "presence/PetPresence.hpp"

namespace nappaw {

namespace {

// Fills the "%@" placeholders of a looked-up text with the values, in order.
std::string fill(std::string_view format, std::initializer_list<std::string_view> values) {
    std::string out;
    out.reserve(format.size() + 32);
    auto next = values.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '@') {
            // A placeholder with no value left is dropped, and surplus values are ignored. Values
            // are appended without being scanned, so a device name that contains "%@" stays as it
            // is.
            if (next != values.end()) out.append(*next++);
            ++i;
            continue;
        }
        out.push_back(format[i]);
    }
    return out;
}

// Local 24-hour time with leading zeros: hour 9, minute 5 gives "09:05".
std::string timeText(PresenceDate date, const Calendar& calendar) {
    const LocalDateTime local = calendar.local(calendarMillis(date));
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", local.hour, local.minute);
    return buffer;
}

// mac and windows share one noun on purpose of the comparison in presenceDestinationName, which
// treats devices with equal nouns as being in one place.
std::string placeNoun(PetDeviceKind kind) {
    switch (kind) {
        case PetDeviceKind::mac:
        case PetDeviceKind::windows: return localized("电脑", "地点名词：电脑");
        case PetDeviceKind::watch: return localized("手腕", "地点名词：手腕");
        case PetDeviceKind::iphone: return localized("家", "地点名词：家");
    }
    return {};
}

// A multi-byte grapheme, such as a Chinese character, fails the size test. The unsigned cast is
// needed because isalnum is undefined for negative char values.
bool isAsciiAlnum(std::string_view grapheme) {
    return grapheme.size() == 1 && std::isalnum(static_cast<unsigned char>(grapheme[0]));
}

std::string lowercasedAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

// Chinese is the answer when either localization list is empty. A first preference of "base" names
// no language, so the first system language decides, or zh-hans if there is none. "zh_CN" is
// lowered to "zh_cn" and matches, while "zho" does not, since a longer tag needs "-" or "_" after
// "zh".
bool presenceTextIsChinese(const PresenceLanguageContext& context) {
    if (context.bundleLocalizations.empty() || context.preferredLocalizations.empty()) return true;
    std::string lang = lowercasedAscii(context.preferredLocalizations.front());
    if (lang == "base") {
        lang = context.preferredSystemLanguages.empty()
                   ? std::string("zh-hans")
                   : lowercasedAscii(context.preferredSystemLanguages.front());
    }
    return lang == "zh" || lang.starts_with("zh-") || lang.starts_with("zh_");
}

PresenceTextLanguage presenceTextLanguage(const PresenceLanguageContext& context) {
    return presenceTextIsChinese(context) ? PresenceTextLanguage::chinese : PresenceTextLanguage::other;
}

std::string presenceAwayNoteText(const PetAwayNote& note, const Calendar& calendar,
                                 const std::optional<std::string>& destinationName,
                                 PresenceTextLanguage language) {
    // A named friend wins over everything below, and this sentence carries no time. A visit
    // without a name falls through to the outing text.
    if (note.to == PetLocation::visiting && note.friendName && !note.friendName->empty()) {
        return fill(localized("去 %@ 家了。", "不在家纸条：去好友家串门"), {*note.friendName});
    }
    const std::string time = timeText(note.leftAt, calendar);
    const auto traveling = [&] {
        return fill(localized("在路上。%@ 出发的。", "不在家纸条：正在路上"), {time});
    };
    const auto outing = [&] {
        return fill(localized("出门串门了。%@ 出门的。", "不在家纸条：出门串门"), {time});
    };

    if (destinationName && !destinationName->empty()) {
        if (deviceKindAt(note.to)) {
            const std::string name = language == PresenceTextLanguage::chinese
                                         ? presencePadLatinName(*destinationName)
                                         : *destinationName;
            // Placeholders are filled by position, so a translation must keep the device name
            // before the time. In Chinese, "Mac" is padded first and gives "在 Mac 上玩。".
            return fill(localized("在%@上玩。%@ 过去的。", "不在家纸条：在另一台指定设备上玩"),
                        {name, time});
        }
        return note.to == PetLocation::traveling ? traveling() : outing();
    }

    // Without a destination name, the place alone picks the sentence.
    switch (note.to) {
        case PetLocation::watch:
            return fill(localized("在你手腕上陪你。%@ 过去的。", "不在家纸条：在手表上"), {time});
        case PetLocation::iphone:
            return fill(localized("回小窝了。%@ 回去的。", "不在家纸条：回手机小窝"), {time});
        case PetLocation::mac:
        case PetLocation::windows:
            return fill(localized("在电脑上玩。%@ 过去的。", "不在家纸条：在电脑上"), {time});
        case PetLocation::traveling: return traveling();
        case PetLocation::visiting: return outing();
    }
    return {};
}

// Traveling and visiting share the home mark; callers that want a friend's name there must handle
// it first, as LocalPetView::placeMarkLabel does.
std::string presencePlaceMarkLabel(PetLocation place) {
    switch (place) {
        case PetLocation::mac:
        case PetLocation::windows: return localized("电脑", "位置记号：电脑");
        case PetLocation::watch: return localized("手腕", "位置记号：手腕");
        case PetLocation::iphone:
        case PetLocation::traveling:
        case PetLocation::visiting: return localized("在家", "位置记号：在家");
    }
    return {};
}

std::string_view presencePlaceAfterAt(std::string_view label) {
    constexpr std::string_view at = "在";
    // The strict size test keeps a label that is just "在" whole. The result views the caller's
    // bytes, which must outlive it.
    if (label.size() > at.size() && label.starts_with(at)) label.remove_prefix(at.size());
    return label;
}

std::string LocalPetView::placeMarkLabel(PetDeviceKind fallbackKind) const {
    if (const auto* leaving = as<Leaving>()) return presencePlaceMarkLabel(placeOf(leaving->to));
    if (const auto* window = as<Window>()) return presencePlaceMarkLabel(placeOf(window->at));
    if (const auto* transit = as<InTransitElsewhere>()) return presencePlaceMarkLabel(placeOf(transit->to));
    if (const auto* visiting = as<VisitingFriend>()) {
        if (!visiting->friendName.empty()) return visiting->friendName;
        return localized("串门", "位置记号：串门");
    }
    return presencePlaceMarkLabel(placeOf(fallbackKind));  // here, incoming
}

std::optional<std::string> presenceDestinationName(std::string_view deviceId,
                                                   std::span<const RegisteredDevice> devices) {
    const auto device = PetPresence::deviceWithId(deviceId, devices);
    if (!device) return std::nullopt;
    const std::string noun = placeNoun(device->kind);
    std::size_t sharing = 0;
    for (const auto& other : devices) {
        if (placeNoun(other.kind) == noun) ++sharing;
    }
    // The count includes the device itself, hence 2: a mac and a windows device share a noun and
    // need names, while a lone watch does not.
    if (sharing < 2) return std::nullopt;  // the place alone names the device
    std::string name = trimWhitespace(device->name);
    // A blank name counts as none, so the note falls back to the sentence for the place.
    if (name.empty()) return std::nullopt;
    return name;
}

std::string presencePadLatinName(std::string_view name) {
    if (name.empty()) return {};
    // The empty check above keeps clusters - 1 from wrapping round below zero.
    const std::size_t clusters = graphemeCount(name);
    const std::string first = truncateGraphemes(name, 1);
    // The last grapheme is what remains after the byte length of all the others: for "Mac", "Ma"
    // takes 2 bytes and leaves "c". The view points into name, not into the temporary string.
    const std::string_view last = name.substr(truncateGraphemes(name, clusters - 1).size());
    std::string out;
    out.reserve(name.size() + 2);
    if (isAsciiAlnum(first)) out.push_back(' ');
    out.append(name);
    if (isAsciiAlnum(last)) out.push_back(' ');
    return out;
}

}  // namespace nappaw
