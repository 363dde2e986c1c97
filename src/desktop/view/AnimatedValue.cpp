/*
 * Solves the ease curve by bisection, and restarts a retargeted ease from wherever it reads at
 * that instant.
 */
#include "desktop/view/AnimatedValue.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nappaw {

EasedValue::EasedValue(double durationSeconds, double value)
    : duration_(durationSeconds), from_(value), to_(value) {}

double EasedValue::easeInOut(double share) {
    if (share <= 0) return 0;
    if (share >= 1) return 1;
    const double x = share;
    // The cubic Bezier through (0, 0), (0.42, 0), (0.58, 1), (1, 1): find its parameter for x
    // (its x grows monotonically), then read y there.
    constexpr double p1x = 0.42, p2x = 0.58;
    auto bezier = [](double s, double a, double b) {
        const double u = 1 - s;
        return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
    };
    // Forty halvings narrow s to about 1e-12, so no convergence test is needed. For x = 0.5 the
    // search settles at s = 0.5, where y is also 0.5.
    double lo = 0, hi = 1, s = x;
    for (int i = 0; i < 40; ++i) {
        s = (lo + hi) / 2;
        if (bezier(s, p1x, p2x) < x) lo = s; else hi = s;
    }
    return bezier(s, 0.0, 1.0);
}

void EasedValue::setTarget(double target, double now) {
    if (target == to_) return;
    // Must come before to_ and start_ change, because value() reads both; otherwise the motion
    // would jump.
    from_ = value(now);
    to_ = target;
    start_ = now;
}

void EasedValue::snap(double value) {
    // Equal ends make isMoving() false whatever start_ holds.
    from_ = value;
    to_ = value;
}

double EasedValue::value(double now) const {
    if (!isMoving(now)) return to_;
    const double share = duration_ > 0 ? (now - start_) / duration_ : 1;
    return from_ + (to_ - from_) * easeInOut(share);
}

}  // namespace nappaw
