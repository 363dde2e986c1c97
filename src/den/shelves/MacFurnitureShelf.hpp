#pragma once
// The cat-tree, bed and wand shelves: the catalog's styles of one kind (the bed shelf
// first offers no bed at all), the style in use marked; a tap hands the choice to the
// world and the pet comments on it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "den/shelves/MacShelfTile.hpp"

namespace nappaw {

class MacPropCatalog;
class PlaygroundWorld;
struct MacPropStyle;
enum class WandModifierKey : std::uint8_t;

enum class MacFurnitureShelfKind : std::uint8_t { trees, beds, wands };

// The id of the bed shelf's "no bed" tile (the value a stored mat takes for no bed).
inline constexpr std::string_view kNoBedTileID = "none";
// Furniture pictures sit this far inside their tile.
inline constexpr double kFurniturePictureInsetPt = 12;

// "tree1", "mat2", "wand3".
std::string_view furnitureShelfDefaultStyleID(MacFurnitureShelfKind kind);
// The tile of one catalog style (also used by the accessories shelf).
MacShelfTile furnitureTile(const MacPropStyle& style, bool inUse, std::string subtitle);

// inUseStyleID: the style in use (none on the bed shelf: no bed).
std::vector<MacShelfTile> furnitureShelfTiles(MacFurnitureShelfKind kind, const MacPropCatalog& catalog,
                                              const std::optional<std::string>& inUseStyleID);

// The key the wand wakes with, as this desktop names it.
std::string wandKeyName(WandModifierKey key);

// A tap on a tile of the shelf: the world's choice, then the pet's line (also when the
// style was already in use). The bed shelf's no-bed tile takes the bed away. An id the
// shelf does not list changes nothing.
MacShelfTapOutcome chooseFurnitureTile(MacFurnitureShelfKind kind, PlaygroundWorld& world,
                                       const MacPropCatalog& catalog, std::string_view tileID,
                                       WandModifierKey wandKey);

}  // namespace nappaw
