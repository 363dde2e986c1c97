#pragma once
// The fish mark: a dried fish from the side, nose right, forked tail left, with an eye near
// the nose that is a hole (even-odd fill), so whatever lies behind shows through it. Painted
// into a frame of width × height; decoration only (the text beside it carries the meaning,
// so it is never a widget of its own and screen readers never meet it).
#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace nappaw {

// The outline scaled into `rect`: a 20 × 14 grid whose axes stretch independently. The
// body is the first figure, the eye a second closed ellipse; fill it odd-even.
QPainterPath fishGlyphShape(const QRectF& rect);

struct FishGlyph {
    double width = 15;
    double height = 11;
    QColor color;

    // Fills the outline into the width × height frame centred on `centre`, rotated by
    // `degrees` and then scaled by `scale` about that centre.
    void paint(QPainter& painter, QPointF centre, double degrees = 0, double scale = 1) const;
    // The same, framed in `frame` (centred in it).
    void paint(QPainter& painter, const QRectF& frame) const { paint(painter, frame.center()); }
};

}  // namespace nappaw
