#pragma once
// One follow clip as the head-follow mapping sees it: which head angle drives it, its
// frames, and the angles its first and last frames show.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "stretch/FollowClipMeta.hpp"

namespace nappaw {

struct HeadFollowClipSpec {
    enum class Axis : std::uint8_t { yaw, pitch, roll, circle };
    static constexpr std::array<Axis, 4> allAxes{Axis::yaw, Axis::pitch, Axis::roll, Axis::circle};

    Axis axis = Axis::yaw;
    std::string resourcePrefix;
    int frameCount = 1;
    double minAngleDeg = 0;  // shown by frame 0
    double maxAngleDeg = 0;  // shown by the last frame
    std::optional<int> centerFrame;

    friend bool operator==(const HeadFollowClipSpec&, const HeadFollowClipSpec&) = default;

    // Builders from the clip table. A peak that is not a finite number above 0 falls back
    // to 30 (yaw) or 25 (roll); a pitch limit that is 0 or not finite to 20; the pitch
    // limits' signs do not matter.
    static HeadFollowClipSpec yaw(FollowClipMeta::ClipSet set, double peakDeg);
    static HeadFollowClipSpec pitch(FollowClipMeta::ClipSet set, double downDeg, double upDeg);
    static HeadFollowClipSpec roll(FollowClipMeta::ClipSet set, double peakDeg);
    static HeadFollowClipSpec circle(FollowClipMeta::ClipSet set);

    int lastIndex() const { return frameCount - 1; }
    // The neutral frame: centerFrame, else 0 for the circle and the middle otherwise.
    int centerIndex() const;
    // Wrapped for the circle, clamped otherwise; 0 for clips of fewer than 2 frames.
    int normalizedFrameIndex(int index) const;
    // Fractional position 0...N-1 for an angle; bends at the centre frame when the range
    // spans 0, so each side reaches its own end.
    double framePosition(double angleDeg) const;
    // Fractional position 0...N on the circle for a direction (atan2(x, y)).
    double circlePosition(double x, double y) const;
    // The whole frame for a position (halves away from zero), normalised.
    int frameIndex(double position) const;
};

std::string_view rawValue(HeadFollowClipSpec::Axis axis);
std::optional<HeadFollowClipSpec::Axis> followAxisFromRaw(std::string_view raw);
// Coded as the raw string.
void to_json(nlohmann::json& j, HeadFollowClipSpec::Axis axis);

}  // namespace nappaw
