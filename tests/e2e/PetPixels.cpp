#include "e2e/PetPixels.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace nappaw::e2e {

namespace {
// Fewer than this many pixels is a stray, not the drawn cat or tree.
constexpr int kMinimumBlobPixels = 200;
// The cat's fur is cut into pieces by its stripes and outline, thinner than this; the
// furniture's touches of the same orange (the tree's ball, a mat's stitching) stand further
// off than this from the cat and from each other.
constexpr int kClusterCellPx = 8;

// Waits look at a whole screenshot many times a second, in a sanitizer build too. The colour
// tests have no branches, and they and the loops over a row's pixels go without the address
// and undefined-behaviour checks (plain integer compares over one row of the image, whose
// bounds the image gives): the compiler can then inline the tests and test a run of pixels
// at a time, in the sanitizer build's lighter optimisation too, and a desktop with no pixel
// of the colour costs a few instructions a cell. (Qt's qRed() and its kin stay out of line
// in a checked build, so the tests take the channels apart themselves.)
// The two common colours are types of their own, so that the loops below are compiled for
// each; any other test is a caller's function.
struct CatOrange {
    [[gnu::always_inline]] __attribute__((no_sanitize("address", "undefined"))) bool operator()(QRgb p) const {
        const int r = static_cast<int>((p >> 16) & 0xff), g = static_cast<int>((p >> 8) & 0xff), b = static_cast<int>(p & 0xff);
        return (r >= 200) & (g >= 105) & (g <= 185) & (b <= 115) & (r - b >= 120);
    }
};

struct TreeBrown {
    [[gnu::always_inline]] __attribute__((no_sanitize("address", "undefined"))) bool operator()(QRgb p) const {
        const int r = static_cast<int>((p >> 16) & 0xff), g = static_cast<int>((p >> 8) & 0xff), b = static_cast<int>(p & 0xff);
        return (r >= 70) & (r <= 150) & (g >= 40) & (g <= 105) & (b >= 15) & (b <= 75) & (r > g) & (g > b);
    }
};

// How many of the n pixels from line pass the test.
template <class Test>
__attribute__((no_sanitize("address", "undefined"))) int countIn(const QRgb* line, int n, Test test) {
    int count = 0;
    for (int i = 0; i < n; ++i) count += test(line[i]) ? 1 : 0;
    return count;
}

// Each of the n pixels from line tested, 1 or 0, into out (a loop the compiler vectorises).
template <class Test>
__attribute__((no_sanitize("address", "undefined"))) void testsIn(const QRgb* line, int n, std::uint8_t* out, Test test) {
#pragma clang loop vectorize(enable)
    for (int i = 0; i < n; ++i) out[i] = test(line[i]) ? 1 : 0;
}

// Adds each cell's count of passed tests (a byte each, eight a cell) to cells: a cell's
// eight bytes are one word, added up by a multiply.
static_assert(kClusterCellPx == 8);
__attribute__((no_sanitize("address", "undefined"))) void addCellCounts(const std::uint8_t* tests, int cols,
                                                                         int* cells) {
    for (int c = 0; c < cols; ++c) {
        std::uint64_t word;
        std::memcpy(&word, tests + static_cast<std::size_t>(c) * kClusterCellPx, sizeof word);
        cells[c] += static_cast<int>((word * 0x0101010101010101ull) >> 56);
    }
}

// The first and the last of the n pixels from line that pass the test (one of them does).
template <class Test>
__attribute__((no_sanitize("address", "undefined"))) std::pair<int, int> endsIn(const QRgb* line, int n, Test test) {
    int first = 0, last = n - 1;
    while (!test(line[first])) ++first;
    while (!test(line[last])) --last;
    return {first, last};
}

// The pixels of the colour in area (none outside the image), with their bounds.
template <class Test>
ColourBlob colourIn(const QImage& shot, const QRect& area, Test test) {
    ColourBlob blob;
    int minX = area.right() + 1, minY = area.bottom() + 1, maxX = -1, maxY = -1;
    const int left = area.left(), width = area.width();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y)) + left;
        const int n = countIn(line, width, test);
        if (n == 0) continue;
        blob.pixels += n;
        const auto [first, last] = endsIn(line, width, test);
        minX = std::min(minX, left + first);
        maxX = std::max(maxX, left + last);
        minY = std::min(minY, y);
        maxY = y;
    }
    blob.bounds = QRect(QPoint(minX, minY), QPoint(maxX, maxY));
    return blob;
}

// The biggest group of pixels of the colour whose cells of kClusterCellPx touch. Waits
// call this many times a second: the cell tables are kept from call to call.
template <class Test>
std::optional<ColourBlob> largestCluster(const QImage& shot, int minimumPixels, Test test) {
    const int width = shot.width();
    const int height = shot.height();
    const int cols = (width + kClusterCellPx - 1) / kClusterCellPx;
    const int rows = (height + kClusterCellPx - 1) / kClusterCellPx;
    static std::vector<int> count;
    static std::vector<int> label;
    // A row's tests, a byte a pixel, padded to whole cells with zeros.
    static std::vector<std::uint8_t> passed;
    count.assign(static_cast<std::size_t>(cols) * rows, 0);
    passed.assign(static_cast<std::size_t>(cols) * kClusterCellPx, 0);
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        testsIn(line, width, passed.data(), test);
        int* cells = count.data() + static_cast<std::size_t>(y / kClusterCellPx) * cols;
        addCellCounts(passed.data(), cols, cells);
    }
    label.assign(count.size(), -1);
    int bestLabel = -1, bestPixels = 0, next = 0;
    // The best group's cells lie in these columns and rows.
    int bestLeft = 0, bestRight = -1, bestTop = 0, bestBottom = -1;
    std::vector<std::size_t> stack;
    for (std::size_t start = 0; start < count.size(); ++start) {
        if (count[start] == 0 || label[start] >= 0) continue;
        int pixels = 0;
        int left = cols, right = -1, top = rows, bottom = -1;
        stack.assign(1, start);
        label[start] = next;
        while (!stack.empty()) {
            const std::size_t cell = stack.back();
            stack.pop_back();
            pixels += count[cell];
            const int cx = static_cast<int>(cell % cols), cy = static_cast<int>(cell / cols);
            left = std::min(left, cx);
            right = std::max(right, cx);
            top = std::min(top, cy);
            bottom = std::max(bottom, cy);
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = cx + dx, ny = cy + dy;
                    if (nx < 0 || ny < 0 || nx >= cols || ny >= rows) continue;
                    const std::size_t n = static_cast<std::size_t>(ny) * cols + nx;
                    if (count[n] == 0 || label[n] >= 0) continue;
                    label[n] = next;
                    stack.push_back(n);
                }
            }
        }
        if (pixels > bestPixels) {
            bestPixels = pixels;
            bestLabel = next;
            bestLeft = left;
            bestRight = right;
            bestTop = top;
            bestBottom = bottom;
        }
        ++next;
    }
    if (bestPixels < minimumPixels) return std::nullopt;
    // Only the best group's cells are looked at again, a cell's run of a row at a time.
    ColourBlob blob;
    int minX = width, minY = height, maxX = -1, maxY = -1;
    const int yEnd = std::min(height, (bestBottom + 1) * kClusterCellPx);
    for (int y = bestTop * kClusterCellPx; y < yEnd; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        const int* cells = label.data() + static_cast<std::size_t>(y / kClusterCellPx) * cols;
        for (int c = bestLeft; c <= bestRight; ++c) {
            if (cells[c] != bestLabel) continue;
            const int x0 = c * kClusterCellPx;
            const int n = std::min(kClusterCellPx, width - x0);
            const int found = countIn(line + x0, n, test);
            if (found == 0) continue;
            blob.pixels += found;
            const auto [first, last] = endsIn(line + x0, n, test);
            minX = std::min(minX, x0 + first);
            maxX = std::max(maxX, x0 + last);
            minY = std::min(minY, y);
            maxY = y;
        }
    }
    blob.bounds = QRect(QPoint(minX, minY), QPoint(maxX, maxY));
    return blob;
}

}  // namespace

bool isCatOrange(QRgb p) { return CatOrange{}(p); }
bool isTreeBrown(QRgb p) { return TreeBrown{}(p); }

std::optional<ColourBlob> findColour(const QImage& shot, bool (*test)(QRgb), int minimumPixels, QRect within) {
    const QRect area = within.isNull() ? shot.rect() : within & shot.rect();
    // The common colours take the loop compiled for them.
    const ColourBlob blob = test == isCatOrange   ? colourIn(shot, area, CatOrange{})
                            : test == isTreeBrown ? colourIn(shot, area, TreeBrown{})
                                                  : colourIn(shot, area, test);
    if (blob.pixels < minimumPixels) return std::nullopt;
    return blob;
}

// The cat is the biggest patch of its orange: the furniture's orange touches are left out.
bool sameSpotAndShape(const ColourBlob& a, const ColourBlob& b, int tolerance) {
    return (a.bounds.topLeft() - b.bounds.topLeft()).manhattanLength() <= tolerance &&
           std::abs(a.bounds.width() - b.bounds.width()) <= tolerance &&
           std::abs(a.bounds.height() - b.bounds.height()) <= tolerance;
}

std::optional<ColourBlob> findPet(const QImage& shot) { return largestCluster(shot, kMinimumBlobPixels, CatOrange{}); }
std::optional<ColourBlob> findTree(const QImage& shot) { return findColour(shot, isTreeBrown, kMinimumBlobPixels); }

bool isPropsGrey(QRgb p) {
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    return r >= 150 && r <= 200 && r - g >= 6 && r - g <= 16 && g - b >= 6 && g - b <= 16;
}

QRect besidePet(const QRect& pet) { return pet.adjusted(-pet.width(), -pet.height() / 4, pet.width(), pet.height() / 2); }

int propsPixels(const QImage& shot, const QRect& area) {
    const auto blob = findColour(shot, isPropsGrey, 1, area);
    return blob ? blob->pixels : 0;
}

namespace {

// The first point in square rings outward from the aim that `takes`.
template <typename Takes>
std::optional<QPoint> nearestWhere(QPoint aim, int reach, const Takes& takes) {
    for (int radius = 0; radius <= reach; ++radius)
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx) {
                if (std::max(std::abs(dx), std::abs(dy)) != radius) continue;
                if (const QPoint p = aim + QPoint(dx, dy); takes(p)) return p;
            }
    return std::nullopt;
}

}  // namespace

std::optional<QPoint> nearestOfColour(const QImage& shot, QPoint aim, bool (*test)(QRgb), int reach) {
    return nearestWhere(aim, reach, [&](QPoint p) { return shot.rect().contains(p) && test(shot.pixel(p)); });
}

std::optional<QPoint> nearestInsideColour(const QImage& shot, QPoint aim, bool (*test)(QRgb), int reach, int margin) {
    const QRect inner = shot.rect().adjusted(margin, margin, -margin, -margin);
    return nearestWhere(aim, reach, [&](QPoint p) {
        if (!inner.contains(p)) return false;
        for (int y = p.y() - margin; y <= p.y() + margin; ++y)
            for (int x = p.x() - margin; x <= p.x() + margin; ++x)
                if (!test(shot.pixel(x, y))) return false;
        return true;
    });
}

}  // namespace nappaw::e2e
