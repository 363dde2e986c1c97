#pragma once
// The slow breathing of a resting pet: an endless alternation of a taller-and-thinner and a
// shorter-and-wider body about its feet, deeper and slower asleep, scaled by how much the
// world wants it. A change of the task key (on/off, asleep, weight step of 1/20) starts a
// new loop from the current scales; switching off eases back to 1. Pure time arithmetic:
// the view asks for the scales at the uptime it paints.
#include <optional>
#include <string>

namespace nappaw {

struct BreathScale {
    double x = 1;
    double y = 1;
    friend bool operator==(const BreathScale&, const BreathScale&) = default;
};

class LivingBreathModifier {
public:
    struct Inputs {
        double weight = 0;  // 0…1; above 1 acts as 1
        bool isAsleep = false;
        bool paused = false;
        bool reduceMotion = false;
        friend bool operator==(const Inputs&, const Inputs&) = default;
    };

    // Below this weight the pet does not breathe.
    static constexpr double kMinWeight = 0.001;
    static constexpr double kHalfBreathAwakeSeconds = 25.0 / 42.0;
    static constexpr double kHalfBreathAsleepSeconds = 1.3;
    static constexpr double kEaseBackSeconds = 0.18;
    static constexpr double kWidthShare = 0.4;

    static bool isActive(const Inputs& in);
    // "<active>-<asleep>-<level>", level = round(min(weight, 1) × 20) while active, else 0.
    static std::string taskKey(const Inputs& in);

    // Takes the inputs at `now` with the tuning scales ("idleBreathAwakeScale",
    // "idleBreathAsleepScale"); a new key restarts the loop from the current scales.
    void update(const Inputs& in, double awakeScale, double asleepScale, double now);
    BreathScale sample(double now) const;
    // The scales at `now` rounded to whole steps of `stepShare` of the height (the width
    // keeping its share of the change), so a resting pet takes a few sizes per breath.
    BreathScale steppedSample(double now, double stepShare) const;
    // The first moment after `now`, on a grid of `resolution` seconds up to `horizon`
    // seconds ahead, whose stepped scales differ from those at `now` or at which the breath
    // has stopped; none within it.
    std::optional<double> nextStepChange(double now, double stepShare, double resolution, double horizon) const;
    // True while the scales change over time (breathing, or easing back to 1).
    bool isAnimating(double now) const;
    const std::string& key() const { return key_; }

private:
    enum class Phase { still, breathing, easingBack };

    Phase phase_ = Phase::still;
    std::string key_ = "false-false-0";
    double startedAt_ = 0;
    BreathScale from_;
    double amplitudeY_ = 0;
    double halfBreath_ = kHalfBreathAwakeSeconds;
};

// The standard ease-in-out and ease-out timing curves (cubic Béziers), u and result 0…1.
double easeInOut(double u);
double easeOut(double u);

}  // namespace nappaw
