#pragma once
// The still pet's blinking: now and then (sometimes twice in a row) it publishes the eye
// overlay pictures of one blink, which the root view lays over the pet's eyes.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "base/Published.hpp"
#include "base/RunLoop.hpp"

namespace nappaw {

class MacMotionParamsStore;
class RandomSource;

class PetIdleLife {
public:
    struct BlinkStep {
        std::optional<std::string_view> image;  // none: eyes drawn normally
        double holdSeconds;
    };
    static constexpr std::array<BlinkStep, 4> blinkSequence = {{
        {"Diz77V4ArtSitBlinkHalf", 0.040},
        {"Diz77V4ArtSitBlinkClosed", 0.090},
        {"Diz77V4ArtSitBlinkOpen", 0.060},
        {std::nullopt, 0.0},
    }};
    static constexpr double kDoubleBlinkChance = 0.2;
    static constexpr double kDoubleBlinkPauseSeconds = 0.18;
    // A blink may start this much after its wait, in the wake-up of another timer: the
    // resting clock ticks every tenth or, dozing, every sixth of a second. Its steps keep
    // their lengths.
    static constexpr double kBlinkStartShareSeconds = 1.0 / 6;

    // Waits are read from the tuning keys "idleBlinkMinSeconds" / "idleBlinkMaxSeconds"
    // before every wait; `random` is the system random source.
    PetIdleLife(RunLoop& loop, const MacMotionParamsStore& params, RandomSource& random);
    PetIdleLife(const PetIdleLife&) = delete;
    PetIdleLife& operator=(const PetIdleLife&) = delete;

    const Published<std::optional<std::string>>& blinkImage() const { return blinkImage_; }

    // On starts the blink loop unless it runs; off stops it and clears the overlay.
    void setBlinking(bool on);
    bool isBlinking() const { return phase_ != Phase::off; }

private:
    enum class Phase { off, waiting, blinking, doublePause };

    void waitForNextBlink();
    void startBlink(bool isSecond);
    void showStep(std::size_t index);
    void blinkEnded();

    RunLoop& loop_;
    const MacMotionParamsStore& params_;
    RandomSource& random_;
    Published<std::optional<std::string>> blinkImage_{std::nullopt};
    Phase phase_ = Phase::off;
    bool inSecondBlink_ = false;
    TimerHandle timer_;  // owned: releasing the object stops the loop
};

}  // namespace nappaw
