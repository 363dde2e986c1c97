#pragma once
// The festival shelf: the running festival events' cards, then a tile for each festival
// item of the fish catalog (furniture that is not one of the desktop's own styles). A tap
// on an item opens its profile page; with neither events nor items the shelf explains
// what will show here.
#include <string>
#include <string_view>
#include <vector>

#include "den/shelves/MacShelfTile.hpp"
#include "fish/wire/FishWire.hpp"

namespace nappaw {

class MacPropCatalog;

// The fish catalog's items that are neither companions nor furniture the desktop's own
// shelves already offer, in catalog order.
std::vector<FishCatalogItem> festivalCatalogItems(const std::vector<FishCatalogItem>& fishCatalog,
                                                  const MacPropCatalog& catalog);
std::vector<MacShelfTile> festivalItemTiles(const std::vector<FishCatalogItem>& items);
// The symbol of an item's kind.
std::string festivalItemSymbol(std::string_view itemID);

// The empty state's two texts.
std::string festivalEmptyTitle();
std::string festivalEmptyCaption();

MacShelfTapOutcome openFestivalItem(std::string_view itemID);

}  // namespace nappaw
