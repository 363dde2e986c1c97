/*
 * Plans a leap, then solves and samples the arc it flies. Planning settles the kind and the
 * waiting time; entering the air computes arc height and duration, which the pose and descent
 * queries read, so those need that step first. The lifts, the air offsets and the vault apex feed
 * the arc and have to be set before the air phase begins. The phase's elapsed time is read here
 * but not advanced.
 */
#include "clips/PetLeap.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/RandomSource.hpp"
#include "clips/ClipMath.hpp"
#include "motion/MacMotionParamsStore.hpp"

namespace nappaw {

namespace {

// Closer than this horizontally, a leap keeps its facing; higher than this, a target is up.
constexpr double kFacingDeadZonePt = 4;
constexpr double kUpThresholdPt = 4;
constexpr double kGravityPtPerS2 = 2600;
constexpr double kMaxHorizontalSpeedPtPerS = 900;

// Lets a minimum and maximum parameter be given in either order.
std::pair<double, double> ordered(double a, double b) { return a <= b ? std::pair{a, b} : std::pair{b, a}; }

}  // namespace

PetLeap PetLeap::plan(Point start, Point target, double bodyLength, std::optional<bool> goesUp, Sizing sizing,
                      bool defaultFacingLeft, const MacMotionParamsStore& params, RandomSource& random) {
    PetLeap leap;
    leap.start = start;
    leap.goesUp = goesUp.value_or(target.y < start.y - kUpThresholdPt);
    double rise = std::abs(target.y - start.y);
    // The limits compared below are in body lengths; a length under 1 is not divided by, which
    // also rules out zero.
    if (bodyLength >= 1) rise /= bodyLength;
    const bool smallOnly = sizing == Sizing::smallOnly;

    if (leap.goesUp) {
        leap.kind = smallOnly || rise <= params.value("jumpSmallMaxRiseBodies") ? Kind::smallUp : Kind::bigUp;
    } else {
        leap.kind = smallOnly || rise <= params.value("jumpStepDownMaxDropBodies") ? Kind::stepDown : Kind::down;
    }

    // Drawn before the kind is looked at, so each plan uses up one random number whichever branch
    // follows.
    const double u = random.nextUnit();
    if (leap.kind == Kind::bigUp) {
        leap.phase = Phase::look();
        leap.preJumpSeconds = params.bigJumpLookSeconds(rise, u);
    } else {
        leap.phase = Phase::pause();
        const auto [lo, hi] = ordered(params.value("jumpSmallPauseMinSeconds"), params.value("jumpSmallPauseMaxSeconds"));
        leap.preJumpSeconds = lo + (hi - lo) * u;
    }

    leap.facingLeft = std::abs(target.x - start.x) > kFacingDeadZonePt ? target.x < start.x : defaultFacingLeft;
    return leap;
}

// Keeps the relative place in the range: 1.5 s in a look range of 1 to 3 s is a quarter, which in
// a window range of 0.4 to 0.8 s becomes 0.5 s. A second call would rescale the already mapped
// value, so call it once per leap.
void PetLeap::rescaleLookForWindow(const MacMotionParamsStore& params) {
    if (kind != Kind::bigUp) return;
    const auto [lo, hi] = ordered(params.value("jumpBigLookMinSeconds"), params.value("jumpBigLookMaxSeconds"));
    // Equal limits would otherwise divide by zero.
    const double span = std::max(hi - lo, 0.01);
    const double t = clipmath::clampDouble((preJumpSeconds - lo) / span, 0, 1);
    const auto [wlo, whi] = ordered(params.value("jumpWindowLookMinSeconds"), params.value("jumpWindowLookMaxSeconds"));
    preJumpSeconds = wlo + (whi - wlo) * t;
}

void PetLeap::beginAir(double targetX, double targetY, double bodyLength, double ceilingY,
                       const MacMotionParamsStore& params) {
    const double y0 = start.y - liftAtTakeoff;
    const double y1 = targetY - liftAtLanding;
    const double top = std::min(y0, y1);

    double apexBodies = 0;
    switch (kind) {
        case Kind::smallUp: apexBodies = params.value("jumpSmallApexBodies"); break;
        case Kind::bigUp: apexBodies = params.value("jumpBigApexBodies"); break;
        case Kind::stepDown: apexBodies = 0.08; break;
        case Kind::down: apexBodies = 0; break;
    }
    double m = apexBodies * bodyLength;
    // A vault point can only raise the arc, not lower it.
    if (vaultApexY) m = std::max(m, top - *vaultApexY);

    const double room = std::max(top - ceilingY, 0.0);
    // The ceiling caps the rise, but all kinds except down keep at least 4 % of a body, even if
    // that passes the ceiling. With body 100, wanted rise 50 and room 20, the rise is 20; with no
    // room it is 4.
    const double rise = kind == Kind::down ? (m > room ? room : std::max(m, 0.0))
                                           : std::max(std::min(room, m), 0.04 * bodyLength);
    apexY = top - rise;

    // The height H of y(s) = y0 + q s − 4 H s (1 − s) whose highest point is apexY.
    const double p = y0 - apexY;
    const double q = y1 - y0;
    const double k = 16 * p + 8 * q;
    // The larger root of 16 H² − k H + q² = 0, which puts the peak inside the flight. A level leap
    // with p = 40 has k = 640 and H = 40. With p = 0 and q > 0, H is q / 4 and the path is y0 + q
    // s², a fall from rest. The max absorbs rounding below zero.
    arcHeight = (std::sqrt(std::max(k * k - 64 * q * q, 0.0)) + k) / 32;

    // Free fall from the peak plus the climb to it: 52 pt down takes 0.2 s and 117 pt up takes 0.3
    // s, so 0.5 s together.
    double seconds = std::sqrt(2 * std::max(y1 - apexY, 0.0) / kGravityPtPerS2);
    if (y0 - apexY >= 0) seconds += std::sqrt(2 * (y0 - apexY) / kGravityPtPerS2);
    const double horizontal = std::abs(targetX - airFootOffsetX - (start.x + airStartXOffset));
    seconds = std::max(seconds, horizontal / kMaxHorizontalSpeedPtPerS);
    const auto [lo, hi] = airSeconds(kind, params);
    // The kind's maximum has the last word, so a very wide leap can go faster than the horizontal
    // speed limit.
    airDuration = std::min(std::max(seconds, lo), hi);

    // Decided again because the target may differ from the planned one; inside the dead zone the
    // earlier facing stays.
    if (std::abs(targetX - start.x) > kFacingDeadZonePt) facingLeft = targetX < start.x;
    phase = Phase::air();
}

PetLeap::ArcPose PetLeap::arcPose(double t, double targetX, double targetY) const {
    const double x0 = start.x + airStartXOffset;
    const double x1 = targetX - airFootOffsetX;
    const double y0 = start.y - liftAtTakeoff;
    const double y1 = targetY - liftAtLanding;
    // Stretch peaks halfway, at scaleY 1.045 and scaleX 0.973, and is gone at both ends.
    const double r = 0.045 * std::sin(std::numbers::pi * t);
    ArcPose pose;
    pose.position = {x0 + (x1 - x0) * t, y0 + (y1 - y0) * t - 4 * arcHeight * t * (1 - t)};
    pose.scaleX = clipmath::clampDouble(1 - 0.6 * r, 0.925, 1.075);
    pose.scaleY = clipmath::clampDouble(1 + r, 0.925, 1.075);
    pose.tiltDegrees = -3.4 * std::cos(std::numbers::pi * t);
    pose.facingLeft = facingLeft;
    return pose;
}

bool PetLeap::isDescending(double targetY) const {
    if (phase.kind != Phase::Kind::air) return false;
    const double s = clipmath::clampDouble(phase.elapsed / std::max(airDuration, 0.05), 0, 1);
    const double y0 = start.y - liftAtTakeoff;
    const double y1 = targetY - liftAtLanding;
    // The sign of the arc's slope, with y growing downwards: on a level leap this turns true just
    // after s = 0.5.
    return (y1 - y0) > 4 * arcHeight * (1 - 2 * s);
}

std::pair<double, double> PetLeap::airSeconds(Kind kind, const MacMotionParamsStore& params) {
    switch (kind) {
        case Kind::smallUp:
            return ordered(params.value("jumpSmallAirMinSeconds"), params.value("jumpSmallAirMaxSeconds"));
        case Kind::bigUp: return ordered(params.value("jumpBigAirMinSeconds"), params.value("jumpBigAirMaxSeconds"));
        case Kind::stepDown: {
            const double most = std::max(params.value("jumpStepDownAirMaxSeconds"), 0.05);
            // The minimum gives way to a short maximum: 0.15 yields 0.15 to 0.15, while 0.3 yields
            // 0.22 to 0.3.
            return {std::min(most, 0.22), most};
        }
        case Kind::down: return {0.2, 0.75};
    }
    // Reached only by a value outside the enumerators.
    return {0.2, 0.75};
}

double PetLeap::easeLanding(double t) {
    // Progress outside the landing, or NaN, has no effect on the pose.
    if (std::isnan(t) || t < 0 || t >= 1) return 0;
    double v = 0;
    if (t <= 0.3) {
        const double s = t / 0.3;
        // Smoothstep, flat at both ends, so the two halves meet at 1 without a kink; t = 0.15 and
        // t = 0.65 both give 0.5.
        v = s * s * (3 - 2 * s);
    } else {
        const double s = (t - 0.3) / 0.7;
        v = 1 - s * s * (3 - 2 * s);
    }
    return std::clamp(v, 0.0, 1.0);
}

}  // namespace nappaw
