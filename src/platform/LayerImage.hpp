#pragma once
// An immutable bitmap of premultiplied BGRA pixels: bytes B, G, R, A in memory, 8 bits
// each, colour already multiplied by alpha. Decoded movie frames come in this format and
// layers draw it as it is (Qt's ARGB32_Premultiplied on a little-endian machine).
// Copies share the pixels, so caches and layers hand images around for free.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace nappaw {

struct BgraPixel {
    std::uint8_t b = 0;
    std::uint8_t g = 0;
    std::uint8_t r = 0;
    std::uint8_t a = 0;
    friend constexpr bool operator==(const BgraPixel&, const BgraPixel&) = default;
};

// A rectangle of whole pixels (of an image, or of the desktop).
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool isEmpty() const { return width <= 0 || height <= 0; }
    // Half-open on both axes, so rectangles that only touch do not meet.
    bool meets(const PixelRect& o) const {
        return !isEmpty() && !o.isEmpty() && x < o.x + o.width && o.x < x + width && y < o.y + o.height &&
               o.y < y + height;
    }
    friend constexpr bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The smallest rectangle of a premultiplied picture's pixels with any coverage (alpha above
// 0); empty when all are transparent. `row(y)` gives row y's first pixel, 4 bytes a pixel,
// alpha the fourth.
template <class Row>
PixelRect drawnPixelsOfRows(int width, int height, Row&& row) {
    int top = -1, bottom = -1, left = width, right = -1;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* pixels = row(y);
        // The row's first covered pixel from the left; none: the row adds nothing.
        int x = 0;
        while (x < width && pixels[static_cast<std::size_t>(x) * 4 + 3] == 0) ++x;
        if (x == width) continue;
        if (top < 0) top = y;
        bottom = y;
        left = left < x ? left : x;
        // From the right only as far as the rightmost covered pixel found so far.
        int r = width - 1;
        while (r > right && pixels[static_cast<std::size_t>(r) * 4 + 3] == 0) --r;
        right = right > r ? right : r;
    }
    if (bottom < 0) return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

class LayerImage {
public:
    LayerImage() = default;  // the empty image: no pixels, 0 × 0

    // Takes the pixel rows as they are. Gives the empty image when the sizes do not fit
    // together (non-positive size, a row shorter than width × 4, too few bytes).
    static LayerImage fromPixels(int width, int height, std::size_t bytesPerRow,
                                 std::vector<std::uint8_t> pixels) {
        if (width <= 0 || height <= 0) return {};
        const auto w = static_cast<std::size_t>(width);
        const auto h = static_cast<std::size_t>(height);
        if (bytesPerRow < w * 4 || pixels.size() < bytesPerRow * (h - 1) + w * 4) return {};
        auto held = std::make_shared<const std::vector<std::uint8_t>>(std::move(pixels));
        const std::uint8_t* data = held->data();
        const std::size_t size = held->size();
        return made(width, height, bytesPerRow, std::shared_ptr<const std::uint8_t[]>(std::move(held), data), size);
    }
    // Tightly packed rows (width × 4 bytes each) written by `write` into fresh bytes that are
    // not cleared first: `write` is given all of them and says whether it filled them. Gives
    // the empty image for a non-positive size or when `write` failed.
    template <class Write>
    static LayerImage written(int width, int height, Write&& write) {
        if (width <= 0 || height <= 0) return {};
        const std::size_t bytesPerRow = static_cast<std::size_t>(width) * 4;
        const std::size_t size = bytesPerRow * static_cast<std::size_t>(height);
        std::shared_ptr<std::uint8_t[]> bytes = std::make_shared_for_overwrite<std::uint8_t[]>(size);
        if (!write(std::span<std::uint8_t>(bytes.get(), size))) return {};
        return made(width, height, bytesPerRow, std::move(bytes), size);
    }
    // Every pixel the same premultiplied value.
    static LayerImage filled(int width, int height, BgraPixel pixel) {
        if (width <= 0 || height <= 0) return {};
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
        for (std::size_t i = 0; i < bytes.size(); i += 4) {
            bytes[i] = pixel.b;
            bytes[i + 1] = pixel.g;
            bytes[i + 2] = pixel.r;
            bytes[i + 3] = pixel.a;
        }
        return fromPixels(width, height, static_cast<std::size_t>(width) * 4, std::move(bytes));
    }

    bool empty() const { return !pixels_; }
    int width() const { return width_; }
    int height() const { return height_; }
    std::size_t bytesPerRow() const { return bytesPerRow_; }
    // Bytes held, for memory accounting.
    std::size_t byteCount() const { return pixels_ ? size_ : 0; }
    std::span<const std::uint8_t> bytes() const {
        return pixels_ ? std::span<const std::uint8_t>(pixels_.get(), size_) : std::span<const std::uint8_t>();
    }
    const std::uint8_t* row(int y) const { return pixels_.get() + static_cast<std::size_t>(y) * bytesPerRow_; }
    // Out-of-range coordinates give a transparent pixel.
    BgraPixel pixel(int x, int y) const {
        if (empty() || x < 0 || y < 0 || x >= width_ || y >= height_) return {};
        const std::uint8_t* p = row(y) + static_cast<std::size_t>(x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    // The pixels with any coverage, as measured by `measured()` or told by `withDrawnPixels`;
    // the whole image when neither was asked. What is drawn of the image covers no more.
    PixelRect drawnPixels() const { return drawnKnown_ ? drawn_ : PixelRect{0, 0, width_, height_}; }
    bool knowsDrawnPixels() const { return drawnKnown_; }
    // The same pixels, knowing which of them are drawn (one pass over the alpha).
    LayerImage measured() const {
        if (empty()) return *this;
        return withDrawnPixels(drawnPixelsOfRows(width_, height_, [this](int y) { return row(y); }));
    }
    // The same pixels, told which of them are drawn by whoever measured them before (cut to
    // the image).
    LayerImage withDrawnPixels(PixelRect drawn) const {
        LayerImage image = *this;
        if (empty()) return image;
        const int left = drawn.x < 0 ? 0 : drawn.x;
        const int top = drawn.y < 0 ? 0 : drawn.y;
        const int right = drawn.x + drawn.width > width_ ? width_ : drawn.x + drawn.width;
        const int bottom = drawn.y + drawn.height > height_ ? height_ : drawn.y + drawn.height;
        image.drawn_ = right > left && bottom > top ? PixelRect{left, top, right - left, bottom - top} : PixelRect{};
        image.drawnKnown_ = true;
        return image;
    }

    // Identity, not content: two images are equal when they share the same pixels. That
    // is what "did the picture change" needs, and it costs nothing.
    friend bool operator==(const LayerImage& a, const LayerImage& b) { return a.pixels_ == b.pixels_; }

private:
    static LayerImage made(int width, int height, std::size_t bytesPerRow, std::shared_ptr<const std::uint8_t[]> pixels,
                           std::size_t size) {
        LayerImage image;
        image.width_ = width;
        image.height_ = height;
        image.bytesPerRow_ = bytesPerRow;
        image.pixels_ = std::move(pixels);
        image.size_ = size;
        return image;
    }

    int width_ = 0;
    int height_ = 0;
    std::size_t bytesPerRow_ = 0;
    std::shared_ptr<const std::uint8_t[]> pixels_;
    std::size_t size_ = 0;
    PixelRect drawn_;
    bool drawnKnown_ = false;
};

}  // namespace nappaw
