#include "world/props/PlaygroundPropDrag.hpp"

#include <algorithm>
#include <cmath>

namespace nappaw {

namespace {

// The ground line sits this far above the canvas bottom, and never above this y.
constexpr double kGroundInsetPt = 14;
constexpr double kMinGroundY = 120;
// The piece's top stays this far below the canvas top; a prop keeps this margin to the sides.
constexpr double kTopMarginPt = 8;
constexpr double kPropSideMarginPt = 8;
// The tree keeps room for the pet beside it: this share of a body, at least the minimum.
constexpr double kTreeSideBodies = 0.35;
constexpr double kTreeSideMinPt = 16;
// A surface counts as under the piece within this share of its width, at least the minimum.
constexpr double kSpanToleranceShare = 0.25;
constexpr double kSpanToleranceMinPt = 12;
// Snapping reaches this far; the search starts just beyond it.
constexpr double kSnapReachPt = 24;
constexpr double kSnapSearchStartPt = 25;
// Surfaces slightly below the ground line still count (rounding of the Dock's top).
constexpr double kBelowGroundSlackPt = 2;
// A dropped piece falls onto surfaces at most this far above its bottom.
constexpr double kDropReachAbovePt = 28;
// Two surfaces this close in height are level.
constexpr double kLevelPt = 1;
// Pulled onto a narrow surface: the centre keeps this share of the surface's width from its
// ends, and at most this share of the piece's width.
constexpr double kPullSurfaceShare = 0.35;
constexpr double kPullPieceShare = 0.25;
// The saved X stays inside this band of the canvas.
constexpr double kMinNormalizedX = 0.06;
constexpr double kMaxNormalizedX = 0.94;

double confine(double x, double margin, double width) {
    const double hi = std::max(width - margin, margin);
    return std::min(hi, std::max(x, margin));
}

bool isUnder(const MacPropSupportSurface& surface, double x, double tolerance) {
    return surface.minX <= x + tolerance && surface.maxX >= x - tolerance;
}

bool isOwnedBy(const MacPropSupportSurface& surface, std::string_view id) {
    return surface.ownerPropID && *surface.ownerPropID == id;
}

}  // namespace

double PlaygroundPropDrag::Canvas::groundY() const { return std::max(height - kGroundInsetPt, kMinGroundY); }

MacPropSupportSurface PlaygroundPropDrag::floor(const Canvas& canvas) {
    return MacPropSupportSurface{.id = "floor",
                                 .kind = MacPropSupportKind::floor,
                                 .minX = 0,
                                 .maxX = std::max(canvas.width, 1.0),
                                 .surfaceY = canvas.groundY(),
                                 .ownerPropID = std::nullopt,
                                 .anchorID = std::nullopt,
                                 .windowID = std::nullopt};
}

double PlaygroundPropDrag::confineTreeX(double x, double width, const Canvas& canvas) {
    return confine(x, width / 2 + std::max(kTreeSideBodies * canvas.petSize, kTreeSideMinPt), canvas.width);
}

double PlaygroundPropDrag::confinePropX(double x, double width, const Canvas& canvas) {
    return confine(x, width / 2 + kPropSideMarginPt, canvas.width);
}

PlaygroundPropDrag::Placement PlaygroundPropDrag::snap(double x, double bottom, Size size, std::string_view skipID,
                                                       const std::vector<MacPropSupportSurface>& surfaces,
                                                       const Canvas& canvas) {
    const double g = canvas.groundY();
    const double h = size.height;
    const double b = std::min(std::max(bottom, h + kTopMarginPt), g);
    const double tolerance = std::max(kSpanToleranceShare * size.width, kSpanToleranceMinPt);
    const MacPropSupportSurface* best = nullptr;
    double bestDistance = kSnapSearchStartPt;
    for (const auto& surface : surfaces) {
        if (isOwnedBy(surface, skipID)) continue;
        if (!(surface.surfaceY >= h + kTopMarginPt && surface.surfaceY <= g + kBelowGroundSlackPt)) continue;
        if (!isUnder(surface, x, tolerance)) continue;
        const double distance = std::abs(b - surface.surfaceY);
        if (distance <= kSnapReachPt && distance < bestDistance) {
            best = &surface;
            bestDistance = distance;
        }
    }
    if (!best) return Placement{.x = x, .bottom = b, .support = floor(canvas), .snapLine = std::nullopt};
    std::optional<PlaygroundPropDragSnapLine> line;
    if (best->kind != MacPropSupportKind::floor) line = PlaygroundPropDragSnapLine{best->minX, best->maxX, best->surfaceY};
    return Placement{.x = x, .bottom = best->surfaceY, .support = *best, .snapLine = line};
}

PlaygroundPropDrag::Placement PlaygroundPropDrag::land(double x, double bottom, Size size, std::string_view skipID,
                                                       const std::vector<MacPropSupportSurface>& surfaces,
                                                       const Canvas& canvas, double lo, double hi) {
    const double g = canvas.groundY();
    const double h = size.height;
    const double tolerance = std::max(kSpanToleranceShare * size.width, kSpanToleranceMinPt);
    const double reach = std::min(std::max(h + kTopMarginPt, bottom), g) - kDropReachAbovePt;
    const MacPropSupportSurface* choice = nullptr;
    for (const auto& surface : surfaces) {
        if (isOwnedBy(surface, skipID)) continue;
        if (!(surface.surfaceY <= g + kBelowGroundSlackPt && surface.surfaceY >= h + kTopMarginPt &&
              surface.surfaceY >= reach)) {
            continue;
        }
        if (!isUnder(surface, x, tolerance)) continue;
        if (!choice) {
            choice = &surface;
        } else if (surface.surfaceY < choice->surfaceY - kLevelPt) {
            choice = &surface;
        } else if (std::abs(surface.surfaceY - choice->surfaceY) <= kLevelPt &&
                   choice->kind == MacPropSupportKind::floor && surface.kind != MacPropSupportKind::floor) {
            choice = &surface;
        }
    }
    const MacPropSupportSurface support = choice ? *choice : floor(canvas);
    const double newBottom = std::max(h + kTopMarginPt, support.surfaceY);
    double newX = x;
    switch (support.kind) {
        case MacPropSupportKind::windowTop:
        case MacPropSupportKind::propSurface: {
            const double t = std::min(kPullSurfaceShare * (support.maxX - support.minX), kPullPieceShare * size.width);
            const double start = std::max(lo, support.minX + t);
            const double end = std::min(hi, support.maxX - t);
            if (start <= end) newX = std::min(end, std::max(x, start));
            break;
        }
        case MacPropSupportKind::floor:
        case MacPropSupportKind::dock: break;
    }
    return Placement{.x = newX, .bottom = newBottom, .support = support, .snapLine = std::nullopt};
}

MacPropPosition2D PlaygroundPropDrag::position(double x, double bottom, const MacPropSupportSurface& support,
                                               const Canvas& canvas, std::string screenID) {
    const double w = canvas.width;
    double normalized = w <= 1 ? 0.5 : x / w;
    normalized = std::isnan(normalized) ? 0.5 : std::clamp(normalized, kMinNormalizedX, kMaxNormalizedX);
    const double g = canvas.groundY();
    double offset = g - std::min(bottom, g);
    if (std::isnan(offset) || offset < 0) offset = 0;
    return MacPropPosition2D{.normalizedX = normalized,
                             .bottomOffsetPt = offset,
                             .surfaceKind = support.kind,
                             .supportPropID = support.ownerPropID,
                             .supportAnchorID = support.anchorID,
                             .screenID = std::move(screenID)};
}

}  // namespace nappaw
