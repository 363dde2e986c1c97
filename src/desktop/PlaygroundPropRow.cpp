/*
 * Places one prop on the canvas and decides which canvas points hit it. The motion picked by the
 * placement's id becomes one transform, and both the bounds and the hit test go through it, so
 * they agree on where the tilted picture lies. The hit test runs it backwards into the picture's
 * own frame and then looks up a silhouette cell.
 */
#include "desktop/PlaygroundPropRow.hpp"

#include <algorithm>
#include <cmath>

#include "desktop/PlaygroundSilhouetteCache.hpp"

namespace nappaw {

namespace {
// Transforms flatter than this cannot be inverted for a hit test.
constexpr double kMinDeterminant = 1e-9;
}  // namespace

PlaygroundPropRow PlaygroundPropRow::make(const MacPropPlacement& placement,
                                          const std::map<std::string, OccupiedPropWiggleTransform>& wiggles,
                                          const std::map<std::string, double>& recoilOffsets, bool reduceMotion) {
    PlaygroundPropRow row{.placement = placement, .wiggle = OccupiedPropWiggleTransform::identity, .recoilOffset = 0};
    if (reduceMotion) return row;
    // The two maps are looked up independently; an id missing from one keeps the rest value set
    // above.
    if (const auto found = wiggles.find(placement.id); found != wiggles.end()) row.wiggle = found->second;
    if (const auto found = recoilOffsets.find(placement.id); found != recoilOffsets.end()) {
        row.recoilOffset = found->second;
    }
    return row;
}

Rect PlaygroundPropRow::localFrame() const {
    const Size size = placement.rect.size;
    return {-size.width / 2, -size.height / 2, size.width, size.height};
}

PlaygroundTransform PlaygroundPropRow::transform() const {
    const Rect frame = localFrame();
    // Anchors are fractions of the picture: in an 80 × 60 frame the anchor (0.5, 1) gives the
    // pivot (0, 30), the middle of the bottom edge.
    const double px = frame.minX() + wiggle.pivotAnchorX * frame.width();
    const double py = frame.minY() + wiggle.pivotAnchorY * frame.height();
    // The pivot must sit at the origin while the tilt is applied and then move back. The offset
    // and the place follow the rotation, so the tilt does not turn them.
    return PlaygroundTransform{}
        .translated(-px, -py)
        .rotated(tiltRadians())
        .translated(px, py)
        .translated(wiggle.offsetX, recoilOffset)
        .translated(placement.rect.midX(), placement.rect.midY());
}

Rect PlaygroundPropRow::bounds() const {
    const Rect frame = localFrame();
    const PlaygroundTransform t = transform();
    // A tilted rectangle reaches beyond its upright frame, so all four corners are mapped before
    // the extremes are taken.
    const Point corners[] = {t.apply({frame.minX(), frame.minY()}), t.apply({frame.maxX(), frame.minY()}),
                             t.apply({frame.minX(), frame.maxY()}), t.apply({frame.maxX(), frame.maxY()})};
    double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const Point& p : corners) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

bool PlaygroundPropRow::contains(Point point, PlaygroundSilhouetteCache& silhouettes) const {
    const auto inverse = transform().inverted(kMinDeterminant);
    if (!inverse) return false;
    const Point local = inverse->apply(point);
    const Rect frame = localFrame();
    // Rejects points outside the picture before the cache is asked, which may have to rasterise.
    if (!frame.contains(local)) return false;
    const auto silhouette = silhouettes.propSilhouette(placement);
    if (!silhouette || silhouette->gridWidth <= 0 || silhouette->gridHeight <= 0) return true;
    const double u = (local.x - frame.minX()) / frame.width();
    const double v = (local.y - frame.minY()) / frame.height();
    // Scales the fraction to a cell: u = 0.5 on 96 columns gives column 48, and u = 1 would give
    // 96, which the clamp brings back to 95.
    const int column = std::clamp(static_cast<int>(u * silhouette->gridWidth), 0, silhouette->gridWidth - 1);
    const int row = std::clamp(static_cast<int>(v * silhouette->gridHeight), 0, silhouette->gridHeight - 1);
    return silhouette->cell(column, row);
}

}  // namespace nappaw
