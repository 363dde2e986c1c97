#include "ParcelBox.hpp"

#include <QLinearGradient>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>

#include "CatRig.hpp"
#include "FurniturePaint.hpp"

namespace artgen::parcel {
namespace {

using furniture::filled;
using furniture::linePen;
using furniture::withAlpha;

// The carton's browns: the same cardboard as the desktop's box, a shade warmer.
const QColor kFace{214, 184, 146};
const QColor kFaceLight{230, 206, 172};
const QColor kSide{186, 152, 114};
const QColor kFlap{224, 196, 160};
const QColor kFlapUnder{170, 136, 100};
const QColor kInsideBack{150, 116, 82};
const QColor kInsideSide{122, 90, 62};
const QColor kInsideFloor{96, 68, 46};
const QColor kTape{238, 224, 196};
const QColor kTapeShine{250, 244, 230};
const QColor kHole{52, 34, 24};

constexpr double kDeg = 3.14159265358979323846 / 180.0;

// Box space: X to the right along the front, Y up from the floor, Z back into the depth.
struct Projector {
    const Shape& s;
    QPointF operator()(double x, double y, double z) const {
        return {s.front.left() + x + z * s.dx / s.depth, s.front.bottom() - y - z * s.dy / s.depth};
    }
    double W() const { return s.front.width(); }
    double H() const { return s.front.height(); }
    double D() const { return s.depth; }
};

QPainterPath quad(QPointF a, QPointF b, QPointF c, QPointF d) {
    QPainterPath p;
    p.addPolygon(QPolygonF({a, b, c, d}));
    p.closeSubpath();
    return p;
}

// Maps (u, v) of a face's own plane to the screen: the front face takes (X, Y), the right
// side (Z, Y).
QTransform frontPlane(const Shape& s) { return QTransform(1, 0, 0, -1, s.front.left(), s.front.bottom()); }
QTransform sidePlane(const Shape& s) {
    return QTransform(s.dx / s.depth, -s.dy / s.depth, 0, -1, s.front.right(), s.front.bottom());
}

// One flap: its hinge from h0 to h1 (box space) and the direction it stands out to, with
// the tape's half along its free edge when `tapeShare` > 0.
struct Flap {
    std::array<double, 3> h0, h1, out;  // out: the flap's free-edge offset
    QColor face;
    bool taped = false;
};

void paintFlap(QPainter& g, const Projector& P, const Flap& f, double bulge, double tapeShare, bool tapeTorn,
               double outline) {
    auto at = [&](const std::array<double, 3>& p, double k, double lift) {
        QPointF q = P(p[0] + f.out[0] * k, p[1] + f.out[1] * k, p[2] + f.out[2] * k);
        q.ry() -= lift;
        return q;
    };
    const QPointF a = at(f.h0, 0, 0), b = at(f.h1, 0, 0), c = at(f.h1, 1, bulge), d = at(f.h0, 1, bulge);
    // Seen from below (standing past upright towards the viewer) the flap shows its darker
    // underside.
    filled(g, quad(a, b, c, d), f.face, outline, [&] {
        // A crease near the hinge.
        g.setPen(linePen(withAlpha(palette::outline, 70), outline * 0.45));
        g.drawLine(at(f.h0, 0.12, bulge * 0.12), at(f.h1, 0.12, bulge * 0.12));
        if (f.taped && tapeShare > 0) {
            const double k0 = 1 - tapeShare;
            QPainterPath tape = quad(at(f.h0, k0, bulge * k0), at(f.h1, k0, bulge * k0), c, d);
            g.fillPath(tape, kTape);
            g.setPen(linePen(kTapeShine, outline * 0.6));
            const double km = 1 - tapeShare * 0.45;
            g.drawLine(at(f.h0, km, bulge * km), at(f.h1, km, bulge * km));
            g.setPen(linePen(withAlpha(palette::outline, 110), outline * 0.45));
            g.drawLine(at(f.h0, k0, bulge * k0), at(f.h1, k0, bulge * k0));
            if (tapeTorn) {
                // The ripped edge: a zigzag along the free edge.
                QPainterPath rip;
                const int teeth = 14;
                for (int i = 0; i <= teeth; ++i) {
                    const double t = double(i) / teeth;
                    const std::array<double, 3> h{f.h0[0] + (f.h1[0] - f.h0[0]) * t, f.h0[1] + (f.h1[1] - f.h0[1]) * t,
                                                  f.h0[2] + (f.h1[2] - f.h0[2]) * t};
                    const QPointF p = at(h, i % 2 ? 1.0 - tapeShare * 0.25 : 1.0, bulge);
                    if (i == 0) rip.moveTo(p);
                    else rip.lineTo(p);
                }
                g.setPen(linePen(withAlpha(palette::outline, 150), outline * 0.5));
                g.setBrush(Qt::NoBrush);
                g.drawPath(rip);
            }
        }
    });
}

void paintEyes(QPainter& g, const Shape& s, const State& st, double outline) {
    // The hand hole, in the side face's own plane, and the eyes peering out of it.
    const double D = s.depth, H = s.front.height();
    g.save();
    g.setTransform(sidePlane(s), true);
    const QRectF hole(D * 0.22, H * 0.6, D * 0.56, H * 0.17);
    filled(g, furniture::roundedRect(hole, hole.height() / 2), kHole, outline, [] {});
    if (st.showEyes) {
        const double r = hole.height() * 0.3;
        for (double u : {0.36, 0.64}) {
            const QPointF c(hole.left() + hole.width() * u, hole.center().y());
            if (st.eyes > 0.08) {
                const double open = std::min(1.0, st.eyes);
                g.setPen(Qt::NoPen);
                g.setBrush(palette::iris);
                g.drawEllipse(c, r * 0.95, r * open);
                g.setBrush(palette::pupil);
                g.drawEllipse(c, r * 0.3, r * 0.85 * open);
                g.setBrush(palette::white);
                g.drawEllipse(c + QPointF(r * 0.35, r * 0.3 * open), r * 0.22, r * 0.22 * open);
            } else if (st.eyes < -0.08) {
                // Squeezed shut: > <.
                const double side = u < 0.5 ? 1 : -1;
                QPainterPath chevron;
                chevron.moveTo(c + QPointF(-side * r * 0.7, r * 0.6));
                chevron.lineTo(c + QPointF(side * r * 0.6, 0));
                chevron.lineTo(c + QPointF(-side * r * 0.7, -r * 0.6));
                g.setBrush(Qt::NoBrush);
                g.setPen(linePen(palette::iris, outline * 0.7));
                g.drawPath(chevron);
            } else {
                g.setPen(linePen(palette::iris, outline * 0.7));
                g.drawLine(c + QPointF(-r * 0.8, 0), c + QPointF(r * 0.8, 0));
            }
        }
    }
    g.restore();
}

void paintLabel(QPainter& g, const Shape& s, double outline) {
    const double W = s.front.width(), H = s.front.height();
    g.save();
    g.setTransform(frontPlane(s), true);
    // The shipping label: address lines and a paw-print stamp. (Drawn upside down in the
    // flipped plane, so the rectangle is given from its lower edge.)
    const QRectF label(W * 0.1, H * 0.3, W * 0.42, H * 0.38);
    filled(g, furniture::roundedRect(label, 3), palette::white, outline * 0.8, [&] {
        g.fillRect(QRectF(label.left(), label.bottom() - label.height() * 0.24, label.width(), label.height() * 0.24),
                   palette::fur);
        g.setPen(linePen(withAlpha(palette::outline, 120), outline * 0.6));
        for (int i = 0; i < 3; ++i) {
            const double y = label.top() + label.height() * (0.2 + 0.17 * i);
            g.drawLine(QPointF(label.left() + label.width() * 0.1, y),
                       QPointF(label.left() + label.width() * (i == 2 ? 0.42 : 0.56), y));
        }
        // The paw print stamp at the right.
        const QPointF paw(label.left() + label.width() * 0.78, label.top() + label.height() * 0.36);
        const double k = label.height() * 0.1;
        g.setPen(Qt::NoPen);
        g.setBrush(palette::nose);
        g.drawEllipse(paw, k * 1.2, k * 1.0);
        for (double a : {-55.0, -18.0, 18.0, 55.0}) {
            const double r = (a + 90) * kDeg;
            g.drawEllipse(paw + QPointF(std::cos(r) * k * 1.9, std::sin(r) * k * 1.7), k * 0.45, k * 0.5);
        }
    });
    // "This way up": two arrows at the right of the front.
    g.setPen(linePen(palette::walnut, outline * 0.8));
    for (double u : {0.74, 0.86}) {
        const QPointF base(W * u, H * 0.12);
        const QPointF tip(W * u, H * 0.3);
        g.drawLine(base, tip);
        g.drawLine(tip, tip + QPointF(-W * 0.035, -H * 0.06));
        g.drawLine(tip, tip + QPointF(W * 0.035, -H * 0.06));
    }
    g.drawLine(QPointF(W * 0.7, H * 0.1), QPointF(W * 0.9, H * 0.1));
    g.restore();
}

}  // namespace

double rimY(const Shape& shape) { return shape.front.top(); }

void paint(QPainter& g, const Shape& s, const State& st, const Style& style, const std::function<void(QPainter&)>& inside) {
    const Projector P{s};
    const double W = P.W(), H = P.H(), D = P.D();
    const double o = style.outline;
    const double side = std::min(W * 0.3, D * 0.55);
    auto flapOut = [](double deg, std::array<double, 3> closed, std::array<double, 3> up, double len) {
        const double c = std::cos(deg * kDeg), sn = std::sin(deg * kDeg);
        return std::array<double, 3>{(closed[0] * c + up[0] * sn) * len, (closed[1] * c + up[1] * sn) * len,
                                     (closed[2] * c + up[2] * sn) * len};
    };
    const double tapeShare = 0.36;
    const bool torn = st.tape < 0.5;
    const Flap front{{0, H, 0}, {W, H, 0}, flapOut(st.frontFlap, {0, 0, 1}, {0, 1, 0}, D / 2),
                     st.frontFlap > 90 ? kFlapUnder : kFlap, true};
    const Flap back{{0, H, D}, {W, H, D}, flapOut(st.backFlap, {0, 0, -1}, {0, 1, 0}, D / 2),
                    st.backFlap > 90 ? kFlapUnder : kFlap, true};
    const Flap left{{0, H, D * 0.04}, {0, H, D * 0.96}, flapOut(st.leftFlap, {1, 0, 0}, {0, 1, 0}, side),
                    kFlapUnder, false};
    const Flap right{{W, H, D * 0.04}, {W, H, D * 0.96}, flapOut(st.rightFlap, {-1, 0, 0}, {0, 1, 0}, side), kFlap,
                     false};
    const double bulge = st.bulge;
    // Flaps standing up or folded away lie behind the box's walls.
    if (st.backFlap >= 90) paintFlap(g, P, back, 0, tapeShare, torn, o);
    if (st.leftFlap >= 90) paintFlap(g, P, left, 0, 0, false, o);
    if (st.rightFlap >= 90) paintFlap(g, P, right, 0, 0, false, o);

    // The inside: the back wall, the left wall and the floor seen through the opening.
    const QPainterPath opening = quad(P(0, H, 0), P(W, H, 0), P(W, H, D), P(0, H, D));
    filled(g, opening, kInsideFloor, o, [&] {
        g.fillPath(quad(P(0, H, D), P(W, H, D), P(W, 0, D), P(0, 0, D)), kInsideBack);
        g.fillPath(quad(P(0, H, 0), P(0, H, D), P(0, 0, D), P(0, 0, 0)), kInsideSide);
        g.setPen(linePen(withAlpha(palette::outline, 90), o * 0.5));
        g.drawLine(P(0, H, D), P(0, 0, D));
    });
    if (inside) inside(g);

    // The walls.
    const QPainterPath sideFace = quad(P(W, 0, 0), P(W, 0, D), P(W, H, D), P(W, H, 0));
    filled(g, sideFace, kSide, o, [&] {
        // The tape's end folded down over the side.
        const QPainterPath tab = quad(P(W, H, D * 0.4), P(W, H, D * 0.6), P(W, H * 0.72, D * 0.6), P(W, H * 0.72, D * 0.4));
        g.fillPath(tab, withAlpha(kTape, 230));
        g.setPen(linePen(withAlpha(palette::outline, 90), o * 0.45));
        g.drawLine(P(W, H * 0.72, D * 0.4), P(W, H * 0.72, D * 0.6));
    });
    paintEyes(g, s, st, o);
    const QPainterPath frontFace = quad(P(0, 0, 0), P(W, 0, 0), P(W, H, 0), P(0, H, 0));
    filled(g, frontFace, kFace, o, [&] {
        QLinearGradient light(0, s.front.top(), 0, s.front.bottom());
        light.setColorAt(0, kFaceLight);
        light.setColorAt(1, kFace);
        g.fillRect(s.front, light);
        // The corrugation's faint flutes.
        g.setPen(linePen(withAlpha(palette::sisalDark, 60), o * 0.35));
        for (double x = s.front.left() + W * 0.05; x < s.front.right(); x += W * 0.05)
            g.drawLine(QPointF(x, s.front.top() + 2), QPointF(x, s.front.bottom() - 2));
    });
    paintLabel(g, s, o);

    // Flaps lying shut (inner ones first), then the front flap, which always lies in front.
    if (st.leftFlap < 90) paintFlap(g, P, left, bulge * 0.5, 0, false, o);
    if (st.rightFlap < 90) paintFlap(g, P, right, bulge * 0.5, 0, false, o);
    if (st.backFlap < 90) paintFlap(g, P, back, bulge, tapeShare, torn, o);
    paintFlap(g, P, front, st.frontFlap < 90 ? bulge : 0, tapeShare, torn, o);
    if (!torn && st.frontFlap < 5 && st.backFlap < 5) {
        // The whole strip of tape over the seam.
        const double z0 = D * 0.5 * (1 - tapeShare), z1 = D - z0;
        auto lifted = [&](double x, double z) {
            QPointF q = P(x, H, z);
            const double k = 1 - std::abs(z - D / 2) / (D / 2);
            q.ry() -= bulge * k;
            return q;
        };
        const QPainterPath strip = quad(lifted(0, z0), lifted(W, z0), lifted(W, z1), lifted(0, z1));
        g.fillPath(strip, kTape);
        g.setPen(linePen(kTapeShine, o * 0.6));
        g.drawLine(lifted(W * 0.02, D * 0.45), lifted(W * 0.98, D * 0.45));
        g.setPen(linePen(withAlpha(palette::outline, 110), o * 0.45));
        g.drawLine(lifted(0, z0), lifted(W, z0));
        g.drawLine(lifted(0, z1), lifted(W, z1));
    }
}

}  // namespace artgen::parcel
