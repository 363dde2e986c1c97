#include "FlowClips.hpp"

#include <cmath>
#include <set>

#include "CatRig.hpp"
#include "HubPoses.hpp"
#include "Motion.hpp"
#include "MovieWriter.hpp"
#include "Render.hpp"
#include "Timeline.hpp"

namespace artgen::flow {
namespace {

using ojson = nlohmann::ordered_json;

// The paw tips curl this far (rig units) over the window's top edge while the cat hangs.
constexpr double kHookRig = 7;
// Pixels of clear margin round the cat in every flow movie.
constexpr int kMarginPx = 2;

// Top of a front paw as drawn (pose coordinates before the root shift), outline included:
// the paw is an ellipse 4 units out along its rotation.
double frontPawTop(const Leg& leg) {
    const double k = 0.6 + 0.4 * leg.show;
    const double rx = 14 * k, ry = 9.5 * k;
    const double r = rad(leg.pawRot);
    const double cy = leg.paw.y + std::sin(r) * 4;
    return cy - std::hypot(rx * std::sin(r), ry * std::cos(r)) - kOutline / 2;
}

// Hanging from the edge: the hub hang pose lowered until the front paws' tips curl just over
// the edge line.
Pose hang() {
    Pose p = hub::hang();
    const double top = std::min(frontPawTop(p.fn), frontPawTop(p.ff));
    p.root = {0, -kHookRig - top};
    return p;
}

// The hang with the body moved by (dx, dy) while the front paws keep their hold.
Pose hangMoved(Pose p, double dx, double dy) {
    p.root.x += dx;
    p.root.y += dy;
    p.fn.paw = p.fn.paw - Vec{dx, dy};
    p.ff.paw = p.ff.paw - Vec{dx, dy};
    return p;
}

double wave(double f, double period, double phase = 0) {
    // Zero at frame 0 and periodic: the loop's first frame is the hang pose itself.
    return std::sin(2 * kPi * f / period + phase) - std::sin(phase);
}

// ---------------------------------------------------------------- 32: the hang loop

constexpr int kHangFrames = 120;

Pose hangLoopPose(int frame) {
    const double f = frame;
    Pose p = hang();
    // Breathing, two breaths a loop.
    p.breathe += 0.8 * wave(f, 60);
    p.chest.y += 0.8 * wave(f, 60);
    p.head.y += 0.6 * wave(f, 60, 0.4);
    // The body sways a little under the paws; the desktop tilts the whole movie on top.
    p.hip.x += 4 * wave(f, kHangFrames);
    p.chest.x += 2 * wave(f, kHangFrames, 0.2);
    p.head.x += 1.2 * wave(f, kHangFrames, 0.5);
    p.headTilt += 2 * wave(f, kHangFrames, 0.8);
    // Hind legs dangle behind the sway.
    p.hn.paw.x += 7 * wave(f, kHangFrames, -0.7);
    p.hn.paw.y += 2 * wave(f, 60, -0.4);
    p.hf.paw.x += 6 * wave(f, kHangFrames, -1.1);
    p.hf.paw.y += 2 * wave(f, 60, -1.0);
    p.hn.pawRot += 6 * wave(f, kHangFrames, -0.7);
    p.hf.pawRot += 6 * wave(f, kHangFrames, -1.1);
    // A slow tail swing and one flick of the near ear.
    p.tailA += 9 * wave(f, kHangFrames, 1.0);
    p.tailCurl += 12 * wave(f, kHangFrames, 1.6);
    p.tailTip += 14 * wave(f, kHangFrames, 2.2);
    p.earTwitchN += 16 * pulse(f, 74, 6);
    return p;
}

// ---------------------------------------------------------------- 31: catch, kick, hold

constexpr int kKickFrames = 120;

Pose kickPose(int frame) {
    const double f = frame;
    const Pose h = hang();
    // Catch: arriving from the leap, the body still carried up, hind legs tucked, eyes wide.
    Pose caught = hangMoved(h, 5, -14);
    caught.hn.paw = {34, -58};
    caught.hn.pawRot = 20;
    caught.hf.paw = {4, -70};
    caught.hf.pawRot = 10;
    caught.eyeOpen = 1.25;
    caught.pupil = 0.3;
    caught.ears = 0.55;
    caught.fluff = 0.35;
    caught.tailA = 135;
    caught.tailCurl = -10;
    // The drop onto straight arms.
    Pose dip = hangMoved(h, -3, 14);
    dip.eyeOpen = 1.2;
    dip.pupil = 0.35;
    dip.ears = 0.4;
    dip.fluff = 0.25;
    dip.hn.paw.x += 10;
    dip.hf.paw.x += 8;
    // Kicking: pulled up a little, head up, straining.
    Pose strain = hangMoved(h, 0, -12);
    strain.pitch = 0.35;
    strain.eyeOpen = 1.1;
    strain.ears = -0.2;
    strain.mouth = 0.12;
    Pose sag = hangMoved(h, 0, 5);
    sag.ears = 0.15;
    Timeline t;
    t.key(0, caught).key(12, dip, Ease::out).key(26, hangMoved(h, 0, -6)).key(66, strain).key(86, sag).key(104, h);
    t.hold(kKickFrames - 1);
    Pose p = t.at(f);
    // The hind legs scrabble against the window, one after the other.
    const double w = pulse(f, 50, 30);
    const double k = std::sin(2 * kPi * (f - 22) / 16);
    p.hn.paw = p.hn.paw + Vec{8 * k, -22 * (1 + k)} * w;
    p.hf.paw = p.hf.paw + Vec{-8 * k, -22 * (1 - k)} * w;
    p.hn.pawRot += 30 * k * w;
    p.hf.pawRot -= 30 * k * w;
    p.hn.hock += 20 * k * w;
    p.hf.hock -= 20 * k * w;
    p.tailWave += 16 * w;
    p.tailPhase += 2 * kPi * f / 24;
    // The settled hang sways out the last of the swing.
    const double settle = pulse(f, 100, 16);
    p.hip.x += 5 * std::sin(2 * kPi * (f - 86) / 28) * settle;
    p.hn.paw.x += 7 * std::sin(2 * kPi * (f - 90) / 28) * settle;
    p.hf.paw.x += 6 * std::sin(2 * kPi * (f - 92) / 28) * settle;
    p.eyeOpen *= blink(f, 108);
    // Ends exactly in the hang the loop starts from.
    if (frame == kKickFrames - 1) return h;
    return p;
}

// ---------------------------------------------------------------- 33: climb over and sit

constexpr int kClimbFrames = 144;

Pose climbPose(int frame) {
    const double f = frame;
    const Pose h = hang();
    const Pose sit = hub::sit();
    // Gather: a small dip, hind legs drawn up under the body.
    Pose gather = hangMoved(h, 0, 10);
    gather.hn.paw = {26, -52};
    gather.hf.paw = {-6, -64};
    gather.ears = -0.25;
    gather.pitch = 0.3;
    // Pull: chest up to the edge, elbows bent, head over the top.
    Pose pull = h;
    pull.root = {0, 0};
    pull.hip = {-14, 70};
    pull.chest = {6, 4};
    pull.head = {22, -20};
    pull.pitch = 0.15;
    pull.turn = 0.3;
    pull.ears = -0.2;
    // The paws are planted on the top either side of the head, elbows out.
    pull.fn = {{98, -9.5}, 0, 0, 1, 1};
    pull.ff = {{-66, -10.5}, 0, 0, 1, 1};
    pull.reach = 1.2;
    pull.hn = {{18, 150}, 40, 30, 1, 1};
    pull.hf = {{-22, 128}, 30, 40, 1, 1};
    // Over: the chest on top, the hips still below, one hind paw finding the edge.
    Pose over = pull;
    over.hip = {-26, 18};
    over.hipR = 46;
    over.chest = {30, -44};
    over.head = {70, -104};
    over.turn = 0.5;
    over.pitch = 0.05;
    over.ears = -0.1;
    over.fn = {{62, -9.5}, 0, 0, 1, 1};
    over.ff = {{76, -10.5}, 0, 0, 1, 1};
    over.hn = {{-6, 40}, 50, 40, 1, 1};
    over.hf = {{-30, 74}, 40, 50, 1, 1};
    over.haunch = 0.2;
    over.reach = 1;
    over.tailBase = 175;
    over.tailA = 115;
    over.tailCurl = -40;
    over.tailTip = -30;
    // Up: crouched on the window top.
    Pose up = hub::crouch();
    Timeline t;
    t.key(0, h).key(14, gather).key(42, pull, Ease::out).key(72, over).key(100, up).key(128, sit);
    t.hold(kClimbFrames - 1);
    Pose p = t.at(f);
    // Hind paws scrabble against the window while the front legs pull.
    const double w = pulse(f, 58, 22);
    const double k = std::sin(2 * kPi * (f - 36) / 14);
    p.hn.paw = p.hn.paw + Vec{6 * k, -14 * (1 + k)} * w;
    p.hf.paw = p.hf.paw + Vec{-6 * k, -14 * (1 - k)} * w;
    // Ends exactly in the sitting hub pose: the desktop's own sitting cat takes over.
    if (frame >= 128) return sit;
    return p;
}

}  // namespace

std::vector<FlowClip> clips() {
    return {
        {"31-ledge-hang-kick", "Ledge hang kick", "raz77_flow_ledge_hang_kick", kKickFrames, 60, kickPose},
        {"32-window-hang", "Window hang", "raz77_flow_window_hang", kHangFrames, 60, hangLoopPose},
        {"33-window-climb-up", "Window climb up", "raz77_flow_window_climb_up", kClimbFrames, 60, climbPose},
    };
}

double flowPixelScale(double sitHeightPx) { return kPixelScale * kReferenceHeightPx / sitHeightPx; }

FlowGeometry geometryFor(const FlowClip& clip, double pixel) {
    QRectF rig;
    for (int f = 0; f < clip.frames; ++f) rig |= CatRig::bounds(clip.pose(f));
    // Symmetric about the anchor column, so the movie's centre is the cat's x.
    const double half = std::max(-rig.left(), rig.right()) * pixel;
    FlowGeometry g;
    g.pixel = pixel;
    g.ax = int(std::ceil(half)) + kMarginPx;
    g.width = 2 * g.ax;
    g.edgeY = int(std::ceil(-std::min(rig.top(), 0.0) * pixel)) + kMarginPx;
    const int below = int(std::ceil(std::max(rig.bottom(), 0.0) * pixel)) + kMarginPx;
    g.height = g.edgeY + below + ((g.edgeY + below) % 2);
    return g;
}

void renderFrame(const FlowClip& clip, int frame, const FlowGeometry& g, QImage& image, QImage& scratch) {
    image.fill(Qt::transparent);
    QTransform t;
    t.translate(g.ax, g.edgeY);
    t.scale(g.pixel, g.pixel);
    CatRig::render(image, scratch, t, clip.pose(frame));
}

bool writeMovie(const FlowClip& clip, const FlowGeometry& g, const std::filesystem::path& path, const Palette& palette,
                std::string& error) {
    QImage image(g.width, g.height, QImage::Format_ARGB32_Premultiplied);
    QImage scratch(g.width, g.height, QImage::Format_ARGB32_Premultiplied);
    MovieWriter writer;
    if (!writer.open(path, g.width, g.height, clip.fps, &palette, error)) return false;
    for (int f = 0; f < clip.frames; ++f) {
        renderFrame(clip, f, g, image, scratch);
        if (!writer.add(image, error)) return false;
    }
    return writer.finish(error);
}

double sitWidthPx(double pixel) {
    FlowClip sit{"sit", "", "", 1, 60, [](int) { return hub::sit(); }};
    const FlowGeometry g = geometryFor(sit, pixel);
    QImage image(g.width, g.height, QImage::Format_ARGB32_Premultiplied);
    QImage scratch(g.width, g.height, QImage::Format_ARGB32_Premultiplied);
    renderFrame(sit, 0, g, image, scratch);
    return alphaBox(image).width();
}

ojson catalogEntry(const FlowClip& clip, const FlowGeometry& g, double petWidthPx) {
    ojson e;
    e["id"] = clip.id;
    e["name"] = clip.name;
    e["file"] = clip.file;
    e["frames"] = clip.frames;
    e["fps"] = clip.fps;
    e["durationSeconds"] = double(clip.frames) / clip.fps;
    e["width"] = g.width;
    e["height"] = g.height;
    // Drawn, not cut from footage: the crop is the whole frame.
    e["cropBox"] = {0, 0, g.width, g.height};
    e["barTopY"] = g.edgeY;
    e["barTopYInCrop"] = g.edgeY;
    e["petReferenceWidth"] = std::round(petWidthPx);
    e["petReferenceHeight"] = kReferenceHeightPx;
    // The feet (hanging: the front paws) are on the edge.
    e["footYInCrop"] = g.edgeY;
    return e;
}

std::vector<std::string> validateCatalog(const ojson& doc, const std::filesystem::path& folder) {
    std::vector<std::string> problems;
    if (!doc.is_object() || doc.size() != 1 || !doc.contains("clips") || !doc["clips"].is_array()) {
        problems.push_back("the top level must be {\"clips\": [...]}");
        return problems;
    }
    std::set<std::string> ids;
    for (const auto& c : doc["clips"]) {
        const std::string id = c.value("id", std::string("?"));
        auto need = [&](const char* key, bool ok) {
            if (!ok) problems.push_back(id + ": \"" + key + "\" missing or of the wrong type");
        };
        for (const char* key : {"id", "name", "file"}) need(key, c.contains(key) && c[key].is_string());
        for (const char* key : {"frames", "width", "height"}) need(key, c.contains(key) && c[key].is_number_integer());
        for (const char* key : {"fps", "durationSeconds", "barTopY", "barTopYInCrop", "petReferenceWidth",
                                "petReferenceHeight", "footYInCrop"})
            need(key, c.contains(key) && c[key].is_number());
        need("cropBox", c.contains("cropBox") && c["cropBox"].is_array() && c["cropBox"].size() == 4);
        if (!problems.empty()) continue;
        if (!ids.insert(id).second) problems.push_back(id + ": listed twice");
        if (!std::filesystem::is_regular_file(folder / (c["file"].get<std::string>() + ".mov")))
            problems.push_back(id + ": no movie " + c["file"].get<std::string>() + ".mov");
        const double edge = c["barTopYInCrop"].get<double>();
        if (edge <= 0 || edge >= c["height"].get<double>()) problems.push_back(id + ": the edge lies outside the movie");
    }
    return problems;
}

}  // namespace artgen::flow
