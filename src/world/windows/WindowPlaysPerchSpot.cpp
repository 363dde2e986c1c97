// Where the pet stands on a window top, and the panel's pointer test near the perched window.
#include <algorithm>

#include "world/PlaygroundActivity.hpp"
#include "world/WorldHub.hpp"
#include "world/windows/WindowPlays.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;

// On a window top the pet's centre stands this far (bodies) above the edge and stays this
// far inside the canvas sides.
constexpr double kPerchSpotStandAboveBodies = 0.44;
constexpr double kPerchSpotSideMarginBodies = 0.46;
// The pointer band around a perched window's top edge (points), and how long after a move of
// the window the whole panel stays interactive (seconds).
constexpr double kPerchSpotPointerBandSidePt = 24;
constexpr double kPerchSpotPointerBandAbovePt = 24;
constexpr double kPerchSpotPointerBandBelowPt = 64;
constexpr double kPerchSpotWindowMovedRecentlySeconds = 0.45;

}  // namespace

// MARK: - Geometry

Point WindowPlays::windowPerchSpot(const WindowPerchAnchor& anchor) const {
    const double s = hub_.petSize();
    const double lo = kPerchSpotSideMarginBodies * s;
    const double x = std::min(std::max(anchor.windowRect.minX() + anchor.anchorOffsetX, lo),
                              std::max(hub_.canvasSize().value().width - lo, lo));
    return {x, anchor.windowRect.minY() - kPerchSpotStandAboveBodies * s};
}

// MARK: - The panel's pointer test

bool WindowPlays::isNearPerchedWindowTop(double x, double y, double at) const {
    const K kind = hub_.activity().value().kind;
    if (kind == K::windowHanging || kind == K::windowClimbingUp || kind == K::jumpingToWindow) return true;
    const std::optional<WindowPerchAnchor>& perch = hub_.activeWindowPerch();
    if (!perch) return false;
    if (at - lastPerchedWindowMoveAt_ <= kPerchSpotWindowMovedRecentlySeconds) return true;
    const Rect r = perch->windowRect;
    return r.minX() - kPerchSpotPointerBandSidePt <= x && x <= r.maxX() + kPerchSpotPointerBandSidePt &&
           r.minY() - kPerchSpotPointerBandAbovePt <= y && y <= r.minY() + kPerchSpotPointerBandBelowPt;
}

}  // namespace nappaw
