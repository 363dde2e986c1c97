#include "desktop/view/AnimatedValue.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nappaw {

namespace {

struct SpringTerms {
    double omega0;  // undamped angular frequency
    double zeta;
    double decay;   // zeta * omega0
    double omegaD;  // damped angular frequency (0 when not underdamped)
};

SpringTerms termsOf(SpringParameters p) {
    const double omega0 = 2 * std::numbers::pi / std::max(p.responseSeconds, 1e-3);
    const double zeta = std::max(p.dampingFraction, 0.0);
    const double omegaD = zeta < 1 ? omega0 * std::sqrt(1 - zeta * zeta) : 0;
    return {omega0, zeta, zeta * omega0, omegaD};
}

}  // namespace

SpringValue::SpringValue(SpringParameters parameters, double value) : parameters_(parameters), target_(value) {}

double SpringValue::offsetAt(double t) const {
    const SpringTerms s = termsOf(parameters_);
    const double a = offset0_;
    if (s.zeta < 1) {
        const double b = (velocity0_ + s.decay * a) / s.omegaD;
        return std::exp(-s.decay * t) * (a * std::cos(s.omegaD * t) + b * std::sin(s.omegaD * t));
    }
    // Critically damped (and stiffer): the same without the swing.
    return (a + (velocity0_ + s.omega0 * a) * t) * std::exp(-s.omega0 * t);
}

double SpringValue::velocityAt(double t) const {
    const SpringTerms s = termsOf(parameters_);
    const double a = offset0_;
    if (s.zeta < 1) {
        const double b = (velocity0_ + s.decay * a) / s.omegaD;
        const double c = std::cos(s.omegaD * t);
        const double sn = std::sin(s.omegaD * t);
        return std::exp(-s.decay * t) * ((-s.decay * a + s.omegaD * b) * c + (-s.decay * b - s.omegaD * a) * sn);
    }
    const double k = velocity0_ + s.omega0 * a;
    return (k - s.omega0 * (a + k * t)) * std::exp(-s.omega0 * t);
}

void SpringValue::setTarget(double target, double now) {
    if (target == target_) return;
    const double t = std::max(0.0, now - start_);
    const bool moving = isMoving(now);
    const double value = moving ? target_ + offsetAt(t) : target_;
    velocity0_ = moving ? velocityAt(t) : 0;
    offset0_ = value - target;
    target_ = target;
    start_ = now;
    // At rest once the swing's envelope stays within the rest distance.
    const SpringTerms s = termsOf(parameters_);
    double amplitude = std::abs(offset0_);
    double decay = s.omega0;
    if (s.zeta < 1) {
        const double b = (velocity0_ + s.decay * offset0_) / s.omegaD;
        amplitude = std::hypot(offset0_, b);
        decay = s.decay;
    } else {
        // The critically damped term (a + k t) e^(-w t) stays below (|a| + |k| / w) e^(-w t / 2).
        amplitude = std::abs(offset0_) + std::abs(velocity0_ + s.omega0 * offset0_) / s.omega0;
        decay = s.omega0 / 2;
    }
    restAt_ = amplitude > kRestDistance && decay > 0 ? now + std::log(amplitude / kRestDistance) / decay : now;
}

void SpringValue::snap(double value) {
    target_ = value;
    offset0_ = 0;
    velocity0_ = 0;
    restAt_ = 0;
}

double SpringValue::value(double now) const {
    if (!isMoving(now)) return target_;
    return target_ + offsetAt(std::max(0.0, now - start_));
}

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
    double lo = 0, hi = 1, s = x;
    for (int i = 0; i < 40; ++i) {
        s = (lo + hi) / 2;
        if (bezier(s, p1x, p2x) < x) lo = s; else hi = s;
    }
    return bezier(s, 0.0, 1.0);
}

void EasedValue::setTarget(double target, double now) {
    if (target == to_) return;
    from_ = value(now);
    to_ = target;
    start_ = now;
}

void EasedValue::snap(double value) {
    from_ = value;
    to_ = value;
}

double EasedValue::value(double now) const {
    if (!isMoving(now)) return to_;
    const double share = duration_ > 0 ? (now - start_) / duration_ : 1;
    return from_ + (to_ - from_) * easeInOut(share);
}

}  // namespace nappaw
