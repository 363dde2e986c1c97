/*
 * Draws the small pieces the furniture pictures are built from, each as a closed path handed to
 * `filled`. There the base colour goes down first, then a lambda adds shading clipped to the path,
 * and the outline is stroked last, once that clip is gone. The cushion and its front share the
 * same pillow and seam curves, so given the same rectangle they land exactly on each other and the
 * front can be laid over a picture that already has the cushion.
 */
#include "FurniturePaint.hpp"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "CatRig.hpp"

namespace artgen::furniture {

QPen outlinePen(double width) { return QPen(palette::outline, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

QPen linePen(const QColor& color, double width) {
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QColor withAlpha(const QColor& color, int alpha) {
    QColor c = color;
    c.setAlpha(alpha);
    return c;
}

QPainterPath roundedRect(const QRectF& r, double radius) {
    QPainterPath p;
    p.addRoundedRect(r, radius, radius);
    return p;
}

QPainterPath ellipse(const QRectF& r) {
    QPainterPath p;
    p.addEllipse(r);
    return p;
}

namespace detail {

// Leaves the painter in a saved state, so each call needs a matching `endFill`. Pens, brushes and
// transforms set in between are dropped there.
void beginFill(QPainter& g, const QPainterPath& shape, const QColor& fill) {
    g.save();
    g.setPen(Qt::NoPen);
    g.fillPath(shape, fill);
    // Intersecting keeps a clip the caller already has; replacing it would let nested shapes spill
    // out of their parent.
    g.setClipPath(shape, Qt::IntersectClip);
}

void endFill(QPainter& g, const QPainterPath& shape, double outline) {
    // The clip has to go before the outline is stroked: the pen is centred on the path, and its
    // outer half would be cut off.
    g.restore();
    // A pen of width 0 still draws a hairline in Qt, so "no outline" has to leave before stroking.
    if (outline <= 0) return;
    g.save();
    g.setBrush(Qt::NoBrush);
    g.setPen(outlinePen(outline));
    g.drawPath(shape);
    g.restore();
}

}  // namespace detail

void filled(QPainter& g, const QPainterPath& shape, const QColor& fill, double outline) {
    filled(g, shape, fill, outline, [] {});
}

namespace {

// The cushion's outline: rounded ends, the top edge a little domed.
QPainterPath pillow(const QRectF& r) {
    // A cushion 100 by 26 gets min(11.7, 25) = 11.7. The quarter-width cap keeps the corners of a
    // narrow cushion from meeting.
    const double rad = std::min(r.height() * 0.45, r.width() / 4);
    // This is how far the control points are lifted; the edge itself bulges three quarters of it.
    // At height 26 the dome is 2.2, so the path leaves `r` by about 1.65 at the top and at the
    // bottom.
    const double dome = std::min(2.2, r.height() * 0.1);
    const double l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
    QPainterPath p;
    p.moveTo(l, t + rad);
    p.quadTo(l, t, l + rad, t);
    p.cubicTo(l + r.width() * 0.35, t - dome, rt - r.width() * 0.35, t - dome, rt - rad, t);
    p.quadTo(rt, t, rt, t + rad);
    p.lineTo(rt, b - rad);
    p.quadTo(rt, b, rt - rad, b);
    p.cubicTo(rt - r.width() * 0.3, b + dome, l + r.width() * 0.3, b + dome, l + rad, b);
    p.quadTo(l, b, l, b - rad);
    p.closeSubpath();
    return p;
}

// Where the cushion's top face meets its front: high at the ends, lowest in the middle.
QPainterPath seamOf(const QRectF& r) {
    QPainterPath seam;
    const double endY = r.top() + r.height() * 0.42;
    seam.moveTo(r.left(), endY);
    // The curve passes halfway between its ends and its control point, so the middle sits at 0.57
    // of the height: for 20 high, ends at 8.4 and middle at 11.4.
    seam.quadTo(r.center().x(), r.top() + r.height() * 0.72, r.right(), endY);
    return seam;
}

QPainterPath frontBelow(const QRectF& r) {
    QPainterPath front = seamOf(r);
    // The overshoot of 2 and 4 takes in the sides and the bulging bottom edge; the pillow's shape
    // trims the rest.
    front.lineTo(r.right() + 2, r.bottom() + 4);
    front.lineTo(r.left() - 2, r.bottom() + 4);
    front.closeSubpath();
    return front;
}

}  // namespace

void cushion(QPainter& g, const QRectF& r, double outline) {
    const QPainterPath shape = pillow(r);
    filled(g, shape, palette::paper, outline, [&] {
        QLinearGradient front(0, r.top() + r.height() * 0.4, 0, r.bottom());
        front.setColorAt(0, palette::paper.darker(104));
        front.setColorAt(1, palette::sand);
        g.fillPath(frontBelow(r), front);
        g.setPen(linePen(palette::sand.darker(115), 1.0));
        g.setBrush(Qt::NoBrush);
        g.drawPath(seamOf(r));
        g.setPen(linePen(withAlpha(palette::white, 170), 0.7));
        // A pale line just above the dark one makes the seam look raised.
        g.drawPath(seamOf(r).translated(0, -1.1));
    });
}

void cushionFront(QPainter& g, const QRectF& r, double outline) {
    // Nothing above the seam is in this shape, so whatever was painted on the top face stays
    // visible. The seam becomes the upper edge and gets the outline too.
    const QPainterPath shape = pillow(r).intersected(frontBelow(r));
    filled(g, shape, palette::paper.darker(104), outline, [&] {
        // Same stops and span as in `cushion`, so the shading matches when one lies over the
        // other.
        QLinearGradient front(0, r.top() + r.height() * 0.4, 0, r.bottom());
        front.setColorAt(0, palette::paper.darker(104));
        front.setColorAt(1, palette::sand);
        g.fillRect(r.adjusted(-2, -2, 2, 4), front);
        g.setPen(linePen(palette::sand.darker(115), 1.0));
        g.setBrush(Qt::NoBrush);
        g.drawPath(seamOf(r));
    });
}

void board(QPainter& g, const QRectF& r, double face, double outline) {
    const QPainterPath shape = roundedRect(r, std::min(6.0, r.height() / 2));
    filled(g, shape, palette::walnut, outline, [&] {
        // The gradient covers the whole board and the face strip is then painted over its top, so
        // `face` has to be smaller than the height of `r`.
        QLinearGradient front(0, r.top() + face, 0, r.bottom());
        front.setColorAt(0, palette::walnut);
        front.setColorAt(1, palette::walnutDark);
        g.fillRect(r, front);
        g.fillRect(QRectF(r.left(), r.top(), r.width(), face), palette::walnutLight);
        g.setPen(linePen(palette::walnutDark, 1.0));
        g.drawLine(QPointF(r.left(), r.top() + face), QPointF(r.right(), r.top() + face));
        g.setPen(linePen(withAlpha(palette::outline, 60), 0.6));
        // The grain line sits 60% down the front: with height 22 and face 6, at 6 + 9.6 = 15.6
        // below the top.
        const double mid = r.top() + face + (r.height() - face) * 0.6;
        g.drawLine(QPointF(r.left() + r.width() * 0.14, mid), QPointF(r.left() + r.width() * 0.55, mid));
    });
}

void sisalPost(QPainter& g, double cx, double width, double top, double bottom, double outline) {
    const double half = width / 2;
    const QRectF r(cx - half, top, width, bottom - top);
    QPainterPath shape;
    shape.addRect(r);
    filled(g, shape, palette::sisal, outline, [&] {
        // The lightest stop at 30% makes the flat rectangle read as a round post lit from the
        // left.
        QLinearGradient body(cx - half, 0, cx + half, 0);
        body.setColorAt(0, palette::sisal);
        body.setColorAt(0.3, palette::sisalLight);
        body.setColorAt(0.65, palette::sisal);
        body.setColorAt(1, palette::sisalDark);
        g.fillRect(r, body);
        g.setPen(linePen(withAlpha(palette::sisalDark, 210), 0.9));
        g.setBrush(Qt::NoBrush);
        // Each turn of rope sags about 1 in the middle and ends 0.6 higher on the right, which
        // gives the winding its slant.
        for (double y = top + 2; y < bottom; y += 3.4) {
            QPainterPath wrap;
            wrap.moveTo(cx - half, y);
            wrap.quadTo(cx, y + 2.4, cx + half, y - 0.6);
            g.drawPath(wrap);
        }
    });
}

void awayTag(QPainter& g, QPointF hook, double width, double outline) {
    const double height = width * 0.78;
    const QRectF card(hook.x() - width / 2, hook.y() + width * 0.45, width, height);
    g.save();
    // The string is thinner than the outline but never under 0.8: outline 1 gives 0.8, outline 2
    // gives 1.2.
    g.setPen(linePen(palette::outline, std::max(0.8, outline * 0.6)));
    // Both strings end 2 inside the card, which is painted afterwards and hides their ends.
    g.drawLine(hook, QPointF(card.left() + width * 0.25, card.top() + 2));
    g.drawLine(hook, QPointF(card.right() - width * 0.25, card.top() + 2));
    g.restore();
    filled(g, roundedRect(card, 2.5), palette::paper, outline, [&] {
        // A sleeping crescent moon.
        const double r = height * 0.3;
        const QPointF c(card.center().x() - width * 0.08, card.center().y() + 1);
        QPainterPath moon;
        moon.addEllipse(c, r, r);
        QPainterPath bite;
        // The disc cut away is a little smaller and shifted up and right, so the crescent is left
        // at the lower left.
        bite.addEllipse(c + QPointF(r * 0.55, -r * 0.3), r * 0.85, r * 0.85);
        g.fillPath(moon.subtracted(bite), palette::fur);
        g.setPen(linePen(palette::stripe, 1.0));
        const double zx = card.right() - width * 0.26, zy = card.top() + height * 0.24, z = width * 0.13;
        g.drawPolyline(QPolygonF({QPointF(zx, zy), QPointF(zx + z, zy), QPointF(zx, zy + z), QPointF(zx + z, zy + z)}));
    });
}

}  // namespace artgen::furniture
