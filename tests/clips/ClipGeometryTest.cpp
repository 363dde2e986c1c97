// Measures derived from clip records: display rectangles, canvas, timing and exits, loop
// ranges, per-frame scale, tracks and hit masks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ClipTestSupport.hpp"
#include "clips/Diz77ClipManifest.hpp"

namespace nappaw {
namespace {

using cliptest::PrintTo;

// A 400 by 420 pixel clip with its foot at (200, 380). The anchor is exactly half the width, so
// mirroring would not move it; tests about facing must change it.
Diz77ClipInfo clip(std::int64_t frames = 30) {
    Diz77ClipInfo c;
    c.id = "c";
    c.frames = frames;
    c.fps = 24;
    c.size = Size{400, 420};
    c.anchorX = 200;
    c.footY = 380;
    return c;
}

TEST(ClipGeometry, DisplayRectPlacesTheFootAnchor) {
    Diz77ClipManifest m;  // sitHeight 423, ratio 0.98
    // The sitting height of 423 pixels is shown at 0.98 of the size, so at size 100 one clip pixel
    // is about 0.2317 points.
    const double k = 98.0 / 423.0;
    EXPECT_NEAR(m.pointsPerClipPixel(100), 0.2317, 1e-4);

    auto c = clip();
    auto r = m.displayRect(c, 100);
    EXPECT_DOUBLE_EQ(r.minX(), -200 * k);
    // The foot line lies 47 points below the origin at size 100. The foot is 380 pixels down the
    // picture, so the top edge starts 380 * k above that line, at about -41.
    EXPECT_DOUBLE_EQ(r.minY(), 47 - 380 * k);
    EXPECT_DOUBLE_EQ(r.width(), 400 * k);
    EXPECT_DOUBLE_EQ(r.height(), 420 * k);

    c.nativeFacingLeft = true;
    c.anchorX = 150;
    // For a clip drawn facing left the anchor is measured from the other side: 400 - 150 = 250.
    EXPECT_DOUBLE_EQ(m.displayRect(c, 100).minX(), -250 * k);

    c = clip();
    c.isV5 = true;
    EXPECT_DOUBLE_EQ(m.displayRect(c, 100).minX(), -200 * k + 17 * k);

    // The further factor scales the clip but not the v5 shift.
    c.scale = 0.5;
    // The clip's 0.5 times the factor 2 is 1, so the width is back at 400 * k, while the shift
    // stays at 17 pixels.
    r = m.displayRect(c, 100, 2);
    EXPECT_DOUBLE_EQ(r.minX(), -200 * k + 17 * k);
    EXPECT_DOUBLE_EQ(r.width(), 400 * k);
}

TEST(ClipGeometry, CanvasHoldsEveryClip) {
    Diz77ClipManifest m;
    // With no clips the canvas keeps a minimum size: 62 to each side, 102 above the foot and 6
    // below.
    EXPECT_EQ(m.canvasSize(100), (Diz77ClipCanvas{124, 108, 62, 102}));

    auto wide = clip();
    wide.id = "wide";
    wide.size = Size{1000, 900};
    wide.anchorX = 100;
    wide.footY = 800;
    m.clipsByID.emplace(wide.id, wide);
    const double k = 98.0 / 423.0;
    // The foot is 100 pixels from one edge and 900 from the other. The longer side counts for both
    // halves, which keeps the anchor in the middle: 900 * k is about 208.5, rounded up to 209,
    // plus 2 makes 211.
    const double hw = std::ceil(900 * k) + 2;
    const double above = std::ceil(800 * k) + 2;
    const double below = std::ceil(100 * k) + 2;
    EXPECT_EQ(m.canvasSize(100), (Diz77ClipCanvas{2 * hw, above + below, hw, above}));
}

struct WholeTimingCase {
    const char* name;
    std::int64_t frames;
    double fps;
    std::optional<std::int64_t> activeStart;
    std::optional<std::int64_t> activeEnd;
    std::optional<std::vector<std::int64_t>> exits;
    int totalFrames;
    double timingFps;
    int expectedStart;
    int expectedEnd;
    std::vector<int> expectedExits;
};

class ClipWholeTiming : public testing::TestWithParam<WholeTimingCase> {};

TEST_P(ClipWholeTiming, NormalisesTheClipsExits) {
    const auto& c = GetParam();
    auto info = clip(c.frames);
    info.fps = c.fps;
    info.activeStart = c.activeStart;
    info.activeEnd = c.activeEnd;
    info.exits = c.exits;
    const auto t = info.exitFrames();
    EXPECT_EQ(t.totalFrames, c.totalFrames);
    EXPECT_EQ(t.fps, c.timingFps);
    EXPECT_EQ(t.activeStart, c.expectedStart);
    EXPECT_EQ(t.activeEnd, c.expectedEnd);
    EXPECT_EQ(t.exits, c.expectedExits);
}

// Exits outside 0 to 29 are dropped rather than clamped, and the rest are sorted without repeats:
// {40, 5, 5, -1, 12} leaves {5, 12}. Active limits are clamped instead: 40 to 50 becomes 29 to 29,
// and an end before the start moves up to it. A rate below 1 becomes 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClipWholeTiming,
    testing::Values(
        WholeTimingCase{"filtersExits", 30, 24, {}, {}, std::vector<std::int64_t>{40, 5, 5, -1, 12}, 30, 24, 0, 29, {5, 12}},
        WholeTimingCase{"activeWindow", 30, 24, 4, 20, {}, 30, 24, 4, 20, {}},
        WholeTimingCase{"activeEndBeyond", 30, 24, 40, 50, {}, 30, 24, 29, 29, {}},
        WholeTimingCase{"activeEndBeforeStart", 30, 24, 10, 3, {}, 30, 24, 10, 10, {}},
        WholeTimingCase{"slowFps", 30, 0.5, {}, {}, {}, 30, 1, 0, 29, {}},
        WholeTimingCase{"oneFrame", 1, 24, {}, {}, std::vector<std::int64_t>{0, 1}, 1, 24, 0, 0, {0}}),
    [](const auto& info) { return std::string(info.param.name); });

struct StepTimingCase {
    const char* name;
    bool looping;
    std::int64_t start;
    std::optional<std::int64_t> end;
    std::optional<std::vector<std::int64_t>> exits;
    bool walkLoop;  // walk loop 8 … 24
    int totalFrames;
    int activeStart;
    int activeEnd;
    std::vector<int> expectedExits;
};

class ClipStepTiming : public testing::TestWithParam<StepTimingCase> {};

TEST_P(ClipStepTiming, DescribesTheRunningStep) {
    const auto& c = GetParam();
    auto info = clip(30);
    info.exits = c.exits;
    if (c.walkLoop) {
        info.loopStart = 8;
        info.loopEnd = 24;
    }
    const auto t = info.exitFramesForStep(c.looping, c.start, c.end);
    EXPECT_EQ(t.totalFrames, c.totalFrames);
    EXPECT_EQ(t.activeStart, c.activeStart);
    EXPECT_EQ(t.activeEnd, c.activeEnd);
    EXPECT_EQ(t.exits, c.expectedExits);
}

// A step's end is exclusive, so 10 to 20 plays frames 10 to 19 and keeps exits 12 and 19. A loop's
// end is inclusive, so 8 to 24 gives 25 frames in total. If no exit falls inside the loop, its
// last frame becomes the only one. An end before the start leaves the single start frame.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClipStepTiming,
    testing::Values(
        StepTimingCase{"segment", false, 10, 20, std::vector<std::int64_t>{5, 12, 19, 25}, false, 20, 10, 19, {12, 19}},
        StepTimingCase{"negativeStartIsWhole", false, -3, {}, std::vector<std::int64_t>{5, 12}, false, 30, 0, 29, {5, 12}},
        StepTimingCase{"loopWithoutExits", true, 0, {}, std::vector<std::int64_t>{2, 28}, true, 25, 8, 24, {24}},
        StepTimingCase{"loopKeepsInnerExits", true, 0, {}, std::vector<std::int64_t>{20, 10, 2}, true, 25, 8, 24, {10, 20}},
        StepTimingCase{"loopingWithoutRange", true, 10, 20, {}, false, 20, 10, 19, {}},
        StepTimingCase{"endBeforeStart", false, 10, 4, {}, false, 11, 10, 10, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClipGeometry, LoopRange) {
    auto c = clip(30);
    EXPECT_FALSE(c.loopRange());
    c.isLoopClip = true;
    EXPECT_EQ(c.loopRange(), (std::pair<std::int64_t, std::int64_t>{0, 29}));
    c.loopStart = 8;
    c.loopEnd = 8;  // not a range: the loop clip's own
    EXPECT_EQ(c.loopRange(), (std::pair<std::int64_t, std::int64_t>{0, 29}));
    c.loopEnd = 24;
    EXPECT_EQ(c.loopRange(), (std::pair<std::int64_t, std::int64_t>{8, 24}));

    auto two = clip(2);
    two.isLoopClip = true;
    // For two frames the range ends at 2, one past the last index. The step timing cuts it back,
    // giving an active end and exit of 1.
    EXPECT_EQ(two.loopRange(), (std::pair<std::int64_t, std::int64_t>{0, 2}));
    const auto t = two.exitFramesForStep(true, 0, std::nullopt);
    EXPECT_EQ(t.totalFrames, 2);
    EXPECT_EQ(t.activeEnd, 1);
    EXPECT_EQ(t.exits, std::vector<int>{1});
}

TEST(ClipGeometry, FrameScaleRoundsAndClamps) {
    auto c = clip();
    EXPECT_EQ(c.frameScaleAt(3), 1);
    c.frameScale = {1.0, 2.0, 0.1};
    // The frame is rounded and held to the list, then the value is limited to 0.5 to 1.4. Frame
    // 0.5 rounds to 1, whose 2.0 becomes 1.4; frame 7 uses the last entry, where 0.1 becomes 0.5.
    const std::vector<std::pair<double, double>> cases = {{0.4, 1.0}, {0.5, 1.4}, {7, 0.5}, {-4, 1.0}, {1.49, 1.4}};
    for (const auto& [frame, expected] : cases) EXPECT_EQ(c.frameScaleAt(frame), expected) << frame;
}

TEST(ClipGeometry, TracksInterpolate) {
    const Diz77ClipInfo::FloorClampTrack clamp{10, 2, {4, -2, 6}};
    // Values are blended first and negatives cut afterwards: frame 11 is halfway between 4 and -2,
    // giving 1. Cutting -2 to 0 first would give 2. Before the track starts the lift is 0, and
    // after its end the last value holds.
    const std::vector<std::pair<double, double>> lifts = {{9, 0}, {10, 4}, {11, 1}, {12, 0}, {13, 2}, {20, 6}};
    for (const auto& [frame, expected] : lifts) EXPECT_DOUBLE_EQ(clamp.lift(frame), expected) << frame;
    EXPECT_EQ((Diz77ClipInfo::FloorClampTrack{0, 0, {}}).lift(3), 0);
    EXPECT_DOUBLE_EQ((Diz77ClipInfo::FloorClampTrack{0, 0, {1, 3}}).lift(0.5), 2);  // stride 0 counts as 1

    const std::vector<double> dy = {4, -2, 6};
    // Unlike the lift, this track keeps negative values and uses its first value before the start.
    const std::vector<std::pair<double, double>> samples = {{9, 4}, {10, 4}, {11, 1}, {12, -2}, {20, 6}};
    for (const auto& [frame, expected] : samples)
        EXPECT_DOUBLE_EQ(Diz77ClipInfo::FootTrack::sample(10, 2, dy, frame), expected) << frame;
    EXPECT_EQ(Diz77ClipInfo::FootTrack::sample(10, 2, {}, 12), 0);
}

TEST(ClipGeometry, HitMaskBitsAndIndices) {
    Diz77ClipManifest m;
    m.maskGrid = 8;
    auto c = clip();
    c.maskCount = 3;
    m.clipsByID.emplace("c", c);
    // Each mask has 64 cells, one bit each, so it takes 8 bytes and three masks take 24. The
    // highest bit comes first, and mask 2 starts at byte 16.
    std::vector<std::uint8_t> bytes(24, 0);
    bytes[0] = 0x81;  // mask 0: cells 0 and 7
    bytes[1] = 0x40;  // mask 0: cell 9
    bytes[16] = 0x01;  // mask 2: cell 7
    m.masksByID.emplace("c", bytes);

    const auto first = m.hitMask("c", 0);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->size(), 64u);
    std::vector<int> set;
    for (std::size_t i = 0; i < first->size(); ++i)
        if ((*first)[i]) set.push_back(static_cast<int>(i));
    EXPECT_EQ(set, (std::vector<int>{0, 7, 9}));

    const auto last = m.hitMask("c", 99);  // clamped to the third mask
    ASSERT_TRUE(last);
    EXPECT_TRUE((*last)[7]);
    EXPECT_FALSE((*last)[0]);
    // An index below zero is clamped to the first mask.
    EXPECT_EQ(m.hitMask("c", -5), first);

    EXPECT_FALSE(m.hitMask("missing", 0));
    m.clipsByID.at("c").maskCount = 4;  // more masks claimed than bytes hold
    // Mask 3 would begin at byte 24, where the data ends, so the result is empty instead of a read
    // past the end.
    EXPECT_FALSE(m.hitMask("c", 3));
    m.clipsByID.at("c").maskCount = 0;
    EXPECT_FALSE(m.hitMask("c", 0));
}

}  // namespace
}  // namespace nappaw
