/*
 * Moves a value toward a target along the exact curve of a damped spring instead of stepping it
 * frame by frame. setTarget stores the offset and velocity at the moment of aiming plus the time
 * of rest; value then evaluates the curve from those, so a reading does not depend on earlier
 * readings. From the rest time on, the target itself is returned.
 */
#include "paper/PaperSpring.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nappaw {

namespace {

struct PaperSpringTerms {
    double omega0;  // undamped angular frequency
    double zeta;    // damping ratio
    double decay;   // zeta * omega0
    double omegaD;  // damped angular frequency, 0 unless under-damped
};

PaperSpringTerms paperSpringTerms(const PaperSpringParameters& p) {
    // The floor keeps the division finite: a response of 0 counts as 1 ms, about 6283 radians per
    // second.
    const double omega0 = 2 * std::numbers::pi / std::max(p.responseSeconds, 1e-3);
    const double zeta = std::max(p.dampingFraction, 0.0);
    const double omegaD = zeta < 1 ? omega0 * std::sqrt(1 - zeta * zeta) : 0;
    return {omega0, zeta, zeta * omega0, omegaD};
}

}  // namespace

PaperSpringValue::PaperSpringValue(PaperSpringParameters parameters, double value)
    : parameters_(parameters), target_(value) {}

double PaperSpringValue::offsetAt(double elapsed) const {
    const PaperSpringTerms s = paperSpringTerms(parameters_);
    const double a = offset0_;
    if (s.zeta < 1) {
        // Chosen so that the slope at elapsed 0 equals velocity0_; without the decay term a
        // retarget in mid-swing would show a kink.
        const double b = (velocity0_ + s.decay * a) / s.omegaD;
        return std::exp(-s.decay * elapsed) * (a * std::cos(s.omegaD * elapsed) + b * std::sin(s.omegaD * elapsed));
    }
    // Critically damped or stiffer: treated as critical, the fastest approach without a swing.
    return (a + (velocity0_ + s.omega0 * a) * elapsed) * std::exp(-s.omega0 * elapsed);
}

double PaperSpringValue::velocityAt(double elapsed) const {
    const PaperSpringTerms s = paperSpringTerms(parameters_);
    const double a = offset0_;
    if (s.zeta < 1) {
        const double b = (velocity0_ + s.decay * a) / s.omegaD;
        const double c = std::cos(s.omegaD * elapsed);
        const double sn = std::sin(s.omegaD * elapsed);
        return std::exp(-s.decay * elapsed) * ((-s.decay * a + s.omegaD * b) * c + (-s.decay * b - s.omegaD * a) * sn);
    }
    const double k = velocity0_ + s.omega0 * a;
    return (k - s.omega0 * (a + k * elapsed)) * std::exp(-s.omega0 * elapsed);
}

double PaperSpringValue::value(double now) const {
    if (!isMoving(now)) return target_;
    return target_ + offsetAt(std::max(0.0, now - aimedAt_));
}

void PaperSpringValue::setTarget(double target, double now) {
    // An unchanged target leaves a running swing and its rest time alone.
    if (target == target_) return;
    const bool moving = isMoving(now);
    const double elapsed = std::max(0.0, now - aimedAt_);
    // Position and velocity are read from the old curve, so both come before offset0_, target_ and
    // aimedAt_ are overwritten.
    const double from = moving ? target_ + offsetAt(elapsed) : target_;
    velocity0_ = moving ? velocityAt(elapsed) : 0;
    offset0_ = from - target;
    target_ = target;
    aimedAt_ = now;
    // At rest once the envelope of the swing stays inside the rest distance.
    const PaperSpringTerms s = paperSpringTerms(parameters_);
    double amplitude = 0;
    double decay = 0;
    if (s.zeta < 1) {
        amplitude = std::hypot(offset0_, (velocity0_ + s.decay * offset0_) / s.omegaD);
        decay = s.decay;
    } else {
        // (a + k t) e^(-w t) stays below (|a| + |k| / w) e^(-w t / 2).
        amplitude = std::abs(offset0_) + std::abs(velocity0_ + s.omega0 * offset0_) / s.omega0;
        decay = s.omega0 / 2;
    }
    // Solves amplitude * e^(-decay * t) = kRestDistance for t: amplitude 1 with decay 10 rests
    // after ln(1000) / 10, about 0.69 s. Zero damping has no decay, so the value is at its target
    // at once.
    restAt_ = amplitude > kRestDistance && decay > 0 ? now + std::log(amplitude / kRestDistance) / decay : now;
}

void PaperSpringValue::snap(double value) {
    target_ = value;
    offset0_ = 0;
    velocity0_ = 0;
    restAt_ = 0;
}

}  // namespace nappaw
