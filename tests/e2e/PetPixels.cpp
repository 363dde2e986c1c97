#include "e2e/PetPixels.hpp"

#include <cstdlib>
#include <vector>

namespace nappaw::e2e {

namespace {
// Fewer than this many pixels is a stray, not the drawn cat or tree.
constexpr int kMinimumBlobPixels = 200;
// The cat's fur is cut into pieces by its stripes and outline, thinner than this; the
// furniture's touches of the same orange (the tree's ball, a mat's stitching) stand further
// off than this from the cat and from each other.
constexpr int kClusterCellPx = 8;

// The biggest group of pixels of the colour whose cells of kClusterCellPx touch. Waits
// call this many times a second: the cell tables are kept from call to call.
template <bool (*test)(QRgb)>
std::optional<ColourBlob> largestCluster(const QImage& shot, int minimumPixels) {
    const int width = shot.width();
    const int height = shot.height();
    const int cols = (width + kClusterCellPx - 1) / kClusterCellPx;
    const int rows = (height + kClusterCellPx - 1) / kClusterCellPx;
    static std::vector<int> count;
    static std::vector<int> label;
    count.assign(static_cast<std::size_t>(cols) * rows, 0);
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        int* cells = count.data() + static_cast<std::size_t>(y / kClusterCellPx) * cols;
        for (int x = 0; x < width; ++x)
            if (test(line[x])) ++cells[x / kClusterCellPx];
    }
    label.assign(count.size(), -1);
    int bestLabel = -1, bestPixels = 0, next = 0;
    for (std::size_t start = 0; start < count.size(); ++start) {
        if (count[start] == 0 || label[start] >= 0) continue;
        int pixels = 0;
        std::vector<std::size_t> stack{start};
        label[start] = next;
        while (!stack.empty()) {
            const std::size_t cell = stack.back();
            stack.pop_back();
            pixels += count[cell];
            const int cx = static_cast<int>(cell % cols), cy = static_cast<int>(cell / cols);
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
        }
        ++next;
    }
    if (bestPixels < minimumPixels) return std::nullopt;
    ColourBlob blob;
    int minX = width, minY = height, maxX = -1, maxY = -1;
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        const int* cells = label.data() + static_cast<std::size_t>(y / kClusterCellPx) * cols;
        for (int x = 0; x < width; ++x) {
            if (cells[x / kClusterCellPx] != bestLabel || !test(line[x])) continue;
            ++blob.pixels;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    blob.bounds = QRect(QPoint(minX, minY), QPoint(maxX, maxY));
    return blob;
}
}  // namespace

bool isCatOrange(QRgb p) {
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    return r >= 200 && g >= 105 && g <= 185 && b <= 115 && r - b >= 120;
}

bool isTreeBrown(QRgb p) {
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    return r >= 70 && r <= 150 && g >= 40 && g <= 105 && b >= 15 && b <= 75 && r > g && g > b;
}

std::optional<ColourBlob> findColour(const QImage& shot, bool (*test)(QRgb), int minimumPixels, QRect within) {
    const QRect area = within.isNull() ? shot.rect() : within & shot.rect();
    ColourBlob blob;
    int minX = area.right() + 1, minY = area.bottom() + 1, maxX = -1, maxY = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!test(line[x])) continue;
            ++blob.pixels;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    if (blob.pixels < minimumPixels) return std::nullopt;
    blob.bounds = QRect(QPoint(minX, minY), QPoint(maxX, maxY));
    return blob;
}

// The cat is the biggest patch of its orange: the furniture's orange touches are left out.
bool sameSpotAndShape(const ColourBlob& a, const ColourBlob& b, int tolerance) {
    return (a.bounds.topLeft() - b.bounds.topLeft()).manhattanLength() <= tolerance &&
           std::abs(a.bounds.width() - b.bounds.width()) <= tolerance &&
           std::abs(a.bounds.height() - b.bounds.height()) <= tolerance;
}

std::optional<ColourBlob> findPet(const QImage& shot) { return largestCluster<isCatOrange>(shot, kMinimumBlobPixels); }
std::optional<ColourBlob> findTree(const QImage& shot) { return findColour(shot, isTreeBrown, kMinimumBlobPixels); }

}  // namespace nappaw::e2e
