/*
 * Builds the fish outline as one path and paints it in a single colour at a given place, angle and
 * scale.
 */
#include "fish/view/FishGlyph.hpp"

#include <QPainter>

namespace nappaw {

QPainterPath fishGlyphShape(const QRectF& rect) {
    // One grid unit on each axis. In a 15 × 11 frame these are 0.75 and about 0.786, which puts
    // the nose at (14.25, 5.5).
    const double ux = rect.width() / 20;
    const double uy = rect.height() / 14;
    const auto at = [&](double x, double y) { return QPointF(rect.left() + x * ux, rect.top() + y * uy); };
    QPainterPath path;
    // The eye lies inside the body, so only this rule leaves it open.
    path.setFillRule(Qt::OddEvenFill);
    path.moveTo(at(19, 7));                                   // nose
    path.cubicTo(at(16.6, 2.2), at(10.4, 1.6), at(6.5, 5.2));  // back
    path.lineTo(at(1.4, 2.2));                                // upper tail tip
    path.lineTo(at(3.1, 7));                                  // fork
    path.lineTo(at(1.4, 11.8));                               // lower tail tip
    path.lineTo(at(6.5, 8.8));                                // tail meets belly
    path.cubicTo(at(10.4, 12.4), at(16.6, 11.8), at(19, 7));   // belly
    path.closeSubpath();
    path.addEllipse(QRectF(at(13.75, 5.15), QSizeF(2.1 * ux, 2.1 * uy)));  // the eye
    return path;
}

void FishGlyph::paint(QPainter& painter, QPointF centre, double degrees, double scale) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Painter transforms reach the path in reverse order: it is scaled and turned about its own
    // middle, then moved to centre. Another order would shift it off the spot.
    painter.translate(centre);
    painter.rotate(degrees);
    painter.scale(scale, scale);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(fishGlyphShape(QRectF(-width / 2, -height / 2, width, height)));
    painter.restore();
}

}  // namespace nappaw
