// The hosting view's rule for which clicks it takes, and the painted region of a picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "desktop/shell/HitTestingHost.hpp"
#include "desktop/shell/PaintedRegion.hpp"

namespace nappaw::test {

namespace {
constexpr Size kBounds{400, 300};
const std::vector<Rect> kRects{{10, 10, 50, 50}};
}  // namespace

struct HostCase {
    const char* name;
    Point point;
    bool force;
    std::vector<Rect> rects;
    bool hasPrecise;
    bool preciseAnswer;
    ViewYAxis axis;
    bool taken;
};

class HostingTest : public ::testing::TestWithParam<HostCase> {};

TEST_P(HostingTest, TakesOnlyWhatIsThere) {
    const auto& c = GetParam();
    PlaygroundHitProviders providers;
    providers.forceCapture = [&] { return c.force; };
    providers.hitRects = [&] { return c.rects; };
    if (c.hasPrecise) providers.preciseHitTester = [&](Point) { return c.preciseAnswer; };
    EXPECT_EQ(HitTestingHost::takes(providers, c.point, kBounds, c.axis), c.taken);
}

INSTANTIATE_TEST_SUITE_P(
    Rule, HostingTest,
    ::testing::Values(
        HostCase{"outsideEvenWhileForced", {500, 20}, true, kRects, true, true, ViewYAxis::downward, false},
        HostCase{"forcedOutsideEveryRect", {300, 200}, true, kRects, true, false, ViewYAxis::downward, true},
        HostCase{"rectWithoutPreciseTest", {20, 20}, false, kRects, false, false, ViewYAxis::downward, true},
        HostCase{"rectButNotItsPixels", {20, 20}, false, kRects, true, false, ViewYAxis::downward, false},
        HostCase{"emptyListWhateverThePixels", {20, 20}, false, {}, true, true, ViewYAxis::downward, false},
        HostCase{"outsideTheRects", {200, 20}, false, kRects, true, true, ViewYAxis::downward, false},
        // An upward view: its point near the top edge is the rectangle's.
        HostCase{"upwardAxisFlipsFirst", {20, 280}, false, kRects, false, false, ViewYAxis::upward, true},
        HostCase{"upwardAxisBottom", {20, 20}, false, kRects, false, false, ViewYAxis::upward, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostingTest, WithoutProvidersNothingIsTaken) {
    EXPECT_FALSE(HitTestingHost::takes({}, {20, 20}, kBounds));
}

class PaintedRegionTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 8;
    static constexpr int kHeight = 70;  // three bands of 32 rows
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kWidth * kHeight * 4, 0);
    void paint(int x, int y, std::uint8_t alpha) { pixels[(y * kWidth + x) * 4 + 3] = alpha; }
    void update(Rect dirty) { region.update(pixels.data(), kWidth * 4, dirty); }
    PaintedRegion region;
};

TEST_F(PaintedRegionTest, AlphaAbove127CountsAndEqualRowsMerge) {
    region.reset(kWidth, kHeight);
    for (int y = 2; y < 5; ++y) paint(1, y, 128);
    paint(5, 2, 127);  // not painted
    paint(6, 40, 255);
    update({0, 0, kWidth, kHeight});
    EXPECT_EQ(region.rects(), (std::vector<Rect>{{1, 2, 1, 3}, {6, 40, 1, 1}}));
}

TEST_F(PaintedRegionTest, AnUpdateRereadsOnlyTheBandsItTouches) {
    region.reset(kWidth, kHeight);
    update({0, 0, kWidth, kHeight});
    paint(2, 3, 200);   // band 0
    paint(2, 65, 200);  // band 2
    update({0, 60, kWidth, 5.5});  // touches band 1 (rows 32..63) and band 2 (64..69)
    EXPECT_EQ(region.rects(), (std::vector<Rect>{{2, 65, 1, 1}}));
    update({2, 3, 1, 1});
    EXPECT_EQ(region.rects(), (std::vector<Rect>{{2, 3, 1, 1}, {2, 65, 1, 1}}));
    // A band's pixels cleared: its rectangles go.
    paint(2, 65, 0);
    update({0, 64, kWidth, 1});
    EXPECT_EQ(region.rects(), (std::vector<Rect>{{2, 3, 1, 1}}));
}

// A screen-wide picture is read several pixels at a time: runs that start and end at every
// offset within those steps, at either alpha byte, give the rectangles a pixel-by-pixel
// reading gives.
TEST(PaintedRegionRuns, WidePicturesGiveThePixelByPixelRectangles) {
    for (const int alphaOffset : {3, 0}) {
        constexpr int kWide = 203, kTall = 40;
        std::vector<std::uint8_t> pixels(kWide * kTall * 4, 0);
        std::mt19937 random(7);
        const std::uint8_t alphas[] = {0, 127, 128, 255};
        for (int y = 0; y < kTall; ++y) {
            // Rows alike in pairs, so blocks of rows merge too.
            if (y % 2 == 1) {
                std::copy_n(pixels.begin() + (y - 1) * kWide * 4, kWide * 4, pixels.begin() + y * kWide * 4);
                continue;
            }
            for (int x = 0; x < kWide;) {
                const int run = 1 + static_cast<int>(random() % 19);
                const std::uint8_t alpha = alphas[random() % 4];
                for (int i = x; i < std::min(kWide, x + run); ++i) {
                    auto* px = &pixels[(y * kWide + i) * 4];
                    for (int c = 0; c < 4; ++c) px[c] = c == alphaOffset ? alpha : static_cast<std::uint8_t>(random());
                }
                x += run;
            }
        }
        // Pixel by pixel: each row's runs, equal rows of a band merged.
        std::vector<Rect> expected;
        for (int top = 0; top < kTall; top += PaintedRegion::kBandRows) {
            const int bottom = std::min(kTall, top + PaintedRegion::kBandRows);
            std::vector<std::pair<int, int>> block;
            int blockTop = top;
            for (int y = top; y <= bottom; ++y) {
                std::vector<std::pair<int, int>> runs;
                for (int x = 0; y < bottom && x < kWide; ++x) {
                    if (pixels[(y * kWide + x) * 4 + alphaOffset] <= 127) continue;
                    if (runs.empty() || runs.back().second != x) runs.emplace_back(x, x);
                    runs.back().second = x + 1;
                }
                if (y == bottom || runs != block) {
                    for (const auto& [x0, x1] : block) expected.emplace_back(x0, blockTop, x1 - x0, y - blockTop);
                    block = runs;
                    blockTop = y;
                }
            }
        }
        PaintedRegion region;
        region.reset(kWide, kTall);
        region.update(pixels.data(), kWide * 4, {0, 0, kWide, kTall}, alphaOffset);
        EXPECT_EQ(region.rects(), expected) << "alpha at byte " << alphaOffset;
        EXPECT_GT(expected.size(), 60u);  // many runs, each a rectangle two rows tall
    }
}

TEST_F(PaintedRegionTest, HostileInputChangesNothing) {
    region.reset(kWidth, kHeight);
    paint(0, 0, 255);
    region.update(nullptr, kWidth * 4, {0, 0, kWidth, kHeight});
    region.update(pixels.data(), kWidth * 4 - 1, {0, 0, kWidth, kHeight});  // lines shorter than the width
    region.update(pixels.data(), kWidth * 4, {-100, -100, 50, 50});         // outside
    region.update(pixels.data(), kWidth * 4, {0, 0, kWidth, kHeight}, 7);    // no such byte
    EXPECT_TRUE(region.rects().empty());
}

// Premultiplied pixels (blue, green, red, alpha) made opaque in their own colour: a painted
// one keeps its hue at full alpha, an unpainted one is cleared, an opaque one and any outside
// the area are left alone.
TEST(PaintedRegionOpaque, PaintedPixelsBecomeOpaqueAndTheRestClear) {
    struct Case {
        std::array<std::uint8_t, 4> in, out;
    };
    const std::vector<Case> cases = {
        {{0, 0, 128, 128}, {0, 0, 255, 255}},       // half-covered red
        {{50, 100, 150, 200}, {64, 128, 191, 255}},  // mostly covered, rounded
        {{255, 255, 255, 255}, {255, 255, 255, 255}},
        {{0, 0, 0, 60}, {0, 0, 0, 0}},               // a soft shadow: cleared
        {{5, 5, 5, 127}, {0, 0, 0, 0}},              // not painted: cleared
    };
    std::vector<std::uint8_t> pixels;
    for (const Case& c : cases) pixels.insert(pixels.end(), c.in.begin(), c.in.end());
    pixels.insert(pixels.end(), {0, 0, 64, 64});  // outside the area
    const int width = static_cast<int>(cases.size()) + 1;
    PaintedRegion::showOpaque(pixels.data(), static_cast<std::size_t>(width) * 4, width, 1,
                              Rect(0, 0, width - 1, 1));
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ((std::array<std::uint8_t, 4>{pixels[i * 4], pixels[i * 4 + 1], pixels[i * 4 + 2], pixels[i * 4 + 3]}),
                  cases[i].out)
            << "pixel " << i;
    EXPECT_EQ(pixels[cases.size() * 4 + 2], 64);
    EXPECT_EQ(pixels[cases.size() * 4 + 3], 64);
}

}  // namespace nappaw::test
