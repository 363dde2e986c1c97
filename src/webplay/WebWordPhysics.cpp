#include "webplay/WebWordPhysics.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nappaw {

namespace {

// +1 for 0 and above, -1 below (NaN: -1).
double wordDirectionSign(double directionX) { return directionX >= 0 ? 1.0 : -1.0; }

// Negative or NaN elapsed times count as the start.
double wordElapsedFromStart(double elapsed) { return elapsed > 0 ? elapsed : 0; }

double wordRestoreDelay(double restoreDelay) {
    if (std::isnan(restoreDelay)) return WebWordDropPhysics::kMostRestoreDelay;
    return std::clamp(restoreDelay, WebWordDropPhysics::kLeastRestoreDelay, WebWordDropPhysics::kMostRestoreDelay);
}

}  // namespace

namespace WebWordDropPhysics {

WebWordDropSample sample(double elapsed, double directionX, double bounceDropY, double restoreDelay) {
    const double t = wordElapsedFromStart(elapsed);
    const double d = wordDirectionSign(directionX);
    WebWordDropSample out;

    if (t <= kSlideSeconds) {
        const double e = std::pow(1 - t / kSlideSeconds, kSlideEaseExponent);
        out.offsetX = kSlideDistance * d * (1 - e);
        out.angleDegrees = kSlideTiltDegrees * d * (1 - e);
        return out;
    }

    if (t <= kFallEndSeconds) {
        const double s = t - kSlideSeconds;
        const double h = std::isnan(bounceDropY) ? kLeastDropHeight : std::max(bounceDropY, kLeastDropHeight);
        const double halfGravity = kGravity / 2;
        const double fallTime = std::sqrt(2 * h / kGravity);
        out.offsetX = d * (kSlideDistance + kDriftSpeed * s);
        if (s <= fallTime) {
            out.offsetY = halfGravity * s * s;
            out.angleDegrees = d * std::min(22 * s + 4, 14.0);
        } else {
            // Leaves the landing line upwards at a share of the impact speed and falls back.
            const double u = s - fallTime;
            out.offsetY = h - kBounceFactor * kGravity * fallTime * u + halfGravity * u * u;
            out.angleDegrees = d * std::min(18 * u + 10, 18.0);
        }
        out.opacity = s <= kFadeOutStart ? 1.0 : std::max(1 - (s - kFadeOutStart) / kFadeOutSeconds, 0.0);
        return out;
    }

    // Back at its place, invisible under the cover patch until the restore fades it in.
    const double restoreAt = wordRestoreDelay(restoreDelay) + kFallEndSeconds;
    if (t < restoreAt) {
        out.opacity = 0;
        out.coverOpacity = 1;
    } else if (t < restoreAt + kFadeInSeconds) {
        out.opacity = (t - restoreAt) / kFadeInSeconds;
        out.coverOpacity = std::max(1 - out.opacity, 0.0);
    } else {
        out.opacity = 1;
        out.coverOpacity = 0;
        out.isDone = true;
    }
    return out;
}

double totalDuration(double restoreDelay) {
    return wordRestoreDelay(restoreDelay) + kFallEndSeconds + kFadeInSeconds;
}

double totalDuration(double leadSeconds, double restoreDelay, double trailSeconds) {
    // NaN lead or trail count as none.
    const double lead = leadSeconds > 0 ? leadSeconds : 0;
    const double trail = trailSeconds > 0 ? trailSeconds : 0;
    return lead + totalDuration(restoreDelay) + trail;
}

}  // namespace WebWordDropPhysics

namespace WebWordSwatPhysics {

WebWordSwatSample sample(double elapsed, double directionX, double intensity) {
    WebWordSwatSample out;
    if (elapsed >= kSwatSeconds) {
        out.isDone = true;
        return out;
    }
    const double t = wordElapsedFromStart(elapsed);
    const double d = wordDirectionSign(directionX);
    const double k = std::isnan(intensity) ? kLeastIntensity : std::clamp(intensity, kLeastIntensity, kMostIntensity);
    const double u = t / kSwatSeconds;
    const double a = (1 - u) * std::exp(-kDecayRate * u);
    const double w = std::sin(kHalfWaves * std::numbers::pi * u);
    out.offsetX = kSwayX * d * k * a * w;
    out.offsetY = kSwayY * k * a * std::abs(w);
    double angle = d * kMostTiltDegrees * k * a * w;
    if (w < 0) angle *= kBackswingTiltFactor;
    out.angleDegrees = std::clamp(angle, -kMostTiltDegrees, kMostTiltDegrees);
    return out;
}

double comboIntensity(int swatIndex) { return std::min(0.72 + 0.14 * std::max(swatIndex, 0), kMostIntensity); }

double totalDuration(int swatCount) {
    const int n = std::min(std::max(swatCount, 1), kMostComboSwats);
    return kSwatSeconds + kComboSpacingSeconds * (n - 1);
}

}  // namespace WebWordSwatPhysics

}  // namespace nappaw
