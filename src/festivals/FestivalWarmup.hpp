#pragma once
// The festival model: which season is in force, how far its decor has warmed up, the
// user's festival progress, and the rules that turn a date, the cooperation progress and
// the redeemed codes into a phase. Plain values and pure functions: the caller passes the date.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace nappaw {

enum class FestivalSeason { none, christmas, chineseNewYear };
inline constexpr FestivalSeason kAllFestivalSeasons[] = {FestivalSeason::none, FestivalSeason::christmas,
                                                         FestivalSeason::chineseNewYear};
std::string_view rawValue(FestivalSeason season);
std::optional<FestivalSeason> festivalSeasonFromRaw(std::string_view raw);

// Ordered by raw value: each phase shows everything the one before it does, and more.
enum class FestivalWarmupPhase : int { bareTeaser = 0, ambientDecor = 1, interactiveProps = 2, liveFestival = 3 };
inline constexpr FestivalWarmupPhase kAllFestivalWarmupPhases[] = {
    FestivalWarmupPhase::bareTeaser, FestivalWarmupPhase::ambientDecor, FestivalWarmupPhase::interactiveProps,
    FestivalWarmupPhase::liveFestival};
constexpr int rawValue(FestivalWarmupPhase phase) { return static_cast<int>(phase); }
std::optional<FestivalWarmupPhase> festivalWarmupPhaseFromRaw(std::int64_t raw);

// Where a gift brought to the festival came from.
enum class FestivalGiftOrigin { watchStand, iphoneDen, friendVisit, websiteEgg, insSecretCode };
std::string_view rawValue(FestivalGiftOrigin origin);
std::optional<FestivalGiftOrigin> festivalGiftOriginFromRaw(std::string_view raw);

struct FestivalWarmupState {
    FestivalSeason season = FestivalSeason::none;
    int coopPercent = 0;  // 0...100 when made by the constructor; later writes are the writer's
    std::vector<std::string> redeemedCodes;  // as the user typed them, in order
    std::vector<FestivalGiftOrigin> broughtOrigins;
    bool weatherEnabled = true;  // the desktop decor may show at all

    FestivalWarmupState() = default;
    // Clamps coopPercent into 0...100.
    FestivalWarmupState(FestivalSeason season, int coopPercent, std::vector<std::string> redeemedCodes,
                        std::vector<FestivalGiftOrigin> broughtOrigins, bool weatherEnabled);

    friend bool operator==(const FestivalWarmupState&, const FestivalWarmupState&) = default;
};

// {"season", "coopPercent", "redeemedCodes", "broughtOrigins", "weatherEnabled"}, in that order.
nlohmann::ordered_json encodeFestivalWarmupState(const FestivalWarmupState& state);
// All five keys are required with their own types; an unknown season or origin fails the
// whole value. coopPercent is taken as written (not clamped). Never throws.
std::optional<FestivalWarmupState> decodeFestivalWarmupState(const nlohmann::json& json);
std::optional<FestivalWarmupState> decodeFestivalWarmupStateText(std::string_view text);

struct FestivalCalendarStage {
    FestivalSeason season = FestivalSeason::none;
    FestivalWarmupPhase phase = FestivalWarmupPhase::bareTeaser;
    friend bool operator==(const FestivalCalendarStage&, const FestivalCalendarStage&) = default;
};

namespace FestivalWarmupPolicy {

// month 1...12 and day of month of the user's calendar.
FestivalCalendarStage calendarStage(int month, int day);

// Only ever raises the calendar phase: by cooperation progress, and to interactive
// props when the user redeemed a code of the season.
FestivalWarmupPhase phase(FestivalWarmupPhase calendarPhase, int coopPercent, bool hasSeasonCode);

// The redeem codes (upper-case letters and digits) and their seasons, built once from the
// build's settings and never changed.
const std::map<std::string, FestivalSeason>& redeemCodes();

// The season of a code as the user typed it: trimmed of white space and line breaks at
// both ends, upper-cased, matched exactly. Nothing for a code not in the table.
std::optional<FestivalSeason> season(std::string_view typedCode);

}  // namespace FestivalWarmupPolicy

}  // namespace nappaw
