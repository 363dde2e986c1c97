/*
 * Eases a clip position towards the current head angles. Each update() replaces unusable input,
 * asks the clip for a target position, moves smoothedFrame part of the way there and returns the
 * rounded frame. The fractional position must survive between calls, because slow movement adds up
 * in it before the whole frame changes. setClip() decides whether that position still means
 * something for the new clip.
 */
#include "stretch/HeadFollowMapper.hpp"

#include <algorithm>
#include <cmath>

namespace nappaw {

namespace {

// Limits the jump after a pause: one timed step covers at most 1 - exp(-0.1 / 0.08), about 71 % of
// the remaining frame distance.
constexpr double kMapperMaxStepSeconds = 0.1;
constexpr double kFrameTimeConstantSeconds = 0.08;
constexpr double kLiftTimeConstantSeconds = 0.1;
constexpr double kMaxProceduralRollDeg = 4.0;

double mapperFiniteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }

double mapperTowards(double value, double target, double factor) { return value + (target - value) * factor; }

// The share of the remaining distance to cover in dt. It depends on elapsed time and not on the
// number of calls: towards a fixed target, two steps of 0.04 s cover as much as one of 0.08 s,
// about 63 % at a time constant of 0.08. A dt of 0 gives 1, which lands on the target at once.
double mapperFactorFor(double dt, double timeConstant) { return dt > 0 ? 1.0 - std::exp(-dt / timeConstant) : 1.0; }

}  // namespace

HeadFollowMapper::HeadFollowMapper(HeadFollowClipSpec spec) : clip(std::move(spec)) {
    smoothedFrame = clip.centerIndex();
}

void HeadFollowMapper::setClip(HeadFollowClipSpec spec) {
    // Both comparisons need the old clip, so they come before the move. A different frame count
    // restarts at the centre, since the old position would then show another pose. A change of the
    // angle limits alone keeps the position, and later updates ease it to its new target.
    const bool sameClip = spec.axis == clip.axis && spec.resourcePrefix == clip.resourcePrefix;
    const bool sameCount = spec.frameCount == clip.frameCount;
    clip = std::move(spec);
    if (sameClip && sameCount && std::isfinite(smoothedFrame)) {
        const double n = clip.frameCount;
        if (clip.axis == HeadFollowClipSpec::Axis::circle) {
            if (n <= 0) {
                smoothedFrame = 0;
            } else {
                smoothedFrame = std::fmod(smoothedFrame, n);
                if (smoothedFrame < 0) smoothedFrame += n;
            }
        } else {
            smoothedFrame = n - 1 < 0 ? 0 : std::clamp(smoothedFrame, 0.0, n - 1);
        }
        return;
    }
    smoothedFrame = clip.centerIndex();
}

int HeadFollowMapper::update(double yawDeg, double pitchDeg, double rollDeg, double dtSeconds) {
    double dt = std::isfinite(dtSeconds) && dtSeconds > 0 ? dtSeconds : 0.0;
    dt = std::min(dt, kMapperMaxStepSeconds);
    const double alpha = mapperFactorFor(dt, kFrameTimeConstantSeconds);
    // A non-finite angle counts as 0; a NaN let through would stick in the smoothed values, as
    // each step builds on the one before.
    const double yaw = mapperFiniteOrZero(yawDeg);
    const double pitch = mapperFiniteOrZero(pitchDeg);
    const double roll = mapperFiniteOrZero(rollDeg);
    if (!std::isfinite(smoothedFrame)) smoothedFrame = clip.centerIndex();

    const double last = std::max(0, clip.frameCount - 1);
    // Shared by the three axis clips. The clamp also brings in a smoothedFrame that was set from
    // outside, and last is at least 0 so that its bounds stay in order.
    const auto followAngle = [&](double angle) {
        const double target = clip.framePosition(angle);
        smoothedFrame = std::clamp(mapperTowards(smoothedFrame, target, alpha), 0.0, last);
    };
    const auto clampRoll = [](double v) { return std::clamp(v, -kMaxProceduralRollDeg, kMaxProceduralRollDeg); };

    switch (clip.axis) {
    case HeadFollowClipSpec::Axis::yaw:
        followAngle(yaw);
        // The frames follow yaw alone, so 16 % of the head's roll is passed on as the overlay: 20
        // degrees aim for 3.2, and from 25 degrees on the limit of 4 applies.
        proceduralRollDeg = mapperTowards(proceduralRollDeg, clampRoll(roll * 0.16), alpha);
        proceduralLift = mapperTowards(proceduralLift, 0, alpha);
        break;
    case HeadFollowClipSpec::Axis::pitch: {
        followAngle(pitch);
        proceduralRollDeg = mapperTowards(proceduralRollDeg, clampRoll(roll * 0.14), alpha);
        // The floor of 12 keeps the divisor above 0 and stops a small limit from making the lift
        // oversensitive. The upper limit scales both directions: at 20, a pitch of -10 aims for
        // -0.5.
        const double scale = std::isfinite(clip.maxAngleDeg) ? std::max(clip.maxAngleDeg, 12.0) : 12.0;
        const double lift = std::clamp(pitch / scale, -1.0, 1.0);
        proceduralLift = mapperTowards(proceduralLift, lift, mapperFactorFor(dt, kLiftTimeConstantSeconds));
        break;
    }
    case HeadFollowClipSpec::Axis::roll:
        followAngle(roll);
        // setClip() leaves the overlay values alone, so what a previous clip built up is eased out
        // here instead of vanishing in one step.
        proceduralRollDeg = mapperTowards(proceduralRollDeg, 0, alpha);
        proceduralLift = mapperTowards(proceduralLift, 0, alpha);
        break;
    case HeadFollowClipSpec::Axis::circle: {
        if (clip.frameCount < 2) {
            smoothedFrame = 0;
        } else {
            const double n = clip.frameCount;
            // The divisors weigh the two angles: 30 degrees of yaw with 20 of pitch point to 45
            // degrees, position 15 of 120.
            const double target = clip.circlePosition(yaw / 30.0, pitch / 20.0);
            double difference = target - smoothedFrame;
            // Takes the shorter way round. From 115 to 5 on 120 frames the difference of -110
            // becomes 10, so the picture passes through frame 0 instead of running back across the
            // clip.
            if (difference > n / 2) difference -= n;
            else if (difference < -n / 2) difference += n;
            smoothedFrame = std::fmod(smoothedFrame + difference * alpha, n);
            if (smoothedFrame < 0) smoothedFrame += n;
        }
        proceduralRollDeg = mapperTowards(proceduralRollDeg, 0, alpha);
        proceduralLift = mapperTowards(proceduralLift, 0, alpha);
        break;
    }
    }
    return clip.frameIndex(smoothedFrame);
}

}  // namespace nappaw
