#include "e2e/PetPixels.hpp"

namespace nappaw::e2e {

namespace {
// Fewer than this many pixels is a stray, not the drawn cat or tree.
constexpr int kMinimumBlobPixels = 200;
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

std::optional<ColourBlob> findPet(const QImage& shot) { return findColour(shot, isCatOrange, kMinimumBlobPixels); }
std::optional<ColourBlob> findTree(const QImage& shot) { return findColour(shot, isTreeBrown, kMinimumBlobPixels); }

}  // namespace nappaw::e2e
