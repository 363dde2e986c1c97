#pragma once
// The idle wiggles of the onboarding's stage: the sealed box's knock and the mini window's
// shake. Both take their phase from the wall clock, a new knock or shake every 1.55 s on
// the same beat for every view, so they are pure functions of the time.
#include <cstdint>

#include "paper/PaperInk.hpp"

namespace nappaw {

struct SealedBoxKnock {
    double dx = 0;        // points
    double dy = 0;        // points, negative is upward
    double angle = 0;     // degrees
    friend constexpr bool operator==(const SealedBoxKnock&, const SealedBoxKnock&) = default;
};

struct MiniWindowShake {
    double dx = 0;     // points
    double angle = 0;  // degrees
    friend constexpr bool operator==(const MiniWindowShake&, const MiniWindowShake&) = default;
};

inline constexpr double kOnboardingWigglePeriodSeconds = 1.55;

// The phase within the 1.55 s beat of a wall-clock time (epoch milliseconds): the
// remainder of its seconds since 2001-01-01 00:00:00 UTC, negative before that date.
double onboardingWigglePhase(std::int64_t epochMillis);

// A 0.56 s knock at the start of every beat, still for the rest.
SealedBoxKnock sealedBoxKnockAtPhase(double t);
SealedBoxKnock sealedBoxKnock(std::int64_t epochMillis);

// A 0.6 s shake at the start of every beat; larger while the cat sits on the window.
MiniWindowShake miniWindowShakeAtPhase(double t, bool perched);
MiniWindowShake miniWindowShake(std::int64_t epochMillis, bool perched);

// The act panel's five pastels.
namespace OnboardingTints {
inline constexpr PaperColor mint = PaperInk::mint;        // 168, 224, 192
inline constexpr PaperColor peach = PaperInk::honey;      // 255, 213, 140
inline constexpr PaperColor lightBlue = PaperInk::sky;    // 180, 224, 247
inline constexpr PaperColor pink = PaperInk::pink;        // 255, 201, 211
inline constexpr PaperColor lavender = PaperInk::lavender;  // 218, 205, 247
}  // namespace OnboardingTints

}  // namespace nappaw
