#pragma once
// The panorama strip across the top of the den, below its widget: which pieces the small
// picture of the desktop shows and where, the place text, the pet's line and the one action
// button. It keeps no state; everything is read from the world, the presence and the skin
// preference at each build, so a choice on a shelf shows here at once.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "props/MacFurnitureKind.hpp"
#include "props/MacPropStyle.hpp"

namespace nappaw {

class PlaygroundPresence;
class PlaygroundWorld;
class SkinCatalog;

enum class DenPanoramaElementKind : std::uint8_t { firstAccessory, secondAccessory, bed, catTree, wand, pet };

// One piece of the picture: centred on (centerX × W, centerY × H), heightFraction × H tall
// (its picture fitted keeping its aspect). The pet carries no prop style.
struct DenPanoramaElement {
    DenPanoramaElementKind kind = DenPanoramaElementKind::pet;
    std::optional<MacPropStyle> style;
    double centerX = 0;
    double centerY = 0;
    double heightFraction = 0;
    friend bool operator==(const DenPanoramaElement&, const DenPanoramaElement&) = default;
};

// The furniture in use as the strip draws it.
struct DenPanoramaFurniture {
    MacTreeStyle tree;
    std::optional<MacMatStyle> mat;
    MacWandStyle wand;
    std::vector<MacAccessoryStyle> accessories;  // placed, in placing order
};

enum class DenPanoramaAction : std::uint8_t { callPetOver, stopManualWand, startManualWand };

struct DenPanoramaButton {
    std::string label;
    DenPanoramaAction action = DenPanoramaAction::startManualWand;
    friend bool operator==(const DenPanoramaButton&, const DenPanoramaButton&) = default;
};

namespace DenPanorama {

// How long the den lends the wand.
inline constexpr double kManualWandSeconds = 10;
// The pet's size, as a share of the strip's height.
inline constexpr double kPetSizeFraction = 0.68;
// The line's frame is at most this share of the strip's width, but never narrower than the
// floor, and at most this many lines.
inline constexpr double kLineWidthFraction = 0.42;
inline constexpr double kLineMinWidthPt = 300;
inline constexpr int kLineMaxLines = 2;

// The skin the den shows: the saved one as the catalog resolves it, the cat when it cannot
// walk. skins may be null (the cat).
std::string displayedSkinID(const SkinCatalog* skins, const PlaygroundPresence& presence, std::string_view savedSkinID);

// The pieces in drawing order (later ones over earlier ones). Skins without a cat tree show
// only the wand and the pet; a piece whose picture does not exist is left out (its place
// stays empty, the others keep theirs).
std::vector<DenPanoramaElement> elements(MacFurnitureKind furnitureKind, const DenPanoramaFurniture& furniture,
                                         const std::function<bool(const MacPropStyle&)>& imageExists);

std::string placeText(bool isHere, std::string_view locationLabel);
std::string line(const std::optional<std::string>& previewLine, bool isHere, std::string_view locationLabel);
double lineMaxWidth(double stripWidth);
DenPanoramaButton button(bool isHere, bool isManualWandActive);

// Chooses the button again from the world as it is now and does what it says.
DenPanoramaAction press(PlaygroundWorld& world);

}  // namespace DenPanorama
}  // namespace nappaw
