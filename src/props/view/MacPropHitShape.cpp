/*
 * Builds a hit path by stretching the placement's silhouette over the rectangle, and returns the
 * whole rectangle whenever no usable outline comes out.
 */
#include "props/view/MacPropHitShape.hpp"

#include "desktop/BinaryHitSilhouette.hpp"
#include "desktop/PlaygroundSilhouetteCache.hpp"

namespace nappaw {

QPainterPath MacPropHitShape::path(const QRectF& rect, PlaygroundSilhouetteCache& silhouettes) const {
    QPainterPath whole;
    whole.addRect(rect);
    const auto silhouette = silhouettes.propSilhouette(placement);
    if (!silhouette) return whole;
    const HitOutline outline =
        silhouettePath(silhouette->normalizedPath, Rect{rect.x(), rect.y(), rect.width(), rect.height()});
    if (outline.empty()) return whole;
    QPainterPath out;
    // Outer outlines and holes together, as the hit test's non-zero winding reads them.
    out.setFillRule(Qt::WindingFill);
    for (const auto& loop : outline) {
        // front() on an empty loop would be undefined behaviour. If no loop adds anything, out
        // stays empty and the whole rectangle is returned below.
        if (loop.empty()) continue;
        out.moveTo(loop.front().x, loop.front().y);
        for (std::size_t i = 1; i < loop.size(); ++i) out.lineTo(loop[i].x, loop[i].y);
        out.closeSubpath();
    }
    return out.isEmpty() ? whole : out;
}

}  // namespace nappaw
