/*
 * Picks the fish catalog's items that belong on the festival shelf, makes a tile for each and
 * passes a tapped item's id on to its profile page. All filtering happens in festivalCatalogItems;
 * festivalItemTiles makes a tile for whatever it is given, so the list must be filtered first.
 */
#include "den/shelves/MacFestivalShelf.hpp"

#include <set>

#include "base/Text.hpp"
#include "fish/wire/FishCatalogItem.hpp"
#include "props/MacPropCatalog.hpp"

namespace nappaw {

std::vector<FishCatalogItem> festivalCatalogItems(const std::vector<FishCatalogItem>& fishCatalog,
                                                  const MacPropCatalog& catalog) {
    // The transparent comparator lets the lookup below use a string_view without building a string
    // for each item.
    std::set<std::string, std::less<>> desktopStyleIDs;
    {
        // The ids are copied into the set, so the catalog snapshot can be let go before the fish
        // catalog is walked.
        const auto contents = catalog.contents();
        for (const auto& s : contents->trees) desktopStyleIDs.insert(s.style.id);
        for (const auto& s : contents->mats) desktopStyleIDs.insert(s.style.id);
        for (const auto& s : contents->wands) desktopStyleIDs.insert(s.style.id);
        for (const auto& s : contents->accessories) desktopStyleIDs.insert(s.style.id);
    }
    constexpr std::string_view furniturePrefix = "furn.mac.";
    std::vector<FishCatalogItem> out;
    for (const auto& item : fishCatalog) {
        if (item.kind == "character" || item.id.starts_with("char.")) continue;
        // Both conditions must hold. With tree1 among the trees, "furn.mac.tree1" is skipped; an
        // id with the prefix but an unknown style stays, and so does an id without the prefix.
        if (item.id.starts_with(furniturePrefix) &&
            desktopStyleIDs.contains(std::string_view(item.id).substr(furniturePrefix.size())))
            continue;
        out.push_back(item);
    }
    return out;
}

std::string festivalItemSymbol(std::string_view itemID) {
    // The kind is worked out from the id alone; the item's own `kind` field plays no part in the
    // symbol.
    switch (FishCatalogItem::inferredKind(itemID)) {
        case FishShelfKind::companion: return "pawprint.fill";
        case FishShelfKind::accessory: return "shippingbox.fill";
        case FishShelfKind::wand: return "wand.and.stars";
        case FishShelfKind::bed: return "bed.double.fill";
        case FishShelfKind::tree: return "square.stack.3d.up.fill";
        case FishShelfKind::prop: return "sofa.fill";
    }
    // Reached only by a value outside the listed kinds, which then looks like a prop.
    return "sofa.fill";
}

std::vector<MacShelfTile> festivalItemTiles(const std::vector<FishCatalogItem>& items) {
    std::vector<MacShelfTile> tiles;
    for (const auto& item : items) {
        MacShelfTile tile;
        tile.id = item.id;
        tile.picture.kind = MacShelfPicture::Kind::symbol;
        tile.picture.name = festivalItemSymbol(item.id);
        tile.picture.symbolFont = paperFont(PaperTextStyle::largeTitle, PaperFontWeight::bold);
        tile.title = item.name ? *item.name : FishCatalogItem::displayName(item.id);
        tile.subtitle = localized("已拥有", "节日物品状态：已拥有");
        tiles.push_back(std::move(tile));
    }
    return tiles;
}

std::string festivalEmptyTitle() { return localized("当前没有正在进行的节日活动。", ""); }

std::string festivalEmptyCaption() {
    return localized("节日摆件、季节装饰和主题套组上新后会直接出现在这里，可以用平时攒的小鱼干或活动进度领取。", "");
}

MacShelfTapOutcome openFestivalItem(std::string_view itemID) { return {.profileItemID = std::string(itemID)}; }

}  // namespace nappaw
