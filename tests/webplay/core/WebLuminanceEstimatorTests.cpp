// The pixel measures: channel order, the sampling stride and the answers for buffers too
// short to measure.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "webplay/WebLuminanceEstimator.hpp"

namespace nappaw {
namespace {

using WebLuminanceEstimator::meanAbsoluteDifference;
using WebLuminanceEstimator::meanLuminance;

std::vector<std::uint8_t> pixels(std::size_t count, std::vector<std::uint8_t> pixel) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < count; ++i) bytes.insert(bytes.end(), pixel.begin(), pixel.end());
    return bytes;
}

TEST(MeanLuminance, GivesTheMiddleForBuffersItCannotRead) {
    EXPECT_EQ(meanLuminance(pixels(10, {255, 255}), 2, false), 0.5);
    EXPECT_EQ(meanLuminance(std::vector<std::uint8_t>{255, 255, 255}, 4, false), 0.5);
    EXPECT_EQ(meanLuminance({}, 4, false), 0.5);
    EXPECT_EQ(meanLuminance(pixels(4, {0, 0, 0, 255}), -4, false), 0.5);
}

TEST(MeanLuminance, WhiteIsOneAndBlackIsZero) {
    EXPECT_DOUBLE_EQ(meanLuminance(pixels(24 * 16, {255, 255, 255, 255}), 4, false), 1.0);
    EXPECT_EQ(meanLuminance(pixels(24 * 16, {0, 0, 0, 255}), 4, false), 0.0);
    // Three-byte pixels read the same way.
    EXPECT_DOUBLE_EQ(meanLuminance(pixels(7, {255, 255, 255}), 3, true), 1.0);
}

TEST(MeanLuminance, ReadsRedAndBlueFromTheSideTheOrderNames) {
    const auto firstByteFull = pixels(16, {255, 0, 0, 255});
    EXPECT_NEAR(meanLuminance(firstByteFull, 4, false), 0.2126, 1e-12);  // red first
    EXPECT_NEAR(meanLuminance(firstByteFull, 4, true), 0.0722, 1e-12);   // blue first
    const auto greenOnly = pixels(16, {0, 255, 0, 0});
    EXPECT_NEAR(meanLuminance(greenOnly, 4, true), 0.7152, 1e-12);
}

TEST(MeanLuminance, SamplesAbout128EvenlySpacedPixelsStartingWithTheFirst) {
    // 384 pixels (a 24 by 16 picture): every third pixel is read. Only those are white.
    std::vector<std::uint8_t> strided;
    for (int i = 0; i < 384; ++i) {
        const std::uint8_t v = i % 3 == 0 ? 255 : 0;
        strided.insert(strided.end(), {v, v, v, 255});
    }
    EXPECT_DOUBLE_EQ(meanLuminance(strided, 4, false), 1.0);

    // Up to 128 pixels every pixel counts: half white, half black.
    std::vector<std::uint8_t> halves = pixels(64, {255, 255, 255, 255});
    const auto black = pixels(64, {0, 0, 0, 255});
    halves.insert(halves.end(), black.begin(), black.end());
    EXPECT_DOUBLE_EQ(meanLuminance(halves, 4, false), 0.5);

    // A trailing partial pixel is ignored.
    std::vector<std::uint8_t> ragged = pixels(2, {255, 255, 255, 255});
    ragged.push_back(0);
    EXPECT_DOUBLE_EQ(meanLuminance(ragged, 4, false), 1.0);
}

TEST(MeanAbsoluteDifference, ComparesTheCommonPrefix) {
    const std::vector<std::uint8_t> a(100, 200);
    EXPECT_EQ(meanAbsoluteDifference(a, a), 0.0);
    EXPECT_EQ(meanAbsoluteDifference({}, a), 0.0);
    EXPECT_EQ(meanAbsoluteDifference(a, {}), 0.0);

    std::vector<std::uint8_t> b(40, 149);
    b.resize(400, 0);  // past a's end: not compared
    EXPECT_DOUBLE_EQ(meanAbsoluteDifference(a, std::vector<std::uint8_t>(b.begin(), b.begin() + 40)), 51.0 / 255);
    std::vector<std::uint8_t> longer(a);
    longer.resize(1000, 0);
    EXPECT_EQ(meanAbsoluteDifference(a, longer), 0.0);
}

TEST(MeanAbsoluteDifference, SamplesAbout512EvenlySpacedBytes) {
    // 2048 bytes: every fourth byte is read; only those differ.
    std::vector<std::uint8_t> a(2048, 0);
    std::vector<std::uint8_t> b(2048, 0);
    for (std::size_t i = 0; i < b.size(); i += 4) b[i] = 255;
    EXPECT_DOUBLE_EQ(meanAbsoluteDifference(a, b), 1.0);
    // A flicker of 3 levels on every byte stays below the animating threshold.
    std::vector<std::uint8_t> flicker(512, 3);
    EXPECT_LT(meanAbsoluteDifference(std::vector<std::uint8_t>(512, 0), flicker),
              WebLuminanceEstimator::kAnimatingDifference);
}

}  // namespace
}  // namespace nappaw
