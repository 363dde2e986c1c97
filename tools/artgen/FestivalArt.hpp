#pragma once
// The festivals' pictures: the Christmas tree, gifts, snow ledge and stocking and the New
// Year gift, tangerines and lantern the desktop shows in season, the two teaser pictures
// of the den's event card, and the white lily of the shelf's easter egg. Drawn like the
// furniture: flat shapes in the cat's palette with its outline, two pixels a point.
#include <vector>

#include "Furniture.hpp"

namespace artgen::festival {

// Every picture above under its bundle name.
std::vector<furniture::Picture> pictures();

}  // namespace artgen::festival
