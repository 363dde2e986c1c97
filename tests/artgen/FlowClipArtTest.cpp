// The flow clips read back the way the desktop reads them: the catalog through its own
// loader, every movie through the FFmpeg backend. The drawing is checked where the desktop
// relies on it: the hang loop closes, the paws are on the edge line the movie is aligned by,
// the hang clips hand over to each other, and the climb ends in the sitting pose the pet's own
// clips show, at the flow movies' reference scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "clips/Diz77ClipManifest.hpp"
#include "linux/FfmpegMovieFile.hpp"
#include "platform/ResourceFolder.hpp"
#include "support/BuildTree.hpp"
#include "windows/MacFlowClipCatalog.hpp"

namespace nappaw {
namespace {

namespace fs = std::filesystem;

const fs::path kFlowBundle{testsupport::inBuildTree(LUMARO_ART_BUNDLE_IN_TREE)};
// Alpha above this counts as the cat, as the hit tests count it.
constexpr int kFlowSolidAlpha = 17;
// Newer clips are drawn this many library pixels right of their stated anchor.
constexpr double kNewerClipAnchorShift = 17;

const MacFlowClipCatalog& flowCatalog() {
    static const DirectoryResourceFolder folder(kFlowBundle);
    static const MacFlowClipCatalog catalog = MacFlowClipCatalog::load(folder);
    return catalog;
}

const MacFlowClipCatalog::Clip& flowClip(std::string_view id) {
    const MacFlowClipCatalog::Clip* clip = flowCatalog().firstClip(id);
    if (clip == nullptr) throw std::runtime_error("no flow clip " + std::string(id));
    return *clip;
}

// Frames [first, last] of a flow clip's movie.
std::vector<LayerImage> flowFrames(const MacFlowClipCatalog::Clip& clip, int first, int last) {
    std::vector<LayerImage> frames;
    const auto url = flowCatalog().movieURL(clip);
    if (!url) return frames;
    auto movie = FfmpegMovieFile::open(*url);
    if (!movie) return frames;
    for (int f = first; f <= last; ++f) {
        auto image = (*movie)->decodeFrame(f, {});
        if (!image) return {};
        frames.push_back(*image);
    }
    return frames;
}

LayerImage flowFrame(const MacFlowClipCatalog::Clip& clip, int frame) {
    auto frames = flowFrames(clip, frame, frame);
    return frames.empty() ? LayerImage{} : frames.front();
}

// Mean over the pixels of the largest per-channel difference between two frames of one movie.
double meanFrameChange(const LayerImage& a, const LayerImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const BgraPixel p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::max({std::abs(p.b - q.b), std::abs(p.g - q.g), std::abs(p.r - q.r), std::abs(p.a - q.a)});
        }
    return sum / std::max(1, a.width() * a.height());
}

// The movie's columns are centred on the cat: its anchor is the middle column.
int anchorColumn(const MacFlowClipCatalog::Clip& clip) { return int(clip.width / 2); }
int edgeRow(const MacFlowClipCatalog::Clip& clip) { return int(std::lround(clip.edgeYInCrop())); }

BgraPixel pixelOrClear(const LayerImage& image, int x, int y) {
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return {};
    return image.pixel(x, y);
}

// Share of the visible pixels that differ by more than antialiasing noise when two frames
// are laid anchor on anchor, edge on edge.
double alignedMismatch(const LayerImage& a, int ax, int ay, const LayerImage& b, int bx, int by) {
    int visible = 0, differing = 0;
    const int left = -std::max(ax, bx), right = std::max(a.width() - ax, b.width() - bx);
    const int top = -std::max(ay, by), bottom = std::max(a.height() - ay, b.height() - by);
    for (int v = top; v < bottom; ++v)
        for (int u = left; u < right; ++u) {
            const BgraPixel p = pixelOrClear(a, ax + u, ay + v), q = pixelOrClear(b, bx + u, by + v);
            if (p.a == 0 && q.a == 0) continue;
            ++visible;
            if (std::max({std::abs(p.b - q.b), std::abs(p.g - q.g), std::abs(p.r - q.r), std::abs(p.a - q.a)}) > 24)
                ++differing;
        }
    return visible ? double(differing) / visible : 1.0;
}

struct SolidRows {
    int top = -1;
    int bottom = -1;
};

SolidRows solidRows(const LayerImage& image) {
    SolidRows rows;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y).a > kFlowSolidAlpha) {
                if (rows.top < 0) rows.top = y;
                rows.bottom = y;
                break;
            }
    return rows;
}

// Separate stretches of the cat along one row.
int solidRuns(const LayerImage& image, int y) {
    int runs = 0;
    bool inside = false;
    for (int x = 0; x < image.width(); ++x) {
        const bool solid = image.pixel(x, y).a > kFlowSolidAlpha;
        if (solid && !inside) ++runs;
        inside = solid;
    }
    return runs;
}

TEST(FlowClipArt, theCatalogLoadsAndEveryMovieOpensAsDeclared) {
    const DirectoryResourceFolder folder(kFlowBundle);
    const auto read = MacFlowClipCatalog::read(folder);
    ASSERT_TRUE(read.has_value()) << describe(read.error().error) << ": " << read.error().reason;
    std::vector<std::string> ids;
    for (const auto& clip : read->clips()) ids.push_back(clip.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"31-ledge-hang-kick", "32-window-hang", "33-window-climb-up"}));
    EXPECT_TRUE(hasWindowHangFlowClip(*read));
    for (const auto& clip : read->clips()) {
        const auto url = read->movieURL(clip);
        ASSERT_TRUE(url.has_value()) << clip.id;
        auto movie = FfmpegMovieFile::open(*url);
        ASSERT_TRUE(movie.has_value()) << clip.id << ": " << describe(movie.error());
        const MovieInfo& info = (*movie)->info();
        EXPECT_EQ(info.frameCount, clip.frames) << clip.id;
        EXPECT_DOUBLE_EQ(info.frameRate.perSecond(), clip.fps) << clip.id;
        EXPECT_EQ(info.size, (MoviePixelSize{int(clip.width), int(clip.height)})) << clip.id;
        EXPECT_DOUBLE_EQ(clip.durationSeconds, double(clip.frames) / clip.fps) << clip.id;
        auto last = (*movie)->decodeFrame(int(clip.frames) - 1, {});
        ASSERT_TRUE(last.has_value()) << clip.id;
        EXPECT_EQ(last->width(), clip.width) << clip.id;
        // The desktop scales each window clip by its fixed reference height and lays the
        // edge row on the window's top.
        EXPECT_EQ(clip.petReferenceHeight, MacFlowClipCatalog::referenceHeight(clip.id)) << clip.id;
        ASSERT_TRUE(clip.barTopYInCrop.has_value()) << clip.id;
        EXPECT_EQ(clip.footYInCrop, *clip.barTopYInCrop) << clip.id;
        EXPECT_GT(*clip.barTopYInCrop, 0) << clip.id;
        EXPECT_LT(*clip.barTopYInCrop, clip.height) << clip.id;
        EXPECT_EQ(clip.width % 2, 0) << clip.id << ": the anchor column must be the exact centre";
    }
    // The climb's timing is clamped to this; a longer movie would be cut before the cat sits.
    EXPECT_LE(flowClip("33-window-climb-up").durationSeconds, 3.88);
}

TEST(FlowClipArt, theHangLoopsWithoutAJumpOrAHeldFrame) {
    const auto& clip = flowClip("32-window-hang");
    const auto frames = flowFrames(clip, 0, int(clip.frames) - 1);
    ASSERT_EQ(frames.size(), size_t(clip.frames));
    std::vector<double> steps;
    for (size_t i = 0; i + 1 < frames.size(); ++i) steps.push_back(meanFrameChange(frames[i], frames[i + 1]));
    const double closing = meanFrameChange(frames.back(), frames.front());
    std::vector<double> sorted = steps;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    EXPECT_GT(median, 0) << "the hang does not move";
    // From the last frame to the first is one more step of the motion: not a jump, and not
    // the first frame again (which would hold it for two frames).
    EXPECT_LE(closing, 2 * median);
    EXPECT_GE(closing, 0.3 * median);
}

enum class EdgeContact { hanging, sitting };

struct EdgeContactCase {
    const char* clipID;
    int first;  // frames first..last; negative counts from the end (-1 is the last frame)
    int last;
    EdgeContact contact;
};

void PrintTo(const EdgeContactCase& c, std::ostream* os) {
    *os << c.clipID << " frames " << c.first << ".." << c.last;
}

class FlowPawsOnTheEdge : public ::testing::TestWithParam<EdgeContactCase> {};

TEST_P(FlowPawsOnTheEdge, atTheEdgeRow) {
    const EdgeContactCase& c = GetParam();
    const auto& clip = flowClip(c.clipID);
    auto frameIndex = [&](int i) { return i < 0 ? int(clip.frames) + i : i; };
    const int first = frameIndex(c.first), last = frameIndex(c.last);
    const auto frames = flowFrames(clip, first, last);
    ASSERT_EQ(frames.size(), size_t(last - first + 1));
    const int edge = edgeRow(clip);
    for (size_t i = 0; i < frames.size(); ++i) {
        const SolidRows rows = solidRows(frames[i]);
        const int frame = first + int(i);
        switch (c.contact) {
        case EdgeContact::hanging:
            // Only the paw tips curl over the edge, a few pixels; both front paws cross it.
            EXPECT_GE(rows.top, edge - 10) << "frame " << frame;
            EXPECT_LE(rows.top, edge - 3) << "frame " << frame;
            EXPECT_GE(solidRuns(frames[i], edge), 2) << "frame " << frame;
            EXPECT_GT(rows.bottom, edge + clip.petReferenceHeight / 2) << "frame " << frame << ": the body hangs below";
            break;
        case EdgeContact::sitting:
            // Sitting on the edge: nothing below its row but the outline of the paws and of the
            // tail wrapped round them.
            EXPECT_GE(rows.bottom, edge - 1) << "frame " << frame;
            EXPECT_LE(rows.bottom, edge + 5) << "frame " << frame;
            EXPECT_LT(rows.top, edge - clip.petReferenceHeight / 2) << "frame " << frame;
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FlowClipArt, FlowPawsOnTheEdge,
                         ::testing::Values(EdgeContactCase{"32-window-hang", 0, -1, EdgeContact::hanging},
                                           EdgeContactCase{"31-ledge-hang-kick", 0, 0, EdgeContact::hanging},
                                           EdgeContactCase{"31-ledge-hang-kick", -12, -1, EdgeContact::hanging},
                                           EdgeContactCase{"33-window-climb-up", 0, 0, EdgeContact::hanging},
                                           EdgeContactCase{"33-window-climb-up", -1, -1, EdgeContact::sitting}));

struct HandOverCase {
    const char* fromID;
    int fromFrame;  // negative counts from the end
    const char* toID;
    int toFrame;
};

void PrintTo(const HandOverCase& c, std::ostream* os) {
    *os << c.fromID << "@" << c.fromFrame << " -> " << c.toID << "@" << c.toFrame;
}

class FlowHandOver : public ::testing::TestWithParam<HandOverCase> {};

// Where the desktop switches from one window clip to the next, both show the same hang, laid
// edge on edge and centre on centre.
TEST_P(FlowHandOver, showsTheSameHang) {
    const HandOverCase& c = GetParam();
    const auto& from = flowClip(c.fromID);
    const auto& to = flowClip(c.toID);
    const LayerImage a = flowFrame(from, c.fromFrame < 0 ? int(from.frames) + c.fromFrame : c.fromFrame);
    const LayerImage b = flowFrame(to, c.toFrame);
    ASSERT_GT(a.width(), 0);
    ASSERT_GT(b.width(), 0);
    EXPECT_LT(alignedMismatch(a, anchorColumn(from), edgeRow(from), b, anchorColumn(to), edgeRow(to)), 0.002);
}

INSTANTIATE_TEST_SUITE_P(FlowClipArt, FlowHandOver,
                         ::testing::Values(HandOverCase{"31-ledge-hang-kick", -1, "32-window-hang", 0},
                                           HandOverCase{"32-window-hang", 0, "33-window-climb-up", 0}));

// The climb's last frame against the pet's own sitting hub pose (the first frame of
// "idle.sit.a"), scaled by the flow movies' reference height over the sitting cat's height.
TEST(FlowClipArt, theClimbEndsInTheSittingHubPoseAtTheReferenceScale) {
    const DirectoryResourceFolder folder(kFlowBundle);
    const Diz77ClipManifest manifest = Diz77ClipManifest::load(&folder, "raz77_clips.json", MovieCheck::require);
    const Diz77ClipInfo* sit = manifest.clip("idle.sit.a");
    ASSERT_NE(sit, nullptr);
    auto sitMovie = FfmpegMovieFile::open(sit->url);
    ASSERT_TRUE(sitMovie.has_value());
    const auto sitImage = (*sitMovie)->decodeFrame(0, {});
    ASSERT_TRUE(sitImage.has_value());
    const double sitAnchorX = sit->anchorX - (sit->isV5 ? kNewerClipAnchorShift : 0);
    const double sitFootY = sit->footY;

    const auto& climb = flowClip("33-window-climb-up");
    const LayerImage last = flowFrame(climb, int(climb.frames) - 1);
    ASSERT_GT(last.width(), 0);
    const double k = climb.petReferenceHeight / manifest.sitHeight;  // 254 / 220

    // The sitting cat is the reference height tall.
    const SolidRows rows = solidRows(last);
    EXPECT_NEAR(rows.bottom - rows.top + 1, climb.petReferenceHeight, 2);

    // Bilinear sample of the sitting frame at pixel-centre coordinates.
    auto sample = [&](double x, double y) {
        const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
        const double fx = x - x0, fy = y - y0;
        double out[4] = {};
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) {
                const BgraPixel p = pixelOrClear(*sitImage, x0 + dx, y0 + dy);
                const double w = (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy);
                out[0] += w * p.b;
                out[1] += w * p.g;
                out[2] += w * p.r;
                out[3] += w * p.a;
            }
        return std::array<double, 4>{out[0], out[1], out[2], out[3]};
    };
    // Share of the visible pixels that differ from the scaled sitting pose, the climb's frame
    // shifted by (shiftX, shiftY) pixels.
    auto mismatch = [&](int shiftX, int shiftY) {
        const int ax = anchorColumn(climb), ay = edgeRow(climb);
        int visible = 0, differing = 0;
        for (int y = 0; y < last.height(); ++y)
            for (int x = 0; x < last.width(); ++x) {
                const BgraPixel p = pixelOrClear(last, x + shiftX, y + shiftY);
                const auto r = sample(sitAnchorX + (x + 0.5 - ax) / k - 0.5, sitFootY + (y + 0.5 - ay) / k - 0.5);
                if (p.a == 0 && r[3] < 1) continue;
                ++visible;
                const double d = std::max({std::abs(p.b - r[0]), std::abs(p.g - r[1]), std::abs(p.r - r[2]),
                                           std::abs(p.a - r[3])});
                if (d > 48) ++differing;
            }
        return visible ? double(differing) / visible : 1.0;
    };
    // Resampling leaves a little difference along the outlines.
    constexpr double kTolerance = 0.04;
    EXPECT_LT(mismatch(0, 0), kTolerance);
    // The measure tells poses apart: the same pose a few pixels off already fails it well.
    EXPECT_GT(mismatch(4, 0), 2 * kTolerance);
    EXPECT_GT(mismatch(0, 4), 2 * kTolerance);
}

}  // namespace
}  // namespace nappaw
