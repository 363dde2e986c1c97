#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "webplay/CoverColor.hpp"

namespace nappaw {
namespace {

constexpr BgraPixel kRed{0, 0, 255, 255};
constexpr BgraPixel kBlue{255, 0, 0, 255};
constexpr BgraPixel kGreen{0, 255, 0, 255};
constexpr BgraPixel kWhite{255, 255, 255, 255};

LayerImage painted(int w, int h, const std::function<BgraPixel(int, int)>& at) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const BgraPixel p = at(x, y);
            auto* o = &bytes[static_cast<std::size_t>((y * w + x) * 4)];
            o[0] = p.b;
            o[1] = p.g;
            o[2] = p.r;
            o[3] = p.a;
        }
    return LayerImage::fromPixels(w, h, static_cast<std::size_t>(w) * 4, std::move(bytes));
}

TEST(CoverColorTests, PicturesBelowTwoPixelsHaveNoColour) {
    EXPECT_FALSE(coverColor(LayerImage()).has_value());
    EXPECT_FALSE(coverColor(LayerImage::filled(1, 50, kWhite)).has_value());
    EXPECT_FALSE(coverColor(LayerImage::filled(50, 1, kWhite)).has_value());
}

TEST(CoverColorTests, UniformPictureGivesItsColourOpaque) {
    const auto c = coverColor(LayerImage::filled(30, 20, BgraPixel{0x30, 0x20, 0x10, 0xff}));
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(*c, (WebRgbaColor{0x10, 0x20, 0x30, 255}));
}

TEST(CoverColorTests, AlphaIsIgnoredAndTheStoredChannelsAreTheKey) {
    // A half-transparent premultiplied pixel: the stored channels are the colour.
    const auto c = coverColor(LayerImage::filled(4, 4, BgraPixel{0x40, 0x20, 0x10, 0x80}));
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(*c, (WebRgbaColor{0x10, 0x20, 0x40, 255}));
}

TEST(CoverColorTests, TwoByTwoCountsOnlyTheTopAndBottomRows) {
    // Sampled order: (0,0) red, (0,1) blue, (1,0) blue, (1,1) green. Blue reaches two.
    const auto c = coverColor(painted(2, 2, [](int x, int y) {
        if (x == 0 && y == 0) return kRed;
        if (x == 1 && y == 1) return kGreen;
        return kBlue;
    }));
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(*c, (WebRgbaColor{0, 0, 255, 255}));
}

TEST(CoverColorTests, OnEqualCountsTheColourMetFirstWins) {
    // Top row red, bottom row blue: the counts go red 1, blue 1, red 2, blue 2, ... and
    // blue never becomes strictly greater.
    const auto c = coverColor(painted(6, 2, [](int, int y) { return y == 0 ? kRed : kBlue; }));
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(*c, (WebRgbaColor{255, 0, 0, 255}));
}

TEST(CoverColorTests, LargePictureReadsOnlyTheStridedBorder) {
    // 48 × 48: the rows are read at x = 0, 2, … 46 and the columns at y = 1, 4, … 46, 80
    // samples. Those are red; the other 108 border pixels and the inside are blue, so a
    // sampler that read more than the stride would answer blue.
    auto sampled = [](int x, int y) {
        const bool row = (y == 0 || y == 47) && x % 2 == 0;
        const bool column = (x == 0 || x == 47) && y >= 1 && y <= 46 && (y - 1) % 3 == 0;
        return row || column;
    };
    const auto c = coverColor(painted(48, 48, [&](int x, int y) { return sampled(x, y) ? kRed : kBlue; }));
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(*c, (WebRgbaColor{255, 0, 0, 255}));
}

TEST(CoverColorTests, TallerPicturesAlsoReadBothSides) {
    // 2 × 4: the rows give red 2 and blue 2; the sides of rows 1 and 2 give green 4.
    const auto c = coverColor(painted(2, 4, [](int x, int y) {
        if (y == 1 || y == 2) return kGreen;
        return x == 0 ? kRed : kBlue;
    }));
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(*c, (WebRgbaColor{0, 255, 0, 255}));
}

}  // namespace
}  // namespace nappaw
