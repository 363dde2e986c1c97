#pragma once
// One 256-colour palette (with alpha) for every movie of the bundle. Indexed PNG frames
// are several times smaller than RGBA ones, and a single shared palette maps the same
// picture to the same indices in every clip, so hub poses stay pixel-identical at cuts.
#include <QImage>

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace artgen {

class Palette {
public:
    // Builds the palette from sample frames (premultiplied ARGB32). Deterministic.
    static Palette build(const std::vector<QImage>& samples);

    // Straight (not premultiplied) ARGB entries; entry 0 is fully transparent.
    const std::array<std::uint32_t, 256>& entries() const { return straight_; }

    // Nearest entry of every pixel; `cache` remembers colours already matched (one per
    // thread).
    void map(const QImage& premultiplied, std::uint8_t* out, int outStride,
             std::unordered_map<std::uint32_t, std::uint8_t>& cache) const;

private:
    std::uint8_t nearest(std::uint32_t premultipliedArgb) const;
    std::array<std::array<int, 4>, 256> premul_{};  // a, r, g, b premultiplied
    std::array<std::uint32_t, 256> straight_{};
    int count_ = 0;
};

}  // namespace artgen
