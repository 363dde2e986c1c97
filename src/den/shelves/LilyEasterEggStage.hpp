#pragma once
// The white-lily story on the accessories shelf, as the integer stages it is stored under.
// Only the last stage matters to the furniture: from `claimed` on, the cat grass counts as
// earned.
#include <cstdint>
#include <optional>
#include <string_view>

namespace nappaw {

class Defaults;

enum class LilyEasterEggStage : std::uint8_t { initial, confiscatedFirst, confiscatedSecond, offerCatGrass, claimed };

// App-group suite (the standard defaults when it cannot be opened).
inline constexpr std::string_view kLilyEasterEggStageKey = "easterEgg.whiteLily.stage.v1";
inline constexpr std::string_view kLilyEasterEggDodgesKey = "easterEgg.whiteLily.dodges.v1";

std::int64_t rawValue(LilyEasterEggStage stage);
// Any stored integer: limited to 0...4 first.
LilyEasterEggStage lilyEasterEggStageFromRaw(std::int64_t raw);
// A missing or non-integer value reads as `initial`.
LilyEasterEggStage loadLilyEasterEggStage(const Defaults& suite);
void storeLilyEasterEggStage(Defaults& suite, LilyEasterEggStage stage);

// The stored dodge count limited to 0...2, only in the two confiscated stages.
std::optional<std::int64_t> clampedDodgeCount(LilyEasterEggStage stage, std::optional<std::int64_t> storedCount);
// 1 while the lily stands on the shelf, 0 from `offerCatGrass` on.
double lilyOpacity(LilyEasterEggStage stage);

}  // namespace nappaw
