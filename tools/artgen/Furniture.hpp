#pragma once
// The desktop furniture's pictures: every picture the built-in prop catalog names (trees
// with their ball, rim and away variants, mats, accessories, front covers and wands), each
// "<assetName>.png" at two pixels a point of its style's size. They are placed from the
// catalog's own tables, so the perches, the ball and the front covers lie where the app
// puts the pet.
#include <QImage>

#include <functional>
#include <string>
#include <vector>

#include "base/Geometry.hpp"

class QPainter;

namespace artgen::furniture {

inline constexpr int kPixelsPerPt = 2;  // HiDPI screens show two pixels a point

struct Picture {
    std::string assetName;
    nappaw::Size sizePt;
    // Paints in points of the picture (y down); `outlinePt` is the cat's outline width.
    std::function<void(QPainter&, double outlinePt)> paint;
};

struct PictureList {
    std::vector<Picture> pictures;
    // Catalog names no drawing exists for; the bundle fails rather than ship without them.
    std::vector<std::string> missing;
};

// One picture per distinct asset name of the built-in trees, mats, accessories and wands.
PictureList pictures();
// The picture drawn at kPixelsPerPt, transparent around the furniture.
QImage render(const Picture& picture, double outlinePt);

}  // namespace artgen::furniture
