/*
 * Evaluates a damped spring from elapsed time alone, with no stepping, so a skipped frame costs no
 * accuracy. traySpringOffset gives the travel still left, TraySpring turns it into progress and a
 * settled test, and TrayAnimatedValue maps that progress between two numbers. The same uptime
 * clock has to feed setTarget, valueAt and isMoving.
 */
#include "menubar/popover/TraySpring.hpp"

#include <cmath>
#include <numbers>

namespace nappaw {

namespace {
// Travel left, as a fraction of the whole, below which a spring counts as at rest.
constexpr double kTraySpringRestFraction = 0.001;
// A spring never runs longer than this (guards a damping of 0 from animating forever).
constexpr double kTraySpringMaxSeconds = 4.0;

// Offset from the target (fraction of the travel) and its envelope.
double traySpringOffset(const TraySpring& s, double t, double* envelope) {
    const double omega = 2 * std::numbers::pi / std::max(s.responseSeconds, 1e-3);
    const double zeta = std::max(s.dampingFraction, 0.0);
    if (zeta < 1) {
        const double omegaD = omega * std::sqrt(1 - zeta * zeta);
        const double decay = std::exp(-zeta * omega * t);
        const double k = zeta * omega / omegaD;
        // Amplitude of the cosine and sine together. Testing the bare offset would report rest at
        // each crossing of the target; for 0.32 s and 0.55 this bound falls under 0.001 after
        // about 0.66 s.
        if (envelope) *envelope = decay * std::sqrt(1 + k * k);
        return decay * (std::cos(omegaD * t) + k * std::sin(omegaD * t));
    }
    if (zeta == 1) {
        const double v = std::exp(-omega * t) * (1 + omega * t);
        if (envelope) *envelope = v;
        return v;
    }
    const double root = omega * std::sqrt(zeta * zeta - 1);
    const double r1 = -zeta * omega + root;
    const double r2 = -zeta * omega - root;
    // x(0) = 1, x'(0) = 0.
    const double c1 = -r2 / (r1 - r2);
    // The two weights add up to 1 and their slopes cancel at t = 0, which gives the start at rest.
    const double c2 = r1 / (r1 - r2);
    const double v = c1 * std::exp(r1 * t) + c2 * std::exp(r2 * t);
    if (envelope) *envelope = std::abs(v);
    return v;
}
}  // namespace

double TraySpring::progress(double t) const {
    if (t <= 0) return 0;
    if (t >= kTraySpringMaxSeconds) return 1;
    return 1 - traySpringOffset(*this, t, nullptr);
}

bool TraySpring::settled(double t) const {
    if (t <= 0) return false;
    if (t >= kTraySpringMaxSeconds) return true;
    double envelope = 1;
    traySpringOffset(*this, t, &envelope);
    return envelope < kTraySpringRestFraction;
}

double TrayAnimatedValue::valueAt(double uptime) const {
    if (!animated_) return to_;
    const double t = uptime - startUptime_;
    if (spring_.settled(t)) return to_;
    return from_ + (to_ - from_) * spring_.progress(t);
}

bool TrayAnimatedValue::isMoving(double uptime) const {
    return animated_ && from_ != to_ && !spring_.settled(uptime - startUptime_);
}

void TrayAnimatedValue::setTarget(double target, double uptime, const TraySpring* spring) {
    if (!spring) {
        from_ = to_ = target;
        animated_ = false;
        return;
    }
    // Reads the old motion, so it must come before the fields below are overwritten. A retarget
    // midway keeps the position but starts again from zero speed.
    from_ = valueAt(uptime);
    to_ = target;
    startUptime_ = uptime;
    spring_ = *spring;
    animated_ = true;
}

Rect trayInterpolatedFrame(const Rect& from, const Rect& to, double p) {
    const auto mix = [p](double a, double b) { return a + (b - a) * p; };
    return Rect(mix(from.minX(), to.minX()), mix(from.minY(), to.minY()),
                std::max(0.0, mix(from.width(), to.width())), std::max(0.0, mix(from.height(), to.height())));
}

}  // namespace nappaw
