// The wand toys: a string from the style's `pivot` (where the toy swings from) to the toy,
// centred on its `pendant`, with the rod's tip where the wand holds the string.
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "CatRig.hpp"
#include "FurnitureDrawings.hpp"
#include "FurniturePaint.hpp"

namespace artgen::furniture {
namespace {

using nappaw::MacWandStyle;

// Turns shares of the drawing into coordinates: in a 100 by 200 frame, at(0.06, 0.12) is (6, 24).
// The style's pivot and pendant are shares too and must pass through here. The toys' own offsets
// are plain units added afterwards, so a larger frame moves a toy without enlarging it.
struct Frame {
    double w, h;
    QPointF at(double u, double v) const { return {u * w, v * h}; }
    QPointF at(nappaw::Point p) const { return at(p.x, p.y); }
};

// The dot marks the end at `from`, so the order of the two points matters. The other end has no
// finish of its own; callers paint the toy afterwards to cover it.
void hangString(QPainter& g, QPointF from, QPointF to) {
    g.save();
    g.setPen(linePen(palette::outline, 1.2));
    g.drawLine(from, to);
    g.setBrush(palette::outline);
    g.drawEllipse(from, 1.6, 1.6);
    g.restore();
}

// The same line is stroked twice, dark and wide first, then wood at 3.2. With an outline of 2 the
// dark stroke is 5.2 wide and leaves a rim of 1 on either side; in the other order the wood would
// vanish.
void rod(QPainter& g, QPointF from, QPointF tip, double outline) {
    g.save();
    g.setPen(linePen(palette::outline, 3.2 + outline));
    g.drawLine(from, tip);
    g.setPen(linePen(palette::walnutLight, 3.2));
    g.drawLine(from, tip);
    g.restore();
}

// wand1: a feather on a rod.
void paintWand1(QPainter& g, const MacWandStyle& s, double outline) {
    const Frame f{s.style.size.width, s.style.size.height};
    const QPointF pivot = f.at(s.pivot), toy = f.at(s.pendant);
    rod(g, f.at(0.06, 0.12), pivot, outline);
    hangString(g, pivot, toy);
    g.save();
    g.translate(toy);
    // With the toy as origin, the negative angle lifts the right end: (17, 0) lands near (13.9,
    // -9.8).
    g.rotate(-35);
    QPainterPath vane;
    vane.moveTo(-17, 0);
    vane.cubicTo(-8, -9, 10, -8, 17, 0);
    vane.cubicTo(10, 8, -8, 9, -17, 0);
    filled(g, vane, palette::fur, outline, [&] {
        g.setPen(linePen(palette::stripe, 1.0));
        for (double x = -12; x < 14; x += 4) {
            g.drawLine(QPointF(x, 0), QPointF(x + 4, -7));
            g.drawLine(QPointF(x, 0), QPointF(x + 4, 7));
        }
    });
    // The shaft goes over the barbs and starts at -19, two units beyond the vane, which leaves a
    // bare quill.
    g.setPen(linePen(palette::outline, 1.2));
    g.drawLine(QPointF(-19, 0), QPointF(17, 0));
    g.restore();
}

// wand2: a felt fish.
void paintWand2(QPainter& g, const MacWandStyle& s, double outline) {
    const Frame f{s.style.size.width, s.style.size.height};
    const QPointF pivot = f.at(s.pivot), toy = f.at(s.pendant);
    // The string stops 8 above the centre while the body reaches 9 above it, so the fish painted
    // later hides the end.
    hangString(g, pivot, toy + QPointF(0, -8));
    QPainterPath fish;
    fish.addEllipse(QRectF(toy.x() - 16, toy.y() - 9, 32, 18));
    QPainterPath tail;
    tail.moveTo(toy + QPointF(13, 0));
    tail.lineTo(toy + QPointF(26, -9));
    tail.lineTo(toy + QPointF(26, 9));
    tail.closeSubpath();
    // The tail begins at 13, inside the body's edge at 16. Uniting the two shapes gives one
    // outline with no seam across the join.
    filled(g, fish.united(tail), palette::iris, outline, [&] {
        g.setPen(linePen(palette::irisDark, 1.2));
        // Qt counts arc angles in sixteenths of a degree, so this runs from -60 to 60 degrees: the
        // right-hand side of each ellipse, bulging towards the tail.
        for (double dx : {-2.0, 4.0, 10.0}) g.drawArc(QRectF(toy.x() + dx - 6, toy.y() - 7, 8, 14), -60 * 16, 120 * 16);
        g.setPen(Qt::NoPen);
        g.setBrush(palette::outline);
        g.drawEllipse(toy + QPointF(-9, -2), 2, 2);
    });
}

// wand3: a ribbon streaming from a rod.
void paintWand3(QPainter& g, const MacWandStyle& s, double outline) {
    const Frame f{s.style.size.width, s.style.size.height};
    const QPointF pivot = f.at(s.pivot), toy = f.at(s.pendant);
    rod(g, f.at(0.92, 0.14), pivot, outline);
    QPainterPath ribbon;
    ribbon.moveTo(pivot);
    ribbon.cubicTo(pivot + QPointF(-16, 8), toy + QPointF(14, -10), toy);
    // The control points on both sides of the toy, (14, -10) and (-12, 10), lie almost in line
    // with it, so the ribbon passes through without a visible kink.
    ribbon.cubicTo(toy + QPointF(-12, 10), f.at(0.08, 0.7), f.at(0.22, 0.86));
    g.save();
    g.setPen(linePen(palette::outline, 6 + outline));
    g.drawPath(ribbon);
    g.setPen(linePen(palette::pink, 6));
    g.drawPath(ribbon);
    g.setPen(linePen(withAlpha(palette::white, 160), 1.2));
    g.drawPath(ribbon);
    g.restore();
}

// wand4: a felt mouse.
void paintWand4(QPainter& g, const MacWandStyle& s, double outline) {
    const Frame f{s.style.size.width, s.style.size.height};
    const QPointF pivot = f.at(s.pivot), toy = f.at(s.pendant);
    hangString(g, pivot, toy + QPointF(-8, -6));
    QPainterPath tail;
    // The tail's root lies inside the body ellipse and is covered when the body is painted last,
    // as are the lower parts of the ears.
    tail.moveTo(toy + QPointF(12, 2));
    tail.cubicTo(toy + QPointF(26, 4), toy + QPointF(24, 16), toy + QPointF(36, 12));
    g.save();
    g.setPen(linePen(palette::outline, 2.6));
    g.drawPath(tail);
    g.setPen(linePen(palette::pink, 1.2));
    g.drawPath(tail);
    g.restore();
    for (double dx : {-6.0, 2.0})
        filled(g, ellipse(QRectF(toy.x() + dx - 4, toy.y() - 13, 9, 9)), palette::pink, outline * 0.8);
    filled(g, ellipse(QRectF(toy.x() - 14, toy.y() - 8, 28, 17)), palette::sand, outline, [&] {
        g.setPen(Qt::NoPen);
        g.setBrush(palette::outline);
        g.drawEllipse(toy + QPointF(-8, -2), 1.8, 1.8);
        g.setBrush(palette::nose);
        g.drawEllipse(toy + QPointF(-13, 1), 2.2, 2.2);
    });
}

using WandDrawing = void (*)(QPainter&, const MacWandStyle&, double);

}  // namespace

// Picks the drawing by the style's id and gives nullopt for an id without one. The returned
// painter holds its own copy of the style, so it may outlive the argument.
std::optional<Painter> wandPainter(const MacWandStyle& style) {
    WandDrawing drawing = nullptr;
    if (style.style.id == "wand1") drawing = paintWand1;
    else if (style.style.id == "wand2") drawing = paintWand2;
    else if (style.style.id == "wand3") drawing = paintWand3;
    else if (style.style.id == "wand4") drawing = paintWand4;
    if (!drawing) return std::nullopt;
    return [style, drawing](QPainter& g, double outline) { drawing(g, style, outline); };
}

}  // namespace artgen::furniture
