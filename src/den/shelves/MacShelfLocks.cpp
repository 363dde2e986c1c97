/*
 * Decides which furniture is locked; marking tiles and answering taps both go through lockedItem,
 * so the two agree as long as catalog and ownership stay the same.
 */
#include "den/shelves/MacShelfLocks.hpp"

#include <algorithm>

namespace nappaw {

std::optional<FishCatalogItem> MacShelfLocks::lockedItem(std::string_view styleID) const {
    if (!owns || styleID.empty()) return std::nullopt;
    const std::string itemID = FishCatalogItem::canonicalFurnitureItemID(styleID);
    // Either id proves ownership, the catalog's or the bare style's.
    if (FishCatalogItem::isStarterItem(itemID) || owns(itemID) || owns(styleID)) return std::nullopt;
    const auto found = std::ranges::find(catalog, itemID, &FishCatalogItem::id);
    if (found == catalog.end()) return std::nullopt;
    return *found;
}

void MacShelfLocks::lock(std::vector<MacShelfTile>& tiles) const {
    for (MacShelfTile& tile : tiles) {
        const auto item = lockedItem(tile.id);
        // Usable tiles are skipped untouched, so a lock set by an earlier pass is not lifted here.
        if (!item) continue;
        tile.available = false;
        tile.price = std::max<std::int64_t>(item->price, 0);
    }
}

std::optional<MacShelfTapOutcome> MacShelfLocks::tapLocked(std::string_view styleID) const {
    const auto item = lockedItem(styleID);
    if (!item) return std::nullopt;
    return MacShelfTapOutcome{.inlineLockedItemID = item->id};
}

}  // namespace nappaw
