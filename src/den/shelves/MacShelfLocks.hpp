#pragma once
// Which furniture on the den's shelves the user has not redeemed yet. A style the fish
// catalog sells ("furn.mac." and the style's id) is locked until the account owns it; the
// starter pieces and styles the catalog does not sell are free. A locked tile is dimmed and
// shows its price; a tap on it opens the in-place redeem strip instead of putting it to use.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "den/shelves/MacShelfTile.hpp"
#include "fish/wire/FishCatalogItem.hpp"

namespace nappaw {

struct MacShelfLocks {
    std::vector<FishCatalogItem> catalog;
    // The account's items; none: everything counts as owned (nothing is locked).
    std::function<bool(std::string_view itemID)> owns;

    // The catalog item of a locked style; none when the style can be used.
    std::optional<FishCatalogItem> lockedItem(std::string_view styleID) const;
    // Marks the locked tiles: not available, their price in the corner.
    void lock(std::vector<MacShelfTile>& tiles) const;
    // A tap on a locked tile: the strip for its item; none for a tile that can be used.
    std::optional<MacShelfTapOutcome> tapLocked(std::string_view styleID) const;
};

}  // namespace nappaw
