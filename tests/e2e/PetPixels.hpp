#pragma once
// The cat and its tree in a screenshot, found by their colours: the cat's orange fur and
// the tree's brown platforms.
#include <QImage>
#include <QRect>

#include <optional>

namespace nappaw::e2e {

bool isCatOrange(QRgb pixel);
bool isTreeBrown(QRgb pixel);

struct ColourBlob {
    QRect bounds;
    int pixels = 0;
};

// At least `minimumPixels` pixels of the colour, else none.
std::optional<ColourBlob> findColour(const QImage& shot, bool (*test)(QRgb), int minimumPixels, QRect within = {});
std::optional<ColourBlob> findPet(const QImage& shot);
std::optional<ColourBlob> findTree(const QImage& shot);

}  // namespace nappaw::e2e
