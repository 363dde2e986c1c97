#pragma once
// The home furniture a skin stands on.
#include <cstdint>
#include <string_view>

namespace nappaw {

enum class MacFurnitureKind : std::uint8_t { catTree, dogBed, cushion };

namespace MacFurniture {
// A dog bed for ids containing "zodu", a cushion for "pelko" or "emoji", else the cat tree.
MacFurnitureKind forSkin(std::string_view skinID);
}  // namespace MacFurniture

}  // namespace nappaw
