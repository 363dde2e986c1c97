/*
 * Turns one request into a top-left corner in three steps: pick an anchor, pick the screen nearest
 * its centre, then set the popover beside the anchor and clamp it to that screen's usable area. It
 * keeps no state, so equal requests give equal corners.
 */
#include "menubar/placement/TrayPopoverPlacement.hpp"

#include <cmath>
#include <limits>

namespace nappaw {

namespace {

// Zero inside the rectangle and on its edges, so a point on the border of two screens ties and the
// loop's strict comparison keeps the earlier one.
double placeDistanceSquared(const Rect& r, Point p) {
    const double dx = p.x < r.minX() ? r.minX() - p.x : p.x >= r.maxX() ? p.x - r.maxX() : 0;
    const double dy = p.y < r.minY() ? r.minY() - p.y : p.y >= r.maxY() ? p.y - r.maxY() : 0;
    return dx * dx + dy * dy;
}

// The start of a span of `length` kept inside [lo, hi]; its start when it does not fit.
double placeInside(double start, double length, double lo, double hi) {
    if (!std::isfinite(start)) start = lo;
    // The outer max wins when the span is too long: length 500 in [0, 400] gives at most -100,
    // then 0.
    return std::max(lo, std::min(start, hi - length));
}

}  // namespace

Point placeTrayPopover(const TrayPopoverRequest& request) {
    const bool iconKnown = request.iconGeometry && std::isfinite(request.iconGeometry->minX()) &&
                           std::isfinite(request.iconGeometry->minY()) && request.iconGeometry->width() >= 0 &&
                           request.iconGeometry->height() >= 0;
    const Rect anchor = iconKnown ? *request.iconGeometry : Rect(request.pointer, Size{0, 0});
    const Point centre = anchor.center();

    // The screen holding the anchor's centre, else the nearest one.
    const TrayScreen* screen = nullptr;
    double nearest = std::numeric_limits<double>::infinity();
    for (const TrayScreen& s : request.screens) {
        if (s.geometry.isEmpty()) continue;
        const double d = placeDistanceSquared(s.geometry, centre);
        if (d < nearest) {
            nearest = d;
            screen = &s;
        }
    }
    const double width = std::max(0.0, request.popover.width);
    const double height = std::max(0.0, request.popover.height);
    if (!screen) return {centre.x - width / 2, anchor.maxY() + kTrayPopoverGap};

    const Rect area = screen->available.isEmpty() ? screen->geometry : screen->available;
    const bool upward = centre.y > screen->geometry.midY();
    // With an icon from y 1056 to 1080 and height 400, upward gives 1056 - 4 - 400 = 652.
    const double y = upward ? anchor.minY() - kTrayPopoverGap - height : anchor.maxY() + kTrayPopoverGap;
    return {placeInside(centre.x - width / 2, width, area.minX(), area.maxX()),
            placeInside(y, height, area.minY(), area.maxY())};
}

}  // namespace nappaw
