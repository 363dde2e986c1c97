#pragma once
// The welcome's pictures: the sealed parcel the cat waits in, and the custom-pet card's
// samples, each pet twice: a painted, photo-like portrait ("...Real") and the same pet in
// the app's own outlined style, smiling ("...ArtHappy", "CustomPhotoCorgiPet").
#include <vector>

#include "Furniture.hpp"

namespace artgen::onboarding {

// The sealed box's size in points (its picture is drawn at two pixels a point).
inline constexpr double kBoxWidthPt = 280;
inline constexpr double kBoxHeightPt = 218;

// Every picture above, drawn at furniture::kPixelsPerPt.
std::vector<furniture::Picture> pictures();

}  // namespace artgen::onboarding
