// The stretch window's follow frames read back from the generated bundle the way the
// window reads them: found through the resource folder by clip prefix and frame number,
// decoded by the Qt frame reader. Every frame of every clip is there at one size, the
// turning, nodding and tilting clips meet in one neutral picture, their ends lean the way
// their angles say, and the circle closes on itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ResourceFolder.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "stretch/FollowClipMeta.hpp"
#include "stretch/MacFollowFrames.hpp"
#include "stretch/view/QtFollowFrameDecoder.hpp"
#include "support/BuildTree.hpp"

namespace nappaw {
namespace {

namespace fs = std::filesystem;
using Kind = FollowClipMeta::ClipKind;
using Set = FollowClipMeta::ClipSet;

const fs::path kBundle{testsupport::inBuildTree(LUMARO_ART_BUNDLE_IN_TREE)};
constexpr int kFrameWidth = 300;

class FollowFrameArt : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new DirectoryResourceFolder(kBundle);
        loop_ = new ManualRunLoop();
        decoder_ = new QtFollowFrameDecoder(*loop_, 1);
    }
    static void TearDownTestSuite() {
        delete decoder_;
        delete loop_;
        delete folder_;
        frames_.clear();
    }

    static std::optional<fs::path> file(const std::string& prefix, int index) {
        return folder_->find(FollowClipMeta::frameResourceName(prefix, index), kFollowFrameExtension,
                             kFollowFrameFolder);
    }

    // One frame as the window shows it; the empty image when it is missing or unreadable.
    static LayerImage load(Kind kind, Set set, int index) {
        const auto path = file(FollowClipMeta::descriptor(kind, set).resourcePrefix, index);
        return path ? decoder_->decode(*path) : LayerImage{};
    }
    // The same, kept for the other tests (only the few frames they look at).
    static const LayerImage& frame(Kind kind, Set set, int index) {
        auto key = std::make_pair(FollowClipMeta::descriptor(kind, set).resourcePrefix, index);
        auto found = frames_.find(key);
        if (found == frames_.end()) found = frames_.emplace(key, load(kind, set, index)).first;
        return found->second;
    }

private:
    static inline DirectoryResourceFolder* folder_ = nullptr;
    static inline ManualRunLoop* loop_ = nullptr;
    static inline QtFollowFrameDecoder* decoder_ = nullptr;
    static inline std::map<std::pair<std::string, int>, LayerImage> frames_;
};

// ---- measures on a decoded frame (premultiplied pixels, y down)

// The first row holding any of the cat: where the ear tips are.
int topRow(const LayerImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y).a > 128) return y;
    return image.height();
}

// How much lower the left ear tip stands than the right one: the highest point of the
// picture is one tip, the highest point at least `apart` columns away the other.
double earDrop(const LayerImage& image, int apart = 30) {
    std::vector<int> profile(static_cast<std::size_t>(image.width()), image.height());
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y).a > 128) {
                profile[static_cast<std::size_t>(x)] = y;
                break;
            }
    const auto first = std::min_element(profile.begin(), profile.end());
    const int a = static_cast<int>(first - profile.begin());
    int b = -1;
    for (int x = 0; x < image.width(); ++x)
        if (std::abs(x - a) >= apart && (b < 0 || profile[static_cast<std::size_t>(x)] < profile[static_cast<std::size_t>(b)]))
            b = x;
    if (b < 0) return 0;
    const int left = std::min(a, b), right = std::max(a, b);
    return profile[static_cast<std::size_t>(left)] - profile[static_cast<std::size_t>(right)];
}

// Mean column of the white fur in the upper part of the picture: the muzzle, which moves
// with the face when the head turns.
double faceColumn(const LayerImage& image) {
    double sum = 0;
    int count = 0;
    const int rows = image.height() * 45 / 100;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < image.width(); ++x) {
            const BgraPixel p = image.pixel(x, y);
            if (p.a > 250 && p.r > 235 && p.g > 222 && p.b > 200) {
                sum += x;
                ++count;
            }
        }
    return count > 0 ? sum / count : -1;
}

// Mean over the pixels of the largest per-channel difference between two frames.
double meanChange(const LayerImage& a, const LayerImage& b) {
    if (a.width() != b.width() || a.height() != b.height()) return 1e9;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const BgraPixel p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::max({std::abs(p.b - q.b), std::abs(p.g - q.g), std::abs(p.r - q.r), std::abs(p.a - q.a)});
        }
    return sum / std::max(1, a.width() * a.height());
}

bool samePixels(const LayerImage& a, const LayerImage& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return false;
    return true;
}

TEST_F(FollowFrameArt, everyFrameOfEveryClipDecodesAtOneSize) {
    int frames = 0;
    int height = 0;
    for (const auto& d : FollowClipMeta::allDescriptors()) {
        for (int i = 0; i < d.frameCount; ++i) {
            const LayerImage image = load(d.kind, d.set, i);
            ASSERT_FALSE(image.empty()) << FollowClipMeta::frameResourceName(d.resourcePrefix, i) << " is missing or unreadable";
            if (height == 0) height = image.height();
            ASSERT_EQ(image.width(), kFrameWidth) << FollowClipMeta::frameResourceName(d.resourcePrefix, i);
            ASSERT_EQ(image.height(), height) << FollowClipMeta::frameResourceName(d.resourcePrefix, i);
            ++frames;
        }
        // The clip ends where its count says: no stray frame after the last.
        EXPECT_FALSE(file(d.resourcePrefix, d.frameCount).has_value()) << d.resourcePrefix << " has a frame past its count";
    }
    EXPECT_EQ(frames, 786);
    EXPECT_GT(height, 200);
}

TEST_F(FollowFrameArt, turningNoddingAndTiltingShareTheNeutralFrame) {
    for (const Set set : FollowClipMeta::allClipSets) {
        SCOPED_TRACE(std::string(rawValue(set)));
        const int centre = *FollowClipMeta::descriptor(Kind::yaw, set).centerFrame;
        const LayerImage& yaw = frame(Kind::yaw, set, centre);
        ASSERT_FALSE(yaw.empty());
        for (const Kind kind : {Kind::pitch, Kind::roll}) {
            ASSERT_EQ(FollowClipMeta::descriptor(kind, set).centerFrame, centre);
            EXPECT_TRUE(samePixels(frame(kind, set, centre), yaw)) << rawValue(kind) << " differs from yaw at frame " << centre;
        }
        // The frames next to the neutral one already move.
        EXPECT_FALSE(samePixels(frame(Kind::yaw, set, centre + 3), yaw));
    }
    // The two sets are one cat; only the earbuds tell them apart.
    const int centre = FollowClipMeta::kAxisCenterFrame;
    const LayerImage& buds = frame(Kind::yaw, Set::buds, centre);
    const LayerImage& phone = frame(Kind::yaw, Set::phone, centre);
    EXPECT_FALSE(samePixels(buds, phone));
    EXPECT_LT(meanChange(buds, phone), 2.0);
    EXPECT_EQ(topRow(buds), topRow(phone));
}

// What a frame shows, measured against the neutral picture: a turn moves the face sideways,
// a nod the ear tips up or down, a tilt drops one ear below the other.
enum class Measure { face, top, earDrop };

double measure(Measure m, const LayerImage& image) {
    switch (m) {
    case Measure::face: return faceColumn(image);
    case Measure::top: return topRow(image);
    case Measure::earDrop: return earDrop(image);
    }
    return 0;
}

struct Lean {
    const char* what;
    Kind kind;
    int frame;      // negative: counted from the end
    Measure measure;
    int direction;  // −1: left or up on screen (the right ear lower), +1: right or down (the left ear lower)
};

TEST_F(FollowFrameArt, theEndsLeanTheWayTheirAnglesSay) {
    // Frame 0 of each clip is its most negative angle: the head turned left, lowered,
    // tipped to the left; the last frame the opposite. The circle starts chin up and
    // turns towards the right first.
    const Lean table[] = {
        {"turned left", Kind::yaw, 0, Measure::face, -1},
        {"turned right", Kind::yaw, -1, Measure::face, +1},
        {"lowered", Kind::pitch, 0, Measure::top, +1},
        {"raised", Kind::pitch, -1, Measure::top, -1},
        {"tipped left", Kind::roll, 0, Measure::earDrop, +1},
        {"tipped right", Kind::roll, -1, Measure::earDrop, -1},
        {"circle chin up", Kind::circle, 0, Measure::top, -1},
        {"circle right", Kind::circle, FollowClipMeta::kCircleFrameCount / 4, Measure::face, +1},
        {"circle chin down", Kind::circle, FollowClipMeta::kCircleFrameCount / 2, Measure::top, +1},
        {"circle left", Kind::circle, FollowClipMeta::kCircleFrameCount * 3 / 4, Measure::face, -1},
    };
    constexpr double kAtLeast = 6;  // pixels
    for (const Set set : FollowClipMeta::allClipSets) {
        const LayerImage& neutral = frame(Kind::yaw, set, FollowClipMeta::kAxisCenterFrame);
        for (const Lean& lean : table) {
            SCOPED_TRACE(std::string(rawValue(set)) + ", " + lean.what);
            const int count = FollowClipMeta::descriptor(lean.kind, set).frameCount;
            const LayerImage& image = frame(lean.kind, set, lean.frame < 0 ? count + lean.frame : lean.frame);
            ASSERT_FALSE(image.empty());
            const double base = measure(lean.measure, neutral);
            const double at = measure(lean.measure, image);
            if (lean.measure == Measure::face) {
                ASSERT_GE(base, 0) << "no face found";
                ASSERT_GE(at, 0) << "no face found";
            }
            EXPECT_GE((at - base) * lean.direction, kAtLeast) << "neutral " << base << ", end " << at;
        }
    }
}

TEST_F(FollowFrameArt, theCircleClosesOnItself) {
    for (const Set set : FollowClipMeta::allClipSets) {
        SCOPED_TRACE(std::string(rawValue(set)));
        const auto d = FollowClipMeta::descriptor(Kind::circle, set);
        ASSERT_TRUE(d.wrapsAround);
        const int n = d.frameCount;
        double largestStep = 0;
        LayerImage previous = load(Kind::circle, set, 0);
        for (int i = 1; i < n; ++i) {
            LayerImage next = load(Kind::circle, set, i);
            largestStep = std::max(largestStep, meanChange(previous, next));
            previous = std::move(next);
        }
        const double wrapStep = meanChange(frame(Kind::circle, set, n - 1), frame(Kind::circle, set, 0));
        // From the last frame to frame 0 is one more step of the same size, not a jump back.
        EXPECT_GT(wrapStep, 0);
        EXPECT_LE(wrapStep, largestStep * 1.25);
        EXPECT_GT(meanChange(frame(Kind::circle, set, 0), frame(Kind::circle, set, n / 2)), wrapStep * 4);
    }
}

}  // namespace
}  // namespace nappaw
