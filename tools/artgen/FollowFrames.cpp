#include "FollowFrames.hpp"

#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "CatRig.hpp"
#include "HubPoses.hpp"
#include "Render.hpp"
#include "stretch/MacFollowFrames.hpp"

namespace artgen::follow {
namespace {

namespace fs = std::filesystem;
using nappaw::FollowClipMeta;

// The head in the neutral pose looks almost straight at the viewer, so turning either way
// reads clearly.
constexpr double kNeutralTurn = 0.08;
// How far the ends of each clip move the head, in the rig's own units.
constexpr double kTurnReach = 0.72;    // of the head's turn, −1…1
constexpr double kNodReach = 0.95;     // of the face's pitch
constexpr double kNodDrop = 13;        // rig pixels the head sinks (nod down) or rises
constexpr double kTiltReach = 24;      // degrees the head tips towards a shoulder
// Amplitude of the circle on each axis, as a share of the clips' ends.
constexpr double kCircleReach = 0.8;

// The head's outline radii in the rig (kept in step with the rig's head shape).
constexpr double kHeadHalfWidth = 64;
constexpr double kHeadHalfHeight = 55;

// The mat under the cat, in rig units about the foot anchor.
constexpr double kMatCentreX = -4;
constexpr double kMatHalfWidth = 122;
constexpr double kMatTop = -16;
constexpr double kMatBottom = 12;
constexpr double kMatRound = 14;

// Room left round the drawing inside the frame, in pixels.
constexpr int kMarginX = 4;
constexpr int kMarginTop = 4;
constexpr int kMarginBottom = 2;

// Frames per task: clips are split so the threads stay busy to the end.
constexpr int kFramesPerTask = 23;

Pose headPose(double yaw, double pitch, double roll) {
    Pose p = hub::sit();
    p.turn = std::clamp(kNeutralTurn + yaw * kTurnReach, -1.0, 1.0);
    p.gaze = {yaw * 0.55, -pitch * 0.6};
    p.pitch = pitch * kNodReach;
    p.head.x += yaw * 5 + roll * 8 + std::max(0.0, -pitch) * 5;
    p.head.y -= pitch * kNodDrop;
    p.headTilt = roll * kTiltReach;
    return p;
}

QRectF matRect() {
    return {kMatCentreX - kMatHalfWidth, kMatTop, 2 * kMatHalfWidth, kMatBottom - kMatTop};
}

void paintMat(QPainter& g) {
    const QRectF r = matRect();
    QPainterPath mat;
    mat.addRoundedRect(r, kMatRound, kMatRound);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(palette::outline, kOutline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    g.setBrush(palette::pink);
    g.drawPath(mat);
    // A stitched border a little inside the edge.
    QPainterPath seam;
    seam.addRoundedRect(r.adjusted(9, 6, -9, -6), kMatRound - 6, kMatRound - 6);
    g.setPen(QPen(palette::white, kInnerLine, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin));
    g.setBrush(Qt::NoBrush);
    g.drawPath(seam);
}

// Small earbuds sitting in both ears, drawn in the head's own coordinates.
void paintEarbuds(QPainter& g, const Pose& p) {
    const double t = std::clamp(p.turn, -1.0, 1.0);
    QTransform head;
    head.translate(p.head.x * p.bodySX, p.head.y);
    head.rotate(p.headTilt);
    g.setTransform(head * CatRig::rootTransform(p), true);
    g.setRenderHint(QPainter::Antialiasing);
    const double flat = std::clamp(p.ears, -0.5, 1.0);
    for (int side = -1; side <= 1; side += 2) {
        // The ear's base on the head outline and the way it points, as the rig places the
        // ears; the bud sits low in the ear, its stem reaching out past the cheek.
        const double baseDeg = -90 + side * 44 + t * 12;
        const double tiltDeg = side * (14 + flat * 62) + (side > 0 ? p.earTwitchN : -p.earTwitchF);
        const Vec base{std::cos(rad(baseDeg)) * kHeadHalfWidth * 0.86, std::sin(rad(baseDeg)) * kHeadHalfHeight * 0.86};
        const Vec up{std::cos(rad(tiltDeg - 90)), std::sin(rad(tiltDeg - 90))};
        const Vec at = base + up * 9;
        const Vec stemEnd = at + Vec{side * 13.0, 9};
        g.setPen(QPen(palette::outline, 8.4, Qt::SolidLine, Qt::RoundCap));
        g.drawLine(QPointF(at.x, at.y), QPointF(stemEnd.x, stemEnd.y));
        g.setPen(QPen(palette::white, 4.2, Qt::SolidLine, Qt::RoundCap));
        g.drawLine(QPointF(at.x, at.y), QPointF(stemEnd.x, stemEnd.y));
        g.setPen(QPen(palette::outline, kInnerLine));
        g.setBrush(palette::white);
        g.drawEllipse(QPointF(at.x, at.y), 7.5, 6.5);
        g.setPen(Qt::NoPen);
        g.setBrush(palette::outline);
        g.drawEllipse(QPointF(at.x - side * 1.8, at.y - 0.5), 2.6, 2.2);
    }
}

QTransform deviceTransform(const Canvas& c) {
    QTransform toDevice;
    toDevice.translate(c.ax, c.ay);
    toDevice.scale(c.scale, c.scale);
    return toDevice;
}

// The cat on its mat, without earbuds.
QImage renderBare(const QTransform& toDevice, QSize size, const Pose& p) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    thread_local QImage scratch;
    if (scratch.size() != size) scratch = QImage(size, QImage::Format_ARGB32_Premultiplied);
    RenderExtras extras;
    extras.behind = paintMat;
    CatRig::render(img, scratch, toDevice, p, {}, extras);
    return img;
}

// The earbuds go over everything else, so a picture of the set that wears them is the bare
// picture with the buds painted on.
void addEarbuds(QImage& img, const QTransform& toDevice, const Pose& p) {
    QPainter g(&img);
    g.setRenderHint(QPainter::Antialiasing);
    g.setTransform(toDevice);
    paintEarbuds(g, p);
}

QImage renderAt(const QTransform& toDevice, QSize size, const Pose& p, FollowClipMeta::ClipSet set) {
    QImage img = renderBare(toDevice, size, p);
    if (set == FollowClipMeta::ClipSet::buds) addEarbuds(img, toDevice, p);
    return img;
}

bool writeFrame(const fs::path& path, const QImage& frame, std::string& error) {
    fs::path temp = path;
    temp += ".part";
    QImageWriter writer(QString::fromStdString(temp.string()), "png");
    // Within 2 % of the strongest compression at half its time.
    writer.setQuality(25);
    if (!writer.write(frame)) {
        error = "cannot write " + temp.string() + ": " + writer.errorString().toStdString();
        return false;
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        error = "cannot move " + path.string() + " into place: " + ec.message();
        return false;
    }
    return true;
}

// The poses that reach furthest out: the ends of every clip and a ring of the circle.
std::vector<Pose> extremePoses() {
    std::vector<Pose> out;
    for (const auto& d : FollowClipMeta::descriptors(FollowClipMeta::ClipSet::buds)) {
        const int step = d.wrapsAround ? std::max(1, d.frameCount / 24) : std::max(1, d.frameCount / 6);
        for (int i = 0; i < d.frameCount; i += step) out.push_back(pose(d.kind, i, d.frameCount));
        out.push_back(pose(d.kind, d.frameCount - 1, d.frameCount));
    }
    return out;
}

}  // namespace

Pose pose(FollowClipMeta::ClipKind kind, int index, int frameCount) {
    const int last = std::max(1, frameCount - 1);
    const double v = std::clamp(2.0 * index / last - 1.0, -1.0, 1.0);
    switch (kind) {
    case FollowClipMeta::ClipKind::yaw: return headPose(v, 0, 0);
    case FollowClipMeta::ClipKind::pitch: return headPose(0, v, 0);
    case FollowClipMeta::ClipKind::roll: return headPose(0, 0, v);
    case FollowClipMeta::ClipKind::circle: {
        // Angle 0 is the chin up, a quarter turn the head turned right.
        const double a = 2 * kPi * index / std::max(1, frameCount);
        return headPose(std::sin(a) * kCircleReach, std::cos(a) * kCircleReach, 0);
    }
    }
    return headPose(0, 0, 0);
}

Canvas canvas() {
    // Measure the drawn pixels at the rig's own scale, then fit them to the frame width.
    const QRectF mat = matRect().adjusted(-kOutline, -kOutline, kOutline, kOutline);
    QRectF rig = mat;
    const std::vector<Pose> poses = extremePoses();
    for (const Pose& p : poses) rig |= CatRig::bounds(p);
    const QSize size(int(std::ceil(rig.width())) + 4, int(std::ceil(rig.height())) + 4);
    QTransform toDevice;
    toDevice.translate(-rig.left() + 2, -rig.top() + 2);
    QRect drawn;
    for (const Pose& p : poses) drawn |= alphaBox(renderAt(toDevice, size, p, FollowClipMeta::ClipSet::buds));
    // The drawn box back in rig units.
    const QRectF box = toDevice.inverted().mapRect(QRectF(drawn));

    Canvas c;
    c.width = kFrameWidth;
    c.scale = double(kFrameWidth - 2 * kMarginX) / box.width();
    c.ax = kMarginX - box.left() * c.scale;
    c.ay = kMarginTop - box.top() * c.scale;
    const int height = int(std::ceil(box.height() * c.scale)) + kMarginTop + kMarginBottom;
    c.height = height + (height % 2);
    return c;
}

QImage render(const Canvas& c, const Pose& p, FollowClipMeta::ClipSet set) {
    return renderAt(deviceTransform(c), QSize(c.width, c.height), p, set);
}

QImage indexed(const QImage& premultiplied, const Palette& palette) {
    QImage out(premultiplied.size(), QImage::Format_Indexed8);
    // Colours already matched, kept per thread for as long as the palette stays the same.
    thread_local std::unordered_map<std::uint32_t, std::uint8_t> cache;
    thread_local std::array<std::uint32_t, 256> cachedFor{};
    if (cachedFor != palette.entries()) {
        cache.clear();
        cachedFor = palette.entries();
    }
    palette.map(premultiplied, out.bits(), int(out.bytesPerLine()), cache);
    // Unused entries at the end of the palette are left out of the file.
    const auto& entries = palette.entries();
    int used = int(entries.size());
    while (used > 1 && entries[size_t(used - 1)] == 0) --used;
    QList<QRgb> table(entries.begin(), entries.begin() + used);
    out.setColorTable(table);
    return out;
}

void addTasks(std::vector<std::function<void()>>& tasks, const fs::path& out, const Palette& palette,
              const std::function<void(const std::string&)>& wrote,
              const std::function<void(const std::string&)>& failed) {
    const Canvas c = canvas();
    // The frames stand in their own folder, where the stretch window looks for them.
    const fs::path folder = out / std::string(nappaw::kFollowFrameFolder);
    const std::string extension = "." + std::string(nappaw::kFollowFrameExtension);
    std::error_code made;
    fs::create_directories(folder, made);
    if (made) {
        failed("cannot create " + folder.string() + ": " + made.message());
        return;
    }
    // Both sets show the same cat, so each pose is drawn once and the earbuds added on top.
    const QTransform toDevice = deviceTransform(c);
    const QSize size(c.width, c.height);
    for (const auto kind : FollowClipMeta::allClipKinds) {
        std::vector<FollowClipMeta::ClipDescriptor> sets;
        int frames = 0;
        for (const auto set : FollowClipMeta::allClipSets) {
            sets.push_back(FollowClipMeta::descriptor(kind, set));
            frames = std::max(frames, sets.back().frameCount);
        }
        for (int first = 0; first < frames; first += kFramesPerTask) {
            const int last = std::min(frames, first + kFramesPerTask);
            tasks.push_back([=, &palette] {
                for (int i = first; i < last; ++i) {
                    QImage bare;
                    Pose p;
                    int bareCount = -1;
                    for (const auto& d : sets) {
                        if (i >= d.frameCount) continue;
                        if (d.frameCount != bareCount) {
                            p = pose(kind, i, d.frameCount);
                            bare = renderBare(toDevice, size, p);
                            bareCount = d.frameCount;
                        }
                        QImage image = bare;  // shared until the earbuds are painted on
                        if (d.set == FollowClipMeta::ClipSet::buds) addEarbuds(image, toDevice, p);
                        const std::string file = FollowClipMeta::frameResourceName(d.resourcePrefix, i) + extension;
                        std::string error;
                        if (!writeFrame(folder / file, indexed(image, palette), error)) {
                            failed(error);
                            return;
                        }
                        wrote((fs::path(nappaw::kFollowFrameFolder) / file).string());
                    }
                }
            });
        }
    }
}

}  // namespace artgen::follow
