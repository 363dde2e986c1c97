/*
 * Checks the wording shown for the pet's whereabouts: the note left behind when it is away, the
 * short place marks, the device name put into a sentence, and the spacing around that name. The
 * expected strings are the built-in Chinese texts, which also serve as lookup keys for an
 * installed catalog. Times are built and formatted with the same fixed UTC calendar, so results do
 * not depend on the machine's time zone.
 */
#include <map>

#include <gtest/gtest.h>

#include "PresenceFixtures.hpp"
#include "base/Calendar.hpp"
#include "base/Text.hpp"
#include "presence/PresenceTexts.hpp"

namespace nappaw {
namespace {

using namespace nappaw::testing;
using K = PetDeviceKind;
using L = PetLocation;
using Lang = PresenceTextLanguage;

const Calendar kUtc = Calendar::fixed("UTC");

// The 30 seconds are there to be dropped: the texts show hours and minutes only, so 9:05:30 must
// read 09:05.
PresenceDate localTime(int hour, int minute) {
    return PresenceDate::fromMillis(kUtc.epochMillisOf(LocalDateTime{2024, 3, 8, hour, minute, 30}));
}

// The note is always left on a Mac and has no reason, so the sentence can depend only on where the
// pet went, the friend's name, the time, the destination name and the language.
PetAwayNote noteTo(PetLocation to, std::optional<std::string> friendName = std::nullopt, int hour = 9,
                   int minute = 5) {
    return PetAwayNote{K::mac, to, std::move(friendName), localTime(hour, minute), std::nullopt};
}

TEST(PresenceModelTexts, AwayNoteSentences) {
    // A friend's name takes precedence over a destination name, and that sentence has no time.
    // Traveling and visiting ignore the destination, since no device is being named there. A Latin
    // device name gets spaces around it in Chinese text but not in another language, as "MacBook
    // Pro 2" and "Work" show.
    const struct {
        const char* name;
        PetAwayNote note;
        std::optional<std::string> destination;
        Lang language;
        const char* text;
    } cases[] = {
        {"friend", noteTo(L::visiting, "小明"), "书房 Mac", Lang::chinese, "去 小明 家了。"},
        {"outing", noteTo(L::visiting, ""), std::nullopt, Lang::chinese, "出门串门了。09:05 出门的。"},
        {"watch", noteTo(L::watch), std::nullopt, Lang::chinese, "在你手腕上陪你。09:05 过去的。"},
        {"phone", noteTo(L::iphone, std::nullopt, 23, 59), std::nullopt, Lang::chinese,
         "回小窝了。23:59 回去的。"},
        {"computer", noteTo(L::windows), "", Lang::chinese, "在电脑上玩。09:05 过去的。"},
        {"traveling", noteTo(L::traveling), "Office", Lang::chinese, "在路上。09:05 出发的。"},
        {"visiting with a destination", noteTo(L::visiting), "Office", Lang::chinese,
         "出门串门了。09:05 出门的。"},
        {"Latin name in Chinese", noteTo(L::mac), "MacBook Pro 2", Lang::chinese,
         "在 MacBook Pro 2 上玩。09:05 过去的。"},
        {"Chinese name", noteTo(L::mac), "书房电脑", Lang::chinese, "在书房电脑上玩。09:05 过去的。"},
        {"Latin name in another language", noteTo(L::iphone), "Work", Lang::other, "在Work上玩。09:05 过去的。"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(presenceAwayNoteText(c.note, kUtc, c.destination, c.language), c.text) << c.name;
    }
}

TEST(PresenceModelTexts, TextsAreLookedUpWithTheirComments) {
    std::map<std::string, std::string> seen;
    // Records each key with its translator comment and translates just one sentence. The keys
    // still contain %@, so lookup has to happen before the time and names are filled in; otherwise
    // no catalog entry could match.
    installLocalizationCatalog([&](std::string_view text, std::string_view comment) {
        seen[std::string(text)] = std::string(comment);
        return text == "在电脑上玩。%@ 过去的。" ? std::string("On the computer since %@.") : std::string();
    });
    EXPECT_EQ(presenceAwayNoteText(noteTo(L::mac), kUtc, std::nullopt, Lang::other), "On the computer since 09:05.");
    // The results of these three calls are dropped; they are made only so that their keys and
    // comments land in seen.
    presenceAwayNoteText(noteTo(L::visiting, "A"), kUtc, std::nullopt, Lang::chinese);
    presenceAwayNoteText(noteTo(L::mac), kUtc, "X", Lang::chinese);
    presencePlaceMarkLabel(L::watch);
    // The callback refers to the local map, so it has to be removed before the test ends. That
    // also keeps it from affecting texts in other tests.
    installLocalizationCatalog({});
    EXPECT_EQ(seen["在电脑上玩。%@ 过去的。"], "不在家纸条：在电脑上");
    EXPECT_EQ(seen["去 %@ 家了。"], "不在家纸条：去好友家串门");
    // Here the first %@ is the device and the second the time; a translation has to keep them
    // apart.
    EXPECT_EQ(seen["在%@上玩。%@ 过去的。"], "不在家纸条：在另一台指定设备上玩");
    EXPECT_EQ(seen["手腕"], "位置记号：手腕");
}

TEST(PresenceModelTexts, PlaceMarks) {
    using View = LocalPetView;
    EXPECT_EQ(presencePlaceMarkLabel(L::iphone), "在家");
    // A bare place of traveling or visiting says nothing about where, so both fall back to the
    // home mark. The views below know more and can name the friend or the destination.
    EXPECT_EQ(presencePlaceMarkLabel(L::traveling), "在家");
    EXPECT_EQ(presencePlaceMarkLabel(L::visiting), "在家");
    EXPECT_EQ(presencePlaceMarkLabel(L::windows), "电脑");
    EXPECT_EQ((View{View::VisitingFriend{"", std::nullopt}}.placeMarkLabel(K::mac)), "串门");
    EXPECT_EQ((View{View::VisitingFriend{"Ann", std::nullopt}}.placeMarkLabel(K::mac)), "Ann");
    // A moving pet is marked by where it is going: the watch, not the Mac it left.
    EXPECT_EQ((View{View::InTransitElsewhere{K::mac, K::watch, {}, {}, {}}}.placeMarkLabel(K::mac)), "手腕");
    // For a pet that is here or on its way here, the mark follows the kind of the viewing device
    // passed in, so the same view could read differently on a phone.
    EXPECT_EQ(View{View::Here{true}}.placeMarkLabel(K::mac), "电脑");
    EXPECT_EQ((View{View::Incoming{K::watch, PetTravelReason::call, {}}}.placeMarkLabel(K::iphone)), "在家");
    EXPECT_EQ((View{View::Window{K::watch, {}, {}}}.placeMarkLabel(K::mac)), "手腕");
    EXPECT_EQ((View{View::Leaving{K::windows, PetTravelReason::call, {}}}.placeMarkLabel(K::watch)), "电脑");
}

// A name is useful only when another device shares the same place, so that "on the computer" would
// be ambiguous. A Mac and a Windows PC share it; a Mac with a phone and a watch does not.
TEST(PresenceModelTexts, DestinationNamesOnlyWhereThePlaceIsShared) {
    auto mac = device("mac-1", K::mac);
    mac.name = "  Studio\n";
    auto blank = device("mac-2", K::mac);
    blank.name = " \t ";
    const std::vector<RegisteredDevice> withPc = {mac, device("pc-1", K::windows)};
    const std::vector<RegisteredDevice> withMobiles = {mac, device("phone-1", K::iphone), device("watch-1", K::watch)};
    EXPECT_EQ(presenceDestinationName("mac-1", withPc), "Studio");
    EXPECT_EQ(presenceDestinationName("mac-1", withMobiles), std::nullopt);
    // Two Macs do share the place, but a name of nothing but white space is trimmed away and
    // counts as no name.
    EXPECT_EQ(presenceDestinationName("mac-2", std::vector{mac, blank}), std::nullopt);
    EXPECT_EQ(presenceDestinationName("nope", withPc), std::nullopt);
}

TEST(PresenceModelTexts, LanguageAndNamePadding) {
    // The lists decide in turn. "Base" is not a language, so the third list settles it, and when
    // that is empty the answer is Chinese. Tags match without regard to case and with either
    // separator, but "zhx" is another language and must not match on its first two letters.
    const struct {
        PresenceLanguageContext context;
        bool chinese;
    } languages[] = {
        {{{}, {"en"}, {"en-US"}}, true},
        {{{"zh-Hans", "en"}, {}, {}}, true},
        {{{"Base", "en"}, {"Base"}, {}}, true},
        {{{"Base", "en"}, {"Base"}, {"en-GB", "zh-Hans"}}, false},
        {{{"zh-Hans", "en"}, {"en"}, {}}, false},
        {{{"zh-Hant", "en"}, {"zh_TW"}, {}}, true},
        {{{"zh", "en"}, {"ZH"}, {}}, true},
        {{{"zh", "en"}, {"zhx"}, {}}, false},
    };
    for (const auto& l : languages) {
        EXPECT_EQ(presenceTextIsChinese(l.context), l.chinese)
            << (l.context.preferredLocalizations.empty() ? "" : l.context.preferredLocalizations[0]);
    }
    // Each end is judged separately: a plain Latin letter or digit there gets a space, and Chinese
    // characters, brackets and accented letters do not. "iPad 书房" is therefore padded only in
    // front and "Café" only in front as well.
    const std::pair<const char*, const char*> names[] = {
        {"Mac", " Mac "}, {"书房", "书房"}, {"iPad 书房", " iPad 书房"}, {"书房2", "书房2 "},
        {"(Mac)", "(Mac)"}, {"", ""},        {"Élan", "Élan "}, {"Café", " Café"},           {"E\xCC\x81", "E\xCC\x81"},
        {"7", " 7 "},
    };
    for (const auto& [name, padded] : names) EXPECT_EQ(presencePadLatinName(name), padded) << name;
}

}  // namespace
}  // namespace nappaw
