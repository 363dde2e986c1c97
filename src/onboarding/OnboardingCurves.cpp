/*
 * Turns wall-clock milliseconds into small offsets and tilts: the time is reduced to a phase
 * within the beat, and a half-sine envelope scales a faster sine so each burst starts and ends at
 * rest. Nothing is stored between calls.
 */
#include "onboarding/OnboardingCurves.hpp"

#include <cmath>
#include <numbers>

#include "wellness/ReferenceDate.hpp"

namespace nappaw {

double onboardingWigglePhase(std::int64_t epochMillis) {
    return std::fmod(secondsSinceReferenceDate(epochMillis), kOnboardingWigglePeriodSeconds);
}

SealedBoxKnock sealedBoxKnockAtPhase(double t) {
    // The negated test also catches NaN and the negative phases that fmod gives for times before
    // 2001.
    if (!(t >= 0) || t >= 0.56) return {};
    constexpr double pi = std::numbers::pi;
    const double e = std::sin(pi * t / 0.56);
    const double a = std::sin(2 * pi * 5.2 * t);
    const double b = std::abs(std::sin(2 * pi * 2.6 * t));
    // At t = 0.28 the envelope peaks at 1, giving about dx 1.4, dy -2.2 and angle 0.9.
    return {5.0 * a * e, -2.2 * b * e, 3.2 * a * e};
}

SealedBoxKnock sealedBoxKnock(std::int64_t epochMillis) {
    return sealedBoxKnockAtPhase(onboardingWigglePhase(epochMillis));
}

MiniWindowShake miniWindowShakeAtPhase(double t, bool perched) {
    if (!(t >= 0) || t >= 0.6) return {};
    constexpr double pi = std::numbers::pi;
    const double e = std::sin(pi * t / 0.6);
    const double s = std::sin(2 * pi * 2.8 * t);
    const double points = perched ? 6.5 : 4.0;
    const double degrees = perched ? 1.1 : 0.7;
    return {points * s * e, degrees * s * e};
}

MiniWindowShake miniWindowShake(std::int64_t epochMillis, bool perched) {
    return miniWindowShakeAtPhase(onboardingWigglePhase(epochMillis), perched);
}

}  // namespace nappaw
