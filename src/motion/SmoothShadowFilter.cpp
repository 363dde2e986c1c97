/*
 * Eases the stored shadow values towards each raw sample, with a blend that grows with elapsed
 * time. The stored values are both the previous output and the start of the next step, so calls
 * must follow the order of the samples.
 */
#include "motion/SmoothShadowFilter.hpp"

#include <algorithm>
#include <cmath>

namespace nappaw {

SmoothShadowFilter::Sample SmoothShadowFilter::update(double rawCenterX, double rawSpanWidth, double rawBottomY,
                                                      double elapsedSeconds, double smoothingFactor) {
    constexpr double kFramesPerSecond = 60;
    constexpr double kMinFrames = 0.1;
    constexpr double kMaxFrames = 6;
    if (!hasSample) {
        centerX = rawCenterX;
        spanWidth = rawSpanWidth;
        bottomY = rawBottomY;
        hasSample = true;
        return {centerX, spanWidth, bottomY};
    }
    const double factor = std::isnan(smoothingFactor) ? 1.0 : std::clamp(smoothingFactor, 0.01, 1.0);
    // A clock hiccup (not a number) must not poison the stored values: count it as the shortest step.
    const double frames =
        std::isnan(elapsedSeconds) ? kMinFrames : std::clamp(elapsedSeconds * kFramesPerSecond, kMinFrames, kMaxFrames);
    // With factor 0.22, two frames give 1 − 0.78² ≈ 0.39, the same as two single-frame steps
    // towards an unchanged target.
    const double blend = 1 - std::pow(1 - factor, frames);
    centerX += blend * (rawCenterX - centerX);
    spanWidth += blend * (rawSpanWidth - spanWidth);
    bottomY += blend * (rawBottomY - bottomY);
    return {centerX, spanWidth, bottomY};
}

}  // namespace nappaw
