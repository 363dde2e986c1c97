/*
 * Swings the tree's ball: kicks add speed and wake it, and each step applies damping and gravity,
 * bounces it off the stops and puts it back to sleep once it is nearly still.
 */
#include "world/props/TreeBallPendulumState.hpp"

#include <algorithm>
#include <cmath>

namespace nappaw {

namespace {

constexpr double kKickPerStrength = 1.65;
constexpr double kDamping = 1.85;      // per second
constexpr double kGravity = 32;
constexpr double kStopBounce = -0.45;  // the speed kept, reversed, off a stop
constexpr double kRestVelocity = 0.015;
constexpr double kRestAngle = 0.002;

}  // namespace

// A direction of 0 counts as positive. Strength 2 is held to 1.35 and adds about 2.23 rad/s; a NaN
// strength passes through the clamp and is dropped by the finite check.
void TreeBallPendulumState::kick(double strength, double direction) {
    const double s = std::clamp(strength, 0.25, 1.35);
    const double k = direction >= 0 ? kKickPerStrength * s : -kKickPerStrength * s;
    if (!std::isfinite(k) || !(std::abs(k) > 0.001)) return;
    angularVelocity = std::clamp(angularVelocity + k, -kMaxAngularVelocity, kMaxAngularVelocity);
    isActive = true;
}

bool TreeBallPendulumState::step(double dt) {
    if (!isActive) return false;
    // A negative or NaN time moves nothing but still reports a swinging ball, so the caller does
    // not take it for rest.
    if (!(dt >= 0)) return true;
    dt = std::min(dt, kMaxStepSeconds);
    if (dt == 0) return true;
    const double h = dt / kSubsteps;
    for (int i = 0; i < kSubsteps; ++i) {
        // The speed is updated first and the angle then uses the new speed, which keeps the swing
        // from gaining energy as a plain forward step would.
        angularVelocity += (-kDamping * angularVelocity - kGravity * std::sin(angleRadians)) * h;
        angleRadians += h * angularVelocity;
        if (angleRadians > kPositiveStopRadians) {
            angleRadians = kPositiveStopRadians;
            // Only a ball still moving outward is reversed: 4 rad/s into the stop becomes -1.8.
            if (angularVelocity > 0) angularVelocity *= kStopBounce;
        }
        if (angleRadians < kNegativeStopRadians) {
            angleRadians = kNegativeStopRadians;
            if (angularVelocity < 0) angularVelocity *= kStopBounce;
        }
    }
    // Both must be small: speed is near 0 at every turning point, and the angle is near 0 at every
    // pass through the middle.
    if (std::abs(angularVelocity) < kRestVelocity && std::abs(angleRadians) < kRestAngle) {
        angularVelocity = 0;
        angleRadians = 0;
        isActive = false;
        return false;
    }
    return true;
}

}  // namespace nappaw
