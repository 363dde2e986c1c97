/*
 * Builds the tiles of the tree, bed and wand shelves and applies a tap to the world. Both
 * directions read the same style list from the catalog, so a tap is accepted only for a style that
 * list holds at that moment, or for the bed shelf's extra no-bed tile. The style in use is passed
 * in by the caller rather than read from the world, so the tiles must be built again after a
 * choice to show the new mark.
 */
#include "den/shelves/MacFurnitureShelf.hpp"

#include <algorithm>

#include "base/Text.hpp"
#include "props/MacPropCatalog.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/WandInputMonitor.hpp"
#include "world/props/Props.hpp"

namespace nappaw {

namespace {

// The kind's styles, copied out of the catalog (which is never held while tiles are built).
std::vector<MacPropStyle> furnitureShelfStyles(MacFurnitureShelfKind kind, const MacPropCatalog& catalog) {
    const auto contents = catalog.contents();
    std::vector<MacPropStyle> styles;
    // The three lists have different entry types; the generic lambda needs only the `style` they
    // share.
    const auto take = [&](const auto& list) {
        for (const auto& entry : list) styles.push_back(entry.style);
    };
    switch (kind) {
        case MacFurnitureShelfKind::trees: take(contents->trees); break;
        case MacFurnitureShelfKind::beds: take(contents->mats); break;
        case MacFurnitureShelfKind::wands: take(contents->wands); break;
    }
    return styles;
}

// Built by hand because no catalog style stands behind it. It has a symbol instead of an asset and
// takes kNoBedTileID as its id, which chooseFurnitureTile looks for.
MacShelfTile furnitureShelfNoBedTile(bool inUse) {
    MacShelfTile tile;
    tile.id = std::string(kNoBedTileID);
    tile.picture.kind = MacShelfPicture::Kind::symbol;
    tile.picture.name = "minus.circle";
    tile.title = localized("不放猫窝", "猫窝货架选项：不放");
    tile.subtitle = localized("桌面更清爽", "猫窝货架副标题：不放");
    if (inUse) tile.badge = localized("使用中", "货架角标：使用中");
    tile.selected = inUse;
    return tile;
}

}  // namespace

std::string_view furnitureShelfDefaultStyleID(MacFurnitureShelfKind kind) {
    switch (kind) {
        case MacFurnitureShelfKind::trees: return "tree1";
        case MacFurnitureShelfKind::beds: return "mat2";
        case MacFurnitureShelfKind::wands: return "wand3";
    }
    return "tree1";
}

// The caller supplies the subtitle because it differs by shelf: the default style's note here, the
// limit or cat-grass text on the accessories shelf. The badge and `selected` both follow inUse, so
// they cannot disagree.
MacShelfTile furnitureTile(const MacPropStyle& style, bool inUse, std::string subtitle) {
    MacShelfTile tile;
    tile.id = style.id;
    tile.picture.kind = MacShelfPicture::Kind::asset;
    tile.picture.name = style.assetName;
    tile.picture.insetPt = kFurniturePictureInsetPt;
    tile.picture.missingAssetSymbol = "shippingbox";
    tile.picture.customImagePath = style.customImagePath;
    tile.title = style.displayName;
    tile.subtitle = std::move(subtitle);
    if (inUse) tile.badge = shelfInUseBadge();
    tile.selected = inUse;
    return tile;
}

std::vector<MacShelfTile> furnitureShelfTiles(MacFurnitureShelfKind kind, const MacPropCatalog& catalog,
                                              const std::optional<std::string>& inUseStyleID) {
    std::vector<MacShelfTile> tiles;
    // The no-bed tile is marked exactly when no style id is given, and it comes first on the
    // shelf.
    if (kind == MacFurnitureShelfKind::beds) tiles.push_back(furnitureShelfNoBedTile(!inUseStyleID));
    const std::string_view defaultID = furnitureShelfDefaultStyleID(kind);
    for (const auto& style : furnitureShelfStyles(kind, catalog)) {
        std::string subtitle = style.id == defaultID ? localized("默认免费", "货架副标题：默认免费") : std::string();
        // An empty optional equals no id, so without a style in use none of the catalog tiles is
        // marked. With "mat2" in use, only tiles with that id are.
        tiles.push_back(furnitureTile(style, inUseStyleID == style.id, std::move(subtitle)));
    }
    return tiles;
}

std::string wandKeyName(WandModifierKey key) {
    switch (key) {
        case WandModifierKey::option: return "Alt";
        case WandModifierKey::control: return "Ctrl";
        case WandModifierKey::command: return "Super";
        case WandModifierKey::shift: return "Shift";
    }
    return "Alt";
}

MacShelfTapOutcome chooseFurnitureTile(MacFurnitureShelfKind kind, PlaygroundWorld& world,
                                       const MacPropCatalog& catalog, std::string_view tileID,
                                       WandModifierKey wandKey) {
    // Handled before the catalog lookup, since this id stands for the absence of a style. The
    // world is told with an empty optional, not with the tile's id.
    if (kind == MacFurnitureShelfKind::beds && tileID == kNoBedTileID) {
        world.propsFamily().equipFurniture(std::nullopt);
        return {.previewLine = localized("窝先收起来了。我回爬架顶上。", "主窗口台词：收起猫窝后")};
    }
    // `style` below points into this local copy, which therefore has to live until the line is
    // built. The copy also keeps the id valid while the world changes its selection.
    const auto styles = furnitureShelfStyles(kind, catalog);
    const auto style = std::ranges::find(styles, tileID, &MacPropStyle::id);
    // This also catches the no-bed id on the tree and wand shelves, unless the catalog has a style
    // by that name.
    if (style == styles.end()) return {};
    switch (kind) {
        case MacFurnitureShelfKind::trees:
            world.propsFamily().selectTree(style->id);
            return {.previewLine = fillFormat(localized("换了%@。我先跳上去试一下。", "主窗口台词：换猫爬架后"),
                                              {style->displayName})};
        case MacFurnitureShelfKind::beds:
            world.propsFamily().equipFurniture(std::string_view(style->id));
            return {.previewLine = localized("新窝摆好了。等会儿过去眯一下。", "主窗口台词：换猫窝后")};
        case MacFurnitureShelfKind::wands:
            // wandKey does not affect the choice; it only fills the second gap of the line, so
            // `option` reads as "Alt".
            world.propsFamily().selectWand(style->id);
            return {.previewLine = fillFormat(localized("换了%@逗猫棒。按住 %@ 晃一下试试。", "主窗口台词：换逗猫棒后"),
                                              {style->displayName, wandKeyName(wandKey)})};
    }
    return {};
}

}  // namespace nappaw
