#include "webplay/CoverColor.hpp"

#include <cstdint>
#include <unordered_map>

namespace nappaw {

std::optional<WebRgbaColor> coverColor(const LayerImage& picture) {
    const int w = picture.width();
    const int h = picture.height();
    if (picture.empty() || w < 2 || h < 2) return std::nullopt;

    std::unordered_map<std::uint32_t, int> counts;
    counts.reserve(160);
    std::optional<std::uint32_t> best;
    int bestCount = 0;
    auto count = [&](int x, int y) {
        const BgraPixel p = picture.pixel(x, y);
        const std::uint32_t key = (std::uint32_t{p.r} << 16) | (std::uint32_t{p.g} << 8) | p.b;
        const int n = ++counts[key];
        // Only a strictly larger count takes over: the colour met first wins a tie.
        if (n > bestCount) {
            bestCount = n;
            best = key;
        }
    };

    const int sx = w < 24 ? 1 : w / 24;
    for (int x = 0; x < w; x += sx) {
        count(x, 0);
        count(x, h - 1);
    }
    if (h > 2) {
        const int sy = h < 17 ? 1 : h / 16;
        for (int y = 1; y < h - 1; y += sy) {
            count(0, y);
            count(w - 1, y);
        }
    }
    if (!best) return std::nullopt;
    return WebRgbaColor{static_cast<std::uint8_t>(*best >> 16), static_cast<std::uint8_t>(*best >> 8),
                        static_cast<std::uint8_t>(*best), 255};
}

}  // namespace nappaw
