/*
 * Builds a shelf card's corner from its arguments alone and supplies the in-use badge text.
 */
#include "den/shelves/MacShelfCard.hpp"

#include "base/Text.hpp"
#include "den/shelves/MacShelfTile.hpp"

namespace nappaw {

std::string shelfInUseBadge() { return localized("使用中", "货架角标：当前使用中"); }

MacShelfCardCorner shelfCardCorner(bool isUnlocked, bool isSelected, std::int64_t price, bool showsBadge,
                                   const std::optional<std::string>& priceSuffix,
                                   const std::optional<std::string>& badge) {
    MacShelfCardCorner corner;
    // Selection outranks the price: a locked item priced 30 loses its pill once selected, and gets
    // a badge with lock and ink capsule, or an empty corner when no badge text is given.
    if (price < 1 || showsBadge || isSelected) {
        if (!badge) return corner;
        corner.kind = MacShelfCardCorner::Kind::badge;
        corner.badgeText = *badge;
        corner.badgeLock = !isUnlocked;
        corner.badgeOnInk = isSelected;
        return corner;
    }
    corner.kind = MacShelfCardCorner::Kind::price;
    corner.priceAmount = price;
    corner.priceSuffix = priceSuffix;
    corner.priceLock = !priceSuffix && !isUnlocked;
    return corner;
}

}  // namespace nappaw
