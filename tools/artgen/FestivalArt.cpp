/*
 * Builds the table of holiday pictures that pictures() returns: for each a name, a size in points
 * and a function that paints it with a given outline width. The prop painters draw in their
 * picture's own points from the top left, mostly in fractions of w and h, and build their shapes
 * with filled(). teaser() reuses several of them at larger scales to compose a scene in an image
 * and renders the cat into it; teaserPicture() wraps that image as one more entry. No state is
 * kept between calls, and within a painter the order of drawing decides what covers what.
 */
#include "FestivalArt.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <array>
#include <cmath>
#include <random>

#include "CatRig.hpp"
#include "FurniturePaint.hpp"
#include "HubPoses.hpp"

namespace artgen::festival {
namespace {

using furniture::ellipse;
using furniture::filled;
using furniture::linePen;
using furniture::roundedRect;
using furniture::withAlpha;

// Shared by the props and the teasers. A Dark or Light partner shades shapes filled with its base
// colour, so a change to one usually needs a matching change to the other.
const QColor kPine{70, 150, 96};
const QColor kPineDark{46, 112, 72};
const QColor kPineLight{112, 184, 124};
const QColor kRed{222, 72, 66};
const QColor kRedDark{176, 44, 44};
const QColor kGold{255, 213, 140};
const QColor kGoldDeep{236, 172, 72};
const QColor kSnow{255, 255, 255};
const QColor kSnowShade{214, 230, 242};
const QColor kBlue{112, 172, 222};
const QColor kTangerine{246, 148, 46};
const QColor kTangerineLight{255, 190, 96};
const QColor kLeaf{96, 164, 72};

// Turns a list of corners into a closed path. addPolygon alone does not join the last corner to
// the first, so an outline stroked along it would have a gap there.
QPainterPath polygon(std::initializer_list<QPointF> points) {
    QPainterPath p;
    p.addPolygon(QPolygonF(points));
    p.closeSubpath();
    return p;
}

// A four-pointed twinkle.
void sparkle(QPainter& g, QPointF c, double r, const QColor& colour) {
    // Each side is a quadratic curve with the centre as its control point, so it bends inwards and
    // leaves four thin tips r away from c. The painter keeps this brush and no pen afterwards;
    // code that draws next inherits both.
    QPainterPath star;
    star.moveTo(c + QPointF(0, -r));
    star.quadTo(c, c + QPointF(r, 0));
    star.quadTo(c, c + QPointF(0, r));
    star.quadTo(c, c + QPointF(-r, 0));
    star.quadTo(c, c + QPointF(0, -r));
    g.setPen(Qt::NoPen);
    g.setBrush(colour);
    g.drawPath(star);
}

// Walks ten points 36 degrees apart, starting at -90, which is straight up because y grows
// downwards. Even points lie at r and odd ones at 0.45 r. For the tree's star, centre (48, 10) and
// r 10, the first point is (48, 0), the very top of the picture, and the second about (50.6, 6.4).
QPainterPath fivePointStar(QPointF c, double r) {
    QPainterPath p;
    for (int i = 0; i < 10; ++i) {
        const double a = (-90 + i * 36) * kPi / 180;
        const double rr = i % 2 ? r * 0.45 : r;
        const QPointF q = c + QPointF(std::cos(a) * rr, std::sin(a) * rr);
        if (i == 0) p.moveTo(q);
        else p.lineTo(q);
    }
    p.closeSubpath();
    return p;
}

// ---------------------------------------------------------------- Christmas

// The tree fills 96 x 132 points: a star, three tiers with snow on their edges, baubles and
// a garland, and a pot.
void paintTree(QPainter& g, double o) {
    // Trunk and pot.
    filled(g, roundedRect(QRectF(42, 104, 12, 12), 2), palette::walnut, o);
    filled(g, polygon({QPointF(30, 112), QPointF(66, 112), QPointF(62, 129), QPointF(34, 129)}), kRed, o, [&] {
        g.fillRect(QRectF(28, 112, 40, 5), kRedDark);
        g.setPen(linePen(kGold, 1.6));
        g.drawLine(QPointF(33, 122), QPointF(63, 122));
    });
    // Tiers, bottom first: each a wide triangle with a scalloped hem.
    struct Tier {
        // The tip's y, the y of the hem's lowest points, and half the width measured from the
        // tree's axis at x = 48.
        double top, bottom, half;
    };
    // The tiers overlap: the middle one hangs down to y 80 while the lowest starts at 52. Later
    // entries must therefore be the higher ones, or the tips below would show in front of the
    // hems.
    const std::array<Tier, 3> tiers{{{52, 108, 44}, {32, 80, 35}, {12, 54, 25}}};
    for (const Tier& t : tiers) {
        QPainterPath tier;
        tier.moveTo(48, t.top);
        tier.lineTo(48 + t.half, t.bottom - 4);
        const int scallops = 5;
        // Runs the hem from right to left. For the lowest tier each scallop is 17.6 wide: the
        // first goes from x 92 to 74.4 and the fifth ends at 4, the left corner. The ends lie at
        // bottom - 4 and the control point at bottom + 4, so the curve's lowest point is exactly
        // t.bottom.
        for (int i = 0; i < scallops; ++i) {
            const double x0 = 48 + t.half - i * 2 * t.half / scallops;
            const double x1 = x0 - 2 * t.half / scallops;
            tier.quadTo((x0 + x1) / 2, t.bottom + 4, x1, t.bottom - 4);
        }
        tier.closeSubpath();
        filled(g, tier, kPine, o, [&] {
            g.fillPath(polygon({QPointF(48, t.top), QPointF(48 + t.half, t.bottom), QPointF(48, t.bottom)}), kPineDark);
            g.fillPath(polygon({QPointF(48, t.top), QPointF(48 - t.half * 0.5, t.bottom - (t.bottom - t.top) * 0.3),
                                QPointF(48 - t.half * 0.2, t.bottom - (t.bottom - t.top) * 0.5)}),
                       kPineLight);
            // Snow along the hem.
            QPainterPath snow;
            // The top edge is five humps, alternately lower and higher through i % 2. The lower
            // edge lies 6 below t.bottom and the sides 2 beyond the tier's corners, so the white
            // reaches past the whole scalloped hem and leaves no green under it.
            snow.moveTo(48 - t.half - 2, t.bottom - 6);
            for (int i = 0; i < 5; ++i) {
                const double x0 = 48 - t.half + i * 2 * t.half / 5;
                snow.quadTo(x0 + t.half / 5, t.bottom - 11 - (i % 2) * 2, x0 + 2 * t.half / 5, t.bottom - 6);
            }
            snow.lineTo(48 + t.half + 2, t.bottom + 6);
            snow.lineTo(48 - t.half - 2, t.bottom + 6);
            snow.closeSubpath();
            g.fillPath(snow, kSnow);
        });
    }
    // The garland, then the baubles.
    g.setPen(QPen(kGold, 2.2, Qt::DotLine, Qt::RoundCap));
    // drawPath fills as well as strokes. Without this the two open curves would be filled with
    // whatever brush is current.
    g.setBrush(Qt::NoBrush);
    QPainterPath garland;
    garland.moveTo(30, 64);
    garland.quadTo(50, 76, 72, 62);
    garland.moveTo(18, 92);
    garland.quadTo(46, 106, 80, 88);
    g.drawPath(garland);
    const std::array<std::pair<QPointF, QColor>, 7> baubles{{{{38, 44}, kRed},
                                                             {{58, 40}, kBlue},
                                                             {{32, 70}, kGold},
                                                             {{62, 70}, kRed},
                                                             {{24, 98}, kBlue},
                                                             {{48, 96}, kRed},
                                                             {{74, 96}, kGold}}};
    for (const auto& [c, colour] : baubles) {
        filled(g, ellipse(QRectF(c.x() - 4.5, c.y() - 4.5, 9, 9)), colour, o * 0.7, [&] {
            g.fillPath(ellipse(QRectF(c.x() - 2.8, c.y() - 3, 3, 2.6)), withAlpha(kSnow, 200));
        });
    }
    // The star on top.
    filled(g, fivePointStar({48, 10}, 10), kGold, o, [&] {
        g.fillPath(fivePointStar({46.5, 9}, 4), withAlpha(kSnow, 170));
    });
}

// A gift seen from the front and a little from above; `open` lifts the lid off to the
// side and lets a fish toy and some sparkle out.
void paintGift(QPainter& g, double w, double h, double o, const QColor& paper, const QColor& paperDark,
               const QColor& ribbon, bool open, bool newYear) {
    // Open, the box sits lower and its lid floats above it, clear of what comes out.
    const double l = w * 0.14, r = w * 0.86, t = h * (open ? 0.56 : 0.46), b = h * 0.95;
    // The front face of the box. At 78 by 78 it spans x 10.9 to 67.1 and ends at y 74.1, with its
    // rim t at 35.9 when closed and 43.7 when open. newYear changes the pattern on this face in
    // both states, but the contents only when open.
    const QRectF body(l, t, r - l, b - t);
    if (open) {
        // What is inside first, peeking over the rim.
        if (newYear) {
            // A red envelope with a gold seal, and gold coins.
            g.save();
            // The origin sits just below the rim. The envelope rises 0.34 h above it and reaches
            // 0.06 h below, and that lower end is covered once the front of the box is painted.
            g.translate(w * 0.44, t + 2);
            g.rotate(-12);
            filled(g, roundedRect(QRectF(-w * 0.14, -h * 0.34, w * 0.28, h * 0.4), 2), kRed, o, [&] {
                g.fillPath(polygon({QPointF(-w * 0.14, -h * 0.34), QPointF(w * 0.14, -h * 0.34), QPointF(0, -h * 0.24)}),
                           kRedDark);
                g.fillPath(ellipse(QRectF(-w * 0.06, -h * 0.24, w * 0.12, w * 0.12)), kGold);
            });
            g.restore();
            for (const auto& c : {QPointF(w * 0.66, t - 2), QPointF(w * 0.26, t - 1), QPointF(w * 0.74, t - 9)})
                filled(g, ellipse(QRectF(c.x() - w * 0.075, c.y() - w * 0.05, w * 0.15, w * 0.1)), kGold, o * 0.8, [&] {
                    g.fillRect(QRectF(c.x() - w * 0.025, c.y() - w * 0.02, w * 0.05, w * 0.04), kGoldDeep);
                });
        } else {
            // A fish toy, standing up out of the box.
            g.save();
            // The fish is laid out along x with its tail at the positive end. Turning by -70
            // degrees swings the tail upwards and dips the other end about 0.1 h below the rim,
            // behind the front of the box.
            g.translate(w * 0.5, t - h * 0.1);
            g.rotate(-70);
            QPainterPath fish;
            fish.moveTo(-w * 0.22, 0);
            fish.quadTo(-w * 0.04, -h * 0.14, w * 0.14, 0);
            fish.quadTo(-w * 0.04, h * 0.14, -w * 0.22, 0);
            fish.moveTo(w * 0.12, 0);
            fish.lineTo(w * 0.24, -h * 0.09);
            fish.lineTo(w * 0.24, h * 0.09);
            fish.closeSubpath();
            filled(g, fish, kBlue, o, [&] {
                g.fillPath(ellipse(QRectF(-w * 0.15, -h * 0.03, w * 0.04, w * 0.04)), palette::outline);
            });
            g.restore();
        }
        // The inside of the box.
        filled(g, polygon({QPointF(l, t), QPointF(r, t), QPointF(r - w * 0.04, t + h * 0.06), QPointF(l + w * 0.04, t + h * 0.06)}),
               paperDark.darker(130), o);
    }
    // Must come after the contents: the front hides everything below the rim, which is what makes
    // them appear to stand in the box.
    filled(g, roundedRect(body, 2), paper, o, [&] {
        g.fillRect(QRectF(r - w * 0.16, t, w * 0.16, b - t), paperDark);
        g.fillRect(QRectF(w * 0.44, t, w * 0.12, b - t), ribbon);
        if (newYear) {
            // A gold band of clouds along the foot.
            g.setPen(linePen(kGold, 1.4));
            g.setBrush(Qt::NoBrush);
            // Qt measures arc angles in sixteenths of a degree, so 0 to 180 * 16 is the upper half
            // of the ellipse. Each arc is 0.1 w wide and the step 0.12 w, which leaves a small gap
            // between neighbours.
            for (double x = l + 4; x < r - 4; x += w * 0.12) g.drawArc(QRectF(x, b - h * 0.12, w * 0.1, w * 0.08), 0, 180 * 16);
        } else {
            g.setPen(Qt::NoPen);
            g.setBrush(withAlpha(kSnow, 200));
            // i % 3 repeats three heights, so the six dots form two slanting rows of three.
            for (int i = 0; i < 6; ++i)
                g.drawEllipse(QPointF(l + w * (0.08 + 0.13 * i), t + h * (0.14 + 0.12 * (i % 3))), 1.6, 1.6);
        }
    });
    // The lid: on the box, or off to the left and leaning.
    const QRectF lid(l - w * 0.05, t - h * 0.1, r - l + w * 0.1, h * 0.12);
    // Everything up to the matching restore, the bow included, is drawn in the lid's frame and so
    // moves and leans with it. The coordinates stay those of the closed lid in both states.
    g.save();
    if (open) {
        // Turns the lid about its own centre: that centre is moved to the origin, rotated, then
        // put back 0.06 w further left and 0.27 h higher. For the open 78-point gift the centre
        // goes from y 40.6 to 19.5. Dropping the last translate would swing the lid about the
        // picture's corner instead.
        g.translate(lid.center() + QPointF(-w * 0.06, -h * 0.27));
        g.rotate(-14);
        g.translate(-lid.center());
    }
    filled(g, roundedRect(lid, 2), paper, o, [&] {
        g.fillRect(QRectF(lid.right() - w * 0.16, lid.top(), w * 0.16, lid.height()), paperDark);
        g.fillRect(QRectF(w * 0.44, lid.top(), w * 0.12, lid.height()), ribbon);
    });
    // The bow on the lid.
    const QPointF knot(w * 0.5, lid.top());
    // The raised lid has less room above it, so its bow is smaller.
    const double bow = open ? 0.7 : 1.0;
    for (double side : {-1.0, 1.0}) {
        // Both loops leave the knot and return to it; side mirrors the control points about the
        // knot's x.
        QPainterPath loop;
        loop.moveTo(knot);
        loop.cubicTo(knot + QPointF(side * w * 0.28 * bow, -h * 0.28 * bow), knot + QPointF(side * w * 0.34 * bow, -h * 0.02),
                     knot);
        filled(g, loop, ribbon, o);
    }
    filled(g, ellipse(QRectF(knot.x() - w * 0.05, knot.y() - h * 0.05, w * 0.1, h * 0.08)), ribbon.darker(115), o * 0.8);
    g.restore();
    // Drawn after the restore, so the sparkles keep to fixed places in the picture and do not lean
    // with the lid.
    if (open) {
        sparkle(g, {w * 0.8, h * 0.2}, w * 0.07, kGold);
        sparkle(g, {w * 0.2, h * 0.16}, w * 0.05, kGold);
        sparkle(g, {w * 0.9, h * 0.42}, w * 0.04, newYear ? kGold : kSnow);
    }
}

// A drift of snow along the ledge: one long soft cushion with a bumpy top and a few lumps
// spilling over, made to be stretched sideways.
void paintSnowLedge(QPainter& g, double w, double h, double o) {
    QPainterPath drift;
    drift.moveTo(2, h * 0.78);
    const int bumps = 14;
    for (int i = 0; i < bumps; ++i) {
        // Each bump takes an equal share of the width between the 2-point margins, about 29.7
        // points at w = 420. The last x1 is then w - 2, where the right-hand corner below begins.
        const double x0 = 2 + i * (w - 4) / bumps, x1 = x0 + (w - 4) / bumps;
        // (i * 7) % 3 runs 0, 1, 2 over and over, giving control heights of 0.12, 0.17 and 0.22 h.
        // Smaller is higher, since y grows downwards. The pattern is fixed, so the ledge is the
        // same at each painting.
        const double rise = h * (0.12 + 0.1 * ((i * 7) % 3) / 2.0);
        // Bumps meet at 0.3 h. The last one instead drops to 0.78 h, level with the start of the
        // path, so both ends of the cushion close at the same height.
        drift.cubicTo(x0 + (x1 - x0) * 0.2, rise, x0 + (x1 - x0) * 0.8, rise, x1, h * (i == bumps - 1 ? 0.78 : 0.3));
    }
    drift.quadTo(w - 2, h * 0.96, w - 10, h * 0.96);
    drift.lineTo(10, h * 0.96);
    drift.quadTo(2, h * 0.96, 2, h * 0.78);
    drift.closeSubpath();
    filled(g, drift, kSnow, o * 0.6, [&] {
        g.fillRect(QRectF(0, h * 0.72, w, h * 0.3), kSnowShade);
        g.setPen(linePen(withAlpha(kSnowShade.darker(110), 200), 1.0));
        g.drawLine(QPointF(8, h * 0.72), QPointF(w - 8, h * 0.72));
    });
    // Little icicles hanging from the front.
    for (double u : {0.12, 0.31, 0.47, 0.66, 0.83}) {
        // Each icicle starts at 0.9 h, over the drift's lower edge at 0.96 h, and its tip touches
        // the bottom of the picture. Painting them after the drift hides the join.
        const double x = w * u;
        filled(g, polygon({QPointF(x - 2.2, h * 0.9), QPointF(x + 2.2, h * 0.9), QPointF(x, h * 1.0)}), kSnowShade,
               o * 0.4);
    }
}

// The stocking hangs from a loop at its top centre (the point it swings about).
void paintStocking(QPainter& g, double w, double h, double o) {
    g.setPen(linePen(palette::outline, o * 0.7));
    g.setBrush(Qt::NoBrush);
    g.drawEllipse(QRectF(w * 0.4, 1, w * 0.2, h * 0.07));
    QPainterPath sock;
    // Starts at the left of the opening, goes down the straight back of the leg, round the heel
    // and along the sole to a foot that points left, then up the front.
    sock.moveTo(w * 0.18, h * 0.2);
    sock.lineTo(w * 0.74, h * 0.2);
    sock.lineTo(w * 0.74, h * 0.66);
    sock.cubicTo(w * 0.74, h * 0.84, w * 0.56, h * 0.97, w * 0.24, h * 0.97);
    sock.cubicTo(w * 0.04, h * 0.97, w * 0.0, h * 0.8, w * 0.14, h * 0.74);
    sock.cubicTo(w * 0.2, h * 0.72, w * 0.18, h * 0.66, w * 0.18, h * 0.6);
    sock.closeSubpath();
    filled(g, sock, kRed, o, [&] {
        // Stripes, a white heel and toe.
        g.setPen(linePen(withAlpha(kSnow, 200), w * 0.07));
        for (double v : {0.34, 0.46, 0.58}) g.drawLine(QPointF(0, h * v), QPointF(w, h * (v + 0.05)));
        // The toe at the lower left, then the heel at the right. Both ellipses reach beyond the
        // sock's edge, so the white runs right up to the outline.
        g.fillPath(ellipse(QRectF(w * -0.04, h * 0.8, w * 0.34, h * 0.2)), kSnow);
        g.fillPath(ellipse(QRectF(w * 0.56, h * 0.66, w * 0.3, h * 0.18)), kSnow);
    });
    // A candy cane peeking out of the top.
    QPainterPath cane;
    // The cane starts at 0.22 h, inside the band from 0.12 to 0.24 h that the cuff covers, so the
    // cuff has to be painted after it to hide the cut end.
    cane.moveTo(w * 0.62, h * 0.22);
    cane.lineTo(w * 0.62, h * 0.1);
    cane.quadTo(w * 0.62, h * 0.04, w * 0.74, h * 0.05);
    cane.quadTo(w * 0.86, h * 0.06, w * 0.86, h * 0.12);
    // One path stroked three times: a wide dark line, a narrower white one on top that leaves 0.03
    // w of dark on either side as the outline, then red dashes of the white line's width.
    g.setPen(linePen(palette::outline, w * 0.16));
    g.drawPath(cane);
    g.setPen(linePen(kSnow, w * 0.1));
    g.drawPath(cane);
    // Flat caps keep the white gaps open; round or square caps would lengthen each dash at both
    // ends by half the pen's width.
    g.setPen(QPen(kRed, w * 0.1, Qt::DashLine, Qt::FlatCap));
    g.drawPath(cane);
    // The fluffy cuff.
    filled(g, roundedRect(QRectF(w * 0.1, h * 0.12, w * 0.72, h * 0.12), h * 0.05), kSnow, o, [&] {
        g.fillRect(QRectF(w * 0.1, h * 0.2, w * 0.72, h * 0.04), kSnowShade);
    });
}

// ---------------------------------------------------------------- New Year

void paintTangerines(QPainter& g, double w, double h, double o) {
    // A little dish, then two tangerines with their leaves.
    filled(g, ellipse(QRectF(w * 0.06, h * 0.76, w * 0.88, h * 0.2)), kRed, o, [&] {
        g.fillRect(QRectF(0, h * 0.76, w, h * 0.06), kRedDark);
    });
    // Centre x, centre y and radius as fractions of the picture. The fruits span 0.10 to 0.58 w
    // and 0.42 to 0.86 w, so the second overlaps the first. Both reach below 0.76 h, the top of
    // the dish, and so appear to rest in it.
    for (const auto& [cx, cy, r] : {std::array<double, 3>{0.34, 0.58, 0.24}, std::array<double, 3>{0.64, 0.62, 0.22}}) {
        // The factor 0.92 flattens the fruit a little. The first is 27.8 wide and 25.6 high in the
        // 58-point picture.
        const QRectF fruit(w * (cx - r), h * (cy - r * 0.92), w * 2 * r, h * 2 * r * 0.92);
        filled(g, ellipse(fruit), kTangerine, o, [&] {
            g.fillPath(ellipse(fruit.adjusted(fruit.width() * 0.14, fruit.height() * 0.1, -fruit.width() * 0.4,
                                              -fruit.height() * 0.45)),
                       kTangerineLight);
            g.setPen(Qt::NoPen);
            g.setBrush(withAlpha(kTangerine.darker(125), 150));
            for (int i = 0; i < 6; ++i)
                g.drawEllipse(QPointF(fruit.left() + fruit.width() * (0.3 + 0.1 * i), fruit.top() + fruit.height() * (0.5 + 0.07 * (i % 3))),
                              0.8, 0.8);
        });
        const QPointF stem(fruit.center().x(), fruit.top() + 1);
        QPainterPath leaf;
        leaf.moveTo(stem);
        // Two curves between the stem and one shared tip, the upper bulging more than the lower,
        // make the leaf. The vein below stops short of that tip.
        leaf.quadTo(stem + QPointF(w * 0.12, -h * 0.14), stem + QPointF(w * 0.22, -h * 0.06));
        leaf.quadTo(stem + QPointF(w * 0.1, h * 0.02), stem);
        filled(g, leaf, kLeaf, o * 0.8, [&] {
            g.setPen(linePen(kLeaf.darker(130), 0.8));
            g.drawLine(stem, stem + QPointF(w * 0.18, -h * 0.06));
        });
    }
}

// The lantern hangs by a gold cord from its top centre.
void paintLantern(QPainter& g, double w, double h, double o) {
    g.setPen(linePen(kGoldDeep, 1.6));
    g.drawLine(QPointF(w / 2, 0), QPointF(w / 2, h * 0.18));
    filled(g, roundedRect(QRectF(w * 0.3, h * 0.16, w * 0.4, h * 0.05), 1.5), kGold, o * 0.8);
    const QRectF body(w * 0.04, h * 0.2, w * 0.92, h * 0.42);
    filled(g, ellipse(body), kRed, o, [&] {
        // Ribs, a highlight and the gold band round its middle.
        g.setPen(linePen(kRedDark, 1.2));
        g.setBrush(Qt::NoBrush);
        // Narrower ellipses of the same height, 78% and 50% of the body's width, meet at its top
        // and bottom and read as ribs on a round surface. The straight line after them is the
        // middle rib.
        for (double k : {0.22, 0.5}) g.drawEllipse(body.adjusted(body.width() * k / 2, 0, -body.width() * k / 2, 0));
        g.drawLine(QPointF(body.center().x(), body.top()), QPointF(body.center().x(), body.bottom()));
        g.fillPath(ellipse(QRectF(body.left() + body.width() * 0.16, body.top() + body.height() * 0.14, body.width() * 0.18,
                                  body.height() * 0.4)),
                   withAlpha(QColor(255, 150, 130), 160));
        g.fillRect(QRectF(body.left(), body.center().y() - 2, body.width(), 4), withAlpha(kGold, 220));
    });
    filled(g, roundedRect(QRectF(w * 0.3, h * 0.6, w * 0.4, h * 0.05), 1.5), kGold, o * 0.8);
    // The tassel.
    g.setPen(linePen(kGoldDeep, 1.4));
    g.drawLine(QPointF(w / 2, h * 0.65), QPointF(w / 2, h * 0.71));
    filled(g, ellipse(QRectF(w * 0.4, h * 0.7, w * 0.2, h * 0.04)), kGold, o * 0.6);
    QPainterPath tassel;
    tassel.moveTo(w * 0.44, h * 0.73);
    tassel.lineTo(w * 0.56, h * 0.73);
    tassel.lineTo(w * 0.66, h * 0.98);
    tassel.lineTo(w * 0.34, h * 0.98);
    tassel.closeSubpath();
    filled(g, tassel, kRed, o * 0.8, [&] {
        g.setPen(linePen(kRedDark, 0.9));
        // Gives five strands, at 0.38, 0.44, 0.50, 0.56 and 0.62. The next step would be 0.68, far
        // enough past the limit that rounding in the sum cannot change the count.
        for (double u = 0.38; u < 0.64; u += 0.06) g.drawLine(QPointF(w * 0.5, h * 0.74), QPointF(w * u, h * 0.98));
    });
}

// ---------------------------------------------------------------- the lily

void lilyFlower(QPainter& g, QPointF base, double angle, double size, double o) {
    // Draws in a frame whose origin is the flower's base and whose -y is the way it opens, so
    // angle 0 points straight up and a positive angle leans to the right.
    g.save();
    g.translate(base);
    g.rotate(angle);
    // Six petals opening from a trumpet: back ones first.
    const std::array<double, 6> petals{-70, 70, -40, 40, -12, 12};
    // The angles come in mirrored pairs from the widest to the narrowest, so the front petals
    // cover the back ones. The test i < 2 gives the first pair the farther white and depends on
    // this order.
    for (size_t i = 0; i < petals.size(); ++i) {
        g.save();
        g.rotate(petals[i]);
        QPainterPath petal;
        petal.moveTo(0, 0);
        petal.cubicTo(size * 0.28, -size * 0.3, size * 0.22, -size * 0.8, 0, -size);
        petal.cubicTo(-size * 0.22, -size * 0.8, -size * 0.28, -size * 0.3, 0, 0);
        filled(g, petal, i < 2 ? palette::whiteFar : palette::white, o * 0.8, [&] {
            g.setPen(linePen(withAlpha(kLeaf, 120), 0.8));
            g.drawLine(QPointF(0, -size * 0.1), QPointF(0, -size * 0.7));
            g.setPen(Qt::NoPen);
            g.setBrush(withAlpha(palette::pink, 110));
            g.drawEllipse(QPointF(0, -size * 0.3), size * 0.06, size * 0.16);
        });
        g.restore();
    }
    // The stamens.
    g.setPen(linePen(kLeaf.lighter(130), 0.9));
    for (double a : {-14.0, 0.0, 14.0}) {
        // Angles are measured from straight up, hence sine for x and minus cosine for y. At 14
        // degrees the tip is 0.18 size to the side and 0.73 size up.
        const QPointF tip(std::sin(a * kPi / 180) * size * 0.75, -std::cos(a * kPi / 180) * size * 0.75);
        g.drawLine(QPointF(0, 0), tip);
        // The tip needs no pen, while the next filament needs the line pen again; the save and
        // restore bring it back for each turn of the loop.
        g.save();
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(214, 112, 48));
        g.drawEllipse(tip, size * 0.05, size * 0.08);
        g.restore();
    }
    g.restore();
}

void paintLily(QPainter& g, double w, double h, double o) {
    // Stems and leaves first, then the flowers, then the vase in front.
    g.setPen(linePen(palette::outline, 3.6));
    g.setBrush(Qt::NoBrush);
    QPainterPath stems;
    // All three stems start at 0.62 h, below the mouth of the vase at 0.56 h, so the vase painted
    // last covers their lower ends. They are stroked dark at 3.6 and then green at 2, which leaves
    // 0.8 of outline on each side.
    stems.moveTo(w * 0.48, h * 0.62);
    stems.cubicTo(w * 0.46, h * 0.44, w * 0.36, h * 0.32, w * 0.3, h * 0.26);
    stems.moveTo(w * 0.52, h * 0.62);
    stems.cubicTo(w * 0.56, h * 0.42, w * 0.66, h * 0.3, w * 0.7, h * 0.22);
    stems.moveTo(w * 0.5, h * 0.62);
    stems.cubicTo(w * 0.5, h * 0.4, w * 0.52, h * 0.2, w * 0.52, h * 0.1);
    g.drawPath(stems);
    g.setPen(linePen(kLeaf, 2));
    g.drawPath(stems);
    for (const auto& [x, y, a] : {std::array<double, 3>{0.44, 0.46, -40}, std::array<double, 3>{0.58, 0.42, 35}}) {
        g.save();
        g.translate(w * x, h * y);
        g.rotate(a);
        QPainterPath leaf;
        leaf.moveTo(0, 0);
        leaf.quadTo(w * 0.08, -h * 0.08, 0, -h * 0.2);
        leaf.quadTo(-w * 0.08, -h * 0.08, 0, 0);
        filled(g, leaf, kLeaf, o * 0.7);
        g.restore();
    }
    // A closed bud at the top, two open flowers.
    QPainterPath bud;
    bud.moveTo(w * 0.52, h * 0.12);
    bud.cubicTo(w * 0.58, h * 0.06, w * 0.56, h * 0.0, w * 0.53, h * 0.01);
    bud.cubicTo(w * 0.48, h * 0.02, w * 0.47, h * 0.08, w * 0.52, h * 0.12);
    filled(g, bud, QColor(236, 244, 220), o * 0.7);
    // Each flower sits 0.01 h below the end of its stem and covers it. With a size of 0.3 w the
    // widest petals come within about 1% of the picture's width of either side, so a larger flower
    // or a stronger lean would run over the edge.
    lilyFlower(g, {w * 0.3, h * 0.27}, -38, w * 0.3, o);
    lilyFlower(g, {w * 0.7, h * 0.23}, 34, w * 0.3, o);
    // The vase: a slender celadon bottle.
    QPainterPath vase;
    vase.moveTo(w * 0.42, h * 0.56);
    vase.lineTo(w * 0.58, h * 0.56);
    vase.quadTo(w * 0.56, h * 0.64, w * 0.64, h * 0.72);
    vase.cubicTo(w * 0.76, h * 0.84, w * 0.7, h * 0.98, w * 0.6, h * 0.98);
    vase.lineTo(w * 0.4, h * 0.98);
    vase.cubicTo(w * 0.3, h * 0.98, w * 0.24, h * 0.84, w * 0.36, h * 0.72);
    vase.quadTo(w * 0.44, h * 0.64, w * 0.42, h * 0.56);
    vase.closeSubpath();
    filled(g, vase, QColor(176, 214, 204), o, [&] {
        g.fillRect(QRectF(w * 0.55, h * 0.56, w * 0.25, h * 0.44), QColor(150, 192, 182));
        g.fillPath(ellipse(QRectF(w * 0.36, h * 0.74, w * 0.06, h * 0.14)), withAlpha(kSnow, 150));
        g.setPen(linePen(QColor(122, 168, 158), 1.2));
        g.drawLine(QPointF(w * 0.34, h * 0.9), QPointF(w * 0.66, h * 0.9));
    });
    filled(g, roundedRect(QRectF(w * 0.4, h * 0.545, w * 0.2, h * 0.03), 1.5), QColor(196, 226, 218), o * 0.8);
}

// ---------------------------------------------------------------- teasers

// A 16:9 card picture: a scene round the sitting cat, painted at its own pixels.
QImage teaser(bool newYear, QSize size) {
    // A new QImage has undefined pixels. The sky fill below covers the whole rectangle with opaque
    // colour, so it must stay the first thing drawn.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    const double w = size.width(), h = size.height();
    const double floorY = h * 0.8;
    // Outline width in image pixels. Props painted under a scale s receive o / s, so their lines
    // also come out 3 pixels wide: the tree gets 3 / 2.1, or about 1.43.
    const double o = 3;
    // A fixed seed for each scene makes the scatter repeat from run to run. The snow in front of
    // the cat draws from the same generator, so adding or removing a draw in the earlier loop
    // moves those flakes too.
    std::mt19937 rng(newYear ? 88 : 25);
    std::uniform_real_distribution<double> uni(0, 1);
    {
        // This painter lives in its own block so that it has ended before the cat is rendered into
        // the image and a second painter is opened on it; a paint device takes one active painter
        // at a time.
        QPainter g(&image);
        g.setRenderHint(QPainter::Antialiasing);
        QLinearGradient sky(0, 0, 0, floorY);
        sky.setColorAt(0, newYear ? QColor(196, 46, 46) : QColor(48, 72, 120));
        sky.setColorAt(1, newYear ? QColor(232, 96, 72) : QColor(116, 140, 190));
        g.fillRect(image.rect(), sky);
        g.fillRect(QRectF(0, floorY, w, h - floorY), newYear ? QColor(150, 40, 40) : QColor(236, 242, 250));
        g.setPen(linePen(palette::outline, o));
        g.drawLine(QPointF(0, floorY), QPointF(w, floorY));
        if (newYear) {
            // Gold clouds across the red, lanterns hanging from the top.
            g.setPen(linePen(withAlpha(kGold, 120), 4));
            g.setBrush(Qt::NoBrush);
            for (int i = 0; i < 7; ++i) {
                // One draw a statement: the order of a call's arguments is the compiler's.
                const double x = uni(rng) * w;
                const QPointF c(x, uni(rng) * floorY * 0.8);
                // Three half circles 34 wide set 26 apart, so each overlaps the last by 8 and they
                // join into one cloud.
                for (int k = 0; k < 3; ++k) g.drawArc(QRectF(c.x() + k * 26, c.y(), 34, 26), 0, 180 * 16);
            }
            for (const auto& [x, len] : {std::pair{0.12, 0.22}, std::pair{0.3, 0.12}, std::pair{0.74, 0.16}, std::pair{0.9, 0.26}}) {
                g.save();
                // 38 is half the lantern's width of 76, which centres it on w * x. The painter is
                // not scaled here, so o is passed on as it is.
                g.translate(w * x - 38, h * len - 40);
                paintLantern(g, 76, 244 * 0.75, o);
                g.restore();
            }
        } else {
            // Snow falling on a window of night sky; the tree and gifts at the left.
            g.setPen(Qt::NoPen);
            for (int i = 0; i < 90; ++i) {
                // Opacity from 120 to 249 and a radius of 2 to 6 pixels vary the flakes. Each
                // takes four draws in a set order: opacity, radius, x, y.
                g.setBrush(withAlpha(kSnow, 120 + int(uni(rng) * 130)));
                const double r = 2 + uni(rng) * 4;
                const double x = uni(rng) * w;
                g.drawEllipse(QPointF(x, uni(rng) * floorY), r, r);
            }
            g.save();
            // Puts the tree's foot on the floor. It is 132 * 2.1 = 277.2 pixels high, but the pot
            // ends at y 129, which leaves 6.3 pixels empty beneath it; the 6 added here takes up
            // that space. The other standing props are placed in the same way.
            g.translate(w * 0.08, floorY - 132 * 2.1 + 6);
            g.scale(2.1, 2.1);
            paintTree(g, o / 2.1);
            g.restore();
            g.save();
            g.translate(w * 0.34, floorY - 78 * 1.5 + 4);
            g.scale(1.5, 1.5);
            paintGift(g, 78, 78, o / 1.5, kRed, kRedDark, kGold, false, false);
            g.restore();
            g.save();
            g.translate(w * 0.72, 0);
            g.scale(2.2, 2.2);
            paintStocking(g, 40, 94 * 0.9, o / 2.2);
            g.restore();
        }
        if (newYear) {
            g.save();
            g.translate(w * 0.1, floorY - 92 * 2.0 + 6);
            g.scale(2.0, 2.0);
            paintGift(g, 92, 92, o / 2.0, kRed, kRedDark, kGold, true, true);
            g.restore();
            g.save();
            g.translate(w * 0.68, floorY - 58 * 2.0 + 6);
            g.scale(2.0, 2.0);
            paintTangerines(g, 58, 58, o / 2.0);
            g.restore();
        }
        // The cat's shadow.
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(28, 23, 20, 40));
        g.drawEllipse(QPointF(w * 0.55, floorY + 4), w * 0.09, 9);
    }
    // The cat, sitting happily in the middle.
    Pose cat = hub::happyFace(hub::sit());
    cat.turn = 0.1;
    // The scale comes from the plain sitting pose, not from the pose that is drawn, so the face
    // and the turn do not affect the cat's size: that pose fills half the image height.
    const QRectF b = CatRig::bounds(hub::sit());
    const double k = h * 0.5 / b.height();
    QImage scratch(size, QImage::Format_ARGB32_Premultiplied);
    QTransform t;
    // Rig points are scaled first and then moved, so the rig's origin lands on the floor line at
    // 0.55 w, directly over the shadow.
    t.translate(w * 0.55, floorY);
    t.scale(k, k);
    CatRig::render(image, scratch, t, cat);
    {
        // Opened after the cat is in the image, so the sparkles and the larger flakes lie in front
        // of it.
        QPainter g(&image);
        g.setRenderHint(QPainter::Antialiasing);
        sparkle(g, {w * 0.46, h * 0.22}, 16, kGold);
        sparkle(g, {w * 0.66, h * 0.3}, 11, kGold);
        if (!newYear)
            for (int i = 0; i < 30; ++i) {
                // Only the brush is set: the flakes have no outline because sparkle() left the
                // painter without a pen. Drawing them before the sparkles would need a setPen
                // here.
                g.setBrush(withAlpha(kSnow, 220));
                const double r = 3 + uni(rng) * 3;
                const double x = uni(rng) * w;  // drawn before y, as in teaser()
                g.drawEllipse(QPointF(x, uni(rng) * h * 0.9), r, r);
            }
    }
    return image;
}

// Wraps a teaser as a table entry of 400 by 225 points. The function it returns runs after this
// call has ended, so newYear and size are captured by value. Its outline width is ignored, since
// teaser() uses its own in pixels, and the whole scene is composed again each time it is painted.
furniture::Picture teaserPicture(const char* name, bool newYear) {
    const nappaw::Size size{400, 225};
    return {name, size, [newYear, size](QPainter& g, double) {
                // The image is built with kPixelsPerPt pixels to a point and then drawn into the
                // rectangle in points, so it keeps its full detail when the painter is scaled by
                // that factor.
                const QSize px(int(size.width * furniture::kPixelsPerPt), int(size.height * furniture::kPixelsPerPt));
                g.drawImage(QRectF(0, 0, size.width, size.height), teaser(newYear, px));
            }};
}

}  // namespace

// To add a picture, add an entry here. The size is written twice, in the entry and in the call to
// the painter, and the two must agree because the layout follows w and h. paintTree() takes no
// size: its coordinates are fixed for 96 by 132.
std::vector<furniture::Picture> pictures() {
    using furniture::Picture;
    return {
        {"MacPropXmasTree", {96, 132}, [](QPainter& g, double o) { paintTree(g, o); }},
        {"MacPropXmasGiftClosed", {78, 78},
         [](QPainter& g, double o) { paintGift(g, 78, 78, o, kRed, kRedDark, kGold, false, false); }},
        {"MacPropXmasGiftOpen", {78, 78},
         [](QPainter& g, double o) { paintGift(g, 78, 78, o, kRed, kRedDark, kGold, true, false); }},
        {"MacPropCnyGiftOpen", {92, 92},
         [](QPainter& g, double o) { paintGift(g, 92, 92, o, kRed, kRedDark, kGold, true, true); }},
        {"MacPropCnyTangerine", {58, 58}, [](QPainter& g, double o) { paintTangerines(g, 58, 58, o); }},
        {"MacPropXmasSnowLedge", {420, 26}, [](QPainter& g, double o) { paintSnowLedge(g, 420, 26, o); }},
        {"MacPropXmasStocking", {40, 94}, [](QPainter& g, double o) { paintStocking(g, 40, 94, o); }},
        {"MacPropCnyLantern", {38, 122}, [](QPainter& g, double o) { paintLantern(g, 38, 122, o); }},
        teaserPicture("FestivalTeaserXmas", false),
        teaserPicture("FestivalTeaserCny", true),
        {"MacPropLily", {84, 96}, [](QPainter& g, double o) { paintLily(g, 84, 96, o); }},
    };
}

}  // namespace artgen::festival
