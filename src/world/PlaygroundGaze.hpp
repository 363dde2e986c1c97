#pragma once
// Values of the pet's gaze: the side it wants to turn to, and its screen in the desktop's
// own coordinates. (JellyFrame is what the gaze pose is drawn with.)
#include "base/Geometry.hpp"
#include "characters/JellyFrame.hpp"

namespace nappaw {

// The side a pointer has been on since `since` (uptime seconds).
struct GazeTurnCandidate {
    bool left = false;
    double since = 0;
    friend bool operator==(const GazeTurnCandidate&, const GazeTurnCandidate&) = default;
};

// The pet's screen and its visible part in desktop coordinates (X root space: origin at the
// top-left of the root window, y down), as window-landing checks and typing read them.
struct PlaygroundQuartzSpace {
    Rect quartzFullFrame;
    Rect quartzVisibleFrame;
    friend bool operator==(const PlaygroundQuartzSpace&, const PlaygroundQuartzSpace&) = default;
};

}  // namespace nappaw
