/*
 * Renders the cat's movies and the pictures around them into one folder on several threads, then
 * writes the JSON manifests that describe them. writeBundle measures the sitting cat first,
 * because the sizes follow from it, builds one palette from sample frames, and collects the work
 * as a list of tasks. The tasks share little: names of finished files and error texts go through
 * locks, other results go into slots set aside beforehand. Manifests are built only after the
 * tasks have ended without an error, and are written only when the checks of all of them pass.
 */
#include "Bundle.hpp"

#include <QPainter>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>

#include "AppIcons.hpp"
#include "SettingsArt.hpp"
#include "CatTree.hpp"
#include "FestivalArt.hpp"
#include "FlowClips.hpp"
#include "FollowFrames.hpp"
#include "Furniture.hpp"
#include "FurnitureDefinitions.hpp"
#include "HubPoses.hpp"
#include "MovieWriter.hpp"
#include "OnboardingArt.hpp"
#include "Palette.hpp"
#include "Render.hpp"
#include "Typing.hpp"
#include "UnboxClip.hpp"
#include "WelcomeHang.hpp"
#include "Validate.hpp"

namespace artgen {
namespace {

namespace fs = std::filesystem;
using ojson = nlohmann::ordered_json;

// Newer clips are drawn 17 library pixels further right than their anchor says, so
// their anchor is put 17 pixels right of the feet.
constexpr int kV5AnchorShift = 17;

// Collects error texts from tasks on different threads, so one failure does not stop the others
// and a run reports all it met. The order is that in which the tasks failed.
class Errors {
public:
    void add(const std::string& e) {
        std::lock_guard lock(mutex_);
        list_.push_back(e);
    }
    // Returns the list itself without taking the lock, so it may be read only when no task can
    // still add to it, that is after runParallel.
    const std::vector<std::string>& list() const { return list_; }

private:
    std::mutex mutex_;
    std::vector<std::string> list_;
};

// Writes beside the target under the added ending .part and renames only when the text is
// complete, so a half-written file never stands under the final name. On failure the text of the
// reason is left in error, and the .part file may remain.
bool writeText(const fs::path& path, const std::string& text, std::string& error) {
    fs::path temp = path;
    temp += ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        // Pushes the buffered text out before the check. Without it a full disk might show only
        // when the stream closes, where the failure would be lost.
        out.flush();
        if (!out) {
            error = "cannot write " + temp.string();
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        error = "cannot move " + path.string() + " into place: " + ec.message();
        return false;
    }
    return true;
}

// Works like writeText, with a temporary file and a rename.
bool writePng(const fs::path& path, const QImage& image, std::string& error) {
    fs::path temp = path;
    temp += ".part";
    // The format has to be named: Qt would otherwise choose it by the file's ending, which is
    // .part here.
    if (!image.save(QString::fromStdString(temp.string()), "PNG")) {
        error = "cannot write " + temp.string();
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

struct MovieResult {
    Geometry g;
    // Stays 0 for a movie rendered without masks, and clipEntry then leaves both mask keys out.
    int maskCount = 0;
    std::string masks;
};

// Renders frames [first, last] of a clip into a movie, measuring hit masks on the way.
bool renderMovie(const ClipSpec& c, const Geometry& g, const fs::path& path, int first, int last, const PartMask& parts,
                 bool masks, const Palette& palette, MovieResult& out, std::string& error) {
    // One pair of pictures serves all frames. Nothing here clears them between frames, so
    // renderFrame has to leave a complete new picture in image each time.
    QImage image(g.width, g.height, QImage::Format_ARGB32_Premultiplied);
    QImage scratch(g.width, g.height, QImage::Format_ARGB32_Premultiplied);
    MovieWriter writer;
    if (!writer.open(path, g.width, g.height, c.fps, &palette, error)) return false;
    MaskBuilder maskBuilder(g.width, g.height);
    for (int f = first; f <= last; ++f) {
        renderFrame(c, f, g, image, scratch, parts);
        if (masks) {
            // Masks follow the picture as shown, which for a left-facing movie is the
            // unmirrored drawing.
            maskBuilder.add(image);
            // Counts from the movie's first frame, not from the clip's frame 0: with first = 10
            // and a stride of 4, groups close after frames 13 and 17.
            if ((f - first + 1) % kMaskStride == 0) maskBuilder.endGroup();
        }
        const bool ok = c.nativeFacingLeft ? writer.add(image.mirrored(true, false), error) : writer.add(image, error);
        if (!ok) return false;
    }
    if (!writer.finish(error)) return false;
    // The result is filled in only once the movie is finished, so a failed one leaves it at its
    // defaults.
    out.g = g;
    if (masks) {
        // Closes the last group, which is shorter when the number of frames is not a multiple of
        // the stride.
        maskBuilder.endGroup();
        out.maskCount = maskBuilder.count();
        out.masks = maskBuilder.base64();
    }
    return true;
}

// The anchor as the manifest states it for a clip of `lib` (true foot position given).
int manifestAnchor(const Geometry& g, bool nativeFacingLeft, Library lib) {
    // A left-facing movie is stored mirrored, so its anchor is counted from the other side: in a
    // movie 400 pixels wide with ax = 150 it is 250, and 267 for a v5 clip.
    const int trueX = nativeFacingLeft ? g.width - g.ax : g.ax;
    return trueX + (lib == Library::v5 ? kV5AnchorShift : 0);
}

// The clip fields measured on the rig are in rig units; the manifests speak movie pixels.
ojson pixelFields(const nlohmann::json& fields) {
    // Keeps two decimals: at a pixel scale of 2, 1.2345 becomes 246.9, is rounded to 247 and gives
    // 2.47.
    auto px = [](double v) { return std::round(v * kPixelScale * 100) / 100; };
    auto pxArray = [&](const nlohmann::json& a) {
        ojson out = ojson::array();
        for (const auto& v : a) out.push_back(px(v.get<double>()));
        return out;
    };
    ojson out;
    for (const auto& [k, v] : fields.items()) {
        // Lengths are recognised by their key alone. Inside "walk" and "footTrack" only the keys
        // named here are scaled, and the rest, such as frame numbers, is copied.
        if (k == "walk") {
            ojson w;
            for (const auto& [wk, wv] : v.items()) {
                if (wk == "dx" || wk == "screenX") w[wk] = pxArray(wv);
                else if (wk == "cyclePx") w[wk] = px(wv.get<double>());
                else w[wk] = wv;
            }
            out[k] = w;
        } else if (k == "footTrack") {
            ojson t;
            for (const auto& [tk, tv] : v.items()) t[tk] = (tk == "dx" || tk == "dy") ? pxArray(tv) : ojson(tv);
            out[k] = t;
        } else if (k == "fullEndOffsetX" || k == "fullEndOffsetY" || k == "holdBottomBelowFoot" ||
                   k == "takeoffFootOffsetX" || k == "landContactOffsetX" || k == "settleStartOffsetX") {
            out[k] = px(v.get<double>());
        } else {
            // Any other key passes unchanged, so a new field that holds a length must be added to
            // the list above or it reaches the manifest in rig units.
            out[k] = v;
        }
    }
    return out;
}

// Builds one clip's manifest entry from its specification and from what rendering measured. The
// keys keep the order in which they are set here.
ojson clipEntry(const ClipSpec& c, const MovieResult& m) {
    ojson e;
    e["id"] = c.id;
    e["file"] = c.file;
    e["frames"] = c.frames;
    e["fps"] = c.fps;
    e["width"] = m.g.width;
    e["height"] = m.g.height;
    e["anchorX"] = manifestAnchor(m.g, c.nativeFacingLeft, c.library);
    e["footY"] = m.g.ay;
    e["nativeFacingLeft"] = c.nativeFacingLeft;
    const ojson fields = pixelFields(c.fields);
    // Runs after the fixed keys, so a clip field of the same name replaces the value set above.
    for (const auto& [k, v] : fields.items()) e[k] = v;
    if (m.maskCount > 0) {
        e["maskCount"] = m.maskCount;
        e["masks"] = m.masks;
    }
    return e;
}

// ---------------------------------------------------------------- stills

struct Still {
    std::string name;
    Pose pose;
    double heightOfPet;  // the still table's height in pet sizes
    // Names of the blink overlays, each with the pose it is drawn from; empty for a still that
    // does not blink.
    std::vector<std::pair<std::string, Pose>> blinks;
};

// Renders a pose with its feet on the bottom edge, centred on the foot anchor, on a
// canvas tall enough that the still table's height shows it at the clips' scale.
struct StillCanvas {
    // Stays blank, because renderStill draws on a copy. A still and its blink poses thus get the
    // same size and anchor.
    QImage image;
    // The foot anchor in the picture's pixels, where the rig's origin is placed.
    int ax = 0;
    int ay = 0;
};

// A trial render that finds which pixels the pose really covers. The returned box, ax and ay are
// all in pixels of big, so they can be compared directly.
QRect poseAlphaBox(const Pose& p, int& ax, int& ay, QImage& big) {
    const QRectF b = CatRig::bounds(p);
    const Geometry g = geometryFor(b);
    big = QImage(g.width, g.height, QImage::Format_ARGB32_Premultiplied);
    QImage scratch(g.width, g.height, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::transparent);
    CatRig::render(big, scratch, toPixels(g), p);
    ax = g.ax;
    ay = g.ay;
    return alphaBox(big);
}

// Chooses the canvas from a trial render of the pose; the picture itself is drawn later by
// renderStill.
StillCanvas stillCanvas(const Pose& p, double heightOfPet, double sitHeight) {
    int ax = 0, ay = 0;
    QImage big;
    const QRect box = poseAlphaBox(p, ax, ay, big);
    // The wider side decides for both, which keeps the anchor in the middle. With ax = 120 and a
    // box from 20 to 179 the sides are 100 and 60, so the canvas is 200 pixels wide with 40 empty
    // columns on the right.
    const int half = std::max(ax - box.left(), box.right() + 1 - ax);
    // The picture stands on the paws' outline: whisker tips of a lowered head that reach
    // below the floor are left out.
    const int belowFloor = std::min(box.bottom() + 1 - ay, int(std::ceil(kOutline * kPixelScale)));
    // The height at which the still shows the cat as large as the clips do: a sit height of 300, a
    // table height of 0.8 and a display ratio of 1 give 240.
    const int wanted = int(std::lround(sitHeight * heightOfPet / kSitDisplayRatio));
    // The first value is the drawing's own height down to the cut below the floor. Taking the
    // larger one keeps a tall pose whole; spare rows end up above the cat.
    const int height = std::max(ay + belowFloor - box.top(), wanted);
    StillCanvas sc;
    sc.image = QImage(2 * half, height, QImage::Format_ARGB32_Premultiplied);
    sc.image.fill(Qt::transparent);
    sc.ax = half;
    // Counted from the bottom edge. For a pose that ends above the floor belowFloor is negative:
    // at -10 the anchor lies 10 pixels below the canvas, and the drawing's lowest row still meets
    // the bottom edge.
    sc.ay = height - belowFloor;
    return sc;
}

// Draws a pose at the clips' pixel scale with the rig's origin on the canvas's anchor. What falls
// outside the canvas is cut off.
QImage renderStill(const Pose& p, const StillCanvas& sc) {
    QImage img = sc.image.copy();
    QImage scratch(img.size(), QImage::Format_ARGB32_Premultiplied);
    QTransform t;
    t.translate(sc.ax, sc.ay);
    t.scale(kPixelScale, kPixelScale);
    CatRig::render(img, scratch, t, p);
    return img;
}

// The blink overlay: only the pixels where the blinking face differs from the base.
QImage overlay(const QImage& base, const QImage& blinkImage) {
    // Both pictures must have the same size, since base's size bounds the loops that read both.
    // The caller ensures it by drawing them on one StillCanvas.
    QImage out(base.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    for (int y = 0; y < base.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(base.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(blinkImage.constScanLine(y));
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < base.width(); ++x) {
            const int d = std::abs(qRed(a[x]) - qRed(b[x])) + std::abs(qGreen(a[x]) - qGreen(b[x])) +
                          std::abs(qBlue(a[x]) - qBlue(b[x])) + std::abs(qAlpha(a[x]) - qAlpha(b[x]));
            // The four channel differences are added up, so a step of 1 in three channels still
            // counts as equal and a sum of 4 does not. This keeps rounding noise out of the
            // overlay.
            if (d > 3) o[x] = b[x];
        }
    }
    return out;
}

// The table of stills. The number is the height in pet sizes that stillCanvas turns into pixels.
std::vector<Still> stills() {
    auto blinkSet = [](const std::string& stem, const Pose& p) {
        Pose half = p, closed = p, open = p;
        // The blink poses are shares of the pose's own eye opening: from 1 they get 0.45, 0 and
        // 0.82. Even the "Open" pose differs from the base, so its overlay is a step of the blink
        // as well.
        half.eyeOpen = p.eyeOpen * 0.45;
        closed.eyeOpen = 0;
        open.eyeOpen = p.eyeOpen * 0.82;
        return std::vector<std::pair<std::string, Pose>>{
            {stem + "Half", half}, {stem + "Closed", closed}, {stem + "Open", open}};
    };
    const Pose sit = hub::sit();
    Pose loaf = hub::loaf();
    // Set before blinkSet takes its shares of it, so the base still and the overlays start from
    // fully open eyes.
    loaf.eyeOpen = 1;
    const Pose stand = hub::standR();
    return {
        {"Diz77V4ArtSit", sit, 0.98, blinkSet("Diz77V4ArtSitBlink", sit)},
        {"Diz77V5ArtSit", sit, 0.98, blinkSet("Diz77V5ArtSitBlink", sit)},
        {"Diz77V4ArtLoaf", loaf, 0.8, blinkSet("Diz77V4ArtLoafBlink", loaf)},
        {"Diz77V4ArtStand", stand, 0.78, blinkSet("Diz77V4ArtStandBlink", stand)},
        {"Diz77V4ArtMaster", hub::happyFace(sit), 0.98, {}},
        {"Diz77V4ArtCurlSleep", hub::curl(), 0.55, {}},
        {"Diz77ArtScruff", hub::scruffHeld(), 1.12, {}},
    };
}

// ---------------------------------------------------------------- the bundle

struct Job {
    // Points into the clip lists of writeBundle, which must neither change nor go away while jobs
    // exist.
    const ClipSpec* clip;
    MovieResult result;
    bool ok = false;
};

// Adds up the named files only, not whatever else lies in the folder. A file whose size cannot be
// read counts as 0.
uintmax_t folderBytes(const fs::path& dir, const std::vector<std::string>& names) {
    uintmax_t total = 0;
    for (const auto& n : names) {
        std::error_code ec;
        const auto s = fs::file_size(dir / n, ec);
        if (!ec) total += s;
    }
    return total;
}

}  // namespace

// Returns 0 when the whole bundle is written and 1 on the first stage that fails. The tasks hold
// references to this function's locals, so whatever they use has to be declared before runParallel
// and live past it.
int writeBundle(const BundleOptions& opt) {
    const auto started = std::chrono::steady_clock::now();
    std::error_code ec;
    fs::create_directories(opt.out, ec);
    // The error code is tested rather than the return value, which is also false when the folder
    // already exists.
    if (ec) {
        std::fprintf(stderr, "artgen: cannot create %s: %s\n", opt.out.c_str(), ec.message().c_str());
        return 1;
    }
    const double sitHeightPx = measureSitHeight();
    Scale scale;
    // The clips are built in rig units: 300 pixels at a pixel scale of 2 make a sit height of 150.
    scale.sitHeight = sitHeightPx / kPixelScale;
    scale.pixel = kPixelScale;
    const std::vector<ClipSpec> clips = mainClips(scale);
    const TypingBundle typing = typingBundle(scale);
    Errors errors;
    std::vector<std::string> written;
    std::mutex writtenMutex;
    // Called by tasks, hence the lock. It is called only after a file stands under its final name,
    // so the list can be used for the closing count and size.
    auto noteWritten = [&](const std::string& name) {
        std::lock_guard lock(writtenMutex);
        written.push_back(name);
    };

    // One palette for every movie, taken from key frames of all the clips.
    const Palette palette = [&] {
        std::vector<const ClipSpec*> all;
        for (const auto& c : clips) all.push_back(&c);
        for (const auto& c : typing.clips) all.push_back(&c);
        std::vector<std::pair<const ClipSpec*, int>> picks;
        for (const ClipSpec* c : all) {
            std::vector<int> frames = c->sheetFrames;
            // Adds six frames spread from first to last: a clip of 61 frames gives 0, 12, 24, 36,
            // 48 and 60. A clip of 3 gives 0, 0, 0, 1, 1 and 2; repeats are kept and are sampled
            // again.
            for (int i = 0; i < 6; ++i) frames.push_back(i * (c->frames - 1) / 5);
            for (int f : frames) picks.emplace_back(c, f);
        }
        // Sized beforehand so that each task fills its own slot without a lock and the palette
        // sees the samples in the same order whatever the threads do.
        std::vector<QImage> samples(picks.size());
        std::vector<std::function<void()>> sampleTasks;
        for (size_t i = 0; i < picks.size(); ++i)
            sampleTasks.push_back([&, i] {
                const auto [c, f] = picks[i];
                // Fits the canvas to this one frame. An empty rectangle leaves the union as it is,
                // so clips without extra bounds need no case of their own.
                const Geometry g = geometryFor(CatRig::bounds(c->pose(f)) | (c->extraBounds ? c->extraBounds(f) : QRectF()));
                QImage img(g.width, g.height, QImage::Format_ARGB32_Premultiplied);
                QImage scratch(g.width, g.height, QImage::Format_ARGB32_Premultiplied);
                renderFrame(*c, f, g, img, scratch);
                samples[i] = std::move(img);
            });
        // The palette is built on the next line, so all samples have to be finished when this
        // returns.
        runParallel(sampleTasks, opt.jobs);
        return Palette::build(samples);
    }();

    std::vector<Job> jobs;
    for (const auto& c : clips) jobs.push_back({&c, {}, false});
    for (const auto& c : typing.clips) jobs.push_back({&c, {}, false});
    // Longest clips first keeps the threads busy to the end.
    std::vector<size_t> order(jobs.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorts indexes, not the jobs: the manifests later list the jobs in their original order, and
    // only the starting order changes.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return jobs[a].clip->frames > jobs[b].clip->frames; });

    std::vector<std::function<void()>> tasks;
    for (size_t i : order)
        tasks.push_back([&, i] {
            // Each task writes only to its own job, so the results need no lock.
            Job& j = jobs[i];
            const ClipSpec& c = *j.clip;
            std::string error;
            const Geometry g = geometryFor(clipBounds(c));
            const std::string name = c.file + ".mov";
            if (renderMovie(c, g, opt.out / name, 0, c.frames - 1, {}, c.masks, palette, j.result, error)) {
                j.ok = true;
                noteWritten(name);
                if (opt.verbose) std::fprintf(stderr, "artgen: %s (%d frames, %dx%d)\n", c.id.c_str(), c.frames, g.width, g.height);
            } else {
                errors.add(c.id + ": " + error);
            }
        });

    // The flow clips (window hang, ledge kick, window climb) at their own reference scale.
    // They are long, so they start right after the longest clip.
    const std::vector<flow::FlowClip> flowClips = flow::clips();
    const double flowPixel = flow::flowPixelScale(sitHeightPx);
    const double welcomePixel = welcome::catPixel(clips, sitHeightPx);
    // One slot per flow clip, filled by its task and read again for the catalog.
    std::vector<flow::FlowGeometry> flowGeometries(flowClips.size());
    std::vector<std::function<void()>> flowTasks;
    for (size_t i = 0; i < flowClips.size(); ++i)
        flowTasks.push_back([&, i] {
            const flow::FlowClip& c = flowClips[i];
            flowGeometries[i] = flow::geometryFor(c, flowPixel);
            const std::string name = c.file + ".mov";
            std::string error;
            if (flow::writeMovie(c, flowGeometries[i], opt.out / name, palette, error)) {
                noteWritten(name);
                if (opt.verbose)
                    std::fprintf(stderr, "artgen: %s (%d frames, %dx%d)\n", c.id.c_str(), c.frames, flowGeometries[i].width,
                                 flowGeometries[i].height);
            } else {
                errors.add(c.id + ": " + error);
            }
            // A flow clip that the welcome also uses is written a second time from the same
            // drawing, with the welcome's geometry and file name. This happens even if the first
            // movie failed.
            for (const welcome::HangFrame& w : welcome::hangFrames()) {
                if (c.id != w.id) continue;
                const std::string welcomeName = std::string(w.file) + ".mov";
                const flow::FlowGeometry g = welcome::geometryFor(c, w, welcomePixel);
                if (flow::writeMovie(c, g, opt.out / welcomeName, palette, error))
                    noteWritten(welcomeName);
                else
                    errors.add(welcomeName + ": " + error);
            }
        });
    // Inserts behind the first task, or at the front when there is none. The next insertion uses
    // the same place, so the final order is longest clip, unboxing movie, flow clips, remaining
    // clips.
    tasks.insert(tasks.begin() + std::ptrdiff_t(std::min<size_t>(1, tasks.size())), flowTasks.begin(), flowTasks.end());
    // The welcome's unboxing movie, opaque, at its own size and with its own palette; long too.
    tasks.insert(tasks.begin() + std::ptrdiff_t(std::min<size_t>(1, tasks.size())), [&] {
        std::string error;
        if (unbox::writeMovie(opt.out / unbox::kFileName, sitHeightPx, error))
            noteWritten(unbox::kFileName);
        else
            errors.add(std::string(unbox::kFileName) + ": " + error);
    });

    // Typing layers of k1: tail and head sequences, body mask, no-tail transitions.
    const Geometry tg = geometryFor(typing.canvas);
    ojson layerSet;
    // One slot per transition, filled by its task and joined in list order afterwards:
    // the manifest must not depend on which task finished first.
    std::vector<ojson> transitionEntries(typing.transitions.size());
    std::mutex layerMutex;
    const ClipSpec* k1 = nullptr;
    for (const auto& c : typing.clips)
        if (c.id == "k1") k1 = &c;
    auto layerMovie = [&](const std::string& name, int frames, const std::function<Pose(int)>& pose, const PartMask& parts,
                          ojson& spec) {
        // The frames are all kept in memory because the common crop is known only after the last
        // one is drawn.
        std::vector<QImage> images;
        QImage scratch(tg.width, tg.height, QImage::Format_ARGB32_Premultiplied);
        QRect box;
        for (int f = 0; f < frames; ++f) {
            QImage img(tg.width, tg.height, QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
            CatRig::render(img, scratch, toPixels(tg), pose(f), parts);
            box |= alphaBox(img);
            images.push_back(std::move(img));
        }
        // One pixel of margin around all drawn pixels, but not beyond the canvas.
        box = box.adjusted(-1, -1, 1, 1) & QRect(0, 0, tg.width, tg.height);
        // Makes the width even, and the next line the height. On a canvas 200 wide, a box from 50
        // to 150 grows from 101 to 102 columns; a box from 99 to 199 has no room and shrinks to
        // 100.
        if (box.width() % 2) box.setWidth(box.width() + (box.right() + 1 < tg.width ? 1 : -1));
        if (box.height() % 2) box.setHeight(box.height() + (box.bottom() + 1 < tg.height ? 1 : -1));
        MovieWriter w;
        std::string error;
        bool ok = w.open(opt.out / name, box.width(), box.height(), 60, &palette, error);
        // The first failure ends the loop and skips finish, so error keeps the text that explains
        // it.
        for (int f = 0; ok && f < frames; ++f) ok = w.add(images[size_t(f)].copy(box), error);
        if (ok) ok = w.finish(error);
        if (!ok) {
            errors.add(name + ": " + error);
            return;
        }
        noteWritten(name);
        std::lock_guard lock(layerMutex);
        // The rectangle tells where the cropped movie belongs on the typing canvas.
        spec = {{"file", name}, {"rect", {box.x(), box.y(), box.width(), box.height()}}, {"frames", frames}, {"fps", 60}};
    };
    ojson tailSpec, headSpec;
    tasks.push_back([&] {
        // The three flags stand for tail, body and head, in this order.
        PartMask onlyTail{true, false, false};
        layerMovie("riz77i_k1_tail.mov", typing.tailFrames, typing.tailPose, onlyTail, tailSpec);
    });
    tasks.push_back([&] {
        PartMask onlyHead{false, false, true};
        layerMovie("riz77i_k1_head.mov", typing.headFrames, typing.headPose, onlyHead, headSpec);
    });
    tasks.push_back([&] {
        // The body mask: every pixel of the loop frames that is not tail or head.
        QImage acc(tg.width, tg.height, QImage::Format_ARGB32_Premultiplied);
        acc.fill(Qt::transparent);
        QImage img(tg.width, tg.height, QImage::Format_ARGB32_Premultiplied);
        QImage scratch(tg.width, tg.height, QImage::Format_ARGB32_Premultiplied);
        for (int f = typing.loopFrom; f <= typing.loopTo; ++f) {
            renderFrame(*k1, f, tg, img, scratch, PartMask{false, true, false});
            QPainter p(&acc);
            // In this mode the alphas join as a + b - a * b, so a pixel covered in one frame stays
            // covered, and one that is half covered twice reaches three quarters. The colours do
            // not matter, as only alpha is read afterwards.
            p.setCompositionMode(QPainter::CompositionMode_Lighten);
            p.drawImage(0, 0, img);
        }
        QImage mask(tg.width, tg.height, QImage::Format_ARGB32);
        for (int y = 0; y < tg.height; ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(acc.constScanLine(y));
            auto* m = reinterpret_cast<QRgb*>(mask.scanLine(y));
            // White with the collected alpha. The mask is not premultiplied, so 255 in the colours
            // is valid beside a lower alpha.
            for (int x = 0; x < tg.width; ++x) m[x] = qRgba(255, 255, 255, qAlpha(a[x]));
        }
        std::string error;
        if (writePng(opt.out / "riz77i_k1_bodymask.png", mask, error))
            noteWritten("riz77i_k1_bodymask.png");
        else
            errors.add(error);
    });
    for (size_t ti = 0; ti < typing.transitions.size(); ++ti) {
        tasks.push_back([&, ti] {
            const auto& tr = typing.transitions[ti];
            const ClipSpec* base = nullptr;
            for (const auto& c : typing.clips)
                if (c.id == tr.baseClip) base = &c;
            const std::string name = "riz77i_" + tr.baseClip + "_notail.mov";
            MovieResult r;
            std::string error;
            // Uses the typing canvas instead of the clip's own bounds, so the picture lines up
            // with the separate tail layer. Both ends count: frames 30 to 59 make a movie of 30.
            if (!renderMovie(*base, tg, opt.out / name, tr.from, tr.to, PartMask{false, true, true}, false, palette, r,
                             error)) {
                errors.add(name + ": " + error);
                return;
            }
            noteWritten(name);
            transitionEntries[ti] = {{"id", tr.baseClip + ".notail"}, {"baseClipId", tr.baseClip}, {"file", name},
                                     {"sourceFrom", tr.from},          {"sourceTo", tr.to},        {"frames", tr.to - tr.from + 1},
                                     {"fps", 60}};
        });
    }
    // Props picture: keyboard and mouse on the typing canvas.
    tasks.push_back([&] {
        QImage img(tg.width, tg.height, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            // The block ends the painter before the picture is saved.
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            p.setTransform(toPixels(tg));
            typing.props(p);
        }
        std::string error;
        if (writePng(opt.out / "riz77i_props.png", img, error))
            noteWritten("riz77i_props.png");
        else
            errors.add(error);
    });
    // The cat tree the desktop stands the cat on.
    tasks.push_back([&] {
        const std::string name = std::string(tree::kStillName) + ".png";
        std::string error;
        if (writePng(opt.out / name, tree::render(sitHeightPx), error))
            noteWritten(name);
        else
            errors.add(error);
    });
    // The desktop furniture, every picture the prop catalog names, outlined like the cat.
    const furniture::PictureList furniturePictures = furniture::pictures();
    // Does not stop the other work, but the run will end with 1 and without new manifests.
    for (const auto& name : furniturePictures.missing) errors.add("no drawing for the furniture picture " + name);
    // The cat's outline width in points, so furniture and cat get lines of equal weight.
    const double furnitureOutlinePt = kOutline * tree::pointsPerRigUnit(sitHeightPx);
    for (const furniture::Picture& picture : furniturePictures.pictures) {
        // Refers to the picture in furniturePictures, which must therefore stay alive until the
        // tasks have run.
        tasks.push_back([&] {
            const std::string name = picture.assetName + ".png";
            std::string error;
            if (writePng(opt.out / name, furniture::render(picture, furnitureOutlinePt), error))
                noteWritten(name);
            else
                errors.add(error);
        });
    }
    // The furniture's definition files, one folder per built-in prop.
    tasks.push_back([&] {
        for (const auto& definition : furniture::definitions()) {
            const std::string name = "Props/" + definition.id + "/prop.json";
            std::error_code ec;
            // The folder has to exist first, because writeText creates only the file.
            fs::create_directories(opt.out / "Props" / definition.id, ec);
            std::string error;
            if (!ec && writeText(opt.out / name, definition.toJson().dump(2) + "\n", error))
                noteWritten(name);
            else
                errors.add(ec ? "cannot make the folder of " + name + ": " + ec.message() : error);
        }
    });
    // The welcome's sealed box and the custom-pet card's samples, and the festivals' decor,
    // teasers and lily, drawn like the furniture.
    std::vector<furniture::Picture> seasonalPictures = onboarding::pictures();
    for (auto& picture : festival::pictures()) seasonalPictures.push_back(std::move(picture));
    for (const furniture::Picture& picture : seasonalPictures) {
        tasks.push_back([&, picture] {
            const std::string name = picture.assetName + ".png";
            std::string error;
            if (writePng(opt.out / name, furniture::render(picture, furnitureOutlinePt), error))
                noteWritten(name);
            else
                errors.add(error);
        });
    }
    // The application's icon, the pictures of its tiles and the paper texture.
    for (const appicons::Picture& picture : appicons::pictures()) {
        // Copies the picture into the task: the list is a temporary that is gone when the loop
        // ends, long before the task runs.
        tasks.push_back([&, picture] {
            const std::string name = picture.name + ".png";
            std::string error;
            if (writePng(opt.out / name, picture.draw(), error))
                noteWritten(name);
            else
                errors.add(error);
        });
    }
    // The settings page's device row: the devices, the desk on the laptop's screen, the cats.
    for (const settings::Picture& picture : settings::pictures()) {
        tasks.push_back([&, picture] {
            const std::string name = picture.name + ".png";
            std::string error;
            if (writePng(opt.out / name, picture.draw(), error))
                noteWritten(name);
            else
                errors.add(error);
        });
    }
    // Stills and blink overlays.
    for (const Still& s : stills()) {
        // Copied for the same reason, as stills() returns a temporary list.
        tasks.push_back([&, s] {
            // Measured once from the base pose and used for the blinks too, so an overlay fits its
            // still pixel by pixel.
            const StillCanvas sc = stillCanvas(s.pose, s.heightOfPet, sitHeightPx);
            const QImage base = renderStill(s.pose, sc);
            std::string error;
            if (writePng(opt.out / (s.name + ".png"), base, error))
                noteWritten(s.name + ".png");
            else
                errors.add(error);
            for (const auto& [name, pose] : s.blinks) {
                if (writePng(opt.out / (name + ".png"), overlay(base, renderStill(pose, sc)), error))
                    noteWritten(name + ".png");
                else
                    errors.add(error);
            }
        });
    }

    // The stretch window's follow frames: still pictures on the movies' palette.
    follow::addTasks(tasks, opt.out, palette, noteWritten, [&](const std::string& e) { errors.add(e); });

    // From here on no task is running, so the shared lists and slots are read without locks.
    runParallel(tasks, opt.jobs);
    // One failed file is enough to stop before the manifests. Finished pictures and movies stay in
    // the folder, and so do manifests from an earlier run.
    if (!errors.list().empty()) {
        for (const auto& e : errors.list()) std::fprintf(stderr, "artgen: %s\n", e.c_str());
        return 1;
    }

    // Manifests.
    std::map<std::string, const Job*> byID;
    for (const auto& j : jobs) byID[j.clip->id] = &j;
    ojson mainFile = {{"sitHeight", sitHeightPx}, {"sitDisplayRatio", kSitDisplayRatio},
                      {"maskGrid", kMaskGrid},        {"maskStride", kMaskStride},
                      {"clips", ojson::array()}};
    ojson v5File = {{"sitHeight", sitHeightPx}, {"maskGrid", kMaskGrid}, {"maskStride", kMaskStride},
                    {"clips", ojson::array()}};
    for (const auto& j : jobs) {
        // Typing clips go into a document of their own further down.
        if (j.clip->library == Library::typing) continue;
        (j.clip->library == Library::v5 ? v5File : mainFile)["clips"].push_back(clipEntry(*j.clip, j.result));
    }
    for (const AliasSpec& a : aliasClips()) {
        // An alias of an unknown clip ends in an exception here, since at does not add missing
        // keys.
        const Job* src = byID.at(a.of);
        ojson e = clipEntry(*src->clip, src->result);
        e["id"] = a.id;
        // Worked out again because the shift depends on the alias's library, not the source's: a
        // v5 clip with anchor 267 appears in another library with 250.
        e["anchorX"] = manifestAnchor(src->result.g, src->clip->nativeFacingLeft, a.library);
        // The hubs belong to the source clip. They are removed before the overrides are applied,
        // so an alias has them only if it states its own.
        e.erase("startHub");
        e.erase("endHub");
        for (const auto& [k, v] : a.overrides.items()) e[k] = v;
        mainFile["clips"].push_back(e);
    }

    ojson typingFile = {{"sitHeight", sitHeightPx},
                        {"referenceSitHeight", sitHeightPx},
                        {"scaleToRaz77", 1.0},
                        {"props",
                         {{"file", "riz77i_props.png"},
                          {"width", tg.width},
                          {"height", tg.height},
                          {"anchorX", tg.ax},
                          {"footY", tg.ay}}},
                        {"clips", ojson::array()}};
    for (const auto& j : jobs) {
        if (j.clip->library != Library::typing) continue;
        ojson e = clipEntry(*j.clip, j.result);
        typingFile["clips"].push_back(e);
    }
    ojson headSegments = ojson::object();
    // Frame numbers are inclusive: 60 neutral frames run from 0 to 59. The other segments follow
    // in the same movie with their own ranges.
    headSegments["neutral"] = {{"from", 0}, {"to", typing.headNeutralFrames - 1}, {"activeStart", 0},
                               {"activeEnd", typing.headNeutralFrames - 1}};
    for (const auto& s : typing.headSegments)
        headSegments[s.name] = {{"from", s.from},           {"to", s.to},           {"activeStart", s.activeStart},
                                {"activeEnd", s.activeEnd}, {"peakFrame", s.peak}};
    // Added only now because layerMovie assigns the whole specification when its movie is done,
    // which would wipe out keys set earlier.
    headSpec["neutralFrame"] = 0;
    headSpec["neutralCount"] = typing.headNeutralFrames;
    headSpec["p2NeutralFrame"] = 0;
    headSpec["hasP2Acting"] = false;
    headSpec["segments"] = headSegments;
    tailSpec["wrapFrame"] = 0;
    layerSet = {{"id", "k1"},
                {"set", "original"},
                {"loopFrom", typing.loopFrom},
                {"loopTo", typing.loopTo},
                {"canvasWidth", tg.width},
                {"canvasHeight", tg.height},
                {"bodyMaskFile", "riz77i_k1_bodymask.png"},
                {"tail", tailSpec},
                {"head", headSpec}};
    ojson transitions = ojson::object();
    // Goes through the slots in list order, so the manifest is the same whichever task finished
    // first.
    for (size_t ti = 0; ti < typing.transitions.size(); ++ti)
        if (!transitionEntries[ti].is_null()) transitions[typing.transitions[ti].baseClip] = transitionEntries[ti];
    ojson layersFile = {{"transitions", transitions}, {"sets", ojson::array({layerSet})}};

    ojson flowFile = {{"clips", ojson::array()}};
    const double flowPetWidth = flow::sitWidthPx(flowPixel);
    for (size_t i = 0; i < flowClips.size(); ++i)
        flowFile["clips"].push_back(flow::catalogEntry(flowClips[i], flowGeometries[i], flowPetWidth));

    // Collects the complaints about all five documents, so one run shows them together. Nothing is
    // written while any remain.
    std::vector<std::string> problems;
    auto check = [&](const std::string& file, std::vector<std::string> errs) {
        for (auto& e : errs) problems.push_back(file + ": " + e);
    };
    // The checks receive the output folder too, so they have to come after the tasks that fill it.
    check("raz77_clips.json", validateClipManifest(mainFile, opt.out, ClipFile::main));
    check("raz77v5_clips.json", validateClipManifest(v5File, opt.out, ClipFile::v5));
    check("riz77i_typing_clips.json", validateTypingManifest(typingFile, opt.out));
    check("riz77i_typing_layers.json", validateLayersManifest(layersFile, opt.out));
    check(flow::kCatalogName, flow::validateCatalog(flowFile, opt.out));
    if (!problems.empty()) {
        for (const auto& p : problems) std::fprintf(stderr, "artgen: %s\n", p.c_str());
        return 1;
    }
    std::string error;
    const std::pair<const char*, const ojson*> files[] = {{"raz77_clips.json", &mainFile},
                                                          {"raz77v5_clips.json", &v5File},
                                                          {"riz77i_typing_clips.json", &typingFile},
                                                          {"riz77i_typing_layers.json", &layersFile},
                                                          {flow::kCatalogName, &flowFile}};
    // Written last and one by one. If one fails, those before it are already in place and the
    // later ones are not replaced.
    for (const auto& [name, doc] : files) {
        if (!writeText(opt.out / name, doc->dump(1) + "\n", error)) {
            std::fprintf(stderr, "artgen: %s\n", error.c_str());
            return 1;
        }
        // No lock is needed any more. The manifests join the list so that the closing line counts
        // them and their size.
        written.push_back(name);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr, "artgen: %zu files, %.1f MB, %.1f s, sit height %.0f px\n", written.size(),
                 double(folderBytes(opt.out, written)) / (1024.0 * 1024.0), seconds, sitHeightPx);
    return 0;
}

}  // namespace artgen
