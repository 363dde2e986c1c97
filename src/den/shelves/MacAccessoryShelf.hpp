#pragma once
// The accessories shelf: small items that stand beside the cat tree, up to two at once. A
// tap puts an item out or takes it away; the white-lily tile at the end opens the lily
// panel, whose reward (the cat grass) is put out through the callbacks below.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "den/shelves/LilyEasterEggStage.hpp"
#include "den/shelves/MacShelfTile.hpp"
#include "props/MacPropStyle.hpp"

namespace nappaw {

class MacPropCatalog;
class PlaygroundWorld;

inline constexpr std::string_view kCatGrassAccessoryID = "catgrass";

// The catalog's accessories in catalog order; the cat grass only once the lily is claimed.
std::vector<MacAccessoryStyle> shelfAccessoryStyles(const MacPropCatalog& catalog, LilyEasterEggStage lilyStage);

// What the shelf draws from the world at one moment.
struct MacAccessoryShelfModel {
    std::string countLine;
    std::vector<MacShelfTile> tiles;  // the listed styles; the lily tile follows in the view
    std::int64_t placedCount = 0;
    bool canAddAccessory = true;
};

// placedCount: the accessories on the desktop the catalog knows and the cat-grass rule
// (the stored lily stage) allows.
MacAccessoryShelfModel accessoryShelfModel(const PlaygroundWorld& world, const std::vector<MacAccessoryStyle>& listed);
std::string accessoryCountLine(std::int64_t placedCount);

// A tap on an accessory tile, `placed` as the tile was drawn. Closes the lily panel; puts
// the item out or takes it away when it was placed or a place is free. The put-out line
// only when the world took the item and it now stands; otherwise the limit line.
MacShelfTapOutcome toggleAccessoryTile(PlaygroundWorld& world, const MacPropStyle& style, bool placed);
MacShelfTapOutcome openLilyPanel();
// The lily panel's callbacks: the free cat grass handed out, the cat grass put out, a line.
MacShelfTapOutcome claimCatGrass(PlaygroundWorld& world);
MacShelfTapOutcome placeCatGrass(PlaygroundWorld& world);
MacShelfTapOutcome showPreviewLine(std::string line);

}  // namespace nappaw
