#pragma once
// The white-lily story on the accessories shelf, as the integer stages it is stored under,
// and the three steps that move it on (the redeem, a dodge of the vase, a press of "不卖").
// Only the last stage matters to the furniture: from `claimed` on, the cat grass counts as
// earned. Every step reads and writes the suite it is given at once; nothing is cached.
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
// Exactly 0...4; anything else is none.
std::optional<LilyEasterEggStage> lilyEasterEggStageFromRawValue(std::int64_t raw);
// Any stored integer: limited to 0...4 first.
LilyEasterEggStage lilyEasterEggStageFromRaw(std::int64_t raw);
// A missing or non-integer value reads as `initial`.
LilyEasterEggStage loadLilyEasterEggStage(const Defaults& suite);
void storeLilyEasterEggStage(Defaults& suite, LilyEasterEggStage stage);

// The stored dodge count limited to 0...2, only in the two confiscated stages.
std::optional<std::int64_t> clampedDodgeCount(LilyEasterEggStage stage, std::optional<std::int64_t> storedCount);
// 1 while the lily stands on the shelf, 0 from `offerCatGrass` on.
double lilyOpacity(LilyEasterEggStage stage);

// The two confiscated stages (a stored 2 behaves exactly like 1).
bool isConfiscated(LilyEasterEggStage stage);
bool isOfferOrClaimed(LilyEasterEggStage stage);

struct LilyDodgeOutcome {
    LilyEasterEggStage stage = LilyEasterEggStage::initial;
    std::int64_t dodges = 0;
    bool reachedOffer = false;  // this dodge moved the story to the cat-grass offer
    bool counted = false;       // the stage was a confiscated one
    friend bool operator==(const LilyDodgeOutcome&, const LilyDodgeOutcome&) = default;
};

struct LilyNotForSaleOutcome {
    LilyEasterEggStage stage = LilyEasterEggStage::initial;
    std::int64_t tapCount = 0;  // the caller keeps it for its next press
    bool showGrabHint = false;
    bool advancedToOffer = false;
    friend bool operator==(const LilyNotForSaleOutcome&, const LilyNotForSaleOutcome&) = default;
};

// The lily is redeemed: `initial` becomes `confiscatedFirst`, later stages stay. Stores the
// stage and a dodge count of 0; returns the new stage.
LilyEasterEggStage confiscateLily(Defaults& suite);
// The vase dodged the pointer. In a confiscated stage the dodge is counted; the third one
// moves the story to the cat-grass offer. The dodge count is kept only in a confiscated stage.
LilyDodgeOutcome recordLilyDodge(Defaults& suite);
// "不卖" was pressed: `count` is the panel's own counter, `secondsSinceBeat2` the time since
// the panel entered the confiscated stage. A second (or later) press 10 s or more after that
// moves the story to the offer; a single late press asks for the grab hint. Writes only when
// it advances.
LilyNotForSaleOutcome recordLilyNotForSaleTap(std::int64_t count, double secondsSinceBeat2, Defaults& suite);
// The cat grass was handed over: `claimed`, dodge count removed.
void claimLilyCatGrass(Defaults& suite);

}  // namespace nappaw
