/*
 * Simulates the pet hanging from a window's top edge while the window moves. begin seeds the
 * state, and each step derives the window's velocity from the change of its rectangle, smooths it
 * and feeds the meters for speed and shaking. The outcomes are tested in a fixed order: an
 * unusable perch, then being thrown off, then a window still long enough to climb or let go;
 * otherwise the pose for this frame is returned. The meters and the swing carry over from step to
 * step, so one simulator must see the frames of one hang in order.
 */
#include "windows/WindowHangSimulator.hpp"

#include <algorithm>
#include <cmath>

namespace nappaw {

namespace {
constexpr double kHangMinStepSeconds = 1.0 / 240;   // a step shorter than a fast display's frame
constexpr double kHangMaxStepSeconds = 0.05;        // a stalled frame must not fling the pet
constexpr double kHangVelocitySmoothingSeconds = 0.034;
constexpr double kHangHighSpeed = 1360;             // pt/s: a fling, raw and smoothed
constexpr double kHangHighSpeedThrowSeconds = 0.045;
constexpr double kHangReversalSpeed = 260;
constexpr double kHangJoltDelta = 680;
constexpr double kHangFastMoveSpeed = 920;
constexpr double kHangJerkLimit = 5600;
constexpr double kHangShakeEnergyLimit = 1;
constexpr double kHangDropSeconds = 0.11;           // from the edge to the full hang
constexpr double kHangStillSpeed = 20;
constexpr double kHangStillSeconds = 0.36;          // this long still and the pet climbs
constexpr double kHangHeadroomBodies = 0.86;        // window top below the canvas top to hold on
constexpr double kHangMaxCalmHangSeconds = 6.5;
constexpr double kHangMaxCalmPeakEnergy = 0.74;
constexpr double kHangMaxReleaseSpeed = 880;
constexpr double kHangMaxLagPt = 6;
constexpr double kHangFacingSpeed = 95;
constexpr double kHangRecentVelocityLimit = 2400;
constexpr double kHangMinRecentStepSeconds = 1.0 / 120;
constexpr double kHangNoFrameSeconds = 0.001;

double hangLength(Point v) { return std::hypot(v.x, v.y); }

Point hangLimitedRelease(Point smoothed) {
    // A smoothed speed of 3000 pt/s sideways gives 1020, which is then cut to 880 with its
    // direction kept.
    Point v{smoothed.x * 0.34, smoothed.y * 0.28};
    const double len = hangLength(v);
    if (len > kHangMaxReleaseSpeed) v = {v.x / len * kHangMaxReleaseSpeed, v.y / len * kHangMaxReleaseSpeed};
    return v;
}

double hangClampScale(double f) { return std::clamp(f, 0.925, 1.075); }
}  // namespace

Point WindowHangSimulator::recentWindowVelocity(Point windowDelta, double dt) {
    // Written as a negated "greater than" so that a NaN dt is turned away too.
    if (!(dt > kHangNoFrameSeconds) || !std::isfinite(dt) || !std::isfinite(windowDelta.x) ||
        !std::isfinite(windowDelta.y))
        return {};
    // Keeps a very short frame from inflating the speed: 10 pt in 0.002 s counts as 10 * 120 =
    // 1200 pt/s, not 5000.
    const double t = std::max(dt, kHangMinRecentStepSeconds);
    return {std::clamp(windowDelta.x / t, -kHangRecentVelocityLimit, kHangRecentVelocityLimit),
            std::clamp(windowDelta.y / t, -kHangRecentVelocityLimit, kHangRecentVelocityLimit)};
}

WindowHangSimulator WindowHangSimulator::begin(const WindowPerchAnchor& anchor, bool fullyDropped,
                                               Point windowVelocity) {
    WindowHangSimulator sim;
    sim.anchor = anchor;
    sim.dropProgress = fullyDropped ? 1 : 0;
    sim.smoothedVelocity = windowVelocity;
    // The first step measures its move from here; an unset rectangle would look like a huge jump
    // and could throw the pet off.
    sim.lastSampledRect = anchor.windowRect;
    return sim;
}

WindowHangStepResult WindowHangSimulator::step(bool reduceMotion, double dt, const Rect& windowRect,
                                               double petSizePt, double spaceWidth, double spaceHeight) {
    // All timers below add up this bounded step, so they count simulated time, which lags behind
    // the clock after a stall.
    const double m = std::isfinite(dt) ? std::clamp(dt, kHangMinStepSeconds, kHangMaxStepSeconds) : kHangMinStepSeconds;
    totalHangDuration += m;

    const Rect previous = lastSampledRect;
    lastSampledRect = windowRect;
    anchor.windowRect = windowRect;
    anchor.clampAnchorOffset(petSizePt);
    // Runs before the velocity is updated, so the move that made the perch unusable does not feed
    // into the release speed.
    if (!anchor.isUsable(petSizePt, spaceWidth, spaceHeight))
        return {WindowHangStepResult::Fall{hangLimitedRelease(smoothedVelocity), false}};

    const double moveX = windowRect.minX() - previous.minX();
    const Point v{moveX / m, (windowRect.minY() - previous.minY()) / m};
    const Point s0 = smoothedVelocity;
    // At 60 frames a second the smoothed value closes about half the gap (0.0167 / 0.034); from
    // 0.034 s upwards it equals the raw one.
    const double blend = std::min(m / kHangVelocitySmoothingSeconds, 1.0);
    smoothedVelocity = {s0.x + blend * (v.x - s0.x), s0.y + blend * (v.y - s0.y)};
    const Point s = smoothedVelocity;
    const double speedRaw = hangLength(v);
    const double speedSmoothed = hangLength(s);
    const double dsx = s.x - s0.x;
    const double dsy = s.y - s0.y;

    // Three fast frames at 60 per second add up to 0.05 s and pass the 0.045 s limit. A slower
    // frame drains the meter 2.5 times as fast as it fills, so scattered peaks do not add up.
    if (speedRaw >= kHangHighSpeed && speedSmoothed >= kHangHighSpeed)
        highSpeedDuration += m;
    else
        highSpeedDuration = std::max(0.0, highSpeedDuration - 2.5 * m);

    // Decays by elapsed time, whatever the frame rate: about a tenth is left after one second.
    shakeEnergy *= std::exp(-2.3 * m);
    // The new raw velocity is held against the smoothed one from before this step; a negative
    // product means the direction has turned.
    const bool horizontalReversal = std::abs(v.x) > kHangReversalSpeed && v.x * s0.x < 0;
    const bool verticalReversal = std::abs(v.y) > kHangReversalSpeed && v.y * s0.y < 0;
    if ((horizontalReversal && std::abs(dsx) > kHangJoltDelta) || (verticalReversal && std::abs(dsy) > kHangJoltDelta)) {
        // The branch needs a change above 680, so the gain is at least (680 - 620) / 1450 = 0.04.
        // The cap of 0.58 means that one reversal from zero cannot reach the limit of 1; it takes
        // at least two in quick succession.
        shakeEnergy += std::min((std::hypot(dsx, dsy) - 620) / 1450, 0.58);
    } else if (speedRaw > kHangFastMoveSpeed && speedSmoothed > kHangFastMoveSpeed &&
               std::hypot(dsx / m, dsy / m) > kHangJerkLimit) {
        shakeEnergy += 1.45 * m;
    }
    // Unlike shakeEnergy this never decays, so one rough moment still counts when the window later
    // comes to rest.
    peakShakeEnergy = std::max(peakShakeEnergy, shakeEnergy);

    // Called before the test below, where a short circuit would make the detector miss moves.
    const bool shaking = horizontalShakeDetector.ingest(totalHangDuration, moveX, m);
    if (highSpeedDuration >= kHangHighSpeedThrowSeconds || shakeEnergy >= kHangShakeEnergyLimit || shaking)
        return {WindowHangStepResult::Fall{hangLimitedRelease(smoothedVelocity), true}};

    dropProgress = std::min(1.0, dropProgress + m / kHangDropSeconds);

    if (reduceMotion) {
        swingAngle = 0;
        swingAngularVelocity = 0;
        horizontalLag = 0;
    } else {
        const double accelX = dsx / m;
        const double target = std::clamp(3.8e-4 * accelX + 0.0056 * s.x, -kMaxSwingDegrees, kMaxSwingDegrees);
        // A damped spring pulls the angle to its target. The speed is updated first and the angle
        // then uses the new speed, the steadier order for a spring.
        swingAngularVelocity += m * (-4.3 * swingAngularVelocity - 82 * (swingAngle - target));
        swingAngle = std::clamp(swingAngle + m * swingAngularVelocity, -kMaxSwingDegrees, kMaxSwingDegrees);
        // At the stop the swing bounces back, softened.
        if (std::abs(swingAngle) >= kMaxSwingDegrees && swingAngle * swingAngularVelocity > 0)
            swingAngularVelocity *= -0.35;
        // The pet trails against the motion: at 800 pt/s the offset reaches its full 6 pt.
        horizontalLag += (std::clamp(-0.0075 * s.x, -kHangMaxLagPt, kHangMaxLagPt) - horizontalLag) * std::min(18 * m, 1.0);
    }

    if (speedSmoothed < kHangStillSpeed) {
        stillDuration += m;
        if (stillDuration >= kHangStillSeconds) {
            // Climbing needs room above the window, a short hang and a calm one. If one of them
            // fails, the pet drops with no speed of its own.
            if (windowRect.minY() >= kHangHeadroomBodies * petSizePt && totalHangDuration < kHangMaxCalmHangSeconds &&
                peakShakeEnergy < kHangMaxCalmPeakEnergy)
                return {WindowHangStepResult::Climb{anchor}};
            return {WindowHangStepResult::Fall{Point{}, false}};
        }
    } else {
        // The still time must be unbroken; one faster frame starts it again.
        stillDuration = 0;
    }

    WindowHangStepResult::Hanging hanging;
    const double lo = 0.46 * petSizePt;
    const double hi = std::max(spaceWidth - 0.46 * petSizePt, lo);
    // Clamped before the lag is added as well as after. With lo at 46, an anchor at -20 and a lag
    // of 6 give 52; clamping only the sum would hide the lag.
    const double anchorX = std::min(hi, std::max(lo, windowRect.minX() + anchor.anchorOffsetX));
    // For a 100 pt pet the centre goes from 44 pt above the edge, its standing height, to 34 pt
    // below it at full drop.
    hanging.point = {std::min(hi, std::max(lo, anchorX + horizontalLag)),
                     windowRect.minY() - 0.44 * petSizePt + 0.78 * petSizePt * dropProgress};
    if (reduceMotion) {
        hanging.swingAngle = 0;
        hanging.scale = {1, 1};
    } else {
        double k = std::min(speedSmoothed / 900, 1.0) * 0.032 + 0.04 * dropProgress +
                   std::clamp(-3e-5 * s.y, -0.015, 0.02);
        // A full drop at rest gives k = 0.04, so the pet is 0.973 wide and 1.04 tall. The lower
        // bound keeps a slight stretch from the first frame.
        k = std::clamp(k, 0.02, 0.075);
        hanging.scale = {hangClampScale(1 - 0.68 * k), hangClampScale(1 + k)};
        hanging.swingAngle = swingAngle;
    }
    // Up to 95 pt/s either way the facing is not set here, so small jitters do not turn the pet.
    if (s.x < 0 && std::abs(s.x) > kHangFacingSpeed)
        hanging.facingLeft = true;
    else if (s.x > 0 && std::abs(s.x) > kHangFacingSpeed)
        hanging.facingLeft = false;
    return {hanging};
}

}  // namespace nappaw
