/*
 * Works out where a pet may show around an enclosing prop and whether a point counts as inside it.
 * maskPolygon builds its outline in the upright prop's own points, then tilts it about the pivot
 * and shifts it; localPoint undoes exactly that, which lets contains compare against plain upright
 * edges. The two transforms must therefore change together. No method alters the object:
 * withOccluderTop hands back a changed copy.
 */
#include "props/MacPropEnclosureClip.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace nappaw {

namespace {

// Not-a-number and negatives become 0, values above 1 become 1.
double clampOccluderU(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

// The far edge keeps at least 0.02 U from the near one (not-a-number counts as too close).
double atLeastOccluderU(double v, double floor) { return std::isnan(v) ? floor : std::max(v, floor); }

// Edges of a rectangle whatever the sign of its size.
double standardMinX(const Rect& r) { return std::min(r.minX(), r.maxX()); }
double standardMaxX(const Rect& r) { return std::max(r.minX(), r.maxX()); }
double standardMinY(const Rect& r) { return std::min(r.minY(), r.maxY()); }
double standardMaxY(const Rect& r) { return std::max(r.minY(), r.maxY()); }

// Distance below the occluder's top edge a point must reach to count as inside.
constexpr double kEnteringDepthPt = 14;
// Smaller than the entering depth, so with an unchanged occluder of positive width a point that
// passed the entering test also passes the exiting one.
constexpr double kExitingDepthPt = 6;
// Share of the occluder's width kept clear at each side while entering.
constexpr double kEnteringInsetShare = 0.12;

// Compared whole and case-sensitively; ids beginning with "tr." need no entry here.
constexpr std::array<std::string_view, 7> kPostureTransitionIDs = {
    "sittostand", "standtosit", "standup", "wakeup", "curltosit", "loaftosit", "sittocrouch"};

}  // namespace

std::array<Point, 8> MacPropEnclosureClip::maskPolygon(double margin) const {
    const double w = propRect.width();
    const double h = propRect.height();
    // Degenerate props still give a usable outline.
    const double w1 = std::max(w, 1.0);
    const double h1 = std::max(h, 1.0);

    const double uL = clampOccluderU(standardMinX(normalizedOccluder));
    const double uR = std::min(atLeastOccluderU(standardMaxX(normalizedOccluder), uL + 0.02), 1.0);
    const double vT = clampOccluderU(standardMinY(normalizedOccluder));
    const double vB = std::min(atLeastOccluderU(standardMaxY(normalizedOccluder), vT + 0.02), 1.0);
    // For a 100 by 80 prop with an occluder from 0.2 to 0.8 across and 0.5 to 1 down, x0 is 20, x1
    // 80, y0 40 and y1 80. With a margin of 10 the outline is a T: a bar from -10 to 110 across
    // and -10 to 40 down, on a stem from 20 to 80 that ends at 80.
    const double x0 = uL * w1, x1 = uR * w1, y0 = vT * h1, y1 = vB * h1;
    const double m = margin;

    const std::array<Point, 8> local = {{{-m, -m}, {w1 + m, -m}, {w1 + m, y0}, {x1, y0},
                                         {x1, y1}, {x0, y1}, {x0, y0}, {-m, y0}}};

    const double theta = tiltDegrees * std::numbers::pi / 180.0;
    const double cosT = std::cos(theta), sinT = std::sin(theta);
    // The pivot uses the raw size, not the one raised to 1, and localPoint does the same;
    // otherwise the two would disagree for a very small prop.
    const Point pivot{w * pivotAnchorX, h * pivotAnchorY};
    std::array<Point, 8> out;
    for (std::size_t i = 0; i < local.size(); ++i) {
        const Point d = local[i] - pivot;
        // Since y grows downward, a positive tilt turns clockwise on screen. The shifts are added
        // after the turn, so sinkY moves straight down the canvas whatever the tilt.
        out[i] = {propRect.minX() + pivot.x + d.x * cosT - d.y * sinT + offsetX,
                  propRect.minY() + pivot.y + d.x * sinT + d.y * cosT + sinkY};
    }
    return out;
}

Point MacPropEnclosureClip::localPoint(Point point) const {
    const double theta = tiltDegrees * std::numbers::pi / 180.0;
    const double cosT = std::cos(theta), sinT = std::sin(theta);
    const Point pivot{propRect.width() * pivotAnchorX, propRect.height() * pivotAnchorY};
    // The origin, pivot and shifts come off before the turn is reversed, the opposite of the order
    // in maskPolygon.
    const Point d = point - Point{propRect.minX(), propRect.minY()} - pivot - Point{offsetX, sinkY};
    return pivot + Point{d.x * cosT + d.y * sinT, -d.x * sinT + d.y * cosT};
}

bool MacPropEnclosureClip::contains(Point point, MacPropEnclosureTransitionPhase phase) const {
    const double w1 = std::max(propRect.width(), 1.0);
    const double h1 = std::max(propRect.height(), 1.0);
    const double minU = standardMinX(normalizedOccluder);
    const double x0 = clampOccluderU(minU) * w1;
    // The right edge keeps its distance from the unclamped left edge.
    const double xr = std::min(atLeastOccluderU(standardMaxX(normalizedOccluder), minU + 0.02), 1.0) * w1;
    const double y0 = clampOccluderU(standardMinY(normalizedOccluder)) * h1;
    switch (phase) {
        case MacPropEnclosureTransitionPhase::restingInProp: return true;
        case MacPropEnclosureTransitionPhase::enteringProp: {
            const Point q = localPoint(point);
            const double inset = kEnteringInsetShare * (xr - x0);
            // With x0 20, xr 80 and y0 40 the inset is 7.2, so x must lie from 27.2 to 72.8 and y
            // at 54 or more. The occluder's bottom edge is not tested here or while exiting.
            return q.x >= x0 + inset && q.x <= xr - inset && q.y >= y0 + kEnteringDepthPt;
        }
        case MacPropEnclosureTransitionPhase::exitingProp: {
            const Point q = localPoint(point);
            return q.x >= x0 && q.x <= xr && q.y >= y0 + kExitingDepthPt;
        }
    }
    return true;
}

MacPropEnclosureClip MacPropEnclosureClip::withOccluderTop(double fraction) const {
    const double y0 = standardMinY(normalizedOccluder);
    const double y1 = standardMaxY(normalizedOccluder);
    // For an occluder from 0.4 to 1, a fraction of 0.5 gives a top of 0.5, 0.99 is held at 0.98,
    // and 0.3 leaves 0.4. An occluder already thinner than 0.02 gets a top above y0, so the copy
    // stays unchanged.
    const double top = std::min(std::max(y0, fraction), y1 - 0.02);
    MacPropEnclosureClip copy = *this;
    if (top > y0) {
        copy.normalizedOccluder = {standardMinX(normalizedOccluder), top, std::abs(normalizedOccluder.width()),
                                   std::max(y1 - top, 0.02)};
    }
    return copy;
}

bool MacPropEnclosureClip::isPostureTransitionClip(std::optional<std::string_view> clipID,
                                                   std::optional<std::string_view> excluding) {
    // The exclusion comes before the prefix test, so an excluded "tr." id is refused too; an
    // absent exclusion matches nothing.
    if (!clipID || clipID->empty() || clipID == excluding) return false;
    if (clipID->starts_with("tr.")) return true;
    return std::ranges::find(kPostureTransitionIDs, *clipID) != kPostureTransitionIDs.end();
}

}  // namespace nappaw
