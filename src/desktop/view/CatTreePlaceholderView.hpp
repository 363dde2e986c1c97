#pragma once
// The pet's home furniture drawn on the playground: the cat tree (the bundle's cut-out
// picture when present, else a drawing of its own), the dog bed or the cushion, with a
// pressed-in empty spot while the pet is away; drawn when no tree style's picture shows.
#include <QRectF>
#include <QString>

#include "base/Geometry.hpp"
#include "props/MacFurnitureKind.hpp"

class QPainter;

namespace nappaw {

class ArtImageLibrary;
class ScaledArtCache;

struct CatTreePlaceholderView {
    static constexpr const char* kCutoutName = "MacCatTreeCutout";
    static constexpr const char* kAwayCutoutName = "MacCatTreeAwayCutout";

    MacFurnitureKind kind = MacFurnitureKind::catTree;
    bool isPetAway = false;
    double ballAngleDegrees = 0;

    // The furniture's own size in points.
    Size frameSize() const;
    // Draws stretched over `frame` (the furniture's rectangle), pictures from `images` when given,
    // scaled through `scaled` when given.
    void paint(QPainter& painter, const QRectF& frame, const ArtImageLibrary* images,
               ScaledArtCache* scaled = nullptr) const;
    QString accessibilityLabel() const;
};

}  // namespace nappaw
