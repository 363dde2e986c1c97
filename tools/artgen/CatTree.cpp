#include "CatTree.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "CatRig.hpp"
#include "Render.hpp"

namespace artgen::tree {
namespace {

// The frame's bottom centre: every placeholder row is an offset from it.
constexpr double kBaseX = kWidthPt / 2;
constexpr double kBaseY = kHeightPt;

// The clip stage puts the cat's foot line this many pet sizes below its position.
constexpr double kFootBelowPosition = 0.47;

// Where the pieces stand, frame points. The top platform is centred over the home spot,
// the middle one over the middle perch; each cushion's top face reaches past the foot
// line of a cat resting there, so the paws land on it.
constexpr double kPostWidth = 22;
constexpr double kLeftPostX = kBaseX - 26;
constexpr double kRightPostX = kBaseX + 42;
constexpr double kPostFootY = 322;

struct Platform {
    double cx;
    double boardTop, boardWidth, boardHeight, boardFace;
    double cushionTop, cushionWidth, cushionHeight;
};
constexpr Platform kTop{kBaseX - 14, 34, 136, 22, 9, 12, 124, 38};
constexpr Platform kMid{kBaseX + 34, 166, 104, 20, 8, 144, 96, 36};

struct BaseBoard {
    double top, width, height, face;
};
constexpr BaseBoard kBaseBoard{310, 168, 29, 16};

QPen outlinePen(double w) { return QPen(palette::outline, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }
QPen innerPen(const QColor& c, double w) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

QPainterPath rounded(const QRectF& r, double radius) {
    QPainterPath p;
    p.addRoundedRect(r, radius, radius);
    return p;
}

// Draws `inside` clipped to `shape`, then the shape's outline over its edge.
template <typename F>
void shaded(QPainter& g, const QPainterPath& shape, double outline, F&& inside) {
    g.save();
    g.setClipPath(shape);
    inside();
    g.restore();
    g.setBrush(Qt::NoBrush);
    g.setPen(outlinePen(outline));
    g.drawPath(shape);
}

// A sisal-wrapped post from under its platform (`top`) to the base, shaded as a
// cylinder lit from the upper left, with the platform's shadow across its top.
void post(QPainter& g, double cx, double top, double shadowFrom, double outline) {
    const double half = kPostWidth / 2;
    const double foot = kPostFootY;
    QPainterPath shape;
    shape.moveTo(cx - half, top);
    shape.lineTo(cx - half, foot);
    shape.quadTo(cx, foot + 5, cx + half, foot);
    shape.lineTo(cx + half, top);
    shape.closeSubpath();
    shaded(g, shape, outline, [&] {
        QLinearGradient body(cx - half, 0, cx + half, 0);
        body.setColorAt(0, palette::sisal);
        body.setColorAt(0.28, palette::sisalLight);
        body.setColorAt(0.62, palette::sisal);
        body.setColorAt(1, palette::sisalDark);
        g.fillRect(QRectF(cx - half, top, kPostWidth, foot - top + 6), body);
        // Rope turns: each wrap sags towards the viewer and climbs a little to the right.
        constexpr double kTurn = 3.4;
        int i = 0;
        for (double y = top + 1; y < foot + 2; y += kTurn, ++i) {
            QPainterPath wrap;
            wrap.moveTo(cx - half, y);
            wrap.quadTo(cx - 1, y + 2.6, cx + half, y - 0.6);
            g.setPen(innerPen(QColor(palette::sisalDark.red(), palette::sisalDark.green(), palette::sisalDark.blue(), 200),
                              0.9));
            g.drawPath(wrap);
            g.setPen(innerPen(QColor(255, 246, 228, i % 3 == 0 ? 120 : 70), 0.6));
            g.drawPath(wrap.translated(-0.4, 1.3));
        }
        // The platform's shadow over the top of the post.
        QLinearGradient shadow(0, shadowFrom, 0, shadowFrom + 16);
        shadow.setColorAt(0, QColor(60, 36, 20, 110));
        shadow.setColorAt(1, QColor(60, 36, 20, 0));
        g.fillRect(QRectF(cx - half, top, kPostWidth, shadowFrom + 16 - top), shadow);
    });
}

// A walnut board seen a little from above: its top face, then its front edge.
void board(QPainter& g, double cx, double top, double width, double height, double face, double outline) {
    const QRectF r(cx - width / 2, top, width, height);
    const QPainterPath shape = rounded(r, std::min(8.0, height / 2));
    shaded(g, shape, outline, [&] {
        QLinearGradient front(0, top + face, 0, top + height);
        front.setColorAt(0, palette::walnut);
        front.setColorAt(1, palette::walnutDark);
        g.fillRect(r, front);
        g.fillPath(rounded(QRectF(r.left(), top, width, face + 2), face / 2 + 1), palette::walnutLight);
        // The lip between the top face and the front, and a light along it.
        g.setPen(innerPen(palette::walnutDark, kInnerLine * 0.45));
        g.drawLine(QPointF(r.left() + 2, top + face + 1), QPointF(r.right() - 2, top + face + 1));
        g.setPen(innerPen(QColor(255, 230, 200, 60), 0.8));
        g.drawLine(QPointF(r.left() + 5, top + face + 2.6), QPointF(r.left() + width * 0.55, top + face + 2.6));
        // Grain on the front.
        g.setPen(innerPen(QColor(60, 40, 26, 70), 0.6));
        const double mid = top + face + (height - face) * 0.62;
        QPainterPath grain;
        grain.moveTo(r.left() + width * 0.12, mid);
        grain.cubicTo(r.left() + width * 0.3, mid - 1.4, r.left() + width * 0.45, mid + 1.2, r.left() + width * 0.62, mid);
        grain.moveTo(r.left() + width * 0.58, mid + 2.6);
        grain.cubicTo(r.left() + width * 0.7, mid + 1.6, r.left() + width * 0.8, mid + 3.4, r.left() + width * 0.9, mid + 2.4);
        g.drawPath(grain);
    });
}

// A plump cushion outline: rounded ends, the top edge domed by `dome`, the bottom edge
// bulging a little towards the viewer.
QPainterPath pillow(const QRectF& r, double dome) {
    const double rad = r.height() * 0.45;
    const double l = r.left(), t = r.top(), rt = r.right(), b = r.bottom(), my = r.center().y();
    const double k = 0.55;  // quarter-ellipse control length
    QPainterPath p;
    p.moveTo(l, my);
    p.cubicTo(l, my - k * (my - t - dome), l + rad * (1 - k), t + dome, l + rad, t + dome);
    p.cubicTo(l + rad + r.width() * 0.2, t - dome * 0.35, rt - rad - r.width() * 0.2, t - dome * 0.35, rt - rad, t + dome);
    p.cubicTo(rt - rad * (1 - k), t + dome, rt, my - k * (my - t - dome), rt, my);
    p.cubicTo(rt, my + k * (b - my), rt - rad * (1 - k), b, rt - rad, b);
    p.cubicTo(rt - rad - r.width() * 0.2, b + dome * 0.3, l + rad + r.width() * 0.2, b + dome * 0.3, l + rad, b);
    p.cubicTo(l + rad * (1 - k), b, l, my + k * (b - my), l, my);
    p.closeSubpath();
    return p;
}

// A soft cream cushion seen a little from above: a wide light top face (where the cat
// sits), its front edge bowed towards the viewer, over a short shaded front.
void cushion(QPainter& g, double cx, double top, double width, double height, double outline) {
    const QRectF r(cx - width / 2, top, width, height);
    const QPainterPath shape = pillow(r, 2.2);
    // The top face's front edge: high at the ends, lowest in the middle, below the paws.
    const double endY = top + height * 0.6;
    const double ctrlY = top + height * 1.1;
    QPainterPath seam;
    seam.moveTo(r.left() + 2.5, endY);
    seam.quadTo(cx, ctrlY, r.right() - 2.5, endY);
    shaded(g, shape, outline, [&] {
        g.fillRect(r.adjusted(-1, -3, 1, 3), palette::paper);
        // The front, below the seam, turns away from the light.
        QPainterPath front = seam;
        front.lineTo(r.right() + 1, r.bottom() + 3);
        front.lineTo(r.left() - 1, r.bottom() + 3);
        front.closeSubpath();
        QLinearGradient frontShade(0, endY - 4, 0, r.bottom() + 1);
        frontShade.setColorAt(0, palette::paper.darker(103));
        frontShade.setColorAt(1, palette::sand);
        g.fillPath(front, frontShade);
        // Light on the top face from the upper left, a soft shade towards the right end.
        QLinearGradient light(r.left(), top, r.left() + width * 0.7, ctrlY);
        light.setColorAt(0, QColor(255, 253, 247, 230));
        light.setColorAt(0.55, QColor(255, 253, 247, 0));
        g.fillRect(r, light);
        QLinearGradient side(r.left(), 0, r.right(), 0);
        side.setColorAt(0.75, QColor(120, 80, 50, 0));
        side.setColorAt(1, QColor(120, 80, 50, 36));
        g.fillRect(r.adjusted(-1, -3, 1, 3), side);
        // Piping along the seam.
        g.setPen(innerPen(palette::sand.darker(112), 1.0));
        g.drawPath(seam);
        g.setPen(innerPen(QColor(255, 253, 247, 160), 0.7));
        g.drawPath(seam.translated(0, -1.1));
    });
}

void platform(QPainter& g, const Platform& p, double outline) {
    board(g, p.cx, p.boardTop, p.boardWidth, p.boardHeight, p.boardFace, outline);
    cushion(g, p.cx, p.cushionTop, p.cushionWidth, p.cushionHeight, outline);
}

// The base the posts stand on: a carpeted top face over a walnut plinth.
void base(QPainter& g, double outline) {
    const BaseBoard& b = kBaseBoard;
    const QRectF r(kBaseX - b.width / 2, b.top, b.width, b.height);
    const QPainterPath shape = rounded(r, 9);
    shaded(g, shape, outline, [&] {
        QLinearGradient front(0, b.top + b.face, 0, b.top + b.height);
        front.setColorAt(0, palette::walnut);
        front.setColorAt(1, palette::walnutDark);
        g.fillRect(r, front);
        const QRectF carpet(r.left(), b.top, b.width, b.face + 1);
        QLinearGradient pile(carpet.left(), carpet.top(), carpet.right(), carpet.bottom());
        pile.setColorAt(0, palette::sand.lighter(104));
        pile.setColorAt(1, palette::sand.darker(106));
        g.fillPath(rounded(carpet, b.face / 2), pile);
        g.setPen(innerPen(palette::walnutDark, kInnerLine * 0.45));
        g.drawLine(QPointF(r.left() + 3, b.top + b.face + 1), QPointF(r.right() - 3, b.top + b.face + 1));
        // Where the posts stand, their shadows on the carpet.
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(90, 60, 40, 60));
        for (double x : {kLeftPostX, kRightPostX})
            g.drawEllipse(QPointF(x + 3, kPostFootY + 1.5), kPostWidth * 0.75, 3.6);
    });
}

}  // namespace

Perch homePerch() { return {{kBaseX - 14, kBaseY - 318}, 0.28}; }
Perch midPerch() { return {{kBaseX + 34, kBaseY - 186}, 0.3}; }

double pointsPerRigUnit(double sitHeightPx) { return kPixelScale * kSitDisplayRatio * kPetSizePt / sitHeightPx; }

QPointF footOn(const Perch& perch) {
    return {perch.point.x(), perch.point.y() + (kFootBelowPosition - perch.liftBodies) * kPetSizePt};
}

void paint(QPainter& g, double outlinePt) {
    g.save();
    g.setRenderHint(QPainter::Antialiasing);
    base(g, outlinePt);
    post(g, kRightPostX, kMid.boardTop + 4, kMid.boardTop + kMid.boardHeight, outlinePt);
    post(g, kLeftPostX, kTop.boardTop + 4, kTop.boardTop + kTop.boardHeight, outlinePt);
    platform(g, kMid, outlinePt);
    platform(g, kTop, outlinePt);
    g.restore();
}

QImage render(double sitHeightPx) {
    QImage image(int(kWidthPt) * kPixelsPerPt, int(kHeightPt) * kPixelsPerPt, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter g(&image);
    g.scale(kPixelsPerPt, kPixelsPerPt);
    // The outline is as wide on screen as the cat's.
    paint(g, kOutline * pointsPerRigUnit(sitHeightPx));
    return image;
}

}  // namespace artgen::tree
