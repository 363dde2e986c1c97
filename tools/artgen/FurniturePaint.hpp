#pragma once
// Small drawing pieces shared by the furniture pictures: flat shapes in the cat's palette
// with its outline, drawn in points of the picture (y down).
#include <QColor>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace artgen::furniture {

QPen outlinePen(double width);
QPen linePen(const QColor& color, double width);
QColor withAlpha(const QColor& color, int alpha);

QPainterPath roundedRect(const QRectF& r, double radius);
QPainterPath ellipse(const QRectF& r);

// Fills `shape` with `fill`, runs `inside` clipped to the shape (shading, texture), then
// strokes the outline.
template <typename F>
void filled(QPainter& g, const QPainterPath& shape, const QColor& fill, double outline, F&& inside);
void filled(QPainter& g, const QPainterPath& shape, const QColor& fill, double outline);

// A soft cushion seen a little from above: its top face from `r.top()` (where the pet
// stands), its front below a piped seam.
void cushion(QPainter& g, const QRectF& r, double outline);
// The front part of that cushion only, from its seam down: what covers a resting pet's paws.
void cushionFront(QPainter& g, const QRectF& r, double outline);
// A walnut board seen a little from above, `face` its top face's depth.
void board(QPainter& g, const QRectF& r, double face, double outline);
// A sisal-wrapped post from `top` to `bottom`, centred on `cx`.
void sisalPost(QPainter& g, double cx, double width, double top, double bottom, double outline);
// The little paper tag the furniture wears while the pet is away: a card on a string
// hanging from `hook`, a sleeping moon on it.
void awayTag(QPainter& g, QPointF hook, double width, double outline);

namespace detail {
void beginFill(QPainter& g, const QPainterPath& shape, const QColor& fill);
void endFill(QPainter& g, const QPainterPath& shape, double outline);
}  // namespace detail

template <typename F>
void filled(QPainter& g, const QPainterPath& shape, const QColor& fill, double outline, F&& inside) {
    detail::beginFill(g, shape, fill);
    inside();
    detail::endFill(g, shape, outline);
}

}  // namespace artgen::furniture
