// Mats and accessories. A prop the pet rests inside has its front drawn from the rest's
// occluder rectangle, and its front cover is that same front alone, so the cover lies
// exactly over the part of the picture that hides the pet.
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "CatRig.hpp"
#include "FurnitureDrawings.hpp"
#include "FurniturePaint.hpp"

namespace artgen::furniture {
namespace {

using nappaw::MacAccessoryStyle;
using nappaw::MacMatStyle;
using nappaw::MacPropRest;
using nappaw::Size;

// Turns fractions of the picture into points, so a layout follows the style's size: at width 200,
// x(0.05) is 10. Plain numbers in the drawings below are points and do not scale.
struct Frame {
    double w, h;
    double x(double u) const { return u * w; }
    double y(double v) const { return v * h; }
    QPointF at(double u, double v) const { return {x(u), y(v)}; }
};

Frame frameOf(Size s) { return {s.width, s.height}; }

QPainterPath polygon(std::initializer_list<QPointF> points) {
    QPainterPath p;
    p.addPolygon(QPolygonF(points));
    // Adding a polygon leaves it open; without this the last edge would get no outline.
    p.closeSubpath();
    return p;
}

// The occluder in points; a rest without one has none.
std::optional<QRectF> occluderOf(const Frame& f, const std::optional<MacPropRest>& rest) {
    // Empty both without a rest and for a rest that has no occluder. The painters then fall back
    // to a rectangle of their own.
    if (!rest) return std::nullopt;
    const auto o = rest->normalizedOccluder();
    if (!o) return std::nullopt;
    return QRectF(f.x(o->minX()), f.y(o->minY()), f.x(o->width()), f.y(o->height()));
}

// ---- mat1: a round mat of felt balls.

void paintMat1(QPainter& g, const Frame& f, double outline) {
    const QRectF mat(f.x(0.05), f.y(0.42), f.x(0.9), f.y(0.54));
    const QPainterPath shape = ellipse(mat);
    const std::array<QColor, 4> felt{palette::pink, palette::paper, palette::sand, palette::furLight};
    filled(g, shape, palette::sand, outline, [&] {
        constexpr double kBall = 11;
        int row = 0;
        // Rows are 8.8 apart and balls about 10 high, so each row overlaps the one above. The
        // loops run past the mat on purpose, and the clip cuts the balls at the rim.
        for (double y = mat.top() + 2; y < mat.bottom() + kBall; y += kBall * 0.8, ++row) {
            // Odd rows are shifted by half a ball, 5.5, to nest between their neighbours.
            for (double x = mat.left() - kBall + (row % 2) * kBall / 2; x < mat.right() + kBall; x += kBall) {
                // Colours follow each other along a row, and each row starts three further on: row
                // 1 at x 25 gives (3 + 2) % 4 = 1, paper. The index must not be negative; x starts
                // above -11, and the cast rounds such a quotient to 0.
                const QColor c = felt[size_t((row * 3 + int(x / kBall)) % 4)];
                g.setPen(linePen(withAlpha(palette::outline, 90), 0.7));
                g.setBrush(c);
                g.drawEllipse(QPointF(x, y), kBall * 0.55, kBall * 0.46);
            }
        }
    });
}

// ---- mat2: a felt cave with a round door.

void paintMat2(QPainter& g, const Frame& f, double outline) {
    QPainterPath dome;
    dome.moveTo(f.at(0.06, 0.86));
    dome.cubicTo(f.at(0.02, 0.3), f.at(0.24, 0.05), f.at(0.5, 0.05));
    dome.cubicTo(f.at(0.76, 0.05), f.at(0.98, 0.3), f.at(0.94, 0.86));
    dome.quadTo(f.at(0.5, 0.98), f.at(0.06, 0.86));
    dome.closeSubpath();
    filled(g, dome, palette::sand, outline, [&] {
        QLinearGradient shade(f.x(0.1), 0, f.x(0.95), 0);
        shade.setColorAt(0, palette::paper);
        shade.setColorAt(1, palette::sand.darker(108));
        g.fillPath(dome, shade);
        // Stitched bands of colour round the dome.
        g.setPen(linePen(palette::fur, 2.2));
        g.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock.
        // This runs from 30 to 150 degrees, the upper part of an ellipse that reaches well below
        // the picture.
        g.drawArc(QRectF(f.x(0.1), f.y(0.16), f.x(0.8), f.y(1.2)), 30 * 16, 120 * 16);
        g.setPen(QPen(palette::stripe, 1.0, Qt::DashLine));
        g.drawArc(QRectF(f.x(0.16), f.y(0.26), f.x(0.68), f.y(1.1)), 25 * 16, 130 * 16);
    });
    const QRectF door(f.x(0.26), f.y(0.4), f.x(0.48), f.y(0.5));
    // Cutting the door to the dome keeps it inside the silhouette whatever the picture's
    // proportions.
    QPainterPath opening = ellipse(door).intersected(dome);
    filled(g, opening, palette::walnutDark, outline, [&] {
        // The darker ellipse is narrower and starts 10 lower but shares the door's bottom, leaving
        // a brown lip that is thickest at the top.
        g.fillPath(ellipse(door.adjusted(6, 10, -6, 0)), palette::outline);
    });
}

// ---- mat3: a woven basket with a cushion; its front rises to the occluder's top.

void weave(QPainter& g, const QRectF& r) {
    // Fills the whole rectangle and leaves its pens set, so it is called inside `filled`, which
    // clips the pattern and restores the painter.
    g.setPen(linePen(palette::sisalDark, 1.0));
    for (double y = r.top() + 4; y < r.bottom(); y += 6) g.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    g.setPen(linePen(withAlpha(palette::walnut, 150), 1.0));
    int i = 0;
    // Short upright strokes in rows 6 apart, odd rows shifted by 5, half the spacing of 10, like
    // bricks.
    for (double y = r.top() + 1; y < r.bottom(); y += 6, ++i)
        for (double x = r.left() + (i % 2) * 5; x < r.right(); x += 10) g.drawLine(QPointF(x, y), QPointF(x, y + 5));
}

// The front wall under the occluder's top edge, as wide as the occluder, to the floor.
void basketFront(QPainter& g, const Frame& f, const QRectF& occ, double outline) {
    // Just the occluder's top, left and right are used; its height is ignored, since the wall goes
    // down to the floor line.
    const double top = occ.top(), bottom = f.y(0.95);
    QPainterPath wall;
    wall.moveTo(occ.left(), top);
    wall.lineTo(occ.right(), top);
    wall.lineTo(occ.right() - 2, bottom - 10);
    wall.quadTo(occ.right() - 5, bottom, occ.right() - 16, bottom);
    wall.lineTo(occ.left() + 16, bottom);
    wall.quadTo(occ.left() + 5, bottom, occ.left() + 2, bottom - 10);
    wall.closeSubpath();
    // The weave is counted from the wall's own bounds, so its strands fall in the same places in
    // the whole picture and in the cover.
    filled(g, wall, palette::sisal, outline, [&] { weave(g, wall.boundingRect()); });
    // The rolled rim along the top edge.
    filled(g, roundedRect(QRectF(occ.left(), top, occ.width(), 9), 3), palette::sisalLight, outline, [&] {
        g.setPen(linePen(palette::sisalDark, 0.9));
        // Each stroke leans 3 to the right on its way down, so the rim looks twisted.
        for (double x = occ.left() + 4; x < occ.right(); x += 6)
            g.drawLine(QPointF(x, top + 1), QPointF(x + 3, top + 8));
    });
}

// Both layers work out `front` the same way and draw it with `basketFront`. Any change to the
// front belongs there, or the cover will no longer match the whole picture.
void paintMat3(QPainter& g, const MacMatStyle& s, PropLayer layer, double outline) {
    const Frame f = frameOf(s.style.size);
    const auto occ = occluderOf(f, s.rest);
    const QRectF front = occ.value_or(QRectF(f.x(0.08), f.y(0.44), f.x(0.84), f.y(0.3)));
    if (layer == PropLayer::frontCover) {
        basketFront(g, f, front, outline);
        return;
    }
    // The back rim, seen from above, its widest line on the front's top edge.
    const double depth = front.top() - f.y(0.17);
    // The ellipse is centred on the front's top edge. With height 100 and the front at 44, depth
    // is 27 and the rim runs from 17 to 71; the front later hides the lower half. The front has to
    // start below 0.17 of the height, or the depth is not positive.
    const QRectF rim(front.left(), front.top() - depth, front.width(), 2 * depth);
    filled(g, ellipse(rim), palette::sisal, outline, [&] { weave(g, rim); });
    const QRectF inside = rim.adjusted(6, 5, -6, -5);
    g.fillPath(ellipse(inside), palette::walnutDark);
    // In that example the cushion starts at about 34 and ends near 72, so a band of some 10 shows
    // above the front, which must therefore be drawn after it.
    cushion(g, QRectF(inside.left() + 4, inside.top() + depth * 0.45, inside.width() - 8, depth * 1.4), outline);
    basketFront(g, f, front, outline);
}

// ---- box: a cardboard box; its front face is the occluder, down to the floor.

void boxFront(QPainter& g, const Frame& f, const QRectF& occ, double outline) {
    // As with the basket, the occluder's own height is not used: at height 100 and top 28 the face
    // is 64 high.
    const QRectF face(occ.left(), occ.top(), occ.width(), f.y(0.92) - occ.top());
    filled(g, roundedRect(face, 1.5), palette::sisal, outline, [&] {
        QLinearGradient light(0, face.top(), 0, face.bottom());
        light.setColorAt(0, palette::sisalLight);
        light.setColorAt(1, palette::sisal);
        g.fillRect(face, light);
        // Tape over the top edge, and the printed "this way up" arrows.
        g.fillRect(QRectF(face.center().x() - 6, face.top(), 12, face.height() * 0.22), withAlpha(palette::sand, 235));
        g.setPen(linePen(palette::walnut, 1.3));
        // Two arrows 14 apart, centred a fifth of the way across the face. Each shaft rises 14
        // from its base, with barbs running back 5 from the tip.
        for (double dx : {-7.0, 7.0}) {
            const QPointF base(face.left() + face.width() * 0.2 + dx, face.bottom() - 10);
            g.drawLine(base, base + QPointF(0, -14));
            g.drawLine(base + QPointF(0, -14), base + QPointF(-4, -9));
            g.drawLine(base + QPointF(0, -14), base + QPointF(4, -9));
        }
    });
}

// Paints from back to front: flaps, opening, side face, then the front. The cover is the last of
// these alone, from the same rectangle, so the two layers agree.
void paintBox(QPainter& g, const MacAccessoryStyle& s, PropLayer layer, double outline) {
    const Frame f = frameOf(s.style.size);
    const auto occ = occluderOf(f, s.rest);
    const QRectF front = occ.value_or(QRectF(f.x(0.16), f.y(0.28), f.x(0.63), f.y(0.45)));
    if (layer == PropLayer::frontCover) {
        boxFront(g, f, front, outline);
        return;
    }
    // The floor value has to equal the one in `boxFront`, or the side face and the front would end
    // at different heights.
    const double l = front.left(), r = front.right(), t = front.top(), b = f.y(0.92);
    const double dx = f.x(0.13), dy = f.y(0.11);  // the depth of the box, drawn up and right
    // Flaps first: the back one standing up, the side ones folded outwards.
    filled(g, polygon({QPointF(l + dx, t - dy), QPointF(r + dx, t - dy), QPointF(r + dx + 3, f.y(0.05)),
                       QPointF(l + dx + 6, f.y(0.07))}),
           palette::sisalDark, outline);
    // The inner edge follows the opening, while the outer corners are fixed fractions of the
    // picture. Moving the occluder therefore stretches the side flaps instead of shifting them.
    filled(g, polygon({QPointF(l, t), QPointF(l + dx, t - dy), QPointF(f.x(0.16), f.y(0.11)), QPointF(f.x(0.04), f.y(0.24))}),
           palette::sisal, outline);
    filled(g, polygon({QPointF(r, t), QPointF(r + dx, t - dy), QPointF(f.x(0.97), f.y(0.2)), QPointF(f.x(0.95), f.y(0.33))}),
           palette::sisal, outline);
    // The opening and the side face.
    filled(g, polygon({QPointF(l, t), QPointF(r, t), QPointF(r + dx, t - dy), QPointF(l + dx, t - dy)}), palette::walnutDark,
           outline);
    // Lifting the far bottom corner by the same `dy` as the top keeps the far edge as tall as the
    // near one.
    filled(g, polygon({QPointF(r, t), QPointF(r + dx, t - dy), QPointF(r + dx, b - dy), QPointF(r, b)}), palette::sisalDark,
           outline);
    boxFront(g, f, front, outline);
}

// ---- decorations.

void paintScratcher(QPainter& g, const Frame& f, double outline) {
    QPainterPath wave;
    wave.moveTo(f.at(0.04, 0.5));
    wave.cubicTo(f.at(0.25, 0.46), f.at(0.4, 0.66), f.at(0.6, 0.6));
    wave.cubicTo(f.at(0.78, 0.54), f.at(0.86, 0.3), f.at(0.95, 0.24));
    wave.lineTo(f.at(0.96, 0.86));
    wave.quadTo(f.at(0.96, 0.92), f.at(0.9, 0.92));
    wave.lineTo(f.at(0.1, 0.92));
    wave.quadTo(f.at(0.04, 0.92), f.at(0.04, 0.86));
    wave.closeSubpath();
    filled(g, wave, palette::sisal, outline, [&] {
        // The corrugated layers seen edge on.
        g.setPen(linePen(palette::sisalDark, 1.0));
        // The lines start above the highest point of the wave, and the clip trims them to its
        // curve. The walnut base is filled afterwards and covers their lower ends.
        for (double x = f.x(0.06); x < f.x(0.96); x += 3.2) g.drawLine(QPointF(x, f.y(0.2)), QPointF(x, f.y(0.92)));
        g.fillRect(QRectF(0, f.y(0.78), f.w, f.y(0.14)), palette::walnut);
        g.setPen(linePen(palette::walnutLight, 1.0));
        g.drawLine(f.at(0.04, 0.78), f.at(0.96, 0.78));
    });
    // A sprig of catnip on top.
    filled(g, ellipse(QRectF(f.x(0.52), f.y(0.5), 10, 6)), palette::iris, outline * 0.7);
}

void paintYarn(QPainter& g, const Frame& f, double outline) {
    // The loose strand first, trailing to the lower right.
    QPainterPath strand;
    strand.moveTo(f.at(0.62, 0.78));
    strand.cubicTo(f.at(0.78, 0.98), f.at(0.86, 0.8), f.at(0.9, 0.9));
    g.save();
    // A wide dark stroke under a narrow pink one leaves a rim of 0.8 on each side, the way to
    // outline an open path that `filled` cannot handle.
    g.setPen(linePen(palette::outline, 3.4));
    g.drawPath(strand);
    g.setPen(linePen(palette::pink, 1.8));
    g.drawPath(strand);
    g.restore();
    const QPointF c = f.at(0.47, 0.49);
    // Taken from the width alone, so the ball stays round in a picture that is not square. The
    // ball is painted over the strand, hiding its start.
    const double r = f.w * 0.4;
    filled(g, ellipse(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r)), palette::pink, outline, [&] {
        g.setBrush(Qt::NoBrush);
        g.setPen(linePen(palette::nose, 1.2));
        // An ellipse looks the same after half a turn, so six steps of 30 degrees spread the
        // threads evenly all round.
        for (int i = 0; i < 6; ++i) {
            // Without a save for each thread the moves and rotations would add up from one pass to
            // the next.
            g.save();
            g.translate(c);
            g.rotate(i * 30.0);
            g.drawEllipse(QPointF(0, 0), r * 0.98, r * 0.42);
            g.restore();
        }
        g.setPen(linePen(withAlpha(palette::white, 150), 1.0));
        // From 100 to 160 degrees: a highlight at the upper left.
        g.drawArc(QRectF(c.x() - r * 0.7, c.y() - r * 0.7, r * 1.4, r * 1.4), 100 * 16, 60 * 16);
    });
}

void paintBowl(QPainter& g, const Frame& f, double outline) {
    // Kibble heaped over the rim, then the bowl in front of it.
    for (const auto& [u, v] : std::array<std::pair<double, double>, 7>{
             {{0.3, 0.36}, {0.42, 0.3}, {0.55, 0.29}, {0.66, 0.35}, {0.36, 0.43}, {0.5, 0.4}, {0.62, 0.43}}}) {
        // The bowl is painted after these and hides whatever reaches below its edge at 0.46 of the
        // height, so the pieces seem to lie inside.
        filled(g, ellipse(QRectF(f.x(u) - 6, f.y(v) - 4.5, 12, 9)), palette::walnutLight, outline * 0.7);
    }
    QPainterPath body;
    body.moveTo(f.at(0.06, 0.46));
    body.lineTo(f.at(0.94, 0.46));
    body.cubicTo(f.at(0.92, 0.7), f.at(0.84, 0.92), f.at(0.72, 0.92));
    body.lineTo(f.at(0.28, 0.92));
    body.cubicTo(f.at(0.16, 0.92), f.at(0.08, 0.7), f.at(0.06, 0.46));
    body.closeSubpath();
    filled(g, body, palette::pink, outline, [&] {
        // The band spans the full picture width; the clip shapes it to the bowl's sloping sides.
        g.fillRect(QRectF(f.x(0.0), f.y(0.46), f.w, f.y(0.1)), palette::white);
        // A paw on the front.
        const QPointF paw = f.at(0.5, 0.74);
        g.setPen(Qt::NoPen);
        g.setBrush(palette::white);
        g.drawEllipse(paw, 5, 4);
        for (double a : {-60.0, -20.0, 20.0, 60.0}) {
            // Taking off 90 makes angle 0 point up, as y runs down. Toe -60 becomes -150 degrees
            // and lands about 6.5 left and 3.25 above the pad.
            const double rad = (a - 90) * std::numbers::pi / 180;
            g.drawEllipse(paw + QPointF(std::cos(rad) * 7.5, std::sin(rad) * 6.5), 2, 2);
        }
    });
}

void paintBlanket(QPainter& g, const Frame& f, double outline) {
    // Three folds, the widest at the bottom; tabby stripes across.
    const std::array<QRectF, 3> folds{QRectF(f.x(0.04), f.y(0.6), f.x(0.92), f.y(0.34)),
                                      QRectF(f.x(0.08), f.y(0.38), f.x(0.84), f.y(0.3)),
                                      QRectF(f.x(0.13), f.y(0.16), f.x(0.74), f.y(0.3))};
    // Order matters: each fold overlaps the one before by 0.08 of the height, so the upper folds
    // must come later to lie on top.
    for (const QRectF& r : folds) {
        filled(g, roundedRect(r, 12), palette::furLight, outline, [&] {
            g.setPen(linePen(palette::stripe, 3.0));
            for (double x = r.left() + 12; x < r.right(); x += 16) {
                QPainterPath s;
                s.moveTo(x, r.top());
                s.quadTo(x + 5, r.center().y(), x - 2, r.bottom());
                g.drawPath(s);
            }
            g.setPen(linePen(withAlpha(palette::white, 160), 1.2));
            g.drawLine(QPointF(r.left() + 8, r.top() + 4), QPointF(r.right() - 8, r.top() + 4));
        });
    }
}

void paintCatGrass(QPainter& g, const Frame& f, double outline) {
    // Blades first, fanning out of the pot.
    g.save();
    // Roots run from 0.3 to 0.7 of the width and tips from 0.16 to 0.84, so the blades fan out.
    // Blade 5 in the middle is the tallest with its tip at 0.06; the outer two stop at 0.235.
    for (int i = 0; i < 11; ++i) {
        const double u = 0.3 + i * 0.04;
        const double tipU = 0.16 + i * 0.068;
        const double tipV = 0.06 + std::abs(i - 5) * 0.035;
        QPainterPath blade;
        // The roots sit at 0.6, below the pot's edge at 0.54, so the pot painted later covers
        // them.
        blade.moveTo(f.at(u, 0.6));
        blade.quadTo(f.at((u + tipU) / 2, 0.3), f.at(tipU, tipV));
        // Outlining blade by blade, not all outlines first, keeps a dark edge where one blade
        // crosses another.
        g.setPen(linePen(palette::outline, 4.2));
        g.drawPath(blade);
        g.setPen(linePen(i % 2 ? palette::iris : palette::irisDark, 2.4));
        g.drawPath(blade);
    }
    g.restore();
    const QPainterPath pot = polygon({f.at(0.2, 0.54), f.at(0.8, 0.54), f.at(0.72, 0.95), f.at(0.28, 0.95)});
    filled(g, pot, palette::stripe, outline, [&] {
        // Band and line are both wider than the tapering pot at that height and rely on the clip
        // to end at its sides.
        g.fillRect(QRectF(0, f.y(0.54), f.w, f.y(0.1)), palette::fur);
        g.setPen(linePen(palette::stripeFar, 1.0));
        g.drawLine(f.at(0.2, 0.64), f.at(0.8, 0.64));
    });
}

}  // namespace

// Gives nothing for an unknown id, and nothing for the front cover of mat1 or mat2, which have no
// separate front. The returned painter holds copies, so it can outlive `style`.
std::optional<Painter> matPainter(const MacMatStyle& style, PropLayer layer) {
    const std::string& id = style.style.id;
    const Frame f = frameOf(style.style.size);
    if (id == "mat1" && layer == PropLayer::whole)
        return [f](QPainter& g, double outline) { paintMat1(g, f, outline); };
    if (id == "mat2" && layer == PropLayer::whole)
        return [f](QPainter& g, double outline) { paintMat2(g, f, outline); };
    // Takes every layer, and keeps the whole style because the drawing needs the rest's occluder
    // as well as the size.
    if (id == "mat3") return [style, layer](QPainter& g, double outline) { paintMat3(g, style, layer, outline); };
    return std::nullopt;
}

std::optional<Painter> accessoryPainter(const MacAccessoryStyle& style, PropLayer layer) {
    const std::string& id = style.style.id;
    const Frame f = frameOf(style.style.size);
    if (id == "box") return [style, layer](QPainter& g, double outline) { paintBox(g, style, layer, outline); };
    // The box has to be tested before this line: it is the one accessory here with a front cover,
    // and the ones below would otherwise return their whole picture as a cover.
    if (layer == PropLayer::frontCover) return std::nullopt;
    if (id == "scratcher") return [f](QPainter& g, double outline) { paintScratcher(g, f, outline); };
    if (id == "yarn") return [f](QPainter& g, double outline) { paintYarn(g, f, outline); };
    if (id == "bowl") return [f](QPainter& g, double outline) { paintBowl(g, f, outline); };
    if (id == "blanket") return [f](QPainter& g, double outline) { paintBlanket(g, f, outline); };
    if (id == "catgrass") return [f](QPainter& g, double outline) { paintCatGrass(g, f, outline); };
    return std::nullopt;
}

}  // namespace artgen::furniture
