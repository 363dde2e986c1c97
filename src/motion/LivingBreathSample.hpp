#pragma once
// The breathing squash of the resting body: taller while narrower, slower while asleep.
#include <cstdint>
#include <optional>

namespace nappaw {

// Suppressed covers a paused pet and the system's reduce-motion setting.
enum class BreathMode : std::uint8_t { awake, asleep, suppressed };

struct LivingBreathSample {
    double scaleX = 1;
    double scaleY = 1;

    static const LivingBreathSample identity;

    // weight fades the breath in and out (0 … 1); amplitude defaults by the mode.
    static LivingBreathSample sample(double timeSeconds, double weight, BreathMode mode,
                                     std::optional<double> amplitude = std::nullopt);

    friend bool operator==(const LivingBreathSample&, const LivingBreathSample&) = default;
};

}  // namespace nappaw
