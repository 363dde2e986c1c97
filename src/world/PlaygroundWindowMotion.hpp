#pragma once
// The values of the pet's motion on other applications' windows that the world keeps: the
// jump, hang, climb and paw models (src/windows) and the prerecorded climb's timing.
#include <optional>

#include "base/Geometry.hpp"
#include "windows/DesktopIconStrollSession.hpp"
#include "windows/WindowClimbSimulator.hpp"
#include "windows/WindowHangSimulator.hpp"
#include "windows/WindowHorizontalShakeDetector.hpp"
#include "windows/WindowJumpArc.hpp"
#include "windows/WindowPawGesture.hpp"
#include "windows/WindowPerchAnchor.hpp"

namespace nappaw {

// A window holds the pet only while its top is usable and lies 0.86 bodies below the canvas
// top (the stroll's resize and the perch's upkeep after a canvas change ask).
inline bool isHoldableWindowTop(const WindowPerchAnchor& anchor, double petSize, Size canvas) {
    return anchor.isUsable(petSize, canvas.width, canvas.height) && anchor.windowRect.minY() >= 0.86 * petSize;
}

// A climb onto a window top played by a recorded clip (uptime seconds).
struct PlaygroundFlowWindowClimbState {
    WindowPerchAnchor anchor;
    Rect originWindowRect;
    Rect lastWindowRect;
    double startedAt = 0;
    std::optional<double> playbackStartedAt;  // first seen playing
    double duration = 0;                      // seconds the clip plays
    bool isV5StageClimb = false;              // the stage's "hang.climb", else the flow clip
    friend bool operator==(const PlaygroundFlowWindowClimbState&, const PlaygroundFlowWindowClimbState&) = default;
};

}  // namespace nappaw
