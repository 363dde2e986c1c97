/*
 * These tests pin the rules that decide which festival is near and how far its warm-up has gone.
 * The date gives a season and a base phase, which cooperation progress and a redeemed code can
 * raise. Codes are looked up from typed text and map to a season. The state that holds progress,
 * codes and gift origins is written to JSON and read back, and input that breaks a rule gives an
 * empty optional instead of a partly filled state.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "festivals/FestivalWarmup.hpp"

namespace nappaw {
namespace {

using enum FestivalWarmupPhase;
constexpr auto xmas = FestivalSeason::christmas;
constexpr auto cny = FestivalSeason::chineseNewYear;
constexpr auto noSeason = FestivalSeason::none;

TEST(FestivalWarmup, CalendarStagesFollowTheTable) {
    struct Case {
        int month, day;
        FestivalCalendarStage want;
    };
    // The rows take the last day of one stage and the first day of the next, so a boundary moved
    // by one day fails. Christmas, for example, turns from bareTeaser to ambientDecor between
    // December 9 and 10. Outside both seasons the phase is bareTeaser.
    const Case cases[] = {
        {12, 3, {noSeason, bareTeaser}},  {12, 4, {xmas, bareTeaser}},      {12, 9, {xmas, bareTeaser}},
        {12, 10, {xmas, ambientDecor}},   {12, 13, {xmas, ambientDecor}},   {12, 14, {xmas, interactiveProps}},
        {12, 17, {xmas, interactiveProps}}, {12, 18, {xmas, liveFestival}}, {12, 31, {xmas, liveFestival}},
        {1, 1, {noSeason, bareTeaser}},   {1, 19, {noSeason, bareTeaser}},  {1, 20, {cny, bareTeaser}},
        {1, 24, {cny, bareTeaser}},       {1, 25, {cny, ambientDecor}},     {1, 28, {cny, ambientDecor}},
        {1, 29, {cny, interactiveProps}}, {1, 31, {cny, interactiveProps}}, {2, 1, {cny, liveFestival}},
        {2, 14, {cny, liveFestival}},     {2, 15, {noSeason, bareTeaser}},  {11, 30, {noSeason, bareTeaser}},
        {3, 1, {noSeason, bareTeaser}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FestivalWarmupPolicy::calendarStage(c.month, c.day), c.want) << c.month << "-" << c.day;
}

TEST(FestivalWarmup, PhaseIsOnlyEverRaised) {
    struct Case {
        FestivalWarmupPhase calendar;
        int coop;
        bool code;
        FestivalWarmupPhase want;
    };
    // The result is the highest of three levels: the calendar's, the cooperation level (steps at
    // 40, 75 and 100) and interactiveProps for a code. Levels do not add up: ambientDecor with 80
    // and a code is still interactiveProps. Values below 0 or above 100 are accepted, and -10
    // leaves the calendar's phase as it is.
    const Case cases[] = {
        {bareTeaser, 39, false, bareTeaser},         {bareTeaser, 40, false, ambientDecor},
        {bareTeaser, 74, false, ambientDecor},       {bareTeaser, 75, false, interactiveProps},
        {bareTeaser, 99, false, interactiveProps},   {bareTeaser, 100, false, liveFestival},
        {bareTeaser, 250, false, liveFestival},      {ambientDecor, -10, false, ambientDecor},
        {liveFestival, 0, false, liveFestival},      {bareTeaser, 0, true, interactiveProps},
        {ambientDecor, 80, true, interactiveProps},  {liveFestival, 0, true, liveFestival},
        {bareTeaser, 100, true, liveFestival},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FestivalWarmupPolicy::phase(c.calendar, c.coop, c.code), c.want)
            << rawValue(c.calendar) << " " << c.coop << " " << c.code;
}

// Empty text passes, which hasForm relies on when a form has no letters or no digits.
bool allOf(std::string_view text, bool (*pred)(char)) {
    for (const char c : text)
        if (!pred(c)) return false;
    return true;
}
// Plain range checks accept ASCII only and do not depend on the locale.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isCapital(char c) { return c >= 'A' && c <= 'Z'; }

// "LLLLDD": letters then digits.
bool hasForm(std::string_view code, std::size_t letters, std::size_t digits) {
    // The length must be compared first: substr throws when its start lies past the end, and the
    // short-circuit keeps shorter codes away from it.
    return code.size() == letters + digits && allOf(code.substr(0, letters), isCapital) &&
           allOf(code.substr(letters), isDigit);
}

TEST(FestivalWarmup, TheCodeTableHoldsThreeCodesOfEachSeasonInTheirForms) {
    const auto& table = FestivalWarmupPolicy::redeemCodes();
    ASSERT_EQ(table.size(), 6u);
    std::vector<std::string> christmas, newYear;
    // Entries are split into Christmas and the rest, so an entry with any other season would be
    // counted under newYear.
    for (const auto& [code, season] : table) (season == xmas ? christmas : newYear).push_back(code);
    const auto hasCode = [](const std::vector<std::string>& codes, std::size_t letters, std::size_t digits) {
        // The three forms of a season exclude one another by length or by character kind. With
        // exactly three codes and each form found, every code has its own form, such as eight
        // letters, four digits, or four letters and two digits.
        return std::ranges::any_of(codes, [&](const std::string& c) { return hasForm(c, letters, digits); });
    };
    ASSERT_EQ(christmas.size(), 3u);
    EXPECT_TRUE(hasCode(christmas, 0, 4));
    EXPECT_TRUE(hasCode(christmas, 8, 0));
    EXPECT_TRUE(hasCode(christmas, 4, 2));
    ASSERT_EQ(newYear.size(), 3u);
    EXPECT_TRUE(hasCode(newYear, 0, 4));
    EXPECT_TRUE(hasCode(newYear, 4, 0));
    EXPECT_TRUE(hasCode(newYear, 3, 2));
}

// Works on its own copy and leaves digits alone, so an all-digit code comes back unchanged.
std::string lowerCased(std::string text) {
    for (char& c : text)
        if (isCapital(c)) c = static_cast<char>(c - 'A' + 'a');
    return text;
}

TEST(FestivalWarmup, CodesAreFoundAsTypedButNotWithInnerSpaces) {
    // The codes come from the table itself, so new entries are covered without editing this test.
    for (const auto& [code, season] : FestivalWarmupPolicy::redeemCodes()) {
        EXPECT_EQ(FestivalWarmupPolicy::season(code), season) << code;
        EXPECT_EQ(FestivalWarmupPolicy::season(" \t" + lowerCased(code) + "\n\r "), season) << code;
        // In UTF-8 this space takes three bytes, so trimming has to recognise the whole sequence;
        // a byte-by-byte check for ASCII blanks would leave it in place.
        EXPECT_EQ(FestivalWarmupPolicy::season("\u3000" + code), season) << code;  // ideographic space
        // The forms checked above have at least four characters, so the cut at 2 always falls
        // inside the code.
        const std::string split = code.substr(0, 2) + " " + code.substr(2);
        EXPECT_EQ(FestivalWarmupPolicy::season(split), std::nullopt) << split;
        // A known code followed by another character must fail, which rules out matching by
        // prefix.
        EXPECT_EQ(FestivalWarmupPolicy::season(code + "X"), std::nullopt) << code;
    }
    EXPECT_EQ(FestivalWarmupPolicy::season(""), std::nullopt);
    EXPECT_EQ(FestivalWarmupPolicy::season("   "), std::nullopt);
    EXPECT_EQ(FestivalWarmupPolicy::season("NOTACODE"), std::nullopt);
}

TEST(FestivalWarmup, RawValuesRoundTripAndUnknownOnesGiveNothing) {
    for (const FestivalSeason season : kAllFestivalSeasons)
        EXPECT_EQ(festivalSeasonFromRaw(rawValue(season)), season);
    for (const FestivalWarmupPhase phase : kAllFestivalWarmupPhases)
        EXPECT_EQ(festivalWarmupPhaseFromRaw(rawValue(phase)), phase);
    // Raw names are case-sensitive, unlike typed codes.
    EXPECT_EQ(festivalSeasonFromRaw("Christmas"), std::nullopt);
    // Numbers without a phase must be refused, because a plain cast would give an enum value that
    // no named phase matches.
    EXPECT_EQ(festivalWarmupPhaseFromRaw(4), std::nullopt);
    EXPECT_EQ(festivalWarmupPhaseFromRaw(-1), std::nullopt);
    EXPECT_EQ(festivalGiftOriginFromRaw("insSecretCode"), FestivalGiftOrigin::insSecretCode);
    EXPECT_EQ(festivalGiftOriginFromRaw("mailbox"), std::nullopt);
}

TEST(FestivalWarmup, TheConstructorClampsCooperationButLaterWritesAreKept) {
    EXPECT_EQ(FestivalWarmupState(xmas, -5, {}, {}, true).coopPercent, 0);
    EXPECT_EQ(FestivalWarmupState(xmas, 130, {}, {}, true).coopPercent, 100);
    EXPECT_EQ(FestivalWarmupState(xmas, 55, {}, {}, true).coopPercent, 55);
    FestivalWarmupState state(xmas, 10, {}, {}, true);
    // The field is public and writes to it are not clamped, so code that reads it must cope with
    // values above 100, as the phase rule does with 250.
    state.coopPercent = 130;
    EXPECT_EQ(state.coopPercent, 130);
}

TEST(FestivalWarmup, JsonKeepsItsKeyOrderAndRoundTrips) {
    // The second code has a leading space to show that stored codes are written exactly as held,
    // without trimming or a change of case.
    const FestivalWarmupState state(cny, 42, {"fufu", " 0129"},
                                    {FestivalGiftOrigin::friendVisit, FestivalGiftOrigin::websiteEgg}, false);
    const std::string text = encodeFestivalWarmupState(state).dump();
    // Comparing the text pins the key order. A plain nlohmann::json object sorts its keys, which
    // would put broughtOrigins first, so the encoder must keep insertion order.
    EXPECT_EQ(text,
              R"({"season":"chineseNewYear","coopPercent":42,"redeemedCodes":["fufu"," 0129"],)"
              R"("broughtOrigins":["friendVisit","websiteEgg"],"weatherEnabled":false})");
    EXPECT_EQ(decodeFestivalWarmupStateText(text), state);
}

TEST(FestivalWarmup, JsonThatBreaksAnyRuleDoesNotDecode) {
    // A valid document from which each bad one is made by a single change, so a refusal can be
    // traced to that change. Its 130 also shows that decoding does not go through the
    // constructor's clamp.
    const nlohmann::json good = nlohmann::json::parse(
        R"({"season":"christmas","coopPercent":130,"redeemedCodes":[],"broughtOrigins":["iphoneDen"],"weatherEnabled":true})");
    const auto decoded = decodeFestivalWarmupState(good);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->coopPercent, 130);  // as written

    // Both helpers change a copy, so the base stays valid for the next entry.
    const auto without = [&](const char* key) {
        nlohmann::json j = good;
        j.erase(key);
        return j;
    };
    const auto with = [&](const char* key, nlohmann::json value) {
        nlohmann::json j = good;
        j[key] = std::move(value);
        return j;
    };
    // No value is converted to fit: the text "40", the fraction 40.5 and the number 1 for a
    // boolean are refused. 5000000000 is a whole number but exceeds a 32-bit int, whose limit is
    // 2147483647. One bad element spoils its whole list, and the last two entries, an array and a
    // null, are not objects at all.
    const nlohmann::json bad[] = {
        without("season"),
        without("coopPercent"),
        without("redeemedCodes"),
        without("broughtOrigins"),
        without("weatherEnabled"),
        with("season", "easter"),
        with("season", 1),
        with("coopPercent", "40"),
        with("coopPercent", 40.5),
        with("coopPercent", 1e12),
        with("coopPercent", 5000000000LL),
        with("redeemedCodes", "FUFU"),
        with("redeemedCodes", {1}),
        with("broughtOrigins", {"mailbox"}),
        with("weatherEnabled", 1),
        nlohmann::json::array(),
        nlohmann::json(),
    };
    for (const auto& j : bad) EXPECT_EQ(decodeFestivalWarmupState(j), std::nullopt) << j.dump();
    // Text that does not parse gives an empty optional too, so the parser's exception does not
    // reach the caller.
    EXPECT_EQ(decodeFestivalWarmupStateText("{not json"), std::nullopt);
}

}  // namespace
}  // namespace nappaw
