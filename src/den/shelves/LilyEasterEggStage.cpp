#include "den/shelves/LilyEasterEggStage.hpp"

#include <algorithm>

#include "base/Defaults.hpp"

namespace nappaw {

std::int64_t rawValue(LilyEasterEggStage stage) { return static_cast<std::int64_t>(stage); }

LilyEasterEggStage lilyEasterEggStageFromRaw(std::int64_t raw) {
    return static_cast<LilyEasterEggStage>(std::clamp<std::int64_t>(raw, 0, rawValue(LilyEasterEggStage::claimed)));
}

LilyEasterEggStage loadLilyEasterEggStage(const Defaults& suite) {
    return lilyEasterEggStageFromRaw(suite.integer(kLilyEasterEggStageKey).value_or(0));
}

void storeLilyEasterEggStage(Defaults& suite, LilyEasterEggStage stage) {
    suite.setInteger(kLilyEasterEggStageKey, rawValue(stage));
}

std::optional<std::int64_t> clampedDodgeCount(LilyEasterEggStage stage, std::optional<std::int64_t> storedCount) {
    switch (stage) {
        case LilyEasterEggStage::confiscatedFirst:
        case LilyEasterEggStage::confiscatedSecond: return std::clamp<std::int64_t>(storedCount.value_or(0), 0, 2);
        case LilyEasterEggStage::initial:
        case LilyEasterEggStage::offerCatGrass:
        case LilyEasterEggStage::claimed: return std::nullopt;
    }
    return std::nullopt;
}

double lilyOpacity(LilyEasterEggStage stage) {
    switch (stage) {
        case LilyEasterEggStage::initial:
        case LilyEasterEggStage::confiscatedFirst:
        case LilyEasterEggStage::confiscatedSecond: return 1;
        case LilyEasterEggStage::offerCatGrass:
        case LilyEasterEggStage::claimed: return 0;
    }
    return 1;
}

}  // namespace nappaw
