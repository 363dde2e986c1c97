#pragma once
// The hit shape of the home furniture: the silhouette of the chosen tree picture, or of the
// drawn furniture, stretched into the furniture's rectangle, plus the yarn-ball circles.
#include <optional>
#include <string>
#include <vector>

#include "base/Geometry.hpp"
#include "desktop/BinaryHitSilhouette.hpp"
#include "props/MacFurnitureKind.hpp"

namespace nappaw {

class PlaygroundSilhouetteCache;

struct FurnitureHitPath {
    HitOutline outline;
    std::vector<Rect> ellipses;  // each an ellipse inscribed in the rect
};

struct FurnitureHitShape {
    MacFurnitureKind kind = MacFurnitureKind::catTree;
    std::optional<std::string> treeAssetName{};
    std::vector<Point> extraBallCenters{};  // the shape's own points, not scaled with the rect
    double extraBallRadius = 0;

    FurnitureHitPath path(const Rect& rect, PlaygroundSilhouetteCache& silhouettes) const;
    // Whether a point (same space as rect) touches the furniture: one silhouette cell, or a ball.
    bool contains(Point point, const Rect& rect, PlaygroundSilhouetteCache& silhouettes) const;

private:
    BinaryHitSilhouette silhouette(PlaygroundSilhouetteCache& silhouettes) const;
};

}  // namespace nappaw
