#include "stage/view/MacPropEnclosureClip.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nappaw {

namespace {

// Not-a-number and negatives become 0, values above 1 become 1.
double clampUnit(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

// The far edge keeps at least 0.02 U from the near one (not-a-number counts as too close).
double atLeast(double v, double floor) { return std::isnan(v) ? floor : std::max(v, floor); }

}  // namespace

std::array<Point, 8> MacPropEnclosureClip::maskPolygon(double margin) const {
    const double w = propRect.width();
    const double h = propRect.height();
    // Degenerate props still give a usable outline.
    const double w1 = std::max(w, 1.0);
    const double h1 = std::max(h, 1.0);

    const double uL = clampUnit(normalizedOccluder.minX());
    const double uR = std::min(atLeast(normalizedOccluder.maxX(), uL + 0.02), 1.0);
    const double vT = clampUnit(normalizedOccluder.minY());
    const double vB = std::min(atLeast(normalizedOccluder.maxY(), vT + 0.02), 1.0);
    const double x0 = uL * w1, x1 = uR * w1, y0 = vT * h1, y1 = vB * h1;
    const double m = margin;

    const std::array<Point, 8> local = {{{-m, -m}, {w1 + m, -m}, {w1 + m, y0}, {x1, y0},
                                         {x1, y1}, {x0, y1}, {x0, y0}, {-m, y0}}};

    const double theta = tiltDegrees * std::numbers::pi / 180.0;
    const double cosT = std::cos(theta), sinT = std::sin(theta);
    const Point pivot{w * pivotAnchorX, h * pivotAnchorY};
    std::array<Point, 8> out;
    for (std::size_t i = 0; i < local.size(); ++i) {
        const Point d = local[i] - pivot;
        out[i] = {propRect.minX() + pivot.x + d.x * cosT - d.y * sinT + offsetX,
                  propRect.minY() + pivot.y + d.x * sinT + d.y * cosT + sinkY};
    }
    return out;
}

}  // namespace nappaw
