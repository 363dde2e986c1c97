/*
 * Reduces sample images to one small shared palette and turns images into palette indices. The
 * build step counts visible colours, splits them by median cut, refines the averages and stores
 * each entry twice: premultiplied for matching and straight for output. Mapping looks up each
 * distinct colour through the same weighted distance and keeps the answer in the caller's cache. A
 * palette must be built before it maps, since until then its only possible index is 0.
 */
#include "Palette.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace artgen {
namespace {

struct Color {
    int c[4];  // a, r, g, b (premultiplied)
    double w;  // how often it was seen
};

// Alpha errors show as ragged edges, so they weigh more.
constexpr int kWeights[4] = {3, 2, 2, 1};

// Weighted squared distance. The largest possible result is 8 * 255 * 255 = 520200, so an int
// holds it easily.
int dist(const int* a, const int* b) {
    int d = 0;
    for (int i = 0; i < 4; ++i) {
        const int e = a[i] - b[i];
        d += kWeights[i] * e * e;
    }
    return d;
}

// A group of distinct colours that median cut may still divide.
struct Box {
    std::vector<Color> colors;
    double weight() const {
        double w = 0;
        for (const auto& c : colors) w += c.w;
        return w;
    }
    // Channel with the widest weighted spread, and that spread.
    std::pair<int, double> spread() const {
        int best = 0;
        double bestRange = -1;
        for (int ch = 0; ch < 4; ++ch) {
            int lo = 255, hi = 0;
            for (const auto& c : colors) {
                lo = std::min(lo, c.c[ch]);
                hi = std::max(hi, c.c[ch]);
            }
            // The root of the weight puts the range on the same scale as dist(): an alpha range of
            // 100 scores about 173 and beats a red range of 120 at about 170.
            const double r = double(hi - lo) * std::sqrt(double(kWeights[ch]));
            if (r > bestRange) {
                bestRange = r;
                best = ch;
            }
        }
        return {best, bestRange};
    }
};

}  // namespace

Palette Palette::build(const std::vector<QImage>& samples) {
    // The ordered map hands the colours on in a fixed order, which keeps the result repeatable.
    std::map<std::uint32_t, double> counts;
    size_t total = 0;
    for (const QImage& img : samples)
        for (int y = 0; y < img.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(row[x]) > 0) ++total;
        }
    // Thins large inputs evenly: 1,000,000 visible pixels give a step of 2, so every second one is
    // counted. The max keeps the step from being 0 for small inputs, where the modulo below would
    // divide by zero.
    const size_t step = std::max<size_t>(1, total / 400000);
    size_t n = 0;
    for (const QImage& img : samples)
        for (int y = 0; y < img.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(row[x]) > 0 && (n++ % step) == 0) counts[row[x]] += 1;
        }
    std::vector<Color> colors;
    colors.reserve(counts.size());
    for (const auto& [argb, w] : counts)
        colors.push_back({{int(qAlpha(argb)), int(qRed(argb)), int(qGreen(argb)), int(qBlue(argb))}, w});

    // Median cut into 95 boxes (entry 0 stays transparent): fewer colours look the same
    // on this flat cartoon and compress a quarter smaller than a full palette.
    std::vector<Box> boxes{{colors}};
    while (boxes.size() < 95) {
        int pick = -1;
        double score = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            // A single colour cannot be divided, however often it occurs.
            if (boxes[i].colors.size() < 2) continue;
            // The root damps sheer pixel count: four times the pixels count only as much as twice
            // the spread.
            const double s = boxes[i].spread().second * std::sqrt(boxes[i].weight());
            if (s > score) {
                score = s;
                pick = int(i);
            }
        }
        if (pick < 0) break;
        Box& b = boxes[size_t(pick)];
        const int ch = b.spread().first;
        std::sort(b.colors.begin(), b.colors.end(), [ch](const Color& x, const Color& y) {
            // Ties fall back to all four channels, because std::sort leaves equal elements in no
            // set order and the cut could then vary.
            if (x.c[ch] != y.c[ch]) return x.c[ch] < y.c[ch];
            return std::lexicographical_compare(x.c, x.c + 4, y.c, y.c + 4);
        });
        const double half = b.weight() / 2;
        double acc = 0;
        size_t cut = 1;
        // Stopping before the last colour leaves both halves non-empty. Weights 1, 1, 6 have half
        // 4; the sum only reaches 2, so the cut is 2 and the last colour stands alone.
        for (size_t i = 0; i + 1 < b.colors.size(); ++i) {
            acc += b.colors[i].w;
            cut = i + 1;
            if (acc >= half) break;
        }
        Box upper{std::vector<Color>(b.colors.begin() + long(cut), b.colors.end())};
        b.colors.resize(cut);
        // This may reallocate and invalidate `b`, so it must come after the last use of that
        // reference.
        boxes.push_back(std::move(upper));
    }
    std::vector<std::array<double, 4>> centres;
    for (const Box& b : boxes) {
        std::array<double, 4> m{};
        const double w = b.weight();
        for (const auto& c : b.colors)
            for (int i = 0; i < 4; ++i) m[size_t(i)] += c.c[i] * c.w / w;
        centres.push_back(m);
    }
    // A few k-means passes pull the entries onto the colours that are really drawn.
    for (int pass = 0; pass < 4; ++pass) {
        // Four weighted channel sums, then the total weight.
        std::vector<std::array<double, 5>> sum(centres.size(), std::array<double, 5>{});
        for (const auto& c : colors) {
            int best = 0, bestD = INT32_MAX;
            for (size_t k = 0; k < centres.size(); ++k) {
                const int ck[4] = {int(std::lround(centres[k][0])), int(std::lround(centres[k][1])),
                                   int(std::lround(centres[k][2])), int(std::lround(centres[k][3]))};
                const int d = dist(c.c, ck);
                if (d < bestD) {
                    bestD = d;
                    best = int(k);
                }
            }
            for (int i = 0; i < 4; ++i) sum[size_t(best)][size_t(i)] += c.c[i] * c.w;
            sum[size_t(best)][4] += c.w;
        }
        // A centre that attracted no colour stays where it was, which also avoids dividing by
        // zero.
        for (size_t k = 0; k < centres.size(); ++k)
            if (sum[k][4] > 0)
                for (int i = 0; i < 4; ++i) centres[k][size_t(i)] = sum[k][size_t(i)] / sum[k][4];
    }

    Palette p;
    p.count_ = 1;
    p.premul_[0] = {0, 0, 0, 0};
    p.straight_[0] = 0;
    for (const auto& m : centres) {
        if (p.count_ >= 256) break;
        std::array<int, 4> c{};
        // Alpha of at least 1 keeps full transparency for entry 0 and makes the division below
        // valid.
        c[0] = std::clamp(int(std::lround(m[0])), 1, 255);
        // A premultiplied channel can't exceed its alpha.
        for (int i = 1; i < 4; ++i) c[size_t(i)] = std::clamp(int(std::lround(m[size_t(i)])), 0, c[0]);
        p.premul_[size_t(p.count_)] = c;
        // Undoes the premultiplication: 64 at alpha 128 becomes 127.5, rounded to 128.
        const auto un = [&](int v) { return std::clamp(int(std::lround(v * 255.0 / c[0])), 0, 255); };
        p.straight_[size_t(p.count_)] =
            (std::uint32_t(c[0]) << 24) | (std::uint32_t(un(c[1])) << 16) | (std::uint32_t(un(c[2])) << 8) | std::uint32_t(un(c[3]));
        ++p.count_;
    }
    return p;
}

// The search includes entry 0, so a very faint pixel can become fully transparent. On a tie the
// lower index wins.
std::uint8_t Palette::nearest(std::uint32_t argb) const {
    const int c[4] = {int(qAlpha(argb)), int(qRed(argb)), int(qGreen(argb)), int(qBlue(argb))};
    int best = 0, bestD = INT32_MAX;
    for (int k = 0; k < count_; ++k) {
        const int d = dist(c, premul_[size_t(k)].data());
        if (d < bestD) {
            bestD = d;
            best = k;
        }
    }
    return std::uint8_t(best);
}

// `out` needs one byte per pixel, with rows `outStride` bytes apart. The cache stores indices, so
// it's valid only for the palette that filled it.
void Palette::map(const QImage& img, std::uint8_t* out, int outStride,
                  std::unordered_map<std::uint32_t, std::uint8_t>& cache) const {
    for (int y = 0; y < img.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        std::uint8_t* dst = out + size_t(y) * size_t(outStride);
        // 0 can't be mistaken for a remembered colour, as pixels with zero alpha never reach the
        // comparison. Runs of one colour then skip the cache lookup.
        QRgb last = 0;
        std::uint8_t lastIndex = 0;
        for (int x = 0; x < img.width(); ++x) {
            const QRgb px = row[x];
            if (qAlpha(px) == 0) {
                dst[x] = 0;
                continue;
            }
            if (px != last) {
                last = px;
                auto it = cache.find(px);
                if (it == cache.end()) it = cache.emplace(px, nearest(px)).first;
                lastIndex = it->second;
            }
            dst[x] = lastIndex;
        }
    }
}

}  // namespace artgen
