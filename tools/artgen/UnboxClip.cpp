#include "UnboxClip.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>

#include "CatRig.hpp"
#include "Clips.hpp"
#include "FurniturePaint.hpp"
#include "HubPoses.hpp"
#include "MovieWriter.hpp"
#include "Palette.hpp"
#include "ParcelBox.hpp"
#include "Render.hpp"
#include "Timeline.hpp"

namespace artgen::unbox {
namespace {

using furniture::filled;
using furniture::linePen;
using furniture::withAlpha;

// The room.
const QColor kWall{250, 238, 222};
const QColor kWallShade{240, 224, 204};
const QColor kFloor{228, 208, 184};
const QColor kFloorLine{208, 186, 160};
const QColor kRug{236, 190, 160};
const QColor kRugEdge{216, 160, 128};
const QColor kInk{28, 23, 20};
constexpr double kFloorY = 352;

// The beats, in movie frames (30 a second).
constexpr int kShakeFrom = 48;   // 1.6 s: the welcome's segment starts on the sealed box
constexpr int kBurst = 84;       // the tape tears
constexpr int kPopFrom = 96;     // the cat comes up
constexpr int kPawsFrom = 130;   // paws on the rim
constexpr int kHopFrom = 150;    // the hop out
constexpr int kHopTo = 190;
constexpr int kLookAt = 198;     // turns to the viewer
constexpr int kBlinkAt = 216;

// Where the cat's feet stand inside the box, and out on the floor.
constexpr double kInsideX = 604;
constexpr double kOutsideX = 318;
constexpr double kOutsideY = 506;
// The cat's sitting height in movie pixels.
constexpr double kCatSitPx = 205;

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
double smooth(double a, double b, double f) { return ease(Ease::inOut, clamp01((f - a) / (b - a))); }

parcel::Shape boxShape() {
    parcel::Shape s;
    s.front = QRectF(440, 292, 270, 178);
    s.dx = 84;
    s.dy = 58;
    s.depth = 170;
    return s;
}

struct CatAt {
    Pose pose;
    QPointF at;     // where the rig's origin stands, movie pixels
    bool inFront = false;
    bool shown = true;
};

class Scene {
public:
    explicit Scene(double sitHeightPx) {
        Scale scale;
        scale.sitHeight = sitHeightPx / kPixelScale;
        scale.pixel = kPixelScale;
        catScale_ = kCatSitPx / scale.sitHeight;
        for (const ClipSpec& c : mainClips(scale))
            if (c.id == "jump.down.s") hop_ = c.pose;
        outline_ = kOutline * catScale_;
        // The first frame of the hop that shows the cat clear of the rim: from there on it
        // is drawn in front of the box.
        switchFrame_ = kHopTo;
        for (int f = kHopFrom; f < kHopTo; ++f) {
            const CatAt c = catAt(f);
            if (hopFrame(f) < 30) continue;
            const double bottom = c.at.y() + CatRig::bounds(c.pose).bottom() * catScale_;
            if (bottom < boxShape().front.top() - 2) {
                switchFrame_ = f;
                break;
            }
        }
    }

    QImage render(int f) const {
        QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        image.fill(kWall);
        const CatAt cat = catAt(f);
        QImage catLayer;
        if (cat.shown) {
            catLayer = QImage(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
            catLayer.fill(Qt::transparent);
            QImage scratch(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
            QTransform t;
            t.translate(cat.at.x(), cat.at.y());
            t.scale(-catScale_, catScale_);  // facing left, towards the open floor
            CatRig::render(catLayer, scratch, t, cat.pose);
        }
        QPainter g(&image);
        g.setRenderHint(QPainter::Antialiasing);
        paintRoom(g);
        paintBox(g, f, cat, catLayer);
        if (cat.shown && cat.inFront) {
            paintCatShadow(g, cat);
            g.drawImage(0, 0, catLayer);
        }
        paintEffects(g, f, cat);
        g.end();
        return image;
    }

private:
    double hopFrame(int f) const { return 14 + (f - kHopFrom) * (74.0 / (kHopTo - kHopFrom)); }

    // The cat inside the box: sitting, lifted by `visible` pixels above the rim.
    CatAt insideAt(double visible, const Pose& p) const {
        const double rim = boxShape().front.top();
        return {p, {kInsideX, rim + kCatSitPx - visible}, false, true};
    }

    Pose lookingAround(int f) const {
        const Pose s = hub::sit();
        Pose left = s;
        left.turn = -0.5;
        left.gaze = {-0.8, 0};
        left.headTilt = 6;
        Pose right = s;
        right.turn = 0.9;
        right.gaze = {0.9, -0.1};
        Pose front = hub::happyFace(s);
        front.turn = 0.05;
        front.happy = 0;
        front.eyeOpen = 1.15;
        front.pupil = 0.9;
        front.gaze = {0, 0};
        Pose startled = hub::startled(s);
        Timeline t;
        t.key(kPopFrom, startled).key(kPopFrom + 10, startled).key(kPopFrom + 16, left).hold(kPopFrom + 22);
        t.key(kPopFrom + 28, right).hold(kPopFrom + 34).key(kPawsFrom, front);
        Pose p = t.at(f);
        p.earTwitchN += 18 * pulse(f, kPopFrom + 25, 3);
        return p;
    }

    Pose pawsOnRim(double visible, Pose p) const {
        // The rim in rig units of the cat standing `visible` pixels above it.
        const double rim = -(kCatSitPx - visible) / catScale_;
        p.fn.paw = {54, rim - 8};
        p.ff.paw = {74, rim - 11};
        p.fn.pawRot = -10;
        p.ff.pawRot = -10;
        p.chest = {30, -118};
        p.head = {40, -184};
        return p;
    }

    CatAt catAt(int f) const {
        if (f < kPopFrom + 2) return {hub::sit(), {kInsideX, 900}, false, false};
        if (f < kPawsFrom) {
            // Up out of the dark with a bounce, then a look round.
            const double u = clamp01((f - kPopFrom) / 8.0);
            const double visible = 132 * ease(Ease::back, u);
            return insideAt(visible, lookingAround(f));
        }
        if (f < kHopFrom) {
            // Climbing: up onto the rim with both front paws.
            const double u = smooth(kPawsFrom, kPawsFrom + 10, f);
            const double visible = 132 + 34 * u;
            Pose p = lookingAround(kPawsFrom);
            p = lerp(p, pawsOnRim(visible, p), u);
            // A wiggle of the rear before the hop.
            p.head.y += 3 * std::sin(f * 1.3) * smooth(kPawsFrom + 12, kHopFrom, f);
            return insideAt(visible, p);
        }
        if (f <= kHopTo) {
            const double jf = hopFrame(f);
            Pose p = hop_(std::min(87, int(std::lround(jf))));
            // Start from the climbing pose: the hop's own crouch is hidden by the front wall.
            const Pose rim = pawsOnRim(166, lookingAround(kPawsFrom));
            p = lerp(rim, p, smooth(kHopFrom, kHopFrom + 5, f));
            const double rimY = boxShape().front.top();
            const QPointF from(kInsideX, rimY + kCatSitPx - 166);
            const QPointF to(kOutsideX, kOutsideY);
            // The body's own lift-off and touch-down frames of the hop.
            const double lift = 30, land = 50;
            const double u = clamp01((jf - lift) / (land - lift));
            const double apex = rimY - 70;
            QPointF at = from + (to - from) * u;
            // A parabola through the apex.
            const double a = from.y() + (to.y() - from.y()) * u;
            const double bulge = 4 * u * (1 - u) * (std::min(from.y(), to.y()) - apex);
            at.setY(a - bulge);
            p.root = {0, 0};
            return {p, at, f >= switchFrame_, true};
        }
        // Sitting in front of the box: a turn to the viewer, a slow blink, a happy face.
        const Pose s = hub::sit();
        Pose look = s;
        look.turn = 0;
        look.gaze = {0, 0.05};
        look.pupil = 0.85;
        look.ears = -0.15;
        Pose happy = hub::happyFace(look);
        Timeline t;
        t.key(kHopTo, s).key(kLookAt, s).key(kLookAt + 10, look).key(kBlinkAt - 4, look);
        t.key(kBlinkAt + 2, happy).hold(kBlinkAt + 14).key(kBlinkAt + 22, look).hold(kFrames);
        Pose p = t.at(f);
        addLife(p, f * 2.0, 1);
        p.earTwitchF += 16 * pulse(f, 236, 3);
        return {p, {kOutsideX, kOutsideY}, true, true};
    }

    void paintRoom(QPainter& g) const {
        g.setPen(Qt::NoPen);
        // A darker band of wall above the skirting, and a framed fish on the wall.
        g.fillRect(QRectF(0, kFloorY - 120, kWidth, 120), kWallShade);
        g.setPen(linePen(withAlpha(palette::outline, 40), 2));
        g.drawLine(QPointF(0, kFloorY - 120), QPointF(kWidth, kFloorY - 120));
        const QRectF frame(120, 70, 150, 110);
        filled(g, furniture::roundedRect(frame, 6), palette::walnutLight, outline_, [&] {
            g.fillRect(frame.adjusted(12, 12, -12, -12), QColor(200, 228, 240));
            QPainterPath fish;
            const QPointF c = frame.center();
            fish.moveTo(c + QPointF(-34, 0));
            fish.quadTo(c + QPointF(-6, -24), c + QPointF(22, 0));
            fish.quadTo(c + QPointF(-6, 24), c + QPointF(-34, 0));
            fish.moveTo(c + QPointF(20, 0));
            fish.lineTo(c + QPointF(38, -14));
            fish.lineTo(c + QPointF(38, 14));
            fish.closeSubpath();
            g.setPen(linePen(palette::outline, outline_ * 0.7));
            g.setBrush(palette::fur);
            g.drawPath(fish);
            g.setBrush(palette::outline);
            g.drawEllipse(c + QPointF(-22, -3), 2.5, 2.5);
        });
        // The floor, its boards, the skirting.
        g.setPen(Qt::NoPen);
        g.fillRect(QRectF(0, kFloorY, kWidth, kHeight - kFloorY), kFloor);
        g.setPen(linePen(kFloorLine, 2));
        for (double y : {392.0, 440.0, 500.0}) g.drawLine(QPointF(0, y), QPointF(kWidth, y));
        g.fillRect(QRectF(0, kFloorY - 12, kWidth, 12), palette::walnutLight);
        g.setPen(linePen(palette::outline, outline_ * 0.8));
        g.drawLine(QPointF(0, kFloorY), QPointF(kWidth, kFloorY));
        // A round rug the box stands on.
        filled(g, furniture::ellipse(QRectF(250, 430, 560, 96)), kRug, outline_ * 0.8, [&] {
            g.setPen(linePen(kRugEdge, 3));
            g.setBrush(Qt::NoBrush);
            g.drawEllipse(QRectF(272, 440, 516, 76));
        });
    }

    // The box's pose over the clip: resting, shaken harder and harder, jolted by the burst.
    void paintBox(QPainter& g, int f, const CatAt& cat, const QImage& catLayer) const {
        const parcel::Shape shape = boxShape();
        parcel::State st;
        double angle = 0, lift = 0, squash = 0, shiftX = 0;
        if (f < kShakeFrom) {
            // The resting jiggle at the start of the loop.
            const double k = std::exp(-f / 6.0);
            angle = 2.4 * std::sin(f * 1.9) * k;
            shiftX = 3 * std::sin(f * 1.9 + 0.6) * k;
            st.eyes = blink(f, 30, 2, 2, 3);
        } else if (f < kBurst) {
            // Shaken from inside, harder and faster.
            const double u = (f - kShakeFrom) / double(kBurst - kShakeFrom);
            const double amp = 1.2 + 4.5 * u;
            angle = amp * std::sin(f * (1.5 + 1.2 * u));
            lift = (4 + 10 * u) * std::abs(std::sin(f * (1.5 + 1.2 * u)));
            shiftX = amp * 1.2 * std::sin(f * (1.5 + 1.2 * u) + 0.7);
            st.bulge = (3 + 14 * u) * std::abs(std::sin(f * 0.9));
            st.eyes = u < 0.35 ? 1 : -1;
        } else {
            // The burst: the box drops back onto the floor with a squash.
            squash = 0.07 * std::exp(-(f - kBurst) / 3.0) * std::cos((f - kBurst) * 0.9);
        }
        const double open = f < kBurst ? 0 : ease(Ease::back, clamp01((f - kBurst) / 9.0));
        const double openLate = f < kBurst ? 0 : ease(Ease::back, clamp01((f - kBurst - 2) / 9.0));
        st.frontFlap = 232 * open;
        st.backFlap = 118 * openLate;
        st.leftFlap = 142 * openLate;
        st.rightFlap = 116 * open;
        st.tape = f < kBurst ? 1 : 0;
        st.showEyes = f < kBurst;
        // The shadow stays on the floor while the box hops.
        g.setPen(Qt::NoPen);
        g.setBrush(withAlpha(kInk, int(0.16 * 255 * (1 - lift / 30))));
        const QPointF base(shape.front.center().x() + shape.dx / 2 + shiftX * 0.45, shape.front.bottom() - 6);
        g.drawEllipse(base, 196 - lift, 20);
        g.save();
        const QPointF pivot(shape.front.center().x() + shape.dx / 2, shape.front.bottom());
        g.translate(pivot + QPointF(shiftX, -lift));
        g.rotate(angle);
        g.scale(1 + squash, 1 - squash);
        g.translate(-pivot);
        const QTransform boxToImage = g.transform();
        parcel::paint(g, shape, st, {outline_}, [&](QPainter& p) {
            if (!cat.shown || cat.inFront) return;
            // The cat stands inside: nothing of it shows below the front rim.
            p.save();
            p.resetTransform();
            QPainterPath above;
            above.addRect(QRectF(-500, -500, 2000, 500 + shape.front.top() + 2));
            p.setClipPath(boxToImage.map(above));
            p.drawImage(0, 0, catLayer);
            p.restore();
        });
        g.restore();
    }

    void paintCatShadow(QPainter& g, const CatAt& cat) const {
        const double height = std::max(0.0, kOutsideY - cat.at.y());
        const double k = std::clamp(1 - height / 260, 0.35, 1.0);
        g.setPen(Qt::NoPen);
        g.setBrush(withAlpha(kInk, int(36 * k)));
        const double x = cat.at.x() + (kOutsideX - cat.at.x()) * 0.3;
        g.drawEllipse(QPointF(x - 10, kOutsideY + 2), 74 * k, 10 * k);
    }

    void paintEffects(QPainter& g, int f, const CatAt& cat) const {
        const parcel::Shape shape = boxShape();
        // Shake lines either side of the box while it is being shaken.
        if (f >= kShakeFrom && f < kBurst) {
            g.setPen(linePen(withAlpha(palette::outline, 150), outline_ * 0.8));
            g.setBrush(Qt::NoBrush);
            const int phase = (f / 3) % 2;
            for (int side = 0; side < 2; ++side) {
                const double x = side ? shape.front.right() + shape.dx + 26 : shape.front.left() - 26;
                const double dir = side ? 1 : -1;
                for (int k = 0; k < 3; ++k) {
                    const double y = shape.front.top() - 10 + k * 44 + (phase ? 10 : 0);
                    QPainterPath arc;
                    arc.moveTo(x, y);
                    arc.quadTo(x + dir * 12, y + 14, x, y + 28);
                    g.drawPath(arc);
                }
            }
        }
        // Puffs of dust and scraps of tape flying off the burst.
        if (f >= kBurst && f < kBurst + 18) {
            const double u = (f - kBurst) / 18.0;
            const QPointF top(shape.front.center().x() + shape.dx / 2, shape.front.top() - shape.dy / 2);
            for (int i = 0; i < 9; ++i) {
                const double a = (-170 + i * 20) * kPi / 180;
                const QPointF c = top + QPointF(std::cos(a) * (120 + 160 * u), std::sin(a) * (50 + 90 * u) - 20 * u);
                const double r = 10 + 18 * u;
                g.setPen(linePen(withAlpha(palette::outline, int(120 * (1 - u))), outline_ * 0.5));
                g.setBrush(withAlpha(QColor(255, 252, 246), int(255 * (1 - u))));
                g.drawEllipse(c, r, r * 0.8);
                g.drawEllipse(c + QPointF(r * 0.7, -r * 0.3), r * 0.7, r * 0.6);
            }
            for (int i = 0; i < 5; ++i) {
                const double a = (-150 + i * 30) * kPi / 180;
                const QPointF c = top + QPointF(std::cos(a) * (60 + 260 * u), std::sin(a) * (40 + 200 * u) + 260 * u * u);
                g.save();
                g.translate(c);
                g.rotate(f * 37.0 + i * 50);
                g.setPen(linePen(withAlpha(palette::outline, 200), outline_ * 0.5));
                g.setBrush(QColor(238, 224, 196));
                g.drawRect(QRectF(-9, -4, 18, 8));
                g.restore();
            }
        }
        // Sparkles round the cat once it looks at the viewer.
        if (cat.inFront && f >= kLookAt + 8) {
            const QPointF head = cat.at + QPointF(0, -kCatSitPx * 0.8);
            for (int i = 0; i < 3; ++i) {
                const double tw = std::sin((f - kLookAt) * 0.35 + i * 2.1);
                if (tw <= 0) continue;
                const QPointF c = head + QPointF(std::array<double, 3>{-120, 96, 118}[size_t(i)],
                                                 std::array<double, 3>{-30, -70, 20}[size_t(i)]);
                const double r = 12 * tw;
                QPainterPath star;
                star.moveTo(c + QPointF(0, -r));
                star.quadTo(c, c + QPointF(r, 0));
                star.quadTo(c, c + QPointF(0, r));
                star.quadTo(c, c + QPointF(-r, 0));
                star.quadTo(c, c + QPointF(0, -r));
                g.setPen(linePen(withAlpha(palette::outline, 160), outline_ * 0.5));
                g.setBrush(QColor(255, 200, 96));
                g.drawPath(star);
            }
        }
    }

    double catScale_ = 1;
    double outline_ = 3;
    int switchFrame_ = kHopTo;
    std::function<Pose(int)> hop_;
};

}  // namespace

QImage frame(int f, double sitHeightPx) { return Scene(sitHeightPx).render(f); }

std::vector<int> keyFrames() { return {20, 70, 90, 110, 140, 162, 176, 205, 222}; }

bool writeMovie(const std::filesystem::path& path, double sitHeightPx, std::string& error) {
    const Scene scene(sitHeightPx);
    // A palette of its own: the room's colours are not the cat movies'.
    std::vector<QImage> samples;
    for (int f : keyFrames()) samples.push_back(scene.render(f));
    for (int f = 0; f < kFrames; f += 24) samples.push_back(scene.render(f));
    const Palette palette = Palette::build(samples);
    MovieWriter writer;
    if (!writer.open(path, kWidth, kHeight, kFps, &palette, error)) return false;
    for (int f = 0; f < kFrames; ++f)
        if (!writer.add(scene.render(f), error)) return false;
    return writer.finish(error);
}

}  // namespace artgen::unbox
