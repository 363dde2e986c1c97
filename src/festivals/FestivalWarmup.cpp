/*
 * Converts festival values to and from their stored names and JSON, and works out how far the
 * decor has warmed up. Decoding is all or nothing: text is parsed, then each field is checked, and
 * one bad field yields no state at all. In the policy part a date gives a season and a base phase,
 * which cooperation progress and a redeemed code can then raise. The code table is the only shared
 * state; it is filled on first use and read-only afterwards.
 */
#include "festivals/FestivalWarmup.hpp"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/JsonRead.hpp"
#include "base/Text.hpp"

// The redeem codes are a setting of the build (see CMakeLists.txt), comma-separated.
#ifndef LUMARO_FESTIVAL_CHRISTMAS_CODES
#define LUMARO_FESTIVAL_CHRISTMAS_CODES ""
#endif
#ifndef LUMARO_FESTIVAL_CNY_CODES
#define LUMARO_FESTIVAL_CNY_CODES ""
#endif

namespace nappaw {

// These names are what the encoder writes and the decoder matches, so renaming one makes saved
// states fail to decode. The return after the switch serves a value outside the enumerators.
std::string_view rawValue(FestivalSeason season) {
    switch (season) {
        case FestivalSeason::none: return "none";
        case FestivalSeason::christmas: return "christmas";
        case FestivalSeason::chineseNewYear: return "chineseNewYear";
    }
    return "none";
}

// Searches by comparing against rawValue, so each name is spelled in one place. A new season needs
// both a case there and an entry in kAllFestivalSeasons, or its name is written but not read back.
// The match is exact, case included.
std::optional<FestivalSeason> festivalSeasonFromRaw(std::string_view raw) {
    for (const FestivalSeason season : kAllFestivalSeasons)
        if (rawValue(season) == raw) return season;
    return std::nullopt;
}

std::optional<FestivalWarmupPhase> festivalWarmupPhaseFromRaw(std::int64_t raw) {
    // The comparison is made in 64 bits, so 4294967296 matches no phase instead of being cut down
    // to 0.
    for (const FestivalWarmupPhase phase : kAllFestivalWarmupPhases)
        if (rawValue(phase) == raw) return phase;
    return std::nullopt;
}

std::string_view rawValue(FestivalGiftOrigin origin) {
    switch (origin) {
        case FestivalGiftOrigin::watchStand: return "watchStand";
        case FestivalGiftOrigin::iphoneDen: return "iphoneDen";
        case FestivalGiftOrigin::friendVisit: return "friendVisit";
        case FestivalGiftOrigin::websiteEgg: return "websiteEgg";
        case FestivalGiftOrigin::insSecretCode: return "insSecretCode";
    }
    return "watchStand";
}

std::optional<FestivalGiftOrigin> festivalGiftOriginFromRaw(std::string_view raw) {
    // The origins are listed right here, so a new one must be added to this list as well as to the
    // switch above.
    for (const FestivalGiftOrigin origin :
         {FestivalGiftOrigin::watchStand, FestivalGiftOrigin::iphoneDen, FestivalGiftOrigin::friendVisit,
          FestivalGiftOrigin::websiteEgg, FestivalGiftOrigin::insSecretCode})
        if (rawValue(origin) == raw) return origin;
    return std::nullopt;
}

FestivalWarmupState::FestivalWarmupState(FestivalSeason season, int coopPercent,
                                         std::vector<std::string> redeemedCodes,
                                         std::vector<FestivalGiftOrigin> broughtOrigins, bool weatherEnabled)
    : season(season),
      coopPercent(std::clamp(coopPercent, 0, 100)),
      redeemedCodes(std::move(redeemedCodes)),
      broughtOrigins(std::move(broughtOrigins)),
      weatherEnabled(weatherEnabled) {}

nlohmann::ordered_json encodeFestivalWarmupState(const FestivalWarmupState& state) {
    // The ordered type keeps keys as inserted, so the order of these assignments is the order in
    // the output.
    nlohmann::ordered_json ordered;
    ordered["season"] = std::string(rawValue(state.season));
    ordered["coopPercent"] = state.coopPercent;
    ordered["redeemedCodes"] = state.redeemedCodes;
    // Made an array from the start: a default JSON value is null, and with no origins it would be
    // written as null, which the decoder rejects.
    auto origins = nlohmann::ordered_json::array();
    for (const FestivalGiftOrigin origin : state.broughtOrigins) origins.push_back(std::string(rawValue(origin)));
    ordered["broughtOrigins"] = std::move(origins);
    ordered["weatherEnabled"] = state.weatherEnabled;
    return ordered;
}

std::optional<FestivalWarmupState> decodeFestivalWarmupState(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    // Gives a pointer into the caller's json, or null for a missing key, so a lookup neither
    // throws nor copies.
    const auto field = [&json](const char* key) -> const nlohmann::json* {
        const auto it = json.find(key);
        return it == json.end() ? nullptr : &*it;
    };
    const nlohmann::json* season = field("season");
    const nlohmann::json* coop = field("coopPercent");
    const nlohmann::json* codes = field("redeemedCodes");
    const nlohmann::json* origins = field("broughtOrigins");
    const nlohmann::json* weather = field("weatherEnabled");
    if (!season || !coop || !codes || !origins || !weather) return std::nullopt;
    // Types are settled before any typed read below, because those reads throw on a mismatch. A
    // percentage written as 40.0 is a float and fails here.
    if (!season->is_string() || !coop->is_number_integer() || !codes->is_array() || !origins->is_array() ||
        !weather->is_boolean())
        return std::nullopt;

    FestivalWarmupState state;
    const auto parsedSeason = festivalSeasonFromRaw(season->get_ref<const std::string&>());
    if (!parsedSeason) return std::nullopt;
    state.season = *parsedSeason;
    const auto percent = jsonIntegralValue(*coop);
    // Checked before narrowing, since 4294967296 cast to a 32-bit int would turn into 0. Values
    // outside 0 to 100, such as 250, pass.
    if (!percent || *percent < std::numeric_limits<int>::min() || *percent > std::numeric_limits<int>::max())
        return std::nullopt;
    state.coopPercent = static_cast<int>(*percent);
    // Order and duplicates are kept, and codes are not looked up here, so one that is not in the
    // table still loads.
    for (const auto& code : *codes) {
        if (!code.is_string()) return std::nullopt;
        state.redeemedCodes.push_back(code.get<std::string>());
    }
    for (const auto& origin : *origins) {
        if (!origin.is_string()) return std::nullopt;
        const auto parsed = festivalGiftOriginFromRaw(origin.get_ref<const std::string&>());
        if (!parsed) return std::nullopt;
        state.broughtOrigins.push_back(*parsed);
    }
    state.weatherEnabled = weather->get<bool>();
    return state;
}

std::optional<FestivalWarmupState> decodeFestivalWarmupStateText(std::string_view text) {
    const auto json = parseJsonBounded(text);
    if (!json) return std::nullopt;
    return decodeFestivalWarmupState(*json);
}

namespace FestivalWarmupPolicy {

// Each month is tested from its latest stage back, so one bound per line is enough. December: 4 to
// 9 bareTeaser, 10 to 13 ambientDecor, 14 to 17 interactiveProps, from 18 liveFestival. For the
// New Year season: 20 to 24 January, 25 to 28 January, from 29 January, then 1 to 14 February.
// Other dates give no season with the lowest phase.
FestivalCalendarStage calendarStage(int month, int day) {
    using enum FestivalWarmupPhase;
    if (month == 12) {
        if (day > 17) return {FestivalSeason::christmas, liveFestival};
        if (day > 13) return {FestivalSeason::christmas, interactiveProps};
        if (day > 9) return {FestivalSeason::christmas, ambientDecor};
        if (day > 3) return {FestivalSeason::christmas, bareTeaser};
        return {};
    }
    if (month == 1) {
        if (day < 20) return {};
        if (day > 28) return {FestivalSeason::chineseNewYear, interactiveProps};
        if (day >= 25) return {FestivalSeason::chineseNewYear, ambientDecor};
        return {FestivalSeason::chineseNewYear, bareTeaser};
    }
    if (month == 2 && day < 15) return {FestivalSeason::chineseNewYear, liveFestival};
    return {};
}

FestivalWarmupPhase phase(FestivalWarmupPhase calendarPhase, int coopPercent, bool hasSeasonCode) {
    // Acts as a maximum over raw values, so no rule can lower the phase and the order of the rules
    // does not matter.
    const auto raise = [](FestivalWarmupPhase current, FestivalWarmupPhase floor) {
        return rawValue(current) < rawValue(floor) ? floor : current;
    };
    FestivalWarmupPhase result = calendarPhase;
    // Thresholds run from the highest down, so only the strongest applies: 80 percent lifts
    // ambientDecor to interactiveProps but leaves liveFestival alone.
    if (coopPercent >= 100)
        result = raise(result, FestivalWarmupPhase::liveFestival);
    else if (coopPercent >= 75)
        result = raise(result, FestivalWarmupPhase::interactiveProps);
    else if (coopPercent >= 40)
        result = raise(result, FestivalWarmupPhase::ambientDecor);
    if (hasSeasonCode) result = raise(result, FestivalWarmupPhase::interactiveProps);
    return result;
}

namespace {

// Lookups are upper-cased first, so an entry with a lower-case letter could never be found. ASCII
// ranges keep the test independent of the locale.
bool isCodeText(std::string_view code) {
    return !code.empty() &&
           std::ranges::all_of(code, [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

void addCodes(std::map<std::string, FestivalSeason>& table, std::string_view list, FestivalSeason season) {
    while (!list.empty()) {
        // With no comma left, find gives npos and substr takes the whole rest, which is the last
        // entry. Entries are not trimmed: in "A1, B2" the second starts with a space and is
        // dropped.
        const std::size_t comma = list.find(',');
        const std::string_view code = list.substr(0, comma);
        // A malformed entry of the setting is left out rather than matched by accident.
        if (isCodeText(code)) table.emplace(std::string(code), season);
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
}

}  // namespace

const std::map<std::string, FestivalSeason>& redeemCodes() {
    // A function-local static: built once, thread-safely, on first use.
    static const std::map<std::string, FestivalSeason> table = [] {
        std::map<std::string, FestivalSeason> codes;
        // Christmas goes in first and emplace keeps an existing key, so a code listed for both
        // festivals counts as Christmas.
        addCodes(codes, LUMARO_FESTIVAL_CHRISTMAS_CODES, FestivalSeason::christmas);
        addCodes(codes, LUMARO_FESTIVAL_CNY_CODES, FestivalSeason::chineseNewYear);
        return codes;
    }();
    return table;
}

std::optional<FestivalSeason> season(std::string_view typedCode) {
    // Must yield the same form as the table keys: " ab12 " becomes "AB12", while a space inside
    // the code stays and prevents a match.
    const std::string key = upperCased(trimWhitespace(typedCode));
    const auto& table = redeemCodes();
    const auto it = table.find(key);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

}  // namespace FestivalWarmupPolicy

}  // namespace nappaw
