/*
 * Maps head angles to frames of one clip. The builders join the frame data from FollowClipMeta
 * with an angle range; framePosition() or circlePosition() then gives a fractional position, and
 * frameIndex() rounds it to a frame within the clip. Keeping the position fractional lets a caller
 * smooth it between those two steps. Clips of fewer than two frames map to 0 throughout.
 */
#include "stretch/HeadFollowClipSpec.hpp"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace nappaw {

namespace {

// Smallest divisor used in the angle mapping, so a range of almost no width does not lead to a
// division by zero.
constexpr double kTinyAngleRange = 0.000001;
constexpr double kFollowPi = 3.141592653589793;

// A count below 2 becomes 1 and the centre is clamped into the clip, so a spec built here has a
// last index of at least 0 and a centre that exists.
HeadFollowClipSpec fromDescriptor(HeadFollowClipSpec::Axis axis, FollowClipMeta::ClipKind kind,
                                  FollowClipMeta::ClipSet set, double minDeg, double maxDeg) {
    const auto d = FollowClipMeta::descriptor(kind, set);
    HeadFollowClipSpec spec;
    spec.axis = axis;
    spec.resourcePrefix = d.resourcePrefix;
    spec.frameCount = d.frameCount < 2 ? 1 : d.frameCount;
    if (d.centerFrame) spec.centerFrame = std::clamp(*d.centerFrame, 0, spec.frameCount - 1);
    spec.minAngleDeg = minDeg;
    spec.maxAngleDeg = maxDeg;
    return spec;
}

// The finite test is there for infinity, which would pass the comparison with 0 and leave the clip
// without a usable range.
double positivePeakOr(double peak, double fallback) {
    return std::isfinite(peak) && peak > 0 ? peak : fallback;
}

// Works on the magnitude: pitch(set, -25, 15) and pitch(set, 25, -15) both give the range
// -25...15.
double pitchLimitOr(double limit, double fallback) {
    return std::isfinite(limit) && limit != 0 ? std::fabs(limit) : fallback;
}

}  // namespace

std::string_view rawValue(HeadFollowClipSpec::Axis axis) {
    switch (axis) {
    case HeadFollowClipSpec::Axis::yaw: return "yaw";
    case HeadFollowClipSpec::Axis::pitch: return "pitch";
    case HeadFollowClipSpec::Axis::roll: return "roll";
    case HeadFollowClipSpec::Axis::circle: return "circle";
    }
    return "yaw";
}

std::optional<HeadFollowClipSpec::Axis> followAxisFromRaw(std::string_view raw) {
    for (auto axis : HeadFollowClipSpec::allAxes)
        if (rawValue(axis) == raw) return axis;
    return std::nullopt;
}

void to_json(nlohmann::json& j, HeadFollowClipSpec::Axis axis) { j = std::string(rawValue(axis)); }

HeadFollowClipSpec HeadFollowClipSpec::yaw(FollowClipMeta::ClipSet set, double peakDeg) {
    const double peak = positivePeakOr(peakDeg, 30);
    return fromDescriptor(Axis::yaw, FollowClipMeta::ClipKind::yaw, set, -peak, peak);
}

HeadFollowClipSpec HeadFollowClipSpec::pitch(FollowClipMeta::ClipSet set, double downDeg, double upDeg) {
    return fromDescriptor(Axis::pitch, FollowClipMeta::ClipKind::pitch, set, -pitchLimitOr(downDeg, 20),
                          pitchLimitOr(upDeg, 20));
}

HeadFollowClipSpec HeadFollowClipSpec::roll(FollowClipMeta::ClipSet set, double peakDeg) {
    const double peak = positivePeakOr(peakDeg, 25);
    return fromDescriptor(Axis::roll, FollowClipMeta::ClipKind::roll, set, -peak, peak);
}

HeadFollowClipSpec HeadFollowClipSpec::circle(FollowClipMeta::ClipSet set) {
    // circlePosition() works from a direction and does not read these limits; framePosition()
    // would treat them as a plain linear range.
    return fromDescriptor(Axis::circle, FollowClipMeta::ClipKind::circle, set, 0, 360);
}

int HeadFollowClipSpec::centerIndex() const {
    // The fields are public, so even an explicit centre is normalised in case it lies outside the
    // clip. Without one, 91 frames give 91 / 2 = 45.
    const int raw = centerFrame ? *centerFrame : (axis == Axis::circle ? 0 : frameCount / 2);
    return normalizedFrameIndex(raw);
}

namespace {

// In 64 bits: a rounded position may lie far outside an int's range for a huge clip.
int normalizedIndex(const HeadFollowClipSpec& spec, std::int64_t index) {
    const std::int64_t n = spec.frameCount;
    if (n < 2) return 0;
    if (spec.axis == HeadFollowClipSpec::Axis::circle) {
        // The remainder keeps the sign of the index, hence the correction below: with 120 frames,
        // -1 stays -1 and becomes 119, while 120 becomes 0.
        const std::int64_t wrapped = index % n;
        return static_cast<int>(wrapped < 0 ? wrapped + n : wrapped);
    }
    return static_cast<int>(std::clamp<std::int64_t>(index, 0, n - 1));
}

}  // namespace

int HeadFollowClipSpec::normalizedFrameIndex(int index) const { return normalizedIndex(*this, index); }

double HeadFollowClipSpec::framePosition(double a) const {
    if (frameCount < 2) return 0;
    if (!std::isfinite(a)) return centerIndex();
    const double last = frameCount - 1;
    const double m = minAngleDeg;
    const double M = maxAngleDeg;
    // Both comparisons are strict because a limit at 0 would leave one side without width; such a
    // range takes the straight line further down.
    if (centerFrame && m < 0 && 0 < M) {
        const double c = *centerFrame;
        double position;
        if (a <= 0) {
            const double h = std::fabs(m) < kTinyAngleRange ? a / kTinyAngleRange : a / std::fabs(m);
            position = c + std::clamp(h, -1.0, 0.0) * c;
        } else {
            const double h = M < kTinyAngleRange ? a / kTinyAngleRange : a / M;
            position = c + std::min(h, 1.0) * (last - c);
        }
        return std::clamp(position, 0.0, last);
    }
    // The bounds are sorted because std::clamp requires the lower one not to exceed the upper.
    const double clamped = std::clamp(a, std::min(m, M), std::max(m, M));
    const double span = M - m < kTinyAngleRange ? kTinyAngleRange : M - m;
    return std::clamp((clamped - m) / span * last, 0.0, last);
}

// Passing x first puts 0 degrees along positive y, with the angle growing towards positive x. On
// 120 frames (0, 1) gives 0, (1, 0) gives 90 degrees and position 30, and (-1, 0) gives -90, then
// 270 degrees and position 90.
double HeadFollowClipSpec::circlePosition(double x, double y) const {
    if (frameCount < 2 || !std::isfinite(x) || !std::isfinite(y)) return 0;
    double angle = std::atan2(x, y) * 180.0 / kFollowPi;
    if (!std::isfinite(angle)) return 0;
    angle = std::fmod(angle, 360.0);
    if (angle < 0) angle += 360.0;
    const double n = frameCount;
    // Adding 360 to a tiny negative angle can round to exactly 360; the remainder turns that into
    // position 0 instead of N.
    double position = std::fmod(angle / 360.0 * n, n);
    if (position < 0) position += n;
    return position;
}

int HeadFollowClipSpec::frameIndex(double position) const {
    if (frameCount < 2) return 0;
    if (!std::isfinite(position)) return centerIndex();
    // Converting a double outside the 64-bit range is undefined, so the value is limited before
    // the cast. The bound is a whole number of turns, so a circle position beyond it lands on
    // frame 0.
    const double bound = static_cast<double>(frameCount) * 1024.0;
    const double rounded = std::round(std::clamp(position, -bound, bound));
    // Rounding can step past the last frame: on a circle of 120 frames, 119.6 becomes 120 and
    // wraps to 0, where an axis clip would clamp.
    return normalizedIndex(*this, static_cast<std::int64_t>(rounded));
}

}  // namespace nappaw
