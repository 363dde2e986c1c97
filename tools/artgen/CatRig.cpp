/*
 * Turns a pose into a drawn cat. The pose is first resolved into geometry (body circles, limb
 * joints, tail spine), then packed into a figure of ordered layers, whose shapes and shading
 * callbacks are painted onto the target image. Rig coordinates have y growing downward with the
 * floor at y = 0, so "up" is negative throughout. A layer is filled and shaded in a scratch image
 * before it lands on the target, which keeps its shading off whatever was painted earlier. Bounds
 * and paw positions come from the same geometry helpers as the drawing, so a change to those
 * helpers moves all of them together.
 */
#include "CatRig.hpp"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace artgen {
namespace {

QPointF qp(Vec v) { return {v.x, v.y}; }

// One filled element of a layer: its silhouette (for the shared outline) and how to
// fill it (a flat colour unless `fill` is given).
struct Item {
    // Serves for both the outline and the painted area's bounds, so a `fill` that paints outside
    // this path gets no outline there and may be cut off by the clip.
    QPainterPath path;
    QColor color;
    // Runs with no pen set and in the layer's coordinates. The pen is set once for the whole run
    // of items, so a callback that changes pen or transform must put it back.
    std::function<void(QPainter&)> fill;
};

// A layer: outlined as one silhouette, filled item by item, then shaded inside.
// A near limb drawn again over its layer with a thin outline of its own, so it reads in
// front of the body; it fades out round the joint where it grows from the body.
struct Overlay {
    std::vector<Item> items;
    // Centre of the faded spot, in the same coordinates as the items' paths; `radius` is where the
    // fade has run out.
    Vec fade;
    double radius = 0;
};

// The order of `items` matters: later ones cover earlier ones, while the outline is drawn under
// all of them.
struct Layer {
    std::vector<Item> items;
    // Also run for the overlays, with the same coordinates, so stripes and gradients on a limb
    // line up with those on the body beneath it. It must therefore be repeatable and keep no state
    // between calls.
    std::function<void(QPainter&)> shade;  // drawn with SourceAtop over the fills
    // Applied to a point before the figure's root transform. The head uses it to place head-local
    // paths; the other layers leave it at identity and hold rig coordinates.
    QTransform local;                       // extra transform of this layer (none)
    std::vector<Overlay> overlays;
};

// Layers are painted from first to last, and the head must stay last because the renderer finds it
// by that position. `whiskers` is empty when the head is masked out.
struct Figure {
    std::vector<Layer> layers;
    std::function<void(QPainter&)> whiskers;
    QTransform root;
};

// A soft round shadow, drawn scaled where it is needed (cheaper than a radial gradient).
const QImage& softBlob() {
    // Built on first use; the language runs this initialiser once even if several threads get here
    // together.
    static const QImage blob = [] {
        QImage img(64, 64, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const double d = std::hypot(x - 31.5, y - 31.5) / 32.0;
                // Alpha falls off with the square of the distance left to the rim and reaches zero
                // at d = 1, so the scaled blob shows no edge. Near the centre d is about 0.022,
                // which gives an alpha of 66.
                const double a = d >= 1 ? 0 : (1 - d) * (1 - d) * 70;
                const int ai = int(a);
                // The format is premultiplied and setPixel stores the value as given, so the
                // colour channels have to be scaled by alpha here.
                img.setPixel(x, y, qRgba(100 * ai / 255, 40 * ai / 255, 0, ai));
            }
        return img;
    }();
    return blob;
}

// The radius is used for both half axes, so this is a true circle until a transform squashes it.
QPainterPath circle(Vec c, double r) {
    QPainterPath p;
    p.addEllipse(qp(c), r, r);
    return p;
}

QPainterPath ellipse(Vec c, double rx, double ry, double rotDeg = 0) {
    QPainterPath p;
    p.addEllipse(QPointF(0, 0), rx, ry);
    QTransform t;
    t.translate(c.x, c.y);
    // Rotation is applied to the points before the translation, so the ellipse turns about its own
    // centre. With y downward, a positive angle turns clockwise on screen.
    t.rotate(rotDeg);
    return t.map(p);
}

// Outer tangent points of two circles: returns false when one holds the other.
bool tangents(Vec a, double ra, Vec b, double rb, std::array<Vec, 4>& out) {
    const Vec ab = b - a;
    const double d = len(ab);
    // Rejects nested circles and, with them, coincident centres, so the division by d below is
    // defined. `out` is left untouched on this path.
    if (d <= std::abs(ra - rb) + 1e-6) return false;
    const Vec u = ab * (1.0 / d);
    const Vec n{-u.y, u.x};
    // The tangent normal leans along the axis by the difference in radii: for ra = 20, rb = 10 and
    // d = 50, c is 0.2 and s about 0.98. With equal radii c is 0 and the tangents run parallel to
    // the axis.
    const double c = (ra - rb) / d;
    const double s = std::sqrt(std::max(0.0, 1 - c * c));
    const Vec m1 = u * c + n * s;
    const Vec m2 = u * c - n * s;
    // The order runs round the band: a and b on the +n side, then b and a on the other. Callers
    // join the points in this order, and any other would give a crossed, bow-tie shape.
    out = {a + m1 * ra, b + m1 * rb, b + m2 * rb, a + m2 * ra};
    return true;
}

// A tapered limb segment: two circles and the band between them.
void addSegment(std::vector<Item>& items, Vec a, double ra, Vec b, double rb, const QColor& color) {
    items.push_back({circle(a, ra), color, {}});
    std::array<Vec, 4> t;
    // When one circle holds the other there is no band to draw, and the two circles alone already
    // cover the segment.
    if (tangents(a, ra, b, rb, t)) {
        QPainterPath band;
        band.moveTo(qp(t[0]));
        band.lineTo(qp(t[1]));
        band.lineTo(qp(t[2]));
        band.lineTo(qp(t[3]));
        band.closeSubpath();
        items.push_back({band, color, {}});
    }
    // In a chain of segments the shared joint gets a circle from both neighbours; with the same
    // colour and radius the second one changes nothing visible.
    items.push_back({circle(b, rb), color, {}});
}

// Middle joint of a two-bone chain from a to c; `sign` picks the bend side.
Vec solveJoint(Vec a, Vec c, double l1, double l2, double sign) {
    const Vec ac = c - a;
    double d = len(ac);
    const double base = std::atan2(ac.y, ac.x);
    // Keeps the triangle solvable when the target is too near or too far: bones of 46 and 42 allow
    // 4.5 to 87.99. The joint is then placed as if the target were at the limit, but the caller
    // still draws the lower bone to the real point, so that bone stretches. The bones must be long
    // enough that the lower limit stays below the upper one, as std::clamp requires.
    d = std::clamp(d, std::abs(l1 - l2) + 0.5, l1 + l2 - 0.01);
    // Law of cosines for the angle at `a` between the first bone and the line to `c`. The clamp
    // keeps rounding errors from handing acos a value outside its domain.
    const double cosA = std::clamp((l1 * l1 + d * d - l2 * l2) / (2 * l1 * d), -1.0, 1.0);
    // For a limb hanging straight down the base angle is 90 degrees, so +1 pushes the joint to the
    // left, behind a cat facing right, and -1 pushes it forward. Front legs use the first, hind
    // legs the second.
    const double ang = base + sign * std::acos(cosA);
    return {a.x + std::cos(ang) * l1, a.y + std::sin(ang) * l1};
}

// Everything needed to draw a leg, in rig coordinates.
struct LegShape {
    Vec top, mid, low, paw;
    double rTop, rMid, rLow, rPaw;
    double pawRx, pawRy, pawRot;
    bool hind;
};

// Torso geometry shared by the legs, tail, shading and paw positions. `t` and the four curve
// control points hold usable values only when `bridged` is true, so readers must test it first.
struct BodyFrame {
    Vec hip, chest;
    double hipR, chestR;
    std::array<Vec, 4> t{};  // tangent points: back (hip, chest), belly (chest, hip)
    bool bridged = false;
    Vec backC1, backC2, bellyC1, bellyC2;
    Vec shoulder, hipJoint;
};

// Narrows about the rig's x = 0. It moves positions only: radii are not scaled, so the body's
// parts slide together or apart without becoming thinner.
Vec scaleX(Vec v, double sx) { return {v.x * sx, v.y}; }

BodyFrame bodyFrame(const Pose& p) {
    BodyFrame b;
    const double sx = p.bodySX;
    b.hip = scaleX(p.hip, sx);
    b.chest = scaleX(p.chest, sx);
    b.hipR = p.hipR + p.fluff * 6;
    // Fluff swells both circles, breathing just the chest: with fluff and breathe both 1, a chestR
    // of 40 becomes 47.6. What is derived from the radii below, such as the joints, moves along.
    b.chestR = p.chestR + p.fluff * 6 + p.breathe * 1.6;
    std::array<Vec, 4> t;
    // With y downward the upper side has the smaller sum of y. Reversing the four points when
    // needed keeps the hip, chest, chest, hip order while swapping back and belly.
    if (tangents(b.hip, b.hipR, b.chest, b.chestR, t)) {
        // tangents() gives the side with the +normal first; pick the upper one as back.
        const bool firstIsUpper = (t[0].y + t[1].y) < (t[2].y + t[3].y);
        // b.t: back on hip, back on chest, belly on chest, belly on hip.
        if (firstIsUpper)
            b.t = {t[0], t[1], t[2], t[3]};
        else
            b.t = {t[3], t[2], t[1], t[0]};
        b.bridged = true;
        // Gives the two cubic control points at one and two thirds of the edge, both pushed out by
        // `amount`. The curve itself reaches three quarters of that: an amount of 20 lifts the
        // middle of a straight edge by 15. A negative amount makes a hollow.
        auto bulge = [](Vec from, Vec to, double amount, bool up) {
            const Vec d = to - from;
            const double l = std::max(len(d), 1e-6);
            Vec n{-d.y / l, d.x / l};
            if ((n.y < 0) != up) n = n * -1.0;
            return std::pair{from + d * (1.0 / 3) + n * amount, from + d * (2.0 / 3) + n * amount};
        };
        // The back edge runs hip to chest and the belly edge chest to hip, matching the direction
        // in which the bridge outline is later drawn.
        auto [c1, c2] = bulge(b.t[0], b.t[1], p.back, true);
        b.backC1 = c1;
        b.backC2 = c2;
        auto [c3, c4] = bulge(b.t[2], b.t[3], p.belly, false);
        b.bellyC1 = c3;
        b.bellyC2 = c4;
    }
    // Offsets are fractions of the radii, so the limb roots stay inside the body circles at
    // whatever size these have.
    b.shoulder = b.chest + Vec{b.chestR * 0.12, b.chestR * 0.42};
    b.hipJoint = b.hip + Vec{b.hipR * 0.06, b.hipR * 0.2};
    return b;
}

LegShape frontLeg(const Pose& p, const BodyFrame& b, const Leg& leg, bool far) {
    LegShape s;
    s.hind = false;
    // The far leg is moved a little forward and up so that it shows beside the near one instead of
    // hiding exactly behind it.
    s.top = b.shoulder + (far ? Vec{7, -3} : Vec{0, 0});
    Vec paw = scaleX(leg.paw, p.bodySX);
    // `show` slides the paw out from a tucked spot 20 units below the shoulder to its posed place,
    // and the thickness factor below grows from 0.6 to 1 with it. A half-shown leg is thus both
    // shorter and thinner.
    paw = lerp(s.top + Vec{0, 20}, paw, leg.show);
    const double l1 = 46 * p.reach, l2 = 42 * p.reach;
    s.mid = solveJoint(s.top, paw, l1, l2, +1);
    s.low = paw;
    // The pad's centre sits 4 units ahead of the leg's end along the paw's own direction, so the
    // toes stick out and swing down as pawRot grows.
    s.paw = paw + Vec{std::cos(rad(leg.pawRot)) * 4, std::sin(rad(leg.pawRot)) * 4};
    const double k = 0.6 + 0.4 * leg.show;
    s.rTop = 16 * k;
    s.rMid = 11.5 * k;
    s.rLow = 10 * k;
    s.rPaw = 0;
    s.pawRx = 14 * k;
    s.pawRy = 9.5 * k;
    s.pawRot = leg.pawRot;
    return s;
}

// A hind leg has one more bone than a front leg: joint to knee, knee to hock, hock to paw. `paw`
// is the end of the last bone, while `pawC` is the centre of the drawn pad.
struct HindShape {
    Vec joint, knee, hock, paw, pawC;
    double rJoint, rKnee, rHock, rAnkle;
    double pawRx, pawRy, pawRot;
};

HindShape hindLeg(const Pose& p, const BodyFrame& b, const Leg& leg, bool far) {
    HindShape s;
    s.joint = b.hipJoint + (far ? Vec{9, -3} : Vec{0, 0});
    Vec paw = scaleX(leg.paw, p.bodySX);
    paw = lerp(s.joint + Vec{10, 24}, paw, leg.show);
    const double l3 = 32 * (0.6 + 0.4 * leg.show);
    s.paw = paw;
    // The lowest bone is built upward from the paw: an angle of 0 puts the hock straight above it,
    // a positive one leans it backward. The sideways part is narrowed by bodySX like the rest of
    // the body, the height is not.
    s.hock = paw + Vec{-std::sin(rad(leg.hock)) * l3 * p.bodySX, -std::cos(rad(leg.hock)) * l3};
    // The knee can be solved only now, because its target is the hock and not the paw.
    s.knee = solveJoint(s.joint, s.hock, 50, 46, -1);
    const double k = 0.6 + 0.4 * leg.show;
    // The haunch value fattens the thigh and knee: at full show the joint radius goes from 21 to
    // 33. The ring stripes and the overlay's fade take their size from it.
    s.rJoint = lerp(21, 33, p.haunch) * k;
    s.rKnee = lerp(13, 19, p.haunch) * k;
    s.rHock = 10.5 * k;
    s.rAnkle = 9.5 * k;
    s.pawRx = 15 * k;
    s.pawRy = 9.5 * k;
    s.pawRot = leg.pawRot;
    s.pawC = paw + Vec{std::cos(rad(leg.pawRot)) * 5, std::sin(rad(leg.pawRot)) * 5};
    return s;
}

// The pad goes in last so that its colour covers the rounded end of the leg.
void addFront(std::vector<Item>& items, const LegShape& s, const QColor& c, const QColor& pawColor) {
    addSegment(items, s.top, s.rTop, s.mid, s.rMid, c);
    addSegment(items, s.mid, s.rMid, s.low, s.rLow, c);
    items.push_back({ellipse(s.paw, s.pawRx, s.pawRy, s.pawRot), pawColor, {}});
}

// Goes from the thigh down, so the lower parts lie over the upper ones where a folded leg overlaps
// itself.
void addHind(std::vector<Item>& items, const HindShape& s, const QColor& c, const QColor& pawColor) {
    addSegment(items, s.joint, s.rJoint, s.knee, s.rKnee, c);
    addSegment(items, s.knee, s.rKnee, s.hock, s.rHock, c);
    addSegment(items, s.hock, s.rHock, s.paw, s.rAnkle, c);
    items.push_back({ellipse(s.pawC, s.pawRx, s.pawRy, s.pawRot), pawColor, {}});
}

// A paw and the white sock reaching up the leg from it.
struct PawShape {
    QPainterPath pad;
    QPainterPath sock;
};

PawShape frontPaw(const LegShape& s) {
    // The pad repeats the ellipse used for the leg's own item, so the shaded paw lands exactly on
    // the plain one.
    return {ellipse(s.paw, s.pawRx, s.pawRy, s.pawRot), circle(s.paw + Vec{0, -6}, 15)};
}

PawShape hindPaw(const HindShape& s) { return {ellipse(s.pawC, s.pawRx, s.pawRy, s.pawRot), ellipse(s.pawC + Vec{-2, -6}, 16, 15)}; }

// White paws with a soft shade of their own towards the floor, painted over the layer's
// shading: the belly shade follows the body, and would grey the paws of a standing cat
// and not those of a seated one.
void shadePaws(QPainter& g, const std::vector<PawShape>& paws, const QColor& white) {
    g.setPen(Qt::NoPen);
    for (const PawShape& paw : paws) {
        const QRectF r = paw.pad.boundingRect() | paw.sock.boundingRect();
        // The gradient is measured on the paw and sock together and starts 40% of the way down.
        // Taking it per paw gives a raised paw the same look as one on the floor.
        QLinearGradient gr(QPointF(0, r.top() + r.height() * 0.4), QPointF(0, r.bottom()));
        gr.setColorAt(0, white);
        gr.setColorAt(1, white.darker(112));
        g.setBrush(gr);
        g.drawPath(paw.sock);
        // Sock and pad share one brush set in common coordinates, so the shade runs on across the
        // line where they meet.
        g.drawPath(paw.pad);
    }
}

// Spine of the tail with its half widths.
struct TailSpine {
    // Entry i of `w` belongs to entry i of `pts`; the two must keep the same length, and the
    // outline needs at least two points.
    std::vector<Vec> pts;
    std::vector<double> w;
};

TailSpine tailSpine(const Pose& p, const BodyFrame& b) {
    TailSpine s;
    // Sixteen steps give 17 points, counting the root.
    const int n = 16;
    // The root lies at 0.9 of the hip radius, inside the body, so the seam is hidden when the tail
    // is drawn behind.
    const Vec base = b.hip + Vec{std::cos(rad(p.tailBase)) * b.hipR * 0.9 * p.bodySX, std::sin(rad(p.tailBase)) * b.hipR * 0.9};
    Vec at = base;
    const double step = p.tailLen / n;
    // The share of the tail over which the curl is spent. With a span of 0.5 and a curl of 90, a
    // quarter of the way along has turned by 45, and from halfway on the full 90 holds. The lower
    // limit also avoids a division by zero.
    const double span = std::clamp(p.tailSpan, 0.05, 1.0);
    const double flat = 1 - std::clamp(p.tailFlat, 0.0, 0.95);
    s.pts.push_back(at);
    const double puff = 1 + p.fluff * 0.9;
    s.w.push_back(12.5 * puff);
    for (int i = 1; i <= n; ++i) {
        const double u = double(i) / n;
        // The terms add up to the direction of this step, not to a position. The cubic tip term
        // acts mostly near the end, and the wave is multiplied by u so that the root stays still
        // while the tip swings.
        const double ang = p.tailA + p.tailCurl * std::min(u / span, 1.0) + p.tailTip * u * u * u +
                           p.tailWave * std::sin(p.tailPhase - u * 3.2) * u;
        Vec d = polar(ang, step);
        d.x *= p.bodySX;
        // `at` follows the unflattened path. Flattening and the floor limit are applied only to
        // the stored copy, so they do not build up from one step to the next.
        at = at + d;
        // Half width from 12.5 near the root to 9 at the tip, before fluff. The same value sets
        // how far above the floor the centre line has to stay, so the lower edge just touches y =
        // 0.
        const double w = (12.5 - 3.5 * u) * puff;
        // The tail lies on the floor rather than passing through it.
        s.pts.push_back({at.x, std::min(base.y + (at.y - base.y) * flat, -w)});
        s.w.push_back(w);
    }
    return s;
}

QPainterPath tailPath(const TailSpine& s) {
    const size_t n = s.pts.size();
    std::vector<Vec> left, right;
    for (size_t i = 0; i < n; ++i) {
        // Interior points take their direction from both neighbours, the two ends from their
        // single one. This makes the width turn smoothly through bends.
        const Vec a = s.pts[i == 0 ? 0 : i - 1];
        const Vec c = s.pts[i + 1 < n ? i + 1 : i];
        Vec d = c - a;
        const double l = std::max(len(d), 1e-6);
        const Vec nrm{-d.y / l, d.x / l};
        left.push_back(s.pts[i] + nrm * s.w[i]);
        right.push_back(s.pts[i] - nrm * s.w[i]);
    }
    QPainterPath path;
    path.moveTo(qp(left[0]));
    // Each offset point acts as a control point and the curve passes through the midpoints between
    // them, so neighbouring pieces meet with the same tangent and the edge has no corners.
    for (size_t i = 1; i + 1 < n; ++i) path.quadTo(qp(left[i]), qp((left[i] + left[i + 1]) * 0.5));
    path.lineTo(qp(left[n - 1]));
    // Round tip.
    const Vec tip = s.pts[n - 1];
    const Vec dir = s.pts[n - 1] - s.pts[n - 2];
    const double l = std::max(len(dir), 1e-6);
    // With both control points pushed 1.25 half widths forward, the cap reaches about 0.94 of a
    // half width past the last point, close to a half circle.
    const Vec fw = dir * (s.w[n - 1] * 1.25 / l);
    path.cubicTo(qp(left[n - 1] + fw), qp(right[n - 1] + fw), qp(right[n - 1]));
    // Walks the other edge back to the root. The unsigned index stops the loop when it reaches 0,
    // before it could wrap round.
    for (size_t i = n - 2; i >= 1; --i) path.quadTo(qp(right[i]), qp((right[i] + right[i - 1]) * 0.5));
    path.lineTo(qp(right[0]));
    path.closeSubpath();
    (void)tip;
    return path;
}

// Head outline in head-local coordinates (origin at the head centre, facing right).
inline constexpr double kHeadW = 64;
inline constexpr double kHeadH = 55;

// Starts at the crown and goes clockwise. The second half is the first mirrored, with x negated
// and the curves in reverse order, so a change on one side needs its twin on the other.
QPainterPath headShape() {
    const double w = kHeadW, h = kHeadH;
    QPainterPath p;
    p.moveTo(0, -h);
    p.cubicTo(w * 0.62, -h, w * 0.98, -h * 0.62, w * 1.0, -h * 0.05);
    // Cheek tuft.
    p.cubicTo(w * 1.02, h * 0.2, w * 1.14, h * 0.34, w * 1.1, h * 0.42);
    p.cubicTo(w * 1.0, h * 0.44, w * 0.98, h * 0.5, w * 0.94, h * 0.56);
    p.cubicTo(w * 0.7, h * 0.98, w * 0.3, h * 1.02, 0, h * 1.0);
    p.cubicTo(-w * 0.3, h * 1.02, -w * 0.7, h * 0.98, -w * 0.94, h * 0.56);
    p.cubicTo(-w * 0.98, h * 0.5, -w * 1.0, h * 0.44, -w * 1.1, h * 0.42);
    p.cubicTo(-w * 1.14, h * 0.34, -w * 1.02, h * 0.2, -w * 1.0, -h * 0.05);
    p.cubicTo(-w * 0.98, -h * 0.62, -w * 0.62, -h, 0, -h);
    p.closeSubpath();
    return p;
}

struct EarShape {
    QPainterPath outer, inner;
};

// Base angle -90 is the crown, and a tilt of 0 points the ear straight up, with positive tilt
// leaning right. Base and corners lie inside the skull, and the skull is painted after the ears,
// which hides their roots.
EarShape earShape(double baseAngDeg, double tiltDeg, double width, double height) {
    // Base centre on the head outline (approximated by an ellipse).
    const Vec base{std::cos(rad(baseAngDeg)) * kHeadW * 0.86, std::sin(rad(baseAngDeg)) * kHeadH * 0.86};
    const double up = rad(tiltDeg - 90);
    const Vec dir{std::cos(up), std::sin(up)};
    const Vec side{-dir.y, dir.x};
    const Vec b1 = base + side * (-width / 2) + dir * (-4);
    const Vec b2 = base + side * (width / 2) + dir * (-4);
    const Vec tip = base + dir * height;
    EarShape e;
    // Two cubics, one up each side, meeting slightly past the tip. `round` sets how wide the
    // handles spread there: a larger value gives a blunter ear.
    auto build = [&](Vec p1, Vec p2, Vec t, double round) {
        QPainterPath p;
        p.moveTo(qp(p1));
        p.cubicTo(qp(p1 + (t - p1) * 0.45 + side * (-round * 0.2)), qp(t + side * (-round) + dir * (-round * 0.9)),
                  qp(t + dir * (round * 0.1)));
        p.cubicTo(qp(t + side * round + dir * (-round * 0.9)), qp(p2 + (t - p2) * 0.45 + side * (round * 0.2)), qp(p2));
        p.closeSubpath();
        return p;
    };
    e.outer = build(b1, b2, tip, 7);
    // The inner ear starts 18% up the sides and 5 units in from them. For a width of 42 its half
    // width at the bottom is 21 * 0.82 - 5, about 12.2, which leaves a rim of fur.
    const Vec ib1 = lerp(b1, tip, 0.18) + side * 5;
    const Vec ib2 = lerp(b2, tip, 0.18) - side * 5;
    const Vec it = lerp(base, tip, 0.78);
    e.inner = build(ib1, ib2, it, 5);
    return e;
}

void drawEye(QPainter& g, Vec c, double ew, double eh, double slant, const Pose& p, double squeeze) {
    const double open = std::clamp(p.eyeOpen, 0.0, 1.3);
    g.save();
    g.translate(c.x, c.y);
    // The slant shrinks as the eye closes, so a shut eye lies level. The squeeze is applied to the
    // drawing before this rotation, hence along the eye's own width.
    g.rotate(slant * std::min(open, 1.0));
    g.scale(squeeze, 1);
    const QPen line(palette::outline, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // Below this opening the visible part would be a sliver, so a single stroke stands in for the
    // whole eye and nothing else is drawn.
    if (open < 0.1) {
        // Closed: a sleepy downward arc, or a smiling arch when happy.
        const double bend = lerp(eh * 0.35, -eh * 0.55, std::clamp(p.happy, 0.0, 1.0));
        QPainterPath arc;
        // A quadratic curve reaches half its control point's offset: with eh = 16.5 the sleepy arc
        // dips about 4.6 units, and a fully happy one rises about 7.3.
        arc.moveTo(-ew * 0.95, 0);
        arc.quadTo(0, bend * 1.6, ew * 0.95, 0);
        g.setPen(QPen(palette::outline, 3.4, Qt::SolidLine, Qt::RoundCap));
        g.setBrush(Qt::NoBrush);
        g.drawPath(arc);
        g.restore();
        return;
    }
    // Only openings above 1 enlarge the eye, up to 1.3 times. Below 1 the ellipse keeps its size
    // and the lid does the closing.
    const double big = std::max(open, 1.0);
    QPainterPath eye;
    eye.addEllipse(QPointF(0, 0), ew * big, eh * big);
    // Upper lid: a drooping curve that slides down as the eye closes (a relaxed look,
    // never a frown).
    const double shut = 1 - std::min(open, 1.0);
    // The lid travels the full height of the eye: fully open it is at the top, at -eh, and at an
    // opening of 0.5 it is at 0, the middle.
    const double lidY = -eh * big + shut * eh * 2.0;
    QPainterPath lidEdge;
    lidEdge.moveTo(-ew * 1.35, lidY + eh * 0.5);
    lidEdge.quadTo(0, lidY - eh * 0.6, ew * 1.35, lidY + eh * 0.5);
    // This path is the area below the lid's edge, so intersecting the eye with it leaves the part
    // that shows.
    QPainterPath lid = lidEdge;
    lid.lineTo(ew * 2, eh * 3);
    lid.lineTo(-ew * 2, eh * 3);
    lid.closeSubpath();
    const QPainterPath visible = open >= 0.999 ? eye : eye.intersected(lid);
    QLinearGradient irisGrad(QPointF(0, -eh), QPointF(0, eh));
    irisGrad.setColorAt(0, palette::irisDark);
    irisGrad.setColorAt(0.45, palette::iris);
    irisGrad.setColorAt(1, palette::iris.lighter(130));
    g.setPen(Qt::NoPen);
    g.setBrush(irisGrad);
    g.drawPath(visible);
    // Pupil and highlights, clipped to the open part of the eye.
    g.save();
    g.setClipPath(visible, Qt::IntersectClip);
    const double pw = ew * std::clamp(p.pupil, 0.15, 1.0) * 0.78;
    // The pupil follows the gaze by a fraction of the eye's size and the highlights are placed
    // relative to it, so they travel together. The clip cuts off what passes the rim or the lid.
    const Vec pc{p.gaze.x * ew * 0.32, p.gaze.y * eh * 0.25 + eh * 0.05};
    g.setBrush(palette::pupil);
    g.drawEllipse(QPointF(pc.x, pc.y), pw, eh * 0.78 * big);
    g.setBrush(QColor(255, 255, 255, 235));
    g.drawEllipse(QPointF(pc.x - ew * 0.3, pc.y - eh * 0.36), ew * 0.26, ew * 0.26);
    g.setBrush(QColor(255, 255, 255, 170));
    g.drawEllipse(QPointF(pc.x + ew * 0.22, pc.y + eh * 0.3), ew * 0.12, ew * 0.12);
    g.restore();
    // The contour is stroked after the clip is lifted; earlier, the pupil could cover its inner
    // half and the clip would cut its outer half.
    g.setBrush(Qt::NoBrush);
    g.setPen(line);
    g.drawPath(visible);
    if (open < 0.999) {
        // Lid edge drawn heavier, like a lash line, only across the eye.
        QPainterPath around;
        // The lid's curve extends to 1.35 eye widths, past the corners. A clip 2 units larger than
        // the eye trims the ends yet leaves room for the pen.
        around.addEllipse(QPointF(0, 0), ew * big + 2, eh * big + 2);
        g.save();
        g.setClipPath(around, Qt::IntersectClip);
        g.setPen(QPen(palette::outline, 3.2, Qt::SolidLine, Qt::RoundCap));
        g.drawPath(lidEdge);
        g.restore();
    } else {
        // A little upper lash line gives the open eye weight.
        QPainterPath lash;
        lash.moveTo(-ew * 0.95 * big, -eh * 0.15);
        lash.quadTo(0, -eh * 1.25 * big, ew * 0.95 * big, -eh * 0.15);
        g.setPen(QPen(palette::outline, 3.4, Qt::SolidLine, Qt::RoundCap));
        g.drawPath(lash);
    }
    g.restore();
}

// Face features painted over the filled head (head-local coordinates).
void paintFace(QPainter& g, const Pose& p) {
    const double t = std::clamp(p.turn, -1.0, 1.0);
    // Turn and pitch are faked by sliding the features over a fixed head: a full turn moves them
    // 25.6 units sideways, a pitch of 1 lifts them by 9. The eyes also draw closer, from about 55
    // apart to 43.
    const double fx = t * kHeadW * 0.4;
    const double fy = -p.pitch * 9;
    const double spacing = kHeadW * 0.86 * (1 - 0.22 * std::abs(t));
    const double ew = kHeadW * 0.205, eh = kHeadH * 0.3;
    // The nose moves a further tenth of the head's half width in a turn, so it seems to stand out
    // from the face. The whiskers repeat this sum and must be changed with it.
    const Vec nose{fx + t * kHeadW * 0.1, kHeadH * 0.3 + fy};

    // Muzzle and chin: white fur.
    g.setPen(Qt::NoPen);
    g.setBrush(palette::white);
    g.drawEllipse(QPointF(nose.x - 12, nose.y + 9), 17, 14);
    g.drawEllipse(QPointF(nose.x + 12, nose.y + 9), 17, 14);
    g.drawEllipse(QPointF(nose.x, nose.y + 20), 16, 12);
    // Forehead stripes (an M), cheek stripes.
    g.setPen(QPen(palette::stripe, 7, Qt::SolidLine, Qt::RoundCap));
    for (int i = -1; i <= 1; ++i) {
        const double x = fx * 0.7 + i * 15;
        QPainterPath s;
        s.moveTo(x, -kHeadH * 1.02);
        s.quadTo(x + i * 2, -kHeadH * 0.8 + fy * 0.4, x - i * 1.5, -kHeadH * 0.6 + (i == 0 ? 6 : 0) + fy * 0.5);
        g.drawPath(s);
    }
    g.setPen(QPen(palette::stripe, 5, Qt::SolidLine, Qt::RoundCap));
    for (int side = -1; side <= 1; side += 2) {
        // The cheek stripes begin just outside the skull and run inward; the layer's blend mode
        // trims the start to the fur's edge.
        const double x0 = side * kHeadW * 1.02;
        for (int k = 0; k < 2; ++k) {
            QPainterPath s;
            s.moveTo(x0, kHeadH * (0.02 + 0.2 * k));
            s.lineTo(x0 - side * 15, kHeadH * (0.06 + 0.2 * k));
            g.drawPath(s);
        }
    }
    // Soft shading: light from the upper left.
    QLinearGradient shade(QPointF(-kHeadW * 0.6, -kHeadH * 1.1), QPointF(kHeadW * 0.5, kHeadH * 1.1));
    shade.setColorAt(0, QColor(255, 240, 210, 70));
    shade.setColorAt(0.4, QColor(255, 220, 180, 0));
    shade.setColorAt(0.7, QColor(120, 50, 10, 20));
    shade.setColorAt(1, QColor(120, 50, 10, 80));
    g.setPen(Qt::NoPen);
    g.setBrush(shade);
    g.drawRect(QRectF(-kHeadW * 1.4, -kHeadH * 1.6, kHeadW * 2.8, kHeadH * 3.0));

    if (p.blush > 0.01) {
        g.setBrush(QColor(244, 120, 120, int(90 * std::clamp(p.blush, 0.0, 1.0))));
        g.drawEllipse(QPointF(fx - spacing * 0.62, kHeadH * 0.3 + fy), 11, 6);
        g.drawEllipse(QPointF(fx + spacing * 0.62, kHeadH * 0.3 + fy), 11, 6);
    }

    // Eyes: the one on the far side of the turn is narrower.
    const double farSqueeze = 1 - 0.45 * std::max(t, 0.0);
    const double nearSqueeze = 1 - 0.45 * std::max(-t, 0.0);
    // The two eyes use opposite slants, so they mirror each other. At a full turn to the right the
    // left eye is 0.55 of its width and this one keeps all of it.
    drawEye(g, {fx + spacing / 2, -kHeadH * 0.02 + fy}, ew, eh, -8, p, nearSqueeze);
    drawEye(g, {fx - spacing / 2, -kHeadH * 0.02 + fy}, ew, eh, 8, p, farSqueeze);

    // Nose.
    QPainterPath n;
    n.moveTo(nose.x - 8, nose.y - 4);
    n.cubicTo(nose.x - 7, nose.y - 7, nose.x + 7, nose.y - 7, nose.x + 8, nose.y - 4);
    n.cubicTo(nose.x + 8, nose.y - 1, nose.x + 2, nose.y + 4, nose.x, nose.y + 4);
    n.cubicTo(nose.x - 2, nose.y + 4, nose.x - 8, nose.y - 1, nose.x - 8, nose.y - 4);
    g.setBrush(palette::nose);
    g.setPen(QPen(palette::outline, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    g.drawPath(n);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(255, 255, 255, 150));
    g.drawEllipse(QPointF(nose.x - 2.5, nose.y - 3.5), 2.4, 1.4);

    // Mouth.
    const double m = std::clamp(p.mouth, 0.0, 1.0);
    const QPen mouthPen(palette::outline, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (m > 0.04) {
        // A fully open mouth has a half width of 16 and a depth setting of 28. The lower lip's
        // curve goes down to about 0.9 of that depth.
        const double mw = 7 + 9 * m, mh = 4 + 24 * m;
        QPainterPath open;
        open.moveTo(nose.x - mw, nose.y + 7);
        open.cubicTo(nose.x - mw, nose.y + 7 + mh * 1.2, nose.x + mw, nose.y + 7 + mh * 1.2, nose.x + mw, nose.y + 7);
        open.quadTo(nose.x, nose.y + 3, nose.x - mw, nose.y + 7);
        g.setBrush(palette::mouth);
        g.setPen(mouthPen);
        g.drawPath(open);
        g.save();
        g.setClipPath(open, Qt::IntersectClip);
        g.setPen(Qt::NoPen);
        g.setBrush(palette::tongue);
        // The ellipse is centred below the lip's lowest point, so the clip shows only its upper
        // part, as a tongue lying in the mouth.
        g.drawEllipse(QPointF(nose.x, nose.y + 7 + mh * 0.95), mw * 0.7, mh * 0.42);
        g.restore();
        g.setBrush(Qt::NoBrush);
        g.setPen(mouthPen);
        // Stroked again because the tongue covers the inner half of the first contour.
        g.drawPath(open);
    } else {
        QPainterPath w;
        w.moveTo(nose.x, nose.y + 4);
        w.lineTo(nose.x, nose.y + 8);
        w.moveTo(nose.x - 9, nose.y + 8);
        w.quadTo(nose.x - 4.5, nose.y + 13, nose.x, nose.y + 8);
        w.quadTo(nose.x + 4.5, nose.y + 13, nose.x + 9, nose.y + 8);
        g.setBrush(Qt::NoBrush);
        g.setPen(mouthPen);
        g.drawPath(w);
    }
    // Independent of the mouth's opening: this tongue hangs out over the lip, from about 4 units
    // long up to 14, and is drawn last to lie on top.
    if (p.tongue > 0.02) {
        const double tl = 10 * std::clamp(p.tongue, 0.0, 1.0);
        g.setPen(QPen(palette::outline, 2.0));
        g.setBrush(palette::tongue);
        g.drawRoundedRect(QRectF(nose.x - 5, nose.y + 8, 10, 4 + tl), 5, 5);
    }
}

// Whiskers stick out past the head, so they are drawn after the head layer.
void paintWhiskers(QPainter& g, const Pose& p) {
    const double t = std::clamp(p.turn, -1.0, 1.0);
    // Same sideways shift as the nose in the face painting, and `ny` is that nose's y plus 10. If
    // the two drift apart, the whiskers come loose from the muzzle.
    const double fx = t * kHeadW * 0.4 + t * kHeadW * 0.1;
    const double ny = kHeadH * 0.3 - p.pitch * 9 + 10;
    g.setPen(QPen(QColor(70, 44, 30, 150), 1.6, Qt::SolidLine, Qt::RoundCap));
    g.setBrush(Qt::NoBrush);
    for (int side = -1; side <= 1; side += 2) {
        // Whiskers lengthen on the side the head turns to and shorten on the other: at a full turn
        // to the right the spans are 92.5 and 55.5 instead of 74.
        const double reach = side > 0 ? 1 + 0.25 * t : 1 - 0.25 * t;
        for (int k = -1; k <= 1; ++k) {
            QPainterPath w;
            const Vec s{fx + side * 16, ny + k * 4};
            w.moveTo(s.x, s.y);
            w.quadTo(s.x + side * 40 * reach, s.y + k * 6 - 6, s.x + side * 74 * reach, s.y + k * 14 + 2);
            g.drawPath(w);
        }
    }
}

// Where the fade of an overlay removes it: opaque in the middle, soft at the rim.
const QImage& fadeBlob() {
    static const QImage blob = [] {
        QImage img(64, 64, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const double d = std::hypot(x - 31.5, y - 31.5) / 32.0;
                // Full strength out to 0.45 of the radius, then a smooth step down to nothing at
                // the rim; at d = 0.725 the alpha is 128. Its slope is zero at both ends, so no
                // ring shows.
                const double t = std::clamp((d - 0.45) / 0.55, 0.0, 1.0);
                const int a = int(std::lround(255 * (1 - t * t * (3 - 2 * t))));
                img.setPixel(x, y, qRgba(a, a, a, a));
            }
        return img;
    }();
    return blob;
}

QRect deviceRect(const std::vector<Item>& items, const QTransform& xf, const QImage& img) {
    QRectF area;
    for (const auto& it : items) area |= it.path.boundingRect();
    // The margin is 4 device pixels, for antialiased edges and thin outlines. Shapes wholly off
    // the image give an empty rectangle, which callers must check for.
    return xf.mapRect(area).toAlignedRect().adjusted(-4, -4, 4, 4) & img.rect();
}

// Clears `dev` of `img` and paints the items' fills and the layer shading there.
void paintFills(QImage& img, const QRect& dev, const QTransform& xf, const std::vector<Item>& items,
                const std::function<void(QPainter&)>& shade, double outlineWidth) {
    {
        // The image is reused, so what an earlier layer left must be wiped; Source mode writes
        // transparency where normal blending would change nothing. The block ends this painter
        // before the next opens, as an image takes one painter at a time.
        QPainter c(&img);
        c.setCompositionMode(QPainter::CompositionMode_Source);
        c.fillRect(dev, Qt::transparent);
    }
    QPainter g(&img);
    g.setRenderHint(QPainter::Antialiasing);
    // Set before the transform, because the rectangle is in device pixels.
    g.setClipRect(dev);
    g.setTransform(xf);
    if (outlineWidth > 0) {
        // The pen is twice the wanted width since the fills then cover its inner half. Outlining
        // all items before filling any leaves no lines between overlapping items.
        g.setPen(QPen(palette::outline, outlineWidth * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        g.setBrush(palette::outline);
        for (const auto& it : items) g.drawPath(it.path);
    }
    g.setPen(Qt::NoPen);
    for (const auto& it : items) {
        if (it.fill) {
            it.fill(g);
        } else {
            g.setBrush(it.color);
            g.drawPath(it.path);
        }
    }
    if (shade) {
        // SourceAtop keeps the alpha already there, so shading can use oversized rectangles and
        // still colour just the filled pixels.
        g.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        shade(g);
    }
}

void paintLayer(QImage& target, QImage& scratch, const QTransform& xf0, const Layer& layer) {
    if (layer.items.empty()) return;
    // The left factor acts first: layer to rig, then rig to device.
    const QTransform xf = layer.local * xf0;
    // Outline: every item drawn fat in the outline colour, so the layer's silhouette gets
    // one outline and the items merge inside it.
    {
        QPainter g(&target);
        g.setRenderHint(QPainter::Antialiasing);
        g.setTransform(xf);
        g.setPen(QPen(palette::outline, kOutline * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        g.setBrush(palette::outline);
        for (const auto& it : layer.items) g.drawPath(it.path);
    }
    const QRect dev = deviceRect(layer.items, xf, scratch);
    if (dev.isEmpty()) return;
    // Done off the target because the shading colours whatever is already opaque. Painted
    // directly, it would also tint the layers behind this one and the outline just drawn.
    paintFills(scratch, dev, xf, layer.items, layer.shade, 0);
    if (!layer.overlays.empty()) {
        // One buffer per thread, kept between calls and replaced when the scratch size changes.
        // Old content does no harm, as the area about to be used is cleared first.
        thread_local QImage second;
        if (second.size() != scratch.size()) second = QImage(scratch.size(), QImage::Format_ARGB32_Premultiplied);
        for (const Overlay& o : layer.overlays) {
            const QRect od = deviceRect(o.items, xf, second);
            if (od.isEmpty()) continue;
            paintFills(second, od, xf, o.items, layer.shade, kInnerLine);
            {
                QPainter g(&second);
                g.setRenderHint(QPainter::SmoothPixmapTransform);
                g.setClipRect(od);
                g.setTransform(xf);
                // Erases the overlay by the blob's alpha. Round the joint its thin outline
                // vanishes and the limb melts into the body; farther out it stays solid.
                g.setCompositionMode(QPainter::CompositionMode_DestinationOut);
                g.drawImage(QRectF(o.fade.x - o.radius, o.fade.y - o.radius, 2 * o.radius, 2 * o.radius), fadeBlob());
            }
            QPainter g(&scratch);
            g.drawImage(od.topLeft(), second, od);
        }
    }
    QPainter g(&target);
    // Copies just the area that was cleared and painted; the rest of the scratch image may hold
    // remains of earlier layers. Scratch and target must share device coordinates.
    g.drawImage(dev.topLeft(), scratch, dev);
}

Figure buildFigure(const Pose& pose, const PartMask& parts) {
    Figure f;
    f.root = CatRig::rootTransform(pose);
    const BodyFrame b = bodyFrame(pose);
    const TailSpine spine = tailSpine(pose, b);

    // Tail layer (behind or in front).
    Layer tail;
    if (parts.tail) {
        const QPainterPath tp = tailPath(spine);
        tail.items.push_back({tp, palette::fur, {}});
        // Captures copies, since the figure outlives the locals of this function. The same holds
        // for the other shading callbacks that are stored in it.
        tail.shade = [spine, tp](QPainter& g) {
            // Rings and a darker tip; soft shade along the underside.
            g.setPen(Qt::NoPen);
            const size_t n = spine.pts.size();
            // With 17 spine points the rings start at 3, 6, 9, 12 and 15 and are one step long.
            // They are 1.5 times as wide as the tail and get trimmed to it by the blend mode.
            for (size_t i = 3; i + 1 < n; i += 3) {
                const Vec a = spine.pts[i], c = spine.pts[std::min(i + 1, n - 1)];
                const Vec d = c - a;
                const double l = std::max(len(d), 1e-6);
                const Vec nrm{-d.y / l, d.x / l};
                QPainterPath ring;
                const double w = spine.w[i] * 1.5;
                ring.moveTo(qp(a + nrm * w));
                ring.lineTo(qp(a - nrm * w));
                ring.lineTo(qp(c - nrm * w));
                ring.lineTo(qp(c + nrm * w));
                ring.closeSubpath();
                g.setBrush(palette::stripe);
                g.drawPath(ring);
            }
            g.setBrush(palette::stripe.darker(112));
            g.drawEllipse(qp(spine.pts[n - 1]), spine.w[n - 1] * 1.6, spine.w[n - 1] * 1.6);
            const QRectF r = tp.boundingRect();
            QLinearGradient gr(r.topLeft(), r.bottomLeft());
            gr.setColorAt(0, QColor(255, 230, 190, 40));
            gr.setColorAt(1, QColor(110, 40, 0, 60));
            g.setBrush(gr);
            g.drawRect(r.adjusted(-4, -4, 4, 4));
        };
    }

    const QColor far = palette::furFar;
    Layer farLegs;
    Layer body;
    if (parts.body) {
        const LegShape ffs = frontLeg(pose, b, pose.ff, true);
        const HindShape hfs = hindLeg(pose, b, pose.hf, true);
        // Hind before front, so the front leg covers the hind one where they cross.
        addHind(farLegs.items, hfs, far, palette::whiteFar);
        addFront(farLegs.items, ffs, far, palette::whiteFar);
        farLegs.shade = [ffs, hfs](QPainter& g) {
            g.setPen(Qt::NoPen);
            // The far side in shadow, all but the paws.
            g.setBrush(QColor(120, 60, 20, 34));
            g.drawRect(QRectF(-400, -600, 800, 800));
            // Comes after the shadow rectangle, so the paws are repainted in their own colour and
            // stay out of that shadow.
            shadePaws(g, {frontPaw(ffs), hindPaw(hfs)}, palette::whiteFar);
        };

        const LegShape fns = frontLeg(pose, b, pose.fn, false);
        const HindShape hns = hindLeg(pose, b, pose.hn, false);
        // Body core.
        body.items.push_back({circle(b.hip, b.hipR), palette::fur, {}});
        body.items.push_back({circle(b.chest, b.chestR), palette::fur, {}});
        if (b.bridged) {
            QPainterPath bridge;
            // Follows the tangent points in order: along the back to the chest, down, along the
            // belly to the hip. It fills the gap between the two circles.
            bridge.moveTo(qp(b.t[0]));
            bridge.cubicTo(qp(b.backC1), qp(b.backC2), qp(b.t[1]));
            bridge.lineTo(qp(b.t[2]));
            bridge.cubicTo(qp(b.bellyC1), qp(b.bellyC2), qp(b.t[3]));
            bridge.closeSubpath();
            body.items.push_back({bridge, palette::fur, {}});
        }
        // Neck joins chest and head (kept without the head: the typing body mask needs it).
        {
            const Vec headC = scaleX(pose.head, pose.bodySX);
            const Vec neckTop = headC + Vec{-6, 26};
            const Vec neckBase = b.chest + Vec{b.chestR * 0.1, -b.chestR * 0.25};
            // The neck ends at the head's centre moved by (-6, 26), not at its rim, so the head
            // covers the joint when it tilts.
            addSegment(body.items, neckBase, b.chestR * 0.7, neckTop, 30, palette::fur);
        }
        // The near legs are part of the body's items so that they share its single outline; the
        // overlays further down draw them again on top with a thin line.
        addHind(body.items, hns, palette::fur, palette::white);
        addFront(body.items, fns, palette::fur, palette::white);

        body.shade = [b, fns, hns, pose](QPainter& g) {
            g.setPen(Qt::NoPen);
            // Tabby stripes across the back, from the hip to the shoulders.
            g.setBrush(palette::stripe);
            if (b.bridged) {
                // Evaluates the same cubic that forms the bridge's back edge, so the stripes stay
                // on the back however it arches. A second sample 0.02 further on gives the
                // direction.
                auto backAt = [&](double t) {
                    const double u = 1 - t;
                    return b.t[0] * (u * u * u) + b.backC1 * (3 * u * u * t) + b.backC2 * (3 * u * t * t) +
                           b.t[1] * (t * t * t);
                };
                for (double t : {0.12, 0.34, 0.56, 0.78}) {
                    const Vec a = backAt(t);
                    const Vec c = backAt(std::min(t + 0.02, 1.0));
                    const Vec d = c - a;
                    const double l = std::max(len(d), 1e-6);
                    Vec nrm{-d.y / l, d.x / l};
                    if (nrm.y < 0) nrm = nrm * -1.0;  // pointing into the body
                    const Vec tan = d * (1.0 / l);
                    // Comes to about a quarter of the two radii added together: 25.2 units for a
                    // hip and chest of 50 each.
                    const double depth = 0.42 * (b.hipR + b.chestR) * 0.6;
                    QPainterPath s;
                    // Each stripe starts 6 units outside the back, to be trimmed to the fur's
                    // edge, and narrows to a point that leans slightly toward the chest.
                    s.moveTo(qp(a - tan * 7 - nrm * 6));
                    s.quadTo(qp(a + nrm * (depth * 0.5) - tan * 6), qp(a + nrm * depth + tan * 2));
                    s.quadTo(qp(a + nrm * (depth * 0.5) + tan * 4), qp(a + tan * 7 - nrm * 6));
                    s.closeSubpath();
                    g.drawPath(s);
                }
            }
            // Haunch rings and shoulder stripe.
            g.setBrush(Qt::NoBrush);
            g.setPen(QPen(palette::stripe, 7, Qt::SolidLine, Qt::RoundCap));
            for (double k : {0.55, 0.8}) {
                QPainterPath arc;
                const Vec c = hns.joint;
                const double r = hns.rJoint * k + 8;
                // Qt counts angles counter-clockwise from the right, so 200 with a sweep of -70
                // runs along the rear of the haunch up to 130. Moving to the start first avoids a
                // line from the path's origin.
                arc.arcMoveTo(QRectF(c.x - r, c.y - r, 2 * r, 2 * r), 200);
                arc.arcTo(QRectF(c.x - r, c.y - r, 2 * r, 2 * r), 200, -70);
                g.drawPath(arc);
            }
            {
                const Vec a = lerp(fns.top, fns.mid, 0.55);
                const Vec d = fns.mid - fns.top;
                const double l = std::max(len(d), 1e-6);
                const Vec nrm{-d.y / l, d.x / l};
                g.drawLine(qp(a - nrm * 14), qp(a + nrm * 14 + d * (4 / l)));
                const Vec a2 = lerp(fns.mid, fns.low, 0.35);
                g.drawLine(qp(a2 - nrm * 11), qp(a2 + nrm * 11));
            }
            // White chest and belly, white socks.
            g.setPen(Qt::NoPen);
            g.setBrush(palette::white);
            g.drawEllipse(qp(b.chest + Vec{b.chestR * 0.62, b.chestR * 0.32}), b.chestR * 0.5, b.chestR * 0.85);
            // Soft shading: lighter back, darker belly, shadow under the chin.
            const QRectF box(std::min(b.hip.x - b.hipR, b.chest.x - b.chestR) - 40,
                             std::min(b.hip.y - b.hipR, b.chest.y - b.chestR) - 10,
                             std::abs(b.chest.x - b.hip.x) + b.hipR + b.chestR + 80,
                             std::max(b.hip.y + b.hipR, b.chest.y + b.chestR) + 30 -
                                 (std::min(b.hip.y - b.hipR, b.chest.y - b.chestR) - 10));
            // The gradient is laid over the two body circles plus a margin, not over the legs.
            // Beyond its ends Qt keeps the end colours, so the lower legs take the darkest shade.
            QLinearGradient gr(box.topLeft(), box.bottomLeft());
            gr.setColorAt(0, QColor(255, 236, 200, 70));
            gr.setColorAt(0.35, QColor(255, 220, 180, 0));
            gr.setColorAt(0.75, QColor(120, 50, 10, 30));
            gr.setColorAt(1, QColor(100, 40, 0, 85));
            g.setBrush(gr);
            g.drawRect(box.adjusted(-60, -80, 60, 120));
            const Vec chin = scaleX(pose.head, pose.bodySX) + Vec{-4, 46};
            g.drawImage(QRectF(chin.x - 46, chin.y - 40, 92, 80), softBlob());
            // Has to come last: the gradient above would otherwise darken the white paws.
            shadePaws(g, {frontPaw(fns), hindPaw(hns)}, palette::white);
        };
        Overlay hindOverlay, frontOverlay;
        addHind(hindOverlay.items, hns, palette::fur, palette::white);
        // For a joint radius of 33 the fade is 41.25 wide and wipes the overlay completely within
        // about 18.6 units of this point.
        hindOverlay.fade = hns.joint + Vec{-4, -6};
        hindOverlay.radius = hns.rJoint * 1.25;
        addFront(frontOverlay.items, fns, palette::fur, palette::white);
        frontOverlay.fade = fns.top + Vec{0, -4};
        frontOverlay.radius = fns.rTop * 2.4;
        // Painted in this order, so the front leg ends up over the hind one when a seated or
        // crouched pose makes them overlap.
        body.overlays = {std::move(hindOverlay), std::move(frontOverlay)};
    }

    Layer head;
    if (parts.head) {
        const Vec hc = scaleX(pose.head, pose.bodySX);
        head.local.translate(hc.x, hc.y);
        // Points are rotated before they are moved, so the head tilts about its own centre. bodySX
        // shifts that centre but does not narrow the head.
        head.local.rotate(pose.headTilt);
        const double t = std::clamp(pose.turn, -1.0, 1.0);
        const double flat = std::clamp(pose.ears, -0.5, 1.0);
        // The ears sit 44 degrees either side of the crown and slide up to 12 degrees round the
        // skull with the turn.
        const double nearBase = -90 + 44 + t * 12, farBase = -90 - 44 + t * 12;
        // Flattened ears lean outward: at 1 the tilt goes from 14 to 76 degrees, nearly level, and
        // the height drops from 46 to about 36. Negative values bring the ears closer together.
        const double nearTilt = 14 + flat * 62 + pose.earTwitchN, farTilt = -14 - flat * 62 - pose.earTwitchF;
        const double farW = 42 * (1 - 0.25 * std::max(t, 0.0)), nearW = 42 * (1 - 0.25 * std::max(-t, 0.0));
        const double earH = 46 * (1 - 0.22 * std::max(flat, 0.0));
        const EarShape farEar = earShape(farBase, farTilt, farW, earH);
        const EarShape nearEar = earShape(nearBase, nearTilt, nearW, earH);
        const QPainterPath hs = headShape();
        for (const EarShape* e : {&farEar, &nearEar}) {
            const QPainterPath inner = e->inner;
            const QPainterPath outer = e->outer;
            head.items.push_back({outer, palette::fur, [outer, inner](QPainter& g) {
                                      g.setBrush(palette::fur);
                                      g.drawPath(outer);
                                      g.setBrush(palette::pink);
                                      g.drawPath(inner);
                                  }});
        }
        // After the ears, so that the skull covers their lower ends.
        head.items.push_back({hs, palette::fur, {}});
        const Pose pc = pose;
        head.shade = [pc](QPainter& g) { paintFace(g, pc); };
        const QTransform headLocal = head.local;
        f.whiskers = [pc, headLocal](QPainter& g) {
            // Combined with the transform already on the painter, not replacing it, so the caller
            // must have set the figure's transform first.
            g.setTransform(headLocal, true);
            paintWhiskers(g, pc);
        };
    }

    // Layers are pushed even when masked out and empty. The head thus stays last in a fixed set of
    // four, and painting skips a layer without items.
    const bool front = pose.tailFront >= 0.5;
    if (!front) f.layers.push_back(std::move(tail));
    f.layers.push_back(std::move(farLegs));
    f.layers.push_back(std::move(body));
    if (front) f.layers.push_back(std::move(tail));
    f.layers.push_back(std::move(head));
    return f;
}

}  // namespace

// The calls read in reverse: a point is squashed toward the floor, rotated about the pivot, moved
// to the root and finally mirrored. Since mirroring is last, it flips the root's x as well. A
// squash of 0.2 gives a height of 0.8 and a width of 1.11.
QTransform CatRig::rootTransform(const Pose& p) {
    QTransform t;
    if (p.mirror >= 0.5) t.scale(-1, 1);
    t.translate(p.root.x, p.root.y);
    t.translate(p.pivot.x, p.pivot.y);
    t.rotate(p.rot);
    t.translate(-p.pivot.x, -p.pivot.y);
    t.scale(1 + 0.55 * p.squash, 1 - p.squash);
    return t;
}

// Unites the mapped boxes of the layers' items in the space that `toDevice` starts from. A rotated
// item contributes the box round its rotated box, so the result can be larger than the drawing.
// Overlays are left out because they repeat items of the body.
QRectF CatRig::bounds(const Pose& pose) {
    const Figure f = buildFigure(pose, {});
    QRectF r;
    for (const auto& layer : f.layers)
        for (const auto& it : layer.items) r |= (layer.local * f.root).mapRect(it.path.boundingRect());
    // Whiskers reach past the cheeks.
    const Vec hc = scaleX(pose.head, pose.bodySX);
    // Repeats the head layer's placement, translation then rotation, and must change along with
    // it.
    QTransform hl;
    hl.translate(hc.x, hc.y);
    hl.rotate(pose.headTilt);
    r |= (hl * f.root).mapRect(QRectF(-kHeadW * 1.9, -kHeadH, kHeadW * 3.8, kHeadH * 2));
    return r.adjusted(-kOutline - 2, -kOutline - 2, kOutline + 2, kOutline + 2);
}

// Paints back to front: `behind`, the layers, whiskers, `front`. `overBody` goes between body and
// head, or after the last layer when the head is masked. The extras get `toDevice` without the
// figure's root, so they do not move, squash or mirror with the cat. Each painter is closed before
// the next step, because painting a layer opens its own on the same target.
void CatRig::render(QImage& target, QImage& scratch, const QTransform& toDevice, const Pose& pose,
                    const PartMask& parts, const RenderExtras& extras) {
    const Figure f = buildFigure(pose, parts);
    const QTransform xf = f.root * toDevice;
    if (extras.behind) {
        QPainter g(&target);
        g.setRenderHint(QPainter::Antialiasing);
        g.setTransform(toDevice);
        extras.behind(g);
    }
    for (size_t i = 0; i < f.layers.size(); ++i) {
        // Relies on the head being the last layer.
        const bool isHead = parts.head && i + 1 == f.layers.size();
        if (isHead && extras.overBody) {
            QPainter g(&target);
            g.setRenderHint(QPainter::Antialiasing);
            g.setTransform(toDevice);
            extras.overBody(g);
        }
        paintLayer(target, scratch, xf, f.layers[i]);
    }
    if (!parts.head && extras.overBody) {
        QPainter g(&target);
        g.setRenderHint(QPainter::Antialiasing);
        g.setTransform(toDevice);
        extras.overBody(g);
    }
    if (f.whiskers) {
        QPainter g(&target);
        g.setRenderHint(QPainter::Antialiasing);
        g.setTransform(xf);
        f.whiskers(g);
    }
    if (extras.front) {
        QPainter g(&target);
        g.setRenderHint(QPainter::Antialiasing);
        g.setTransform(toDevice);
        extras.front(g);
    }
}

// Gives the underside of the paws after the root transform, front pair first and the near leg
// before the far one in each pair. Callers that index the result depend on this order.
std::vector<Vec> CatRig::pawPoints(const Pose& pose) {
    const BodyFrame b = bodyFrame(pose);
    const QTransform root = rootTransform(pose);
    std::vector<Vec> out;
    auto add = [&](Vec v) {
        const QPointF m = root.map(QPointF(v.x, v.y));
        out.push_back({m.x(), m.y()});
    };
    // 9.5 is the half height of a fully shown pad, so for a level paw this is its lowest point.
    add(frontLeg(pose, b, pose.fn, false).paw + Vec{0, 9.5});
    add(frontLeg(pose, b, pose.ff, true).paw + Vec{0, 9.5});
    add(hindLeg(pose, b, pose.hn, false).pawC + Vec{0, 9.5});
    add(hindLeg(pose, b, pose.hf, true).pawC + Vec{0, 9.5});
    return out;
}

}  // namespace artgen
