/*
 * Answers through a chain of early exits, so the rectangles are not even asked for when the point
 * is outside or capture is forced.
 */
#include "desktop/shell/HitTestingHost.hpp"

#include <algorithm>

namespace nappaw {

bool HitTestingHost::takes(const PlaygroundHitProviders& providers, Point point, Size bounds, ViewYAxis axis) {
    if (!Rect(0, 0, bounds.width, bounds.height).contains(point)) return false;
    if (providers.forceCapture && providers.forceCapture()) return true;
    if (!providers.hitRects) return false;
    const std::vector<Rect> rects = providers.hitRects();
    if (rects.empty()) return false;
    // The providers speak top-left coordinates.
    const Point test{point.x, axis == ViewYAxis::downward ? point.y : bounds.height - point.y};
    // With a height of 100, an upward y of 30 is tested as 70.
    if (std::ranges::none_of(rects, [&](const Rect& r) { return r.contains(test); })) return false;
    if (providers.preciseHitTester && !providers.preciseHitTester(test)) return false;
    return true;
}

}  // namespace nappaw
