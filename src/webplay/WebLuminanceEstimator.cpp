#include "webplay/WebLuminanceEstimator.hpp"

#include <algorithm>
#include <cstdlib>

namespace nappaw::WebLuminanceEstimator {

namespace {

constexpr double kUnmeasured = 0.5;
// Sampling budgets: a picture's brightness from about 128 pixels, a frame difference from
// about 512 bytes.
constexpr int kPixelSampleShift = 7;
constexpr std::size_t kPixelSamples = std::size_t{1} << kPixelSampleShift;
constexpr int kByteSampleShift = 9;
constexpr std::size_t kByteSamples = std::size_t{1} << kByteSampleShift;

constexpr double kRedWeight = 0.2126;
constexpr double kGreenWeight = 0.7152;
constexpr double kBlueWeight = 0.0722;

}  // namespace

double meanLuminance(std::span<const std::uint8_t> bytes, int bytesPerPixel, bool isBGRA) {
    if (bytesPerPixel < 3) return kUnmeasured;
    const auto stride = static_cast<std::size_t>(bytesPerPixel);
    const std::size_t pixels = bytes.size() / stride;
    if (pixels == 0) return kUnmeasured;
    const std::size_t step = pixels <= kPixelSamples ? 1 : pixels >> kPixelSampleShift;

    double sum = 0;
    std::size_t count = 0;
    for (std::size_t pixel = 0; pixel < pixels; pixel += step) {
        const std::size_t o = pixel * stride;
        const double red = bytes[isBGRA ? o + 2 : o];
        const double green = bytes[o + 1];
        const double blue = bytes[isBGRA ? o : o + 2];
        sum += (kRedWeight * red + kGreenWeight * green + kBlueWeight * blue) / 255.0;
        ++count;
    }
    return std::clamp(sum / static_cast<double>(count), 0.0, 1.0);
}

double meanAbsoluteDifference(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    const std::size_t common = std::min(a.size(), b.size());
    if (common == 0) return 0;
    const std::size_t step = common <= kByteSamples ? 1 : common >> kByteSampleShift;
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < common; i += step) {
        sum += std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i])) / 255.0;
        ++count;
    }
    return sum / static_cast<double>(count);
}

}  // namespace nappaw::WebLuminanceEstimator
