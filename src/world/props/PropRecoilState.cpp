/*
 * Turns a touch into a short sink and tilt: a builder scales limited strength and direction into
 * an impulse, and each step samples one envelope for both values until the duration runs out.
 */
#include "world/props/PropRecoilState.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nappaw {

namespace {

// Strength within its builder's limits; not a number is the lower limit.
double limitedStrength(double strength, double lo, double hi) {
    // The check comes first because clamp would pass not-a-number through.
    return std::isnan(strength) ? lo : std::clamp(strength, lo, hi);
}

// Not a number points nowhere.
double limitedDirection(double direction) { return std::isnan(direction) ? 0 : std::clamp(direction, -1.0, 1.0); }

}  // namespace

PropRecoilState::Impulse PropRecoilState::Impulse::treeTap(double strength, double direction) {
    const double s = limitedStrength(strength, 0.35, 1.35);
    const double d = limitedDirection(direction);
    return {.amplitudeY = 2.3 * s, .amplitudeTiltDegrees = 0.65 * d * s, .duration = 0.3, .elapsed = 0};
}

PropRecoilState::Impulse PropRecoilState::Impulse::ballHit(double strength, double direction) {
    const double s = limitedStrength(strength, 0.25, 0.9);
    const double d = limitedDirection(direction);
    return {.amplitudeY = 1.35 * s, .amplitudeTiltDegrees = 0.42 * d * s, .duration = 0.22, .elapsed = 0};
}

double PropRecoilState::envelope(double r) {
    // Divided by 0.445, the shape's peak, so the envelope peaks near 1.
    const double e = std::sin(std::numbers::pi * std::min(1.35 * r, 1.0)) * std::exp(-3.4 * r) * 2.247191011235955;
    // Capping the sine's argument at pi keeps it from swinging negative after r = 0.74.
    return std::clamp(e, 0.0, 1.0);
}

bool PropRecoilState::step(double dt) {
    if (!impulse) {
        sinkY = 0;
        tiltDegrees = 0;
        return false;
    }
    const double t = dt >= 0 ? impulse->elapsed + dt : impulse->elapsed;
    // A 0.3 s tap is flat from about 0.22 s, yet step returns true until 0.3 s.
    if (t >= impulse->duration) {
        impulse.reset();
        sinkY = 0;
        tiltDegrees = 0;
        return false;
    }
    const double e = envelope(t / impulse->duration);
    sinkY = impulse->amplitudeY * e;
    tiltDegrees = impulse->amplitudeTiltDegrees * e;
    impulse->elapsed = t;
    return true;
}

}  // namespace nappaw
