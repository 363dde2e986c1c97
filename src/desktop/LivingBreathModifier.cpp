/*
 * Computes breathing scales from a start time and the current time, with no timer of its own.
 * update must see each change of inputs: it picks a phase and records where the motion starts, and
 * the const methods then derive everything from that state. Times passed to all of them must come
 * from one clock.
 */
#include "desktop/LivingBreathModifier.hpp"

#include <algorithm>
#include <cmath>

namespace nappaw {

namespace {

// y of the cubic Bézier timing curve (0,0) (x1,y1) (x2,y2) (1,1) at progress x.
double bezierTiming(double x1, double y1, double x2, double y2, double x) {
    x = std::clamp(x, 0.0, 1.0);
    auto coord = [](double p1, double p2, double t) {
        const double mt = 1 - t;
        return 3 * mt * mt * t * p1 + 3 * mt * t * t * p2 + t * t * t;
    };
    // Bisects for the curve parameter whose x matches, then reads y there. This works because x
    // rises steadily with t when x1 and x2 lie in 0…1, as they do in both callers.
    double lo = 0, hi = 1, t = x;
    for (int i = 0; i < 40; ++i) {
        t = (lo + hi) / 2;
        if (coord(x1, x2, t) < x) lo = t;
        else hi = t;
    }
    return coord(y1, y2, t);
}

BreathScale lerp(BreathScale a, BreathScale b, double f) { return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f}; }

}  // namespace

double easeInOut(double u) { return bezierTiming(0.42, 0, 0.58, 1, u); }
double easeOut(double u) { return bezierTiming(0, 0, 0.58, 1, u); }

bool LivingBreathModifier::isActive(const Inputs& in) {
    return !in.paused && !in.reduceMotion && in.weight > kMinWeight;
}

std::string LivingBreathModifier::taskKey(const Inputs& in) {
    const bool active = isActive(in);
    // Weights 0.50 and 0.52 both give level 10, so such drift leaves the running loop, and its
    // amplitude, untouched.
    const long level = active ? std::lround(std::min(in.weight, 1.0) * 20) : 0;
    return std::string(active ? "true" : "false") + "-" + (in.isAsleep ? "true" : "false") + "-" +
           std::to_string(level);
}

void LivingBreathModifier::update(const Inputs& in, double awakeScale, double asleepScale, double now) {
    std::string key = taskKey(in);
    if (key == key_) return;
    // Must be read before the fields below change, since sample depends on them. It makes the new
    // motion start at the size now shown, without a jump.
    const BreathScale current = sample(now);
    key_ = std::move(key);
    from_ = current;
    startedAt_ = now;
    if (!isActive(in)) {
        phase_ = current == BreathScale{} ? Phase::still : Phase::easingBack;
        return;
    }
    phase_ = Phase::breathing;
    amplitudeY_ = (in.isAsleep ? asleepScale : awakeScale) * std::min(in.weight, 1.0);
    halfBreath_ = in.isAsleep ? kHalfBreathAsleepSeconds : kHalfBreathAwakeSeconds;
}

BreathScale LivingBreathModifier::sample(double now) const {
    const double elapsed = std::max(0.0, now - startedAt_);
    switch (phase_) {
        case Phase::still: return {};
        case Phase::easingBack:
            if (elapsed >= kEaseBackSeconds) return {};
            return lerp(from_, {}, easeOut(elapsed / kEaseBackSeconds));
        case Phase::breathing: {
            // Sign 1 is the tall, thin end and -1 the short, wide one. An amplitude of 0.02 gives
            // 0.992 by 1.02 and 1.008 by 0.98.
            auto target = [&](double sign) {
                return BreathScale{1 - kWidthShare * amplitudeY_ * sign, 1 + amplitudeY_ * sign};
            };
            const double d = halfBreath_;
            // The first step reaches the top of a breath in d, then each swing takes 2d.
            if (elapsed < d) return lerp(from_, target(1), easeInOut(elapsed / d));
            const double since = elapsed - d;
            // Even swings go down and odd ones up. Asleep, with d = 1.3, the top comes at 1.3 s,
            // the bottom at 3.9 s and the next top at 6.5 s.
            const auto swing = static_cast<long>(std::floor(since / (2 * d)));
            const double within = since - static_cast<double>(swing) * 2 * d;
            const double fromSign = swing % 2 == 0 ? 1 : -1;
            return lerp(target(fromSign), target(-fromSign), easeInOut(within / (2 * d)));
        }
    }
    return {};
}

BreathScale LivingBreathModifier::steppedSample(double now, double stepShare) const {
    const BreathScale exact = sample(now);
    if (!(stepShare > 0) || !std::isfinite(stepShare) || exact.y == 1) return exact;
    // With a step of 0.01, a height of 1.017 becomes 1.02 and the width 0.992.
    const double y = 1 + std::round((exact.y - 1) / stepShare) * stepShare;
    if (y == 1) return {};
    // Every phase keeps the width's share of the change, so the width follows the height.
    return {1 - kWidthShare * (y - 1), y};
}

std::optional<double> LivingBreathModifier::nextStepChange(double now, double stepShare, double resolution,
                                                           double horizon) const {
    if (!(resolution > 0) || !(horizon > 0)) return std::nullopt;
    const BreathScale current = steppedSample(now, stepShare);
    const auto steps = static_cast<long>(std::ceil(horizon / resolution));
    // Looks only at grid points, so the answer can be up to one resolution after the real change.
    // If nothing is animating, the first grid point is returned.
    for (long i = 1; i <= steps; ++i) {
        const double t = now + static_cast<double>(i) * resolution;
        if (steppedSample(t, stepShare) != current || !isAnimating(t)) return t;
    }
    return std::nullopt;
}

bool LivingBreathModifier::isAnimating(double now) const {
    switch (phase_) {
        case Phase::still: return false;
        case Phase::easingBack: return now - startedAt_ < kEaseBackSeconds;
        case Phase::breathing: return amplitudeY_ > 0;
    }
    return false;
}

}  // namespace nappaw
