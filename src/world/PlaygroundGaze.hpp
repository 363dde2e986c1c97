#pragma once
// Values of the pet's gaze: where it looks, the side it wants to turn to, and its screen in
// the desktop's own coordinates (PlaygroundQuartzSpace). (JellyFrame is what the gaze pose is
// drawn with.)
#include "base/Geometry.hpp"
#include "characters/JellyFrame.hpp"
#include "windows/PlaygroundQuartzSpace.hpp"  // the pet's screen in desktop coordinates

namespace nappaw {

// Where the pet looks, normalised to its screen (0, 0: straight ahead).
struct PetCursorGaze {
    double normalizedX = 0;
    double normalizedY = 0;
    friend bool operator==(const PetCursorGaze&, const PetCursorGaze&) = default;
};

// The side a pointer has been on since `since` (uptime seconds).
struct GazeTurnCandidate {
    bool left = false;
    double since = 0;
    friend bool operator==(const GazeTurnCandidate&, const GazeTurnCandidate&) = default;
};

}  // namespace nappaw
