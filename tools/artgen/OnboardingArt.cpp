/*
 * Supplies the onboarding pictures: a sealed box, and three sample pets shown both as a painted
 * "photo" and as a sticker. pictures() returns names, sizes and painting functions; the drawing
 * happens when those are called. Both versions of a pet take their colours from the same Look and
 * their geometry from shapesOf(), in shares of a unit square, so they match. photo() builds pixels
 * in layers from a fixed random seed, while paintArt() draws scalable paths. paintMouth() serves
 * both.
 */
#include "OnboardingArt.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <random>

#include "CatRig.hpp"
#include "FurniturePaint.hpp"
#include "ParcelBox.hpp"

namespace artgen::onboarding {
namespace {

using furniture::filled;
using furniture::linePen;
using furniture::withAlpha;


// ---------------------------------------------------------------- the sealed box

void paintSealedBox(QPainter& g, double outline) {
    parcel::Shape shape;
    shape.front = QRectF(8, 60, 190, 150);
    shape.dx = 70;
    shape.dy = 50;
    shape.depth = 130;
    parcel::State state;
    parcel::paint(g, shape, state, {outline});
}

// ---------------------------------------------------------------- the sample pets

enum class Kind { collie, ragdoll, corgi };

// One pet: its coat and where its markings lie. Coordinates are shares of a square whose
// side is the portrait's height, the head centred at (0.5, 0.47).
struct Look {
    // The three looks below fill this struct by position, so a field added or moved here must be
    // added or moved in each of them.
    Kind kind;
    QColor coat, coatDark, coatLight;
    QColor white;     // blaze, muzzle, chest
    QColor points;    // ears and mask (the ragdoll's darker points)
    QColor earInside;
    QColor iris;
    QColor nose;
    // Backdrop of the photo: the wall or the lawn behind, and the light.
    QColor backTop, backBottom, bokeh;
};

Look collie() {
    return {Kind::collie,         {34, 30, 32},  {16, 14, 16},   {70, 64, 66},  {246, 244, 240}, {34, 30, 32},
            {90, 60, 60},         {128, 78, 36}, {24, 20, 22},   {120, 168, 96}, {70, 120, 64}, {236, 244, 200}};
}
// The one look whose points differ from its coat; the code reads points only for a cat.
Look ragdoll() {
    return {Kind::ragdoll,        {240, 228, 208}, {214, 196, 170}, {252, 246, 234}, {255, 252, 246}, {104, 76, 58},
            {214, 150, 140},      {74, 148, 226},  {206, 132, 128}, {196, 178, 170}, {150, 128, 118}, {255, 236, 210}};
}
Look corgi() {
    return {Kind::corgi,          {222, 146, 72}, {186, 108, 44}, {240, 182, 112}, {252, 248, 240}, {222, 146, 72},
            {236, 176, 150},      {76, 46, 26},   {30, 24, 22},   {168, 212, 240}, {120, 176, 104}, {255, 250, 220}};
}

// Decides between cat and dog for the nose, mouth, markings and fur length. A further cat needs
// adding here as well as in shapesOf()'s switch.
bool isCat(const Look& l) { return l.kind == Kind::ragdoll; }

// The shapes of a portrait in a unit square (x to the right, y down).
struct Shapes {
    // The two masks are filled in for a cat and stay empty paths for a dog.
    QPainterPath body, head, earL, earR, earInL, earInR, muzzle, blaze, chest, maskL, maskR;
    QPointF eyeL, eyeR, nose;
    // The radius of both eyes, as a share of the side; eyeR without the underscore is the right
    // eye's centre.
    double eyeR_ = 0.04;
};

QPainterPath ellipseAt(QPointF c, double rx, double ry) {
    QPainterPath p;
    p.addEllipse(c, rx, ry);
    return p;
}

// Gives a at t = 0 and b at t = 1.
QPointF mix(QPointF a, QPointF b, double t) { return a + (b - a) * t; }

// Boolean operations flatten curves at a fixed tolerance in the path's own units, so the
// unit-square shapes are combined a thousand times larger and scaled back.
QPainterPath combine(const QPainterPath& a, const QPainterPath& b, bool unite) {
    const QTransform up = QTransform::fromScale(1000, 1000), down = QTransform::fromScale(0.001, 0.001);
    const QPainterPath A = up.map(a), B = up.map(b);
    return down.map(unite ? A.united(B) : A.intersected(B));
}
QPainterPath unite(const QPainterPath& a, const QPainterPath& b) { return combine(a, b, true); }
QPainterPath intersect(const QPainterPath& a, const QPainterPath& b) { return combine(a, b, false); }

// The tip is b; the corners at a and c stay sharp.
QPainterPath tri(QPointF a, QPointF b, QPointF c, double round) {
    // A triangle with its tip rounded by `round` (share of the sides).
    QPainterPath p;
    p.moveTo(a);
    // With round = 0.2 the side stops four fifths of the way to the tip: from (0.28, 0.4) towards
    // (0.25, 0.13) it ends at (0.256, 0.184). The curve then uses b as its control point, so the
    // finished ear falls a little short of b.
    p.lineTo(mix(a, b, 1 - round));
    p.quadTo(b, mix(c, b, 1 - round));
    p.lineTo(c);
    p.closeSubpath();
    return p;
}

Shapes shapesOf(const Look& l) {
    Shapes s;
    const bool cat = isCat(l);
    // The centre lies below the square's lower edge, so just the shoulders, from y = 0.68 down,
    // come into the picture.
    s.body = ellipseAt({0.5, 1.08}, 0.46, 0.4);
    const QPointF hc(0.5, 0.47);
    s.head = ellipseAt(hc, cat ? 0.25 : 0.24, cat ? 0.21 : 0.22);
    switch (l.kind) {
    case Kind::ragdoll:
        // Right-hand ears mirror the left about x = 0.5, as 0.28 and 0.72 show; move both
        // together. The cheeks added below reach x = 0.23 and 0.77, slightly past the skull's 0.25
        // and 0.75, and are united with it so that the head has a single outline.
        s.earL = tri({0.28, 0.4}, {0.25, 0.13}, {0.45, 0.29}, 0.2);
        s.earR = tri({0.72, 0.4}, {0.75, 0.13}, {0.55, 0.29}, 0.2);
        s.earInL = tri({0.31, 0.36}, {0.28, 0.19}, {0.41, 0.3}, 0.2);
        s.earInR = tri({0.69, 0.36}, {0.72, 0.19}, {0.59, 0.3}, 0.2);
        // Cheek fluff widens the head.
        s.head = unite(unite(s.head, ellipseAt({0.33, 0.56}, 0.1, 0.08)), ellipseAt({0.67, 0.56}, 0.1, 0.08));
        break;
    case Kind::corgi:
        s.earL = tri({0.3, 0.38}, {0.17, 0.06}, {0.46, 0.28}, 0.22);
        s.earR = tri({0.7, 0.38}, {0.83, 0.06}, {0.54, 0.28}, 0.22);
        s.earInL = tri({0.31, 0.33}, {0.22, 0.12}, {0.41, 0.28}, 0.2);
        s.earInR = tri({0.69, 0.33}, {0.78, 0.12}, {0.59, 0.28}, 0.2);
        break;
    case Kind::collie: {
        // Semi-erect ears whose tips fold forward.
        QPainterPath e;
        e.moveTo(0.3, 0.4);
        e.cubicTo(0.2, 0.28, 0.22, 0.16, 0.27, 0.14);
        e.quadTo(0.33, 0.15, 0.35, 0.22);
        e.lineTo(0.45, 0.3);
        e.closeSubpath();
        s.earL = e;
        // This matrix maps x to 1 - x, so the ear's root at 0.3 lands at 0.7.
        s.earR = QTransform(-1, 0, 0, 1, 1, 0).map(e);
        s.earInL = ellipseAt({0.32, 0.3}, 0.035, 0.06);
        s.earInR = ellipseAt({0.68, 0.3}, 0.035, 0.06);
        break;
    }
    }
    s.eyeL = {0.41, 0.45};
    s.eyeR = {0.59, 0.45};
    s.eyeR_ = cat ? 0.042 : 0.034;
    if (cat) {
        s.nose = {0.5, 0.535};
        // Two overlapping pads joined into one shape, so no line runs between them when the muzzle
        // is outlined.
        s.muzzle = unite(ellipseAt({0.465, 0.575}, 0.05, 0.04), ellipseAt({0.535, 0.575}, 0.05, 0.04));
        s.maskL = ellipseAt({0.4, 0.46}, 0.09, 0.1);
        s.maskR = ellipseAt({0.6, 0.46}, 0.09, 0.1);
        QPainterPath b;
        // Widens from 0.06 at the brow to 0.12 at the mouth. Painted over the two masks, it parts
        // them into the dark patches around the eyes.
        b.moveTo(0.47, 0.4);
        b.quadTo(0.5, 0.34, 0.53, 0.4);
        b.lineTo(0.56, 0.6);
        b.lineTo(0.44, 0.6);
        b.closeSubpath();
        s.blaze = b;
        s.chest = ellipseAt({0.5, 0.83}, 0.2, 0.17);
    } else {
        s.nose = {0.5, 0.555};
        s.muzzle = ellipseAt({0.5, 0.6}, 0.13, 0.09);
        QPainterPath b;
        // Starts just inside the top of the skull, which is at y = 0.25, and widens from 0.03 to
        // 0.09 on its way down.
        b.moveTo(0.485, 0.26);
        b.quadTo(0.5, 0.25, 0.515, 0.26);
        b.lineTo(0.545, 0.5);
        b.lineTo(0.455, 0.5);
        b.closeSubpath();
        s.blaze = b;
        s.chest = ellipseAt({0.5, 0.9}, 0.24, 0.2);
    }
    return s;
}

// The open, smiling mouth of a dog with its tongue out, or a cat's small smile.
void paintMouth(QPainter& g, const Look& l, const Shapes& s, double line, bool art) {
    // Everything hangs from the nose, so moving the nose carries the mouth along. Offsets and the
    // line width are shares of the square; the painter must already be scaled to it. `art` selects
    // the outlined sticker version over the shaded one.
    const QPointF n = s.nose;
    if (isCat(l)) {
        QPainterPath m;
        m.moveTo(n + QPointF(0, 0.02));
        m.lineTo(n + QPointF(0, 0.035));
        m.moveTo(n + QPointF(-0.04, 0.04));
        m.quadTo(n + QPointF(-0.02, 0.06), n + QPointF(0, 0.035));
        m.quadTo(n + QPointF(0.02, 0.06), n + QPointF(0.04, 0.04));
        g.setBrush(Qt::NoBrush);
        g.setPen(linePen(art ? palette::outline : QColor(120, 80, 76), line));
        g.drawPath(m);
        if (art) {
            // A little open smile.
            QPainterPath open;
            open.moveTo(n + QPointF(-0.022, 0.046));
            open.quadTo(n + QPointF(0, 0.09), n + QPointF(0.022, 0.046));
            open.quadTo(n + QPointF(0, 0.056), n + QPointF(-0.022, 0.046));
            // Painted after the smile's strokes, so the opening covers the middle of them.
            filled(g, open, palette::mouth, line * 0.8, [&] {
                g.fillPath(ellipseAt(n + QPointF(0, 0.075), 0.016, 0.012), palette::tongue);
            });
        }
        return;
    }
    QPainterPath mouth;
    mouth.moveTo(n + QPointF(-0.09, 0.045));
    mouth.cubicTo(n + QPointF(-0.06, 0.13), n + QPointF(0.06, 0.13), n + QPointF(0.09, 0.045));
    mouth.quadTo(n + QPointF(0, 0.07), n + QPointF(-0.09, 0.045));
    QPainterPath tongue;
    tongue.moveTo(n + QPointF(-0.04, 0.08));
    // The tongue's lowest point is about 0.148 below the nose and the mouth's about 0.109, so it
    // hangs roughly 0.04 over the lip. That is why it is painted after the mouth in both styles.
    tongue.cubicTo(n + QPointF(-0.045, 0.17), n + QPointF(0.045, 0.17), n + QPointF(0.04, 0.08));
    tongue.closeSubpath();
    if (art) {
        filled(g, mouth, palette::mouth, line, [&] {});
        filled(g, tongue, palette::tongue, line, [&] {
            g.setPen(linePen(palette::nose, line * 0.6));
            g.drawLine(n + QPointF(0, 0.095), n + QPointF(0, 0.13));
        });
    } else {
        g.setPen(Qt::NoPen);
        // In the photo version gradients stand in for outlines: the mouth is darkest at the top,
        // and the tongue grows lighter towards its tip.
        QLinearGradient dark(n, n + QPointF(0, 0.12));
        dark.setColorAt(0, QColor(60, 26, 28));
        dark.setColorAt(1, QColor(110, 40, 44));
        g.fillPath(mouth, dark);
        QLinearGradient pink(n + QPointF(0, 0.08), n + QPointF(0, 0.16));
        pink.setColorAt(0, QColor(226, 104, 112));
        pink.setColorAt(1, QColor(244, 140, 146));
        g.fillPath(tongue, pink);
        g.setPen(linePen(QColor(196, 82, 92), line * 0.6));
        g.drawLine(n + QPointF(0, 0.095), n + QPointF(0, 0.135));
        g.setPen(linePen(withAlpha(Qt::white, 120), line * 0.5));
        g.drawLine(n + QPointF(-0.015, 0.12), n + QPointF(-0.02, 0.14));
    }
}

// ---------------------------------------------------------------- painted "photos"

// A box blur, three passes, on a premultiplied image: soft edges like a lens's.
void blur(QImage& image, int radius) {
    // Callers derive the radius from the image height with integer truncation, so a small image
    // can arrive with 0 and is left untouched.
    if (radius < 1) return;
    const int w = image.width(), h = image.height();
    auto pass = [&](bool horizontal) {
        const int n = horizontal ? w : h, lines = horizontal ? h : w;
        // Results are written back into the image, so each row or column is copied first. The
        // window would otherwise sum pixels that are already blurred.
        std::vector<QRgb> line(static_cast<size_t>(n));
        for (int j = 0; j < lines; ++j) {
            auto px = [&](int i) -> QRgb& {
                return horizontal ? reinterpret_cast<QRgb*>(image.scanLine(j))[i]
                                  : reinterpret_cast<QRgb*>(image.scanLine(i))[j];
            };
            for (int i = 0; i < n; ++i) line[size_t(i)] = px(i);
            int sa = 0, sr = 0, sg = 0, sb = 0;
            auto add = [&](int i, int k) {
                // Positions beyond the border repeat the edge pixel. The window therefore holds 2
                // * radius + 1 samples everywhere, and the borders don't darken.
                const QRgb c = line[size_t(std::clamp(i, 0, n - 1))];
                sa += k * qAlpha(c);
                sr += k * qRed(c);
                sg += k * qGreen(c);
                sb += k * qBlue(c);
            };
            for (int i = -radius; i <= radius; ++i) add(i, 1);
            const int d = 2 * radius + 1;
            for (int i = 0; i < n; ++i) {
                // Averaging premultiplied values keeps transparent pixels from bleeding colour
                // into the edge, and no channel can end up above its alpha.
                px(i) = qRgba(sr / d, sg / d, sb / d, sa / d);
                // Slides the window on by one, so the cost per pixel doesn't grow with the radius.
                // With radius 2 at i = 5 it covers 3 to 7; adding 8 and dropping 3 leaves 4 to 8
                // for the next pixel.
                add(i + radius + 1, 1);
                add(i - radius, -1);
            }
        }
    };
    // A row pass followed by a column pass blurs a square, and repeating the pair brings the
    // result close to a Gaussian.
    for (int k = 0; k < 3; ++k) {
        pass(true);
        pass(false);
    }
}

// Scales brightness and caps it: a red of 240 times 1.18 gives 283, held at 255. The result is
// opaque whatever alpha came in, so callers set alpha afterwards.
QColor shade(QColor c, double k) {
    return QColor(std::clamp(int(c.red() * k), 0, 255), std::clamp(int(c.green() * k), 0, 255),
                  std::clamp(int(c.blue() * k), 0, 255));
}

// Stacks discs from back to front: a dark rim slightly larger than the iris, the iris, the pupil,
// then the lights. The cat's pupil is an upright oval, the dog's is round.
void paintPhotoEye(QPainter& g, const Look& l, QPointF c, double r) {
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(20, 14, 12));
    g.drawEllipse(c, r * 1.18, r * 1.08);
    QRadialGradient iris(c, r);
    iris.setColorAt(0, l.iris.lighter(140));
    iris.setColorAt(0.7, l.iris);
    iris.setColorAt(1, l.iris.darker(170));
    g.setBrush(iris);
    g.drawEllipse(c, r, r * 0.94);
    g.setBrush(QColor(8, 6, 6));
    if (isCat(l))
        g.drawEllipse(c, r * 0.38, r * 0.7);
    else
        g.drawEllipse(c, r * 0.5, r * 0.5);
    // The catch lights of a window.
    g.setBrush(QColor(255, 255, 255, 235));
    g.drawEllipse(c + QPointF(-r * 0.35, -r * 0.38), r * 0.26, r * 0.22);
    g.setBrush(QColor(255, 255, 255, 120));
    g.drawEllipse(c + QPointF(r * 0.35, r * 0.35), r * 0.1, r * 0.1);
}

QImage photo(const Look& l, QSize size) {
    const double side = size.height();
    // Centres the pet's square in a wider picture. At 231 by 207 points this leaves 12 points of
    // backdrop on either side.
    const double ox = (size.width() - side) / 2;
    // The seed depends on the kind alone, so a pet comes out the same on each run. The backdrop,
    // fur and grain draw from this one generator in turn; an extra draw in an early step changes
    // everything after it.
    std::mt19937 rng(int(l.kind) * 7919 + 17);
    std::uniform_real_distribution<double> uni(0, 1);

    // The backdrop, out of focus.
    QImage back(size, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter g(&back);
        g.setRenderHint(QPainter::Antialiasing);
        QLinearGradient sky(0, 0, 0, size.height());
        sky.setColorAt(0, l.backTop);
        sky.setColorAt(1, l.backBottom);
        g.fillRect(back.rect(), sky);
        for (int i = 0; i < 9; ++i) {
            // One draw a statement: the order of a call's arguments is the compiler's.
            const double x = uni(rng) * size.width();
            const QPointF c(x, uni(rng) * size.height() * 0.6);
            // Radii run from 0.05 to 0.14 of the side, and the centres stay in the upper 60
            // percent of the picture.
            const double r = side * (0.05 + 0.09 * uni(rng));
            QRadialGradient glow(c, r);
            glow.setColorAt(0, withAlpha(l.bokeh, 150));
            glow.setColorAt(0.8, withAlpha(l.bokeh, 90));
            glow.setColorAt(1, withAlpha(l.bokeh, 0));
            g.setPen(Qt::NoPen);
            g.setBrush(glow);
            g.drawEllipse(c, r, r);
        }
    }
    // Works on the pixels directly, so the painter above is confined to its own block and has
    // finished by now. A side of 600 pixels gives a radius of 10.
    blur(back, int(side / 60));

    // The coat's colours, soft-edged: a layer blurred before the fur is combed over it.
    const Shapes s = shapesOf(l);
    // Points are scaled first and shifted second, so x becomes ox + x * side even though the calls
    // read the other way round.
    QTransform unit;
    unit.translate(ox, 0);
    unit.scale(side, side);
    QImage coat(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds arbitrary pixels. The clear background matters later too, because the fur
    // step tells pet from backdrop by this layer's alpha.
    coat.fill(Qt::transparent);
    {
        QPainter g(&coat);
        g.setRenderHint(QPainter::Antialiasing);
        g.setTransform(unit);
        g.setPen(Qt::NoPen);
        // Lightens the colour by 1.18 at the light and darkens it to 0.72 at a distance of 0.45;
        // beyond that the dark end continues.
        auto lit = [&](const QPainterPath& p, QColor base, QPointF light) {
            QRadialGradient r(light, 0.45);
            r.setColorAt(0, shade(base, 1.18));
            r.setColorAt(1, shade(base, 0.72));
            g.fillPath(p, r);
        };
        // Goes from back to front: the head covers the ears' roots and the top of the chest, and
        // the markings come last.
        lit(s.body, l.coat, {0.4, 0.75});
        g.fillPath(s.chest, l.white);
        // Both ears share one light at the upper left, so the right ear, about 0.4 away, comes out
        // near the dark end.
        lit(s.earL, isCat(l) ? l.points : l.coat, {0.3, 0.2});
        lit(s.earR, isCat(l) ? l.points : l.coat, {0.3, 0.2});
        g.fillPath(s.earInL, l.earInside);
        g.fillPath(s.earInR, l.earInside);
        lit(s.head, l.coat, {0.42, 0.38});
        if (isCat(l)) {
            // Cut to the head so that the dark points can't spill onto the body or backdrop.
            g.fillPath(intersect(unite(s.maskL, s.maskR), s.head), withAlpha(l.points, 230));
            g.fillPath(s.blaze, l.white);
        } else {
            g.fillPath(intersect(s.blaze, s.head), l.white);
        }
        g.fillPath(s.muzzle, l.white);
    }
    QImage soft = coat;
    // Half the backdrop's radius: colour borders melt together while the features remain
    // recognisable.
    blur(soft, int(side / 120));

    // The fur: short strokes combed out from the nose, their colour taken from the soft coat.
    QImage out = back;
    {
        QPainter g(&out);
        g.setRenderHint(QPainter::Antialiasing);
        g.drawImage(0, 0, soft);
        const QPointF nose = unit.map(s.nose);
        // One stroke is tried for each 18 pixels, so 600 by 540 pixels give 18,000 and the density
        // holds at other sizes.
        const int strokes = int(size.width() * size.height() / 18);
        for (int i = 0; i < strokes; ++i) {
            const double atX = uni(rng) * size.width();  // drawn before y, as the backdrop's
            const QPointF p(atX, uni(rng) * size.height());
            const int x = int(p.x()), y = int(p.y());
            const QRgb c = soft.pixel(x, y);
            // Backdrop and faint edge pixels start no stroke. Strokes that start inside may still
            // run past the edge, which gives the silhouette its furry fringe.
            if (qAlpha(c) < 200) continue;
            QPointF dir = p - nose;
            const double len0 = std::hypot(dir.x(), dir.y());
            // At the nose itself there is no direction to comb in, and the division below would
            // blow up.
            if (len0 < 1) continue;
            dir /= len0;
            // Below the chin the fur falls downwards.
            if (p.y() > nose.y() + side * 0.12) dir = (dir + QPointF(0, 1.6)) / 2.0;
            // Only the angle of dir counts here, so the downward mix needs no renormalising. The
            // random part turns a stroke by at most 0.25 radians, about 14 degrees.
            const double a = std::atan2(dir.y(), dir.x()) + (uni(rng) - 0.5) * 0.5;
            const double len = side * (0.012 + 0.022 * uni(rng)) * (isCat(l) ? 1.3 : 1.0);
            const double k = 0.8 + 0.4 * uni(rng);
            // The sampled pixel is premultiplied, so its colour is restored first;
            // semi-transparent spots would otherwise yield strokes that are too dark.
            QColor fc = shade(QColor::fromRgb(qUnpremultiply(c)), k);
            fc.setAlpha(170);
            g.setPen(QPen(fc, side * (0.003 + 0.003 * uni(rng)), Qt::SolidLine, Qt::RoundCap));
            g.drawLine(p, p + QPointF(std::cos(a), std::sin(a)) * len);
        }
        // Whiskers, the nose, the mouth and the eyes stay sharp.
        g.setTransform(unit);
        g.setPen(Qt::NoPen);
        // The painter now works in unit shares. The highlight sits up and to the left, and a dog's
        // nearly black nose needs the far stronger factor before any shine shows.
        QRadialGradient nz(s.nose + QPointF(-0.01, -0.01), isCat(l) ? 0.025 : 0.05);
        nz.setColorAt(0, l.nose.lighter(isCat(l) ? 115 : 260));
        nz.setColorAt(1, l.nose);
        g.setBrush(nz);
        if (isCat(l)) {
            QPainterPath n;
            n.moveTo(s.nose + QPointF(-0.022, -0.014));
            n.lineTo(s.nose + QPointF(0.022, -0.014));
            n.quadTo(s.nose + QPointF(0.01, 0.016), s.nose + QPointF(0, 0.018));
            n.quadTo(s.nose + QPointF(-0.01, 0.016), s.nose + QPointF(-0.022, -0.014));
            g.drawPath(n);
        } else {
            g.drawEllipse(s.nose, 0.05, 0.034);
        }
        paintMouth(g, l, s, 0.006, false);
        paintPhotoEye(g, l, s.eyeL, s.eyeR_);
        paintPhotoEye(g, l, s.eyeR, s.eyeR_);
        g.setPen(linePen(withAlpha(QColor(255, 255, 255), 170), 0.003));
        if (isCat(l))
            for (double side2 : {-1.0, 1.0})
                for (int k = 0; k < 3; ++k) {
                    // Three whiskers a side start 0.06 from the nose. Their ends are shifted by
                    // -0.03, 0 and 0.03, so they fan out.
                    const QPointF a = s.nose + QPointF(side2 * 0.06, 0.02 + k * 0.012);
                    g.drawLine(a, a + QPointF(side2 * 0.16, -0.03 + k * 0.03));
                }
    }
    // A touch of lens: darker corners and fine grain.
    {
        QPainter g(&out);
        // Clear up to 0.6 of the radius, which is 0.45 of the width from the centre. In a 231 by
        // 207 picture the corners lie at about 0.9 of the radius and get a black of roughly 52 out
        // of 255.
        QRadialGradient vignette(QPointF(size.width() / 2.0, size.height() / 2.0), size.width() * 0.75);
        vignette.setColorAt(0.6, QColor(0, 0, 0, 0));
        vignette.setColorAt(1, QColor(0, 0, 0, 70));
        g.fillRect(out.rect(), vignette);
    }
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            // One value, about -4 to 4, is added to the three channels alike, so the grain changes
            // brightness and hardly touches the hue.
            const int n = int((uni(rng) - 0.5) * 10);
            // The backdrop filled the whole picture, so it is opaque by now. Premultiplied and
            // straight values then agree, and the channels can be changed without regard to alpha.
            row[x] = qRgba(std::clamp(qRed(row[x]) + n, 0, 255), std::clamp(qGreen(row[x]) + n, 0, 255),
                           std::clamp(qBlue(row[x]) + n, 0, 255), 255);
        }
    }
    return out;
}

// ---------------------------------------------------------------- the app's drawn style

void paintArt(QPainter& g, const Look& l, double sizePt, double outline) {
    const Shapes s = shapesOf(l);
    g.save();
    g.scale(sizePt, sizePt);
    // Line widths are scaled along with the shapes, so the outline is converted into shares first:
    // 2 points on a side of 189 become about 0.0106. The enlargement below thickens it by a
    // further 1.12.
    const double o = outline / sizePt;
    // The head a little larger than in the photo, the shoulders narrower: a sticker.
    g.translate(0.5, 0.5);
    g.scale(1.12, 1.12);
    // Together with the two calls above, this places the point (0.5, 0.52) at the picture's centre
    // and enlarges around it.
    g.translate(-0.5, -0.52);
    const QColor earColour = isCat(l) ? l.points : l.coat;
    // Uses its own narrower ellipses instead of the shared body and chest. It is painted first so
    // that ears and head overlap it.
    filled(g, ellipseAt({0.5, 0.98}, 0.34, 0.26), l.coat, o, [&] { g.fillPath(ellipseAt({0.5, 0.92}, 0.16, 0.18), l.white); });
    filled(g, s.earL, earColour, o, [&] { g.fillPath(s.earInL, l.earInside); });
    filled(g, s.earR, earColour, o, [&] { g.fillPath(s.earInR, l.earInside); });
    filled(g, s.head, l.coat, o, [&] {
        g.fillPath(ellipseAt({0.45, 0.36}, 0.14, 0.08), withAlpha(l.coatLight, 70));
        if (isCat(l)) {
            g.fillPath(unite(s.maskL, s.maskR), l.points);
            g.fillPath(s.blaze, l.white);
        } else {
            g.fillPath(s.blaze, l.white);
        }
        g.fillPath(s.muzzle, l.white);
        // Blush.
        g.fillPath(ellipseAt({0.34, 0.55}, 0.045, 0.025), withAlpha(palette::pink, 170));
        g.fillPath(ellipseAt({0.66, 0.55}, 0.045, 0.025), withAlpha(palette::pink, 170));
    });
    g.setPen(linePen(palette::outline, o * 0.6));
    g.setBrush(Qt::NoBrush);
    // Cut to the head so the muzzle's line can't run out past the face.
    g.drawPath(intersect(s.muzzle, s.head));
    // Happy eyes: closed, smiling arcs.
    // On a dark coat the closed eyes are drawn in the light of the blaze.
    const bool darkCoat = l.coat.lightness() < 80;
    g.setPen(linePen(darkCoat ? l.white : palette::outline, o * 1.1));
    for (const QPointF& e : {s.eyeL, s.eyeR}) {
        QPainterPath arc;
        arc.moveTo(e + QPointF(-0.04, 0.012));
        // The ends sit 0.012 below the eye's centre and the middle rises to 0.014 above it, so the
        // arc reads as a smiling eye.
        arc.quadTo(e + QPointF(0, -0.04), e + QPointF(0.04, 0.012));
        g.drawPath(arc);
    }
    // The nose.
    QPainterPath nose;
    // Half the nose's width; a dog's is about twice a cat's.
    const double nw = isCat(l) ? 0.022 : 0.045;
    nose.moveTo(s.nose + QPointF(-nw, -0.016));
    nose.quadTo(s.nose + QPointF(0, -0.024), s.nose + QPointF(nw, -0.016));
    nose.quadTo(s.nose + QPointF(nw * 0.4, 0.02), s.nose + QPointF(0, 0.02));
    nose.quadTo(s.nose + QPointF(-nw * 0.4, 0.02), s.nose + QPointF(-nw, -0.016));
    filled(g, nose, isCat(l) ? palette::nose : QColor(44, 32, 28), o * 0.8, [] {});
    // Must come before the restore, since paintMouth() expects the unit square's scale.
    paintMouth(g, l, s, o * 0.8, true);
    g.restore();
}

furniture::Picture photoPicture(const char* name, Look look) {
    // 1.5 times the wide card's picture (154 x 138 points).
    const nappaw::Size size{231, 207};
    // The outline width is ignored because a photo has none. The Look is captured by value, so the
    // function still works after pictures() has returned.
    return {name, size, [look, size](QPainter& g, double) {
                // The photo is painted at the output's pixel count and then drawn into the size in
                // points, which avoids blurring it by enlargement. It is made afresh on each call.
                const QSize px(int(size.width * furniture::kPixelsPerPt), int(size.height * furniture::kPixelsPerPt));
                g.drawImage(QRectF(0, 0, size.width, size.height), photo(look, px));
            }};
}

furniture::Picture artPicture(const char* name, Look look) {
    // 1.5 times the wide card's pet art side (126 points).
    const double side = 189;
    // Outlines are 1.3 times the requested width, before paintArt()'s own enlargement.
    return {name, {side, side}, [look, side](QPainter& g, double outline) { paintArt(g, look, side, outline * 1.3); }};
}

}  // namespace

// Each pet appears twice, photo first and drawing second, both made from the same look function.
std::vector<furniture::Picture> pictures() {
    return {
        {"MacPropBoxSealed", {kBoxWidthPt, kBoxHeightPt}, [](QPainter& g, double outline) { paintSealedBox(g, outline); }},
        photoPicture("CustomPhotoZoduReal", collie()),
        artPicture("ZoduPhotoArtHappy", collie()),
        photoPicture("CustomPhoto11Real", ragdoll()),
        artPicture("ElevenPhotoArtHappy", ragdoll()),
        photoPicture("CustomPhotoCorgiReal", corgi()),
        artPicture("CustomPhotoCorgiPet", corgi()),
    };
}

}  // namespace artgen::onboarding
