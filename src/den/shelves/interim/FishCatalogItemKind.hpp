#pragma once
// The fish economy's reading of catalog item ids that the festival shelf needs. Stand-in
// until the fish store brings its own: display names are the ids themselves.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fish/wire/FishWire.hpp"

namespace nappaw {

enum class FishItemKind : std::uint8_t { character, catTree, wand, bed, accessory, other };

// "char." ids are characters; otherwise, without a leading "furn.mac.": "tree…", "wand…",
// "mat…", and exactly "box", "scratcher", "yarn", "bowl", "blanket"; anything else other.
FishItemKind inferredFishItemKind(std::string_view itemID);
// The item's localized name; the id itself when it has none.
std::string fishCatalogItemDisplayName(std::string_view itemID);
// The store's events of kind "festival" whose status is not "expired", in store order.
std::vector<FishEventProgress> activeFestivalEvents(const std::vector<FishEventProgress>& events);

}  // namespace nappaw
