/*
 * Paints the fish as a filled ellipse and triangle around the origin, leaving position, rotation
 * and scale to the painter's transform.
 */
#include "den/sections/view/interim/FishGlyph.hpp"

#include <QPainter>
#include <QPolygonF>

namespace nappaw {

void FishGlyph::paint(QPainter& painter, QPointF centre, double degrees, double scale) const {
    painter.save();
    painter.translate(centre);
    painter.rotate(degrees);
    painter.scale(scale, scale);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const double w = width;
    const double h = height;
    // Body on the left two thirds, tail on the right third.
    painter.drawEllipse(QRectF(-w / 2, -h * 0.36, w * 0.7, h * 0.72));
    // The tail's tip lies inside the body, which closes the join: at width 15 the body ends at x =
    // 3 and the tip sits at 1.8.
    QPolygonF tail;
    tail << QPointF(w * 0.12, 0) << QPointF(w / 2, -h / 2) << QPointF(w / 2, h / 2);
    painter.drawPolygon(tail);
    painter.restore();
}

}  // namespace nappaw
