/*
 * Answers whether a point touches the furniture and builds the matching drawable path, both from
 * the same silhouette choice. Balls are kept apart from the silhouette, in the coordinates of the
 * point itself.
 */
#include "desktop/FurnitureHitShape.hpp"

#include <algorithm>

#include "desktop/PlaygroundSilhouetteCache.hpp"

namespace nappaw {

BinaryHitSilhouette FurnitureHitShape::silhouette(PlaygroundSilhouetteCache& silhouettes) const {
    if (treeAssetName) {
        // A tree name without a silhouette falls through to the drawn furniture.
        if (auto styled = silhouettes.propSilhouette(*treeAssetName)) return std::move(*styled);
    }
    return silhouettes.furnitureSilhouette(kind);
}

FurnitureHitPath FurnitureHitShape::path(const Rect& rect, PlaygroundSilhouetteCache& silhouettes) const {
    FurnitureHitPath out{silhouettePath(silhouette(silhouettes).normalizedPath, rect), {}};
    if (extraBallRadius > 0) {
        const double r = extraBallRadius;
        for (const Point& c : extraBallCenters) out.ellipses.push_back(Rect{c.x - r, c.y - r, 2 * r, 2 * r});
    }
    return out;
}

bool FurnitureHitShape::contains(Point point, const Rect& rect, PlaygroundSilhouetteCache& silhouettes) const {
    // Balls come before the rectangle check, so one hanging outside the rectangle can still be
    // hit.
    if (extraBallRadius > 0) {
        for (const Point& c : extraBallCenters) {
            const double dx = point.x - c.x;
            const double dy = point.y - c.y;
            if (dx * dx + dy * dy <= extraBallRadius * extraBallRadius) return true;
        }
    }
    if (!(rect.width() > 0.5) || !(rect.height() > 0.5) || !rect.contains(point)) return false;
    const BinaryHitSilhouette s = silhouette(silhouettes);
    if (s.gridWidth <= 0 || s.gridHeight <= 0) return false;
    // A point on the far edge would give column gridWidth, one past the end; the clamp puts it in
    // the last column.
    const int column = std::clamp(static_cast<int>((point.x - rect.minX()) / rect.width() * s.gridWidth), 0,
                                  s.gridWidth - 1);
    const int row = std::clamp(static_cast<int>((point.y - rect.minY()) / rect.height() * s.gridHeight), 0,
                               s.gridHeight - 1);
    return s.cell(column, row);
}

}  // namespace nappaw
