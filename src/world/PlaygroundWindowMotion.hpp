#pragma once
// The values of the pet's motion on other applications' windows that the world and the window
// families share: the jump, hang, climb and paw models (src/windows) and the holdable-top test.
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

}  // namespace nappaw
