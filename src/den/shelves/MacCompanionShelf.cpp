/*
 * Builds the tiles for the looks the pet can wear and for the announced companions, and answers
 * taps on both. Nothing is kept between calls: each build asks the SkinCatalog which look is in
 * use and marks the tile with that id. A tap changes the look only through the catalog's pick,
 * while a tap on an announced companion just returns a line.
 */
#include "den/shelves/MacCompanionShelf.hpp"

#include <algorithm>

#include "base/Text.hpp"
#include "characters/CharacterSkin.hpp"
#include "characters/SkinCatalog.hpp"

namespace nappaw {

MacSkinList companionSkins(const MacSkinList& allSkins, const MacSkinList& customSkins) {
    MacSkinList out;
    // Null entries are dropped here, which is why companionTiles can dereference each skin without
    // a check.
    const auto listed = [](const std::shared_ptr<const CharacterSkin>& skin) {
        return skin && (skin->id() == SkinCatalog::kDefaultSkinID || skin->id().starts_with(SkinCatalog::kCustomPrefix));
    };
    for (const auto* list : {&allSkins, &customSkins})
        for (const auto& skin : *list)
            if (listed(skin)) out.push_back(skin);
    return out;
}

std::string companionInUse(const SkinCatalog& skins, const MacSkinWalkingCheck& skinSupportsWalking) {
    std::string id = skins.resolvedSkinID(skins.savedSkinID());
    // Only the returned id falls back; the saved choice is left as it is. Calling an empty
    // std::function would throw, so without a check the resolved look is taken as able to walk.
    if (skinSupportsWalking && !skinSupportsWalking(id)) id = std::string(SkinCatalog::kDefaultSkinID);
    return id;
}

std::vector<MacShelfTile> companionTiles(const SkinCatalog& skins, const MacSkinList& customSkins,
                                         const MacSkinWalkingCheck& skinSupportsWalking) {
    const std::string inUse = companionInUse(skins, skinSupportsWalking);
    std::vector<MacShelfTile> tiles;
    for (const auto& skin : companionSkins(skins.allSkins(), customSkins)) {
        MacShelfTile tile;
        tile.id = skin->id();
        tile.picture.kind = MacShelfPicture::Kind::liveSkin;
        tile.picture.name = skin->id();
        tile.picture.sizeShare = kCompanionPictureShare;
        tile.title = skin->displayName();
        // The comparison uses the id after the fallback. If a saved custom pack cannot walk, the
        // art cat's tile is the one marked, and the pack's tile offers to switch to it.
        tile.selected = skin->id() == inUse;
        if (tile.selected && skin->id() == SkinCatalog::kDefaultSkinID)
            tile.subtitle = localized("当前伙伴 · 永久免费", "货架卡片副标题：当前正在使用且免费");
        else if (tile.selected)
            tile.subtitle = localized("当前伙伴", "货架卡片副标题：当前正在使用");
        else
            tile.subtitle = localized("已拥有 · 点一下换上", "货架卡片副标题：已解锁可切换");
        if (tile.selected) tile.badge = shelfInUseBadge();
        // This is the same question chooseCompanion asks on a tap. A look that is not usable still
        // gets its tile.
        tile.available = skins.isUsable(skin->id());
        tiles.push_back(std::move(tile));
    }
    return tiles;
}

std::vector<MacShelfTile> comingSoonTiles(std::span<const MacComingSoonPet> pets, const MacSkinList& previewSkins) {
    std::vector<MacShelfTile> tiles;
    for (const auto& pet : pets) {
        MacShelfTile tile;
        tile.id = pet.id;
        tile.title = pet.displayName;
        tile.subtitle = localized("即将到来", "即将到来伙伴卡片副标题");
        tile.badge = localized("即将到来", "即将到来伙伴卡片角标");
        tile.available = false;
        MacShelfPicture& picture = tile.picture;
        // Font and colour are set for each kind of picture, because a still that is missing from
        // the bundle is also drawn as the symbol.
        picture.symbolFont = paperFont(PaperTextStyle::largeTitle, PaperFontWeight::semibold);
        picture.symbolColor = PaperInk::inkSoft.withOpacity(kComingSoonSymbolOpacity);
        // The optional is tested before it is read, and null entries in previewSkins are skipped.
        const bool skinFound =
            pet.previewSkinID && std::ranges::any_of(previewSkins, [&](const auto& skin) {
                return skin && skin->id() == *pet.previewSkinID;
            });
        // The order is live skin, then still, then symbol. A pet whose named skin is not in
        // previewSkins but which has a still gets that still at opacity 0.86; with neither, the
        // fallback symbol is drawn.
        if (skinFound) {
            picture.kind = MacShelfPicture::Kind::liveSkin;
            picture.name = *pet.previewSkinID;
            picture.sizeShare = kComingSoonPictureShare;
            picture.opacity = kComingSoonSkinOpacity;
        } else if (pet.previewAssetName) {
            // The view falls back to the symbol when the bundle lacks the still.
            picture.kind = MacShelfPicture::Kind::asset;
            picture.name = *pet.previewAssetName;
            picture.sizeShare = kComingSoonPictureShare;
            picture.opacity = kComingSoonAssetOpacity;
            picture.missingAssetSymbol = pet.fallbackSymbol;
        } else {
            picture.kind = MacShelfPicture::Kind::symbol;
            picture.name = pet.fallbackSymbol;
        }
        tiles.push_back(std::move(tile));
    }
    return tiles;
}

std::string comingSoonSectionTitle() { return localized("即将到来", "伙伴货架分组标题：即将到来的伙伴"); }

std::string comingSoonSectionCaption() {
    return localized("更多伙伴正在准备动作，做好后陆续上线。", "伙伴货架即将到来说明");
}

MacShelfTapOutcome chooseCompanion(SkinCatalog& skins, const CharacterSkin& skin) {
    // Asked again at the tap, since the tile shows the answer from when it was built. The empty
    // outcome carries no line.
    if (!skins.isUsable(skin.id())) return {};
    skins.pick(skin.id());
    return {.previewLine = fillFormat(localized("换成%@了。", "主窗口台词：切换伙伴后"), {skin.displayName()})};
}

MacShelfTapOutcome tapComingSoon(const MacComingSoonPet& pet) {
    return {.previewLine = fillFormat(localized("%@还在准备动作，上线后就能领回家。", "点击即将到来伙伴卡片的提示台词"),
                                      {pet.displayName})};
}

}  // namespace nappaw
