/*
 * Turns an optional enclosure clip into a painter path: a closed polygon when there is a clip, the
 * plain rectangle when there is none.
 */
#include "props/view/MacPropEnclosureMaskShape.hpp"

#include <algorithm>

namespace nappaw {

double MacPropEnclosureMaskShape::margin(const QRectF& rect) {
    // A 300 by 200 area gives 300 + 400 = 700.
    return std::max(rect.width(), rect.height()) + kExtraMarginPt;
}

QPainterPath MacPropEnclosureMaskShape::path(const QRectF& rect) const {
    QPainterPath out;
    if (!clip) {
        out.addRect(rect);
        return out;
    }
    // Always eight points.
    const auto polygon = clip->maskPolygon(margin(rect));
    out.moveTo(polygon.front().x, polygon.front().y);
    for (std::size_t i = 1; i < polygon.size(); ++i) out.lineTo(polygon[i].x, polygon[i].y);
    out.closeSubpath();
    return out;
}

}  // namespace nappaw
