// The web play's readers of captured pixels, over pictures and buffers made of the bytes:
// the cover colour of a word's picture and the brightness and motion estimates of images
// and videos. Promises: the cover colour is opaque and is the colour of a pixel on the
// picture's border, none only for a picture under 2 × 2; the luminance and the difference
// are numbers in 0...1 (0.5 for a buffer too short for one pixel, 0 for an empty one);
// a buffer compared with itself does not differ.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/FuzzCheck.hpp"
#include "webplay/CoverColor.hpp"
#include "webplay/WebLuminanceEstimator.hpp"

namespace {

using namespace nappaw;

// The picture's border pixel (x, y) as an opaque colour.
WebRgbaColor pixelsBorderColour(const LayerImage& image, int x, int y) {
    const auto bytes = image.bytes();
    const std::size_t at = static_cast<std::size_t>(y) * image.bytesPerRow() + static_cast<std::size_t>(x) * 4;
    return WebRgbaColor{bytes[at + 2], bytes[at + 1], bytes[at], 255};
}

bool pixelsOnBorder(const LayerImage& image, const WebRgbaColor& colour) {
    const int w = image.width();
    const int h = image.height();
    for (int x = 0; x < w; ++x) {
        if (pixelsBorderColour(image, x, 0) == colour || pixelsBorderColour(image, x, h - 1) == colour) return true;
    }
    for (int y = 0; y < h; ++y) {
        if (pixelsBorderColour(image, 0, y) == colour || pixelsBorderColour(image, w - 1, y) == colour) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const int width = 1 + data[0] % 96;
    const int height = 1 + data[1] % 64;
    const std::size_t padding = data[2] % 8;
    const int bytesPerPixel = data[3] % 6;
    const std::span<const std::uint8_t> rest(data + 4, size - 4);

    // The picture: the bytes as its rows, short input repeated.
    const std::size_t bytesPerRow = static_cast<std::size_t>(width) * 4 + padding;
    std::vector<std::uint8_t> pixels(bytesPerRow * static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = rest.empty() ? 0 : rest[i % rest.size()];
    const LayerImage picture = LayerImage::fromPixels(width, height, bytesPerRow, std::move(pixels));
    FUZZ_CHECK(!picture.empty());

    const std::optional<WebRgbaColor> cover = coverColor(picture);
    if (width < 2 || height < 2) {
        FUZZ_CHECK(!cover);
    } else {
        FUZZ_CHECK(cover.has_value());
        FUZZ_CHECK(cover->alpha == 255);
        FUZZ_CHECK(pixelsOnBorder(picture, *cover));
    }

    // The estimates over the raw bytes, both channel orders.
    for (const bool isBGRA : {false, true}) {
        const double luma = WebLuminanceEstimator::meanLuminance(rest, bytesPerPixel, isBGRA);
        FUZZ_CHECK(std::isfinite(luma) && luma >= 0 && luma <= 1);
        if (bytesPerPixel < 3 || rest.size() < static_cast<std::size_t>(bytesPerPixel)) FUZZ_CHECK(luma == 0.5);
    }
    const std::size_t half = rest.size() / 2;
    const double difference = WebLuminanceEstimator::meanAbsoluteDifference(rest.first(half), rest.subspan(half));
    FUZZ_CHECK(std::isfinite(difference) && difference >= 0 && difference <= 1);
    if (half == 0) FUZZ_CHECK(difference == 0);
    FUZZ_CHECK(WebLuminanceEstimator::meanAbsoluteDifference(rest, rest) == 0);
    return 0;
}
