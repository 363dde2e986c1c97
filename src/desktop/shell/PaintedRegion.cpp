/*
 * Keeps a picture's painted area as a list of rectangles per band of rows. reset sets the size and
 * empties the bands, and must come before update, which does nothing at size zero. update rereads
 * whole bands through readBand, and rects joins their lists in order. showOpaque keeps no state
 * and uses the same alpha threshold, so running it on the pixels doesn't change which of them
 * count as painted.
 */
#include "desktop/shell/PaintedRegion.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

namespace nappaw {

void PaintedRegion::reset(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    // Rounds up so a partial last band is kept: 70 rows make 3 bands, the last with 6 rows.
    bands_.assign(static_cast<std::size_t>((height_ + kBandRows - 1) / kBandRows), {});
}

void PaintedRegion::update(const std::uint8_t* pixels, std::size_t bytesPerLine, Rect dirty, int alphaOffset) {
    // pixels is the first row of the whole picture, not of the dirty part, and each row needs at
    // least four bytes per pixel.
    if (!pixels || width_ == 0 || height_ == 0 || alphaOffset < 0 || alphaOffset > 3 ||
        bytesPerLine < static_cast<std::size_t>(width_) * 4)
        return;
    const Rect bounds = dirty.intersection(Rect(0, 0, width_, height_));
    if (bounds.isEmpty()) return;
    const auto first = static_cast<std::size_t>(std::floor(bounds.minY())) / kBandRows;
    // The bottom edge is exclusive: a change of rows 0 to 32 ends at row 31 and so touches band 0
    // alone.
    const auto last = static_cast<std::size_t>(std::ceil(bounds.maxY()) - 1) / kBandRows;
    for (std::size_t band = first; band <= last && band < bands_.size(); ++band)
        readBand(band, pixels, bytesPerLine, alphaOffset);
}

namespace {

// A pixel is painted when its alpha is above 127 of 255, which is its alpha byte's top bit.
static_assert(PaintedRegion::kPaintedAlphaAbove == 127);
static_assert(std::endian::native == std::endian::little, "the words below are read as little-endian");
constexpr int kPixelsAtOnce = 8;

// The first pixel from x on (x at most width) whose painted state is not `painted`, or width.
// A screen-wide panel is mostly empty, so its rows are read eight pixels at a time, in
// 64-bit words whose alpha bits say at once whether all eight are alike.
int runEnd(const std::uint8_t* row, int x, int width, bool painted, int alphaOffset) {
    // Each word holds two pixels, and the product repeats the bit for the second one. With offset
    // 3 the mask is 0x8000000080000000.
    const std::uint64_t alphaBits = (std::uint64_t{0x80} << (8 * alphaOffset)) * 0x100000001ull;
    const std::uint64_t alike = painted ? alphaBits : 0;
    for (; x + kPixelsAtOnce <= width; x += kPixelsAtOnce) {
        std::uint64_t words[kPixelsAtOnce / 2];
        // Copied because a row need not be aligned for 64-bit reads.
        std::memcpy(words, row + static_cast<std::size_t>(x) * 4, sizeof words);
        bool same = true;
        for (const std::uint64_t w : words) same &= (w & alphaBits) == alike;
        if (!same) break;
    }
    // Finds the exact pixel inside the group that stopped the loop above, and reads the last
    // pixels when fewer than eight remain.
    const std::uint8_t* alpha = row + alphaOffset;
    while (x < width && (alpha[static_cast<std::size_t>(x) * 4] > PaintedRegion::kPaintedAlphaAbove) == painted) ++x;
    return x;
}

}  // namespace

// Replaces the band's rectangles. Consecutive rows with the same runs form one block, and each run
// of a block becomes one rectangle, so a plain box inside a band costs a single entry.
void PaintedRegion::readBand(std::size_t band, const std::uint8_t* pixels, std::size_t bytesPerLine, int alphaOffset) {
    auto& out = bands_[band];
    out.clear();
    const int top = static_cast<int>(band) * kBandRows;
    const int bottom = std::min(top + kBandRows, height_);
    // Runs of the row being read and of the block of equal rows they continue.
    std::vector<std::pair<int, int>> runs, blockRuns;
    int blockTop = top;
    auto closeBlock = [&](int y) {
        for (const auto& [x0, x1] : blockRuns) out.emplace_back(x0, blockTop, x1 - x0, y - blockTop);
    };
    for (int y = top; y < bottom; ++y) {
        runs.clear();
        const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * bytesPerLine;
        for (int x = runEnd(row, 0, width_, false, alphaOffset); x < width_;) {
            const int end = runEnd(row, x, width_, true, alphaOffset);
            runs.emplace_back(x, end);
            x = runEnd(row, end, width_, false, alphaOffset);
        }
        // A blank row has no runs, so it closes the block above it, and closing a blank block adds
        // nothing.
        if (runs != blockRuns) {
            closeBlock(y);
            blockRuns = runs;
            blockTop = y;
        }
    }
    // The last block ends with the band even if the next band continues it; no rectangle crosses a
    // band, which is what lets update replace one band alone.
    closeBlock(bottom);
}

std::vector<Rect> PaintedRegion::rects() const {
    std::vector<Rect> all;
    for (const auto& band : bands_) all.insert(all.end(), band.begin(), band.end());
    return all;
}

void PaintedRegion::showOpaque(std::uint8_t* pixels, std::size_t bytesPerLine, int width, int height, Rect area,
                               int alphaOffset) {
    if (!pixels || width <= 0 || height <= 0 || alphaOffset < 0 || alphaOffset > 3 ||
        bytesPerLine < static_cast<std::size_t>(width) * 4)
        return;
    const Rect bounds = area.intersection(Rect(0, 0, width, height));
    if (bounds.isEmpty()) return;
    // Rounds outward, so a pixel the area only partly covers is treated whole.
    const int x0 = static_cast<int>(std::floor(bounds.minX()));
    const int x1 = std::min(width, static_cast<int>(std::ceil(bounds.maxX())));
    const int y0 = static_cast<int>(std::floor(bounds.minY()));
    const int y1 = std::min(height, static_cast<int>(std::ceil(bounds.maxY())));
    for (int y = y0; y < y1; ++y) {
        std::uint8_t* row = pixels + static_cast<std::size_t>(y) * bytesPerLine;
        for (int x = x0; x < x1; ++x) {
            std::uint8_t* px = row + static_cast<std::size_t>(x) * 4;
            const unsigned alpha = px[alphaOffset];
            if (alpha == 255) continue;
            if (alpha <= kPaintedAlphaAbove) {
                px[0] = px[1] = px[2] = px[3] = 0;
                continue;
            }
            for (int c = 0; c < 4; ++c) {
                if (c == alphaOffset) continue;
                // Undoes the premultiplication with rounding: 64 at alpha 128 gives (16320 + 64) /
                // 128 = 128. The cap handles a component larger than its alpha, which would not
                // fit a byte.
                px[c] = static_cast<std::uint8_t>(std::min(255u, (px[c] * 255u + alpha / 2) / alpha));
            }
            px[alphaOffset] = 255;
        }
    }
}

}  // namespace nappaw
