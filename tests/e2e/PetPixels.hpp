#pragma once
// The cat and its tree in a screenshot, found by their colours: the cat's orange fur and
// the tree's brown platforms; the grey of the typing companion's keyboard and mouse.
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
// The two blobs lie within `tolerance` pixels of each other in place and size: the cat has
// not moved between two screenshots.
bool sameSpotAndShape(const ColourBlob& a, const ColourBlob& b, int tolerance);

// The keyboard's and the mouse's grey.
bool isPropsGrey(QRgb pixel);
// Around the cat, where its keyboard and mouse stand: a body to each side, half a body below.
QRect besidePet(const QRect& pet);
// How many pixels of that grey lie in the area.
int propsPixels(const QImage& shot, const QRect& area);
// The pixel of that colour nearest `aim` (within `reach` pixels either way), a point to
// click the cat's fur at.
std::optional<QPoint> nearestOfColour(const QImage& shot, QPoint aim, bool (*test)(QRgb), int reach);
// The same, among the pixels with that colour all round them for `margin` pixels: inside a
// patch, off its outline, which a breath or a blink of the cat moves by a pixel or two.
std::optional<QPoint> nearestInsideColour(const QImage& shot, QPoint aim, bool (*test)(QRgb), int reach, int margin);

}  // namespace nappaw::e2e
