/*
 * Builds each mark from lines or ellipses whose measures are all fractions of the point size, so
 * the marks keep their proportions at any size. drawChevron() fits its path to the box from
 * chevronSize(), which lets callers lay out by that box. Both drawing functions save and restore
 * the painter, so their pen and brush do not leak.
 */
#include "characters/view/SymbolGlyphs.hpp"

#include <QPainter>
#include <QPainterPath>

namespace nappaw::glyphs {

QSizeF chevronSize(ChevronDirection direction, double pointSize) {
    // The symbol font's chevron is about half an em across and 0.8 em tall.
    const QSizeF upright(0.5 * pointSize, 0.8 * pointSize);
    // The upward chevron lies on its side: at point size 20 the box is 16 by 10 instead of 10 by
    // 16.
    return direction == ChevronDirection::up ? upright.transposed() : upright;
}

void drawChevron(QPainter& painter, QPointF centre, ChevronDirection direction, double pointSize,
                 const QColor& colour) {
    const double stroke = 0.16 * pointSize;  // heavy weight
    const QSizeF box = chevronSize(direction, pointSize);
    // The pen adds half a stroke on each side, so the path is drawn smaller by one stroke. At
    // point size 20 a 10 by 16 box with a 3.2 stroke leaves a path of 6.8 by 12.8.
    const double w = box.width() - stroke;
    const double h = box.height() - stroke;
    QPainterPath path;
    switch (direction) {
        case ChevronDirection::right:
            path.moveTo(centre + QPointF(-w / 2, -h / 2));
            path.lineTo(centre + QPointF(w / 2, 0));
            path.lineTo(centre + QPointF(-w / 2, h / 2));
            break;
        case ChevronDirection::left:
            path.moveTo(centre + QPointF(w / 2, -h / 2));
            path.lineTo(centre + QPointF(-w / 2, 0));
            path.lineTo(centre + QPointF(w / 2, h / 2));
            break;
        case ChevronDirection::up:
            path.moveTo(centre + QPointF(-w / 2, h / 2));
            path.lineTo(centre + QPointF(0, -h / 2));
            path.lineTo(centre + QPointF(w / 2, h / 2));
            break;
    }
    painter.save();
    // Round caps and joins reach exactly half a stroke beyond the path; a mitred tip would stick
    // out of the box.
    QPen pen(colour, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

// At point size 100 the print reaches from 43 above the centre to 38 below it, and 44 to either
// side.
void drawPawPrint(QPainter& painter, QPointF centre, double pointSize, const QColor& colour) {
    const double u = pointSize;
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // Main pad, low and wide.
    painter.drawEllipse(QRectF(centre.x() - 0.26 * u, centre.y() - 0.02 * u, 0.52 * u, 0.4 * u));
    // Four toes in an arc above it.
    const QPointF toes[] = {{-0.34, -0.1}, {-0.13, -0.3}, {0.13, -0.3}, {0.34, -0.1}};
    // The offsets are fractions of the point size, with negative y upward; each toe is an ellipse
    // taller than wide.
    for (const QPointF& toe : toes) {
        const QPointF c = centre + toe * u;
        painter.drawEllipse(QRectF(c.x() - 0.1 * u, c.y() - 0.13 * u, 0.2 * u, 0.26 * u));
    }
    painter.restore();
}

}  // namespace nappaw::glyphs
