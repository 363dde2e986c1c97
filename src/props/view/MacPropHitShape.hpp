#pragma once
// The hit area of a placed prop: the traced outline of the opaque pixels of the picture it
// draws (its own picture file when it has a readable one, else its asset's), stretched over
// the frame; the whole frame when that picture has no silhouette.
#include <QPainterPath>
#include <QRectF>

#include "props/MacPropPlacement.hpp"

namespace nappaw {

class PlaygroundSilhouetteCache;

struct MacPropHitShape {
    MacPropPlacement placement;

    QPainterPath path(const QRectF& rect, PlaygroundSilhouetteCache& silhouettes) const;
};

}  // namespace nappaw
