/*
 * Turns the accessories in the world's list into a count line and tiles, and turns taps into world
 * changes answered with a line for the pet. The model is a snapshot: the count, the free-place
 * flag and the tiles are read in one call and are not updated later. Taps and the cat-grass
 * callbacks all go through toggleAccessory, which puts an item out or takes it away, so they read
 * accessoryIDs around that call to learn what really happened.
 */
#include "den/shelves/MacAccessoryShelf.hpp"

#include <algorithm>

#include "base/Text.hpp"
#include "den/MacDenCategory.hpp"
#include "den/shelves/MacFurnitureShelf.hpp"
#include "props/MacPropCatalog.hpp"
#include "props/MacPropSelection.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/props/Props.hpp"

namespace nappaw {

namespace {

bool accessoryShelfIsPlaced(const PlaygroundWorld& world, std::string_view id) {
    const auto& ids = world.props().value().accessoryIDs;
    return std::ranges::find(ids, id) != ids.end();
}

std::string accessoryShelfLimitLine() {
    return localized("摆件只能放两个，先收掉一个再搬新的。", "主窗口台词：摆件满两个时");
}

std::string accessoryShelfCatGrassWaitsLine() {
    return localized("猫草收好了，先收起一个摆件就能摆到桌边。", "主窗口台词：猫草彩蛋已领但桌满");
}

}  // namespace

std::vector<MacAccessoryStyle> shelfAccessoryStyles(const MacPropCatalog& catalog, LilyEasterEggStage lilyStage) {
    std::vector<MacAccessoryStyle> styles = catalog.contents()->accessories;
    // The catalog lists the cat grass like any other accessory, so it has to be cut from the copy
    // here. At `offerCatGrass` it is still left out.
    if (lilyStage != LilyEasterEggStage::claimed)
        std::erase_if(styles, [](const MacAccessoryStyle& s) { return s.style.id == kCatGrassAccessoryID; });
    return styles;
}

std::string accessoryCountLine(std::int64_t placedCount) {
    return fillFormat(localized("当前已放 %lld/%lld 个，点已放的摆件可以收起来。", ""),
                      {std::to_string(placedCount), std::to_string(kMaxPlacedAccessories)});
}

MacAccessoryShelfModel accessoryShelfModel(const PlaygroundWorld& world, const std::vector<MacAccessoryStyle>& listed) {
    MacAccessoryShelfModel model;
    model.canAddAccessory = world.propsFamily().canAddAccessory();
    // A stored stage above the claimed one is brought down to it and a negative one up to 0, so
    // the test below only meets values inside the story's range.
    const std::int64_t stage =
        std::clamp<std::int64_t>(world.propsFamily().storedLilyStage(), 0, MacPropSelection::kCatGrassClaimedStage);
    for (const auto& id : world.props().value().accessoryIDs) {
        // Ids that fail either test stay in the world's list but are not counted, so placedCount
        // can be smaller than accessoryIDs.
        const bool allowed = !MacPropSelection::isCatGrassID(id) || stage >= MacPropSelection::kCatGrassClaimedStage;
        if (allowed && world.propCatalog().accessoryStyle(id)) ++model.placedCount;
    }
    model.countLine = accessoryCountLine(model.placedCount);
    for (const auto& entry : listed) {
        const bool placed = accessoryShelfIsPlaced(world, entry.style.id);
        std::string subtitle;
        // The limit text comes first, so cat grass that is not out shows it on a full desktop
        // instead of the free-gift text. A placed tile never shows it, because tapping that tile
        // frees a place.
        if (!placed && !model.canAddAccessory)
            subtitle = fillFormat(localized("已放满 %lld 个，先收起一个", "桌面摆件达到上限提示"),
                                  {std::to_string(kMaxPlacedAccessories)});
        else if (entry.style.id == kCatGrassAccessoryID)
            subtitle = localized("免费彩蛋", "货架副标题：白百合彩蛋免费猫草");
        model.tiles.push_back(furnitureTile(entry.style, placed, std::move(subtitle)));
    }
    return model;
}

MacShelfTapOutcome toggleAccessoryTile(PlaygroundWorld& world, const MacPropStyle& style, bool placed) {
    // Set here so that the early return at the limit carries the false as well.
    MacShelfTapOutcome outcome{.showLilyPanel = false};
    // The limit only stops putting out; an item drawn as placed may be toggled on a full desktop.
    if (!placed && !world.propsFamily().canAddAccessory()) {
        outcome.previewLine = accessoryShelfLimitLine();
        return outcome;
    }
    const bool formed = world.propsFamily().toggleAccessory(style.id);
    if (placed) {
        outcome.previewLine = fillFormat(localized("%@收起来了。", "主窗口台词：收起摆件后"), {style.displayName});
    } else if (formed && accessoryShelfIsPlaced(world, style.id)) {
        outcome.previewLine = fillFormat(localized("我把%@搬到桌边了。", "主窗口台词：放上摆件后"), {style.displayName});
    } else {
        // The world refused the item, or the tile was drawn before the item came out
        // elsewhere and the toggle took it away.
        outcome.previewLine = accessoryShelfLimitLine();
    }
    return outcome;
}

MacShelfTapOutcome openLilyPanel() { return {.showLilyPanel = true}; }

MacShelfTapOutcome claimCatGrass(PlaygroundWorld& world) {
    // Past this test the cat grass is not out and a place is free, so the toggle below can only be
    // a request to add it.
    if (accessoryShelfIsPlaced(world, kCatGrassAccessoryID) || !world.propsFamily().canAddAccessory())
        return {.previewLine = accessoryShelfCatGrassWaitsLine()};
    if (world.propsFamily().toggleAccessory(kCatGrassAccessoryID) &&
        accessoryShelfIsPlaced(world, kCatGrassAccessoryID))
        return {.previewLine = localized("猫草换好了，已经摆到桌边。", "主窗口台词：猫草彩蛋摆上桌面")};
    return {.previewLine = accessoryShelfCatGrassWaitsLine()};
}

MacShelfTapOutcome placeCatGrass(PlaygroundWorld& world) {
    const std::string placedLine = localized("猫草摆到桌边了。", "主窗口台词：猫草摆上桌面");
    // Already standing: a toggle would take it away.
    if (accessoryShelfIsPlaced(world, kCatGrassAccessoryID)) return {.previewLine = placedLine};
    // There is no free-place test beforehand, unlike in claimCatGrass: the list read after the
    // toggle decides, and cat grass missing from it gives the waiting line.
    if (world.propsFamily().toggleAccessory(kCatGrassAccessoryID) &&
        accessoryShelfIsPlaced(world, kCatGrassAccessoryID))
        return {.previewLine = placedLine};
    return {.previewLine = accessoryShelfCatGrassWaitsLine()};
}

MacShelfTapOutcome showPreviewLine(std::string line) { return {.previewLine = std::move(line)}; }

}  // namespace nappaw
