/*
 * Keeps the progress of the lily easter egg in a Defaults suite as a stage and a dodge count, and
 * moves it forward. Confiscating starts it; then either enough dodges or repeated not-for-sale
 * taps lead to the cat grass offer, which can be claimed. Every step loads the stored stage afresh
 * or overwrites it, so no state is held in memory here. The dodge count means something only in
 * the confiscated stages, and reaching the offer or the claim removes it.
 */
#include "den/shelves/LilyEasterEggStage.hpp"

#include <algorithm>
#include <limits>

#include "base/Defaults.hpp"

namespace nappaw {

std::int64_t rawValue(LilyEasterEggStage stage) { return static_cast<std::int64_t>(stage); }

// The strict reading: a number outside the range gives nullopt, where lilyEasterEggStageFromRaw
// pulls it to the nearest end. For -1 that one uses raw value 0, and for anything above claimed it
// uses claimed.
std::optional<LilyEasterEggStage> lilyEasterEggStageFromRawValue(std::int64_t raw) {
    if (raw < 0 || raw > rawValue(LilyEasterEggStage::claimed)) return std::nullopt;
    return static_cast<LilyEasterEggStage>(raw);
}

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
        // A missing count reads as 0 and a stored 7 as 2. The ceiling is one below kDodgesToOffer,
        // so the two must change together: with a larger limit, the count would stick at 2 and
        // never reach the offer.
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

bool isConfiscated(LilyEasterEggStage stage) {
    return stage == LilyEasterEggStage::confiscatedFirst || stage == LilyEasterEggStage::confiscatedSecond;
}

bool isOfferOrClaimed(LilyEasterEggStage stage) {
    return stage == LilyEasterEggStage::offerCatGrass || stage == LilyEasterEggStage::claimed;
}

namespace {

constexpr double kNotForSaleDelaySeconds = 10.0;
constexpr std::int64_t kDodgesToOffer = 3;

}  // namespace

LilyEasterEggStage confiscateLily(Defaults& suite) {
    const LilyEasterEggStage stored = loadLilyEasterEggStage(suite);
    const LilyEasterEggStage next =
        stored == LilyEasterEggStage::initial ? LilyEasterEggStage::confiscatedFirst : stored;
    storeLilyEasterEggStage(suite, next);
    suite.setInteger(kLilyEasterEggDodgesKey, 0);
    return next;
}

LilyDodgeOutcome recordLilyDodge(Defaults& suite) {
    const LilyEasterEggStage stored = loadLilyEasterEggStage(suite);
    LilyDodgeOutcome outcome;
    outcome.stage = stored;
    if (isConfiscated(stored)) {
        outcome.counted = true;
        // With 1 stored, this dodge makes 2 and the stage stays. With 2 stored it makes 3, which
        // reaches the offer.
        const std::int64_t n = clampedDodgeCount(stored, suite.integer(kLilyEasterEggDodgesKey)).value_or(0) + 1;
        if (n < kDodgesToOffer) {
            outcome.dodges = n;
        } else {
            outcome.stage = LilyEasterEggStage::offerCatGrass;
            outcome.reachedOffer = true;
        }
    }
    storeLilyEasterEggStage(suite, outcome.stage);
    // Tests the new stage, not the stored one, so the dodge that reaches the offer also clears the
    // count. A leftover count in any unconfiscated stage goes the same way.
    if (isConfiscated(outcome.stage))
        suite.setInteger(kLilyEasterEggDodgesKey, outcome.dodges);
    else
        suite.remove(kLilyEasterEggDodgesKey);
    return outcome;
}

LilyNotForSaleOutcome recordLilyNotForSaleTap(std::int64_t count, double secondsSinceBeat2, Defaults& suite) {
    const LilyEasterEggStage stored = loadLilyEasterEggStage(suite);
    LilyNotForSaleOutcome outcome;
    outcome.stage = stored;
    if (!isConfiscated(stored)) return outcome;
    // The panel's counter is its own; a huge one must not wrap around to a small one.
    const std::int64_t taps =
        count >= std::numeric_limits<std::int64_t>::max() ? count : std::max<std::int64_t>(count, 0) + 1;
    outcome.tapCount = taps;
    // Early taps are still counted in tapCount, so a count of 3 at 4 seconds returns 4 with no
    // other effect. Written as a negated >= so that a NaN time counts as too early.
    if (!(secondsSinceBeat2 >= kNotForSaleDelaySeconds)) return outcome;
    // Past the delay, a count of 0 makes this the first tap and shows the hint, while a count of 1
    // makes it the second and goes on to the offer.
    if (taps < 2) {
        outcome.showGrabHint = true;
        return outcome;
    }
    storeLilyEasterEggStage(suite, LilyEasterEggStage::offerCatGrass);
    suite.remove(kLilyEasterEggDodgesKey);
    return {LilyEasterEggStage::offerCatGrass, 0, false, true};
}

// Claims from any stage without checking that the offer was reached; that decision lies with the
// caller.
void claimLilyCatGrass(Defaults& suite) {
    storeLilyEasterEggStage(suite, LilyEasterEggStage::claimed);
    suite.remove(kLilyEasterEggDodgesKey);
}

}  // namespace nappaw
