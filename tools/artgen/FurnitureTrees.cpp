// The cat trees. Every platform is laid from the style: its top face starts at the perch's
// y and reaches over the perch's span, so a pet the app stands on the perch stands on it,
// and nothing is drawn over a perch where the pet sits. The ball hangs from `ballPivot`
// with its centre on `ballRestCenter`.
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "CatRig.hpp"
#include "FurnitureDrawings.hpp"
#include "FurniturePaint.hpp"

namespace artgen::furniture {
namespace {

using nappaw::MacPropSpanU;
using nappaw::MacTreeStyle;
using nappaw::Point;

// A platform reaches this far (U) past each end of its perch's span.
constexpr double kPlatformOverhangU = 0.012;
// The top face starts this far (pt) above the perch line, so the line itself is solid.
constexpr double kFaceAbovePerchPt = 1;
constexpr double kBallRadiusPt = 9;
constexpr double kBaseHeightPt = 22;
constexpr double kBaseBottomGapPt = 4;
constexpr double kTagWidthPt = 24;

// Points of a tree picture from U of the style.
struct Frame {
    double w, h;
    double x(double u) const { return u * w; }
    double y(double v) const { return v * h; }
    QPointF at(Point p) const { return {x(p.x), y(p.y)}; }
    // The platform under a perch: its span widened a little.
    double left(MacPropSpanU s) const { return x(std::max(0.0, s.lower - kPlatformOverhangU)); }
    double right(MacPropSpanU s) const { return x(std::min(1.0, s.upper + kPlatformOverhangU)); }
};

Frame frameOf(const MacTreeStyle& s) { return {s.style.size.width, s.style.size.height}; }

// A padded platform: a cushion whose top face starts at the perch line over a walnut board.
struct Platform {
    QRectF cushion;
    QRectF board;
};

Platform platformAt(const Frame& f, double perchV, MacPropSpanU span, double cushionPt, double boardPt) {
    const double top = f.y(perchV) - kFaceAbovePerchPt;
    const double l = f.left(span), r = f.right(span);
    return {QRectF(l, top, r - l, cushionPt), QRectF(l - 3, top + cushionPt - 5, r - l + 6, boardPt)};
}

void drawPlatform(QPainter& g, const Platform& p, double outline) {
    board(g, p.board, 6, outline);
    cushion(g, p.cushion, outline);
}

void drawPlatformFront(QPainter& g, const Platform& p, double outline) {
    board(g, p.board, 6, outline);
    cushionFront(g, p.cushion, outline);
}

void drawBase(QPainter& g, const Frame& f, double l, double r, double outline) {
    board(g, QRectF(f.x(l), f.h - kBaseBottomGapPt - kBaseHeightPt, f.x(r) - f.x(l), kBaseHeightPt), 9, outline);
}

// The ball toy: a yarn ball on a string from the pivot.
void drawBall(QPainter& g, const MacTreeStyle& s, double outline) {
    if (!s.ballPivot || !s.ballRestCenter) return;
    const Frame f = frameOf(s);
    const QPointF pivot = f.at(*s.ballPivot), center = f.at(*s.ballRestCenter);
    g.save();
    g.setPen(linePen(palette::outline, 1.3));
    g.drawLine(pivot, center);
    g.restore();
    const QRectF ball(center.x() - kBallRadiusPt, center.y() - kBallRadiusPt, 2 * kBallRadiusPt, 2 * kBallRadiusPt);
    filled(g, ellipse(ball), palette::fur, outline, [&] {
        g.setPen(linePen(palette::stripe, 1.1));
        g.setBrush(Qt::NoBrush);
        for (int i = -2; i <= 2; ++i) {
            QPainterPath wrap;
            const double dx = i * kBallRadiusPt * 0.42;
            wrap.moveTo(center.x() + dx - kBallRadiusPt * 0.5, center.y() - kBallRadiusPt);
            wrap.quadTo(center.x() + dx + kBallRadiusPt * 0.5, center.y(), center.x() + dx - kBallRadiusPt * 0.3,
                        center.y() + kBallRadiusPt);
            g.drawPath(wrap);
        }
        g.fillPath(ellipse(QRectF(center.x() - kBallRadiusPt * 0.6, center.y() - kBallRadiusPt * 0.75, 5, 3.4)),
                   withAlpha(palette::furLight, 220));
    });
}

// ---- tree1: two sisal posts, a top platform with the ball under it and a middle one.

void paintTree1(QPainter& g, const MacTreeStyle& s, TreeLayer layer, Presence presence, double outline) {
    const Frame f = frameOf(s);
    constexpr double kCushionPt = 26;
    // The board's underside is where the ball's string hangs from.
    double boardPt = 22;
    if (s.ballPivot)
        boardPt = std::max(16.0, f.y(s.ballPivot->y) - (f.y(s.perchTop.y) - kFaceAbovePerchPt + kCushionPt - 5) + 1);
    const Platform top = platformAt(f, s.perchTop.y, s.perchTopSpanU, kCushionPt, boardPt);
    if (layer == TreeLayer::topFront) {
        drawPlatformFront(g, top, outline);
        return;
    }
    if (layer == TreeLayer::ballOnly) {
        drawBall(g, s, outline);
        return;
    }
    if (layer == TreeLayer::whole) drawBall(g, s, outline);
    const double baseTop = f.h - kBaseBottomGapPt - kBaseHeightPt;
    drawBase(g, f, 0.08, 0.92, outline);
    std::optional<Platform> mid;
    if (s.perchMid && s.perchMidSpanU) {
        mid = platformAt(f, s.perchMid->y, *s.perchMidSpanU, 24, 20);
        const double midPostX = (mid->cushion.left() + mid->cushion.right()) / 2;
        sisalPost(g, midPostX, 22, mid->board.bottom() - 2, baseTop + 6, outline);
    }
    sisalPost(g, f.x(s.postCenterU), 24, top.board.bottom() - 2, baseTop + 6, outline);
    if (mid) drawPlatform(g, *mid, outline);
    drawPlatform(g, top, outline);
    if (presence == Presence::away) awayTag(g, QPointF(f.x(s.postCenterU) + 12, f.y(0.58)), kTagWidthPt, outline);
}

// ---- tree2: a log with a round slice on top, a leafy stub branch and roots.

void paintTree2(QPainter& g, const MacTreeStyle& s, TreeLayer layer, Presence presence, double outline) {
    const Frame f = frameOf(s);
    const double l = f.left(s.perchTopSpanU), r = f.right(s.perchTopSpanU);
    const double top = f.y(s.perchTop.y) - kFaceAbovePerchPt;
    constexpr double kFacePt = 24;   // the slice's top face, seen from above
    constexpr double kSidePt = 16;   // its bark side
    const QRectF face(l, top, r - l, kFacePt);
    QPainterPath slice;
    slice.moveTo(l, top + kFacePt / 2);
    slice.arcTo(face, 180, -180);
    slice.lineTo(r, top + kFacePt / 2 + kSidePt);
    slice.arcTo(face.translated(0, kSidePt), 0, -180);
    slice.closeSubpath();
    QPainterPath front;  // the bark side and the near half of the top face's rim
    front.moveTo(l, top + kFacePt / 2);
    front.arcTo(face, 180, 180);
    front.lineTo(r, top + kFacePt / 2 + kSidePt);
    front.arcTo(face.translated(0, kSidePt), 0, -180);
    front.closeSubpath();
    QPainterPath frontBand = front.subtracted(ellipse(face.adjusted(0, -4, 0, -4)));
    auto drawSliceFront = [&] {
        filled(g, frontBand, palette::walnut, outline, [&] {
            g.setPen(linePen(palette::walnutDark, 1.0));
            for (double x = l + 8; x < r; x += 11)
                g.drawLine(QPointF(x, top + kFacePt * 0.6), QPointF(x + 2, top + kFacePt + kSidePt));
        });
    };
    if (layer == TreeLayer::topFront) {
        drawSliceFront();
        return;
    }
    if (layer == TreeLayer::ballOnly) return;
    const double cx = f.x(s.postCenterU);
    const double trunkHalf = f.w * 0.1;
    const double baseTop = f.h - kBaseBottomGapPt - kBaseHeightPt;
    drawBase(g, f, 0.1, 0.9, outline);
    // Roots flaring onto the base, then the trunk.
    QPainterPath trunk;
    trunk.moveTo(cx - trunkHalf, top + kFacePt);
    trunk.lineTo(cx - trunkHalf, baseTop - 14);
    trunk.quadTo(cx - trunkHalf - 4, baseTop + 2, cx - trunkHalf - 18, baseTop + 6);
    trunk.lineTo(cx + trunkHalf + 18, baseTop + 6);
    trunk.quadTo(cx + trunkHalf + 4, baseTop + 2, cx + trunkHalf, baseTop - 14);
    trunk.lineTo(cx + trunkHalf, top + kFacePt);
    trunk.closeSubpath();
    filled(g, trunk, palette::walnutLight, outline, [&] {
        QLinearGradient bark(cx - trunkHalf, 0, cx + trunkHalf, 0);
        bark.setColorAt(0, palette::walnutLight);
        bark.setColorAt(0.7, palette::walnut);
        bark.setColorAt(1, palette::walnutDark);
        g.fillRect(trunk.boundingRect(), bark);
        g.setPen(linePen(palette::walnutDark, 1.1));
        for (double y = top + kFacePt + 14; y < baseTop - 10; y += 23) {
            g.drawLine(QPointF(cx - trunkHalf * 0.5, y), QPointF(cx - trunkHalf * 0.3, y + 14));
            g.drawLine(QPointF(cx + trunkHalf * 0.4, y + 9), QPointF(cx + trunkHalf * 0.55, y + 20));
        }
        g.setBrush(palette::walnutDark);
        g.drawEllipse(QPointF(cx + 3, f.y(0.66)), 5, 7);
    });
    // A stub branch with leaves, low on the left, away from the perch.
    const QPointF stub(cx - trunkHalf, f.y(0.5));
    QPainterPath branch;
    branch.moveTo(stub + QPointF(2, -5));
    branch.lineTo(QPointF(f.x(0.2), f.y(0.45)));
    branch.lineTo(QPointF(f.x(0.2) + 2, f.y(0.45) + 8));
    branch.lineTo(stub + QPointF(2, 5));
    branch.closeSubpath();
    filled(g, branch, palette::walnut, outline);
    const QColor leaf = palette::iris;
    for (const QPointF c : {QPointF(f.x(0.16), f.y(0.43)), QPointF(f.x(0.24), f.y(0.41)), QPointF(f.x(0.2), f.y(0.48))}) {
        filled(g, ellipse(QRectF(c.x() - 9, c.y() - 6, 18, 12)), leaf, outline * 0.8, [&] {
            g.setPen(linePen(palette::irisDark, 0.9));
            g.drawLine(c + QPointF(-6, 0), c + QPointF(6, 0));
        });
    }
    // The slice: bark side, then the pale top face with its rings.
    filled(g, slice, palette::walnut, outline);
    filled(g, ellipse(face), palette::sisalLight, outline, [&] {
        g.setPen(linePen(palette::sisalDark, 0.9));
        g.setBrush(Qt::NoBrush);
        for (double k : {0.72, 0.46, 0.2})
            g.drawEllipse(face.center(), face.width() / 2 * k, face.height() / 2 * k);
    });
    if (presence == Presence::away) awayTag(g, QPointF(cx + trunkHalf - 6, f.y(0.6)), kTagWidthPt, outline);
}

// ---- tree3: a tower of cardboard boxes with a low box beside it.

void cardboardBox(QPainter& g, const QRectF& r, double facePt, double outline) {
    filled(g, roundedRect(r, 2), palette::sisal, outline, [&] {
        g.fillRect(QRectF(r.left(), r.top(), r.width(), facePt), palette::sisalLight);
        g.setPen(linePen(palette::sisalDark, 1.0));
        g.drawLine(QPointF(r.left(), r.top() + facePt), QPointF(r.right(), r.top() + facePt));
        // Tape down the middle of the top face and over the front edge.
        g.fillRect(QRectF(r.center().x() - 5, r.top(), 10, facePt + 10), withAlpha(palette::sand, 230));
    });
}

void paintTree3(QPainter& g, const MacTreeStyle& s, TreeLayer layer, Presence presence, double outline) {
    const Frame f = frameOf(s);
    if (layer == TreeLayer::ballOnly || layer == TreeLayer::topFront) return;
    const double floor = f.h - kBaseBottomGapPt;
    // The low box under the middle perch.
    if (s.perchMid && s.perchMidSpanU) {
        const double l = f.left(*s.perchMidSpanU), r = f.right(*s.perchMidSpanU);
        const double top = f.y(s.perchMid->y) - kFaceAbovePerchPt;
        cardboardBox(g, QRectF(l, top, r - l, floor - top), 16, outline);
    }
    // The tower: three boxes, the top one's face under the top perch.
    const double l = f.left(s.perchTopSpanU), r = f.right(s.perchTopSpanU);
    const double top = f.y(s.perchTop.y) - kFaceAbovePerchPt;
    const double step = (floor - top) / 3;
    for (int i = 2; i >= 0; --i) {
        const double inset = -i * 2.0;  // lower boxes a little wider
        cardboardBox(g, QRectF(l + inset, top + i * step, r - l - 2 * inset, step + (i < 2 ? 4 : 0)), 16, outline);
    }
    // A cat hole in the middle box and the scratching strip round the post's side.
    filled(g, ellipse(QRectF((l + r) / 2 - 24, top + step + 26, 38, 34)), palette::walnutDark, outline);
    const double px = f.x(s.postCenterU);
    filled(g, roundedRect(QRectF(px - 10, f.y(0.42), 20, f.y(0.86) - f.y(0.42)), 3), palette::sisalDark, outline, [&] {
        g.setPen(linePen(palette::walnutDark, 0.9));
        for (double y = f.y(0.42) + 3; y < f.y(0.86); y += 3.2) g.drawLine(QPointF(px - 10, y), QPointF(px + 10, y));
    });
    if (presence == Presence::away) awayTag(g, QPointF((l + r) / 2 + 20, f.y(0.66)), kTagWidthPt, outline);
}

// ---- tree4: one short sisal post with a padded top.

void paintTree4(QPainter& g, const MacTreeStyle& s, TreeLayer layer, Presence presence, double outline) {
    const Frame f = frameOf(s);
    const Platform top = platformAt(f, s.perchTop.y, s.perchTopSpanU, 24, 20);
    if (layer == TreeLayer::topFront) {
        drawPlatformFront(g, top, outline);
        return;
    }
    if (layer == TreeLayer::ballOnly) return;
    const double baseTop = f.h - kBaseBottomGapPt - kBaseHeightPt;
    drawBase(g, f, 0.1, 0.9, outline);
    sisalPost(g, f.x(s.postCenterU), 28, top.board.bottom() - 2, baseTop + 6, outline);
    drawPlatform(g, top, outline);
    if (presence == Presence::away) awayTag(g, QPointF(f.x(s.postCenterU) + 14, f.y(0.55)), kTagWidthPt, outline);
}

using TreeDrawing = void (*)(QPainter&, const MacTreeStyle&, TreeLayer, Presence, double);

}  // namespace

std::optional<Painter> treePainter(const MacTreeStyle& style, TreeLayer layer, Presence presence) {
    TreeDrawing drawing = nullptr;
    if (style.style.id == "tree1") drawing = paintTree1;
    else if (style.style.id == "tree2") drawing = paintTree2;
    else if (style.style.id == "tree3") drawing = paintTree3;
    else if (style.style.id == "tree4") drawing = paintTree4;
    if (!drawing) return std::nullopt;
    return [style, layer, presence, drawing](QPainter& g, double outline) { drawing(g, style, layer, presence, outline); };
}

}  // namespace artgen::furniture
