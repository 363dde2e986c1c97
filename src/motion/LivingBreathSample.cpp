/*
 * Turns a clock time into two body scale factors from a single sine wave, giving the exact
 * identity when breathing is suppressed or its weight is negligible.
 */
#include "motion/LivingBreathSample.hpp"

#include <cmath>
#include <numbers>

#include "motion/SeamlessMotionDirector.hpp"

namespace nappaw {

const LivingBreathSample LivingBreathSample::identity{1, 1};

LivingBreathSample LivingBreathSample::sample(double timeSeconds, double weight, BreathMode mode,
                                              std::optional<double> amplitude) {
    constexpr double kNegligibleWeight = 0.001;
    if (mode == BreathMode::suppressed) return identity;
    // NaN and weights above 1 become full weight here, so only an ordered number reaches the
    // comparison below.
    if (std::isnan(weight) || weight >= 1) weight = 1;
    if (weight <= kNegligibleWeight) return identity;

    const bool asleep = mode == BreathMode::asleep;
    const double amp = amplitude.value_or(asleep ? SeamlessMotionConfig::breathAmplitudeAsleep
                                                 : SeamlessMotionConfig::breathAmplitudeAwake);
    const double frequency =
        asleep ? SeamlessMotionConfig::breathFrequencyAsleep : SeamlessMotionConfig::breathFrequencyAwake;
    const double s = std::sin(timeSeconds * 2 * std::numbers::pi * frequency);
    // Opposite signs: with weight 1, amplitude 0.02 and s = 1, scaleY is 1.02 while scaleX drops
    // below 1.
    return {1 - weight * SeamlessMotionConfig::breathWidthRatio * amp * s, 1 + weight * amp * s};
}

}  // namespace nappaw
