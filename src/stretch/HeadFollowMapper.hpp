#pragma once
// Turns head angles into the follow clip's frame: a smoothed fractional position (time
// constant 0.08 s) plus a small procedural roll and lift drawn over the frame.
#include "stretch/HeadFollowClipSpec.hpp"

namespace nappaw {

struct HeadFollowMapper {
    HeadFollowClipSpec clip;
    double smoothedFrame = 0;
    double proceduralRollDeg = 0;  // -4...4
    double proceduralLift = 0;     // -1...1

    explicit HeadFollowMapper(HeadFollowClipSpec spec);

    // Switches clips. The same axis and prefix keep the position (brought into range);
    // another clip starts at its centre. The procedural values stay.
    void setClip(HeadFollowClipSpec spec);
    // One smoothing step; returns the frame to show. dt is capped at 0.1 s; 0 jumps.
    int update(double yawDeg, double pitchDeg, double rollDeg, double dtSeconds);
};

}  // namespace nappaw
