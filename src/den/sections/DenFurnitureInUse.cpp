/*
 * Works out, from the saved prop selection, the prop catalog and a story stage, which furniture
 * style stands for each kind in use. Each tree, mat, wand and accessory id passes through the same
 * cat grass rule before the catalog is asked for its style. Two further functions filter the fish
 * catalog and the fish events down to what the festival shelf lists. All of them are free
 * functions that keep no state between calls.
 */
#include "den/sections/DenFurnitureInUse.hpp"

#include <algorithm>
#include <set>
#include <string>

#include "base/Defaults.hpp"
#include "props/MacPropCatalog.hpp"
#include "props/MacPropSelection.hpp"

namespace nappaw::DenFurniture {

// An absent stage becomes 0 before the limits apply, so a stored 7 gives 4, a stored -2 gives 0
// and nothing stored gives 0.
std::int64_t clampedLilyStage(std::optional<std::int64_t> stored) {
    return std::clamp<std::int64_t>(stored.value_or(0), 0, kLilyClaimedStage);
}

std::int64_t storedLilyStage(const Defaults& appGroup) { return clampedLilyStage(appGroup.integer(kLilyStageKey)); }

// Both spellings of the cat grass id are tested, the bare one and the one with the furniture
// prefix. The stage is clamped again here, so callers may pass a raw number: 3 refuses the cat
// grass, 4 and 9 allow it.
bool catGrassRuleAllows(std::string_view propID, std::int64_t lilyStage) {
    if (propID != kCatGrassID && propID != kCatGrassItemID) return true;
    return clampedLilyStage(lilyStage) >= kLilyClaimedStage;
}

MacTreeStyle currentTreeStyle(const MacPropSelection& selection, const MacPropCatalog& catalog,
                              std::int64_t lilyStage) {
    // The view points into the selection or at a constant, so choosing an id copies no string.
    const std::string_view id = catGrassRuleAllows(selection.treeID, lilyStage) ? std::string_view(selection.treeID)
                                                                                : kDefaultTreeID;
    return catalog.treeStyle(id);
}

std::optional<MacMatStyle> currentMatStyle(const MacPropSelection& selection, const MacPropCatalog& catalog,
                                           std::int64_t lilyStage) {
    if (!selection.matID || selection.matID->empty()) return std::nullopt;
    // The rule runs before the "none" test, so a refused cat grass mat becomes the default mat,
    // not an empty place.
    const std::string_view id = catGrassRuleAllows(*selection.matID, lilyStage) ? std::string_view(*selection.matID)
                                                                                : kDefaultMatID;
    if (id == kNoMatID) return std::nullopt;
    return catalog.matStyle(id);
}

MacWandStyle currentWandStyle(const MacPropSelection& selection, const MacPropCatalog& catalog,
                              std::int64_t lilyStage) {
    const std::string_view id = catGrassRuleAllows(selection.wandID, lilyStage) ? std::string_view(selection.wandID)
                                                                                : kDefaultWandID;
    return catalog.wandStyle(id);
}

std::vector<MacAccessoryStyle> placedAccessoryStyles(const MacPropSelection& selection,
                                                     const MacPropCatalog& catalog, std::int64_t lilyStage) {
    std::vector<MacAccessoryStyle> out;
    for (const std::string& id : selection.accessoryIDs) {
        // A refused accessory is dropped with no default in its place, so the result can be
        // shorter than the selection and later pieces move up.
        if (!catGrassRuleAllows(id, lilyStage)) continue;
        if (auto style = catalog.accessoryStyle(id)) out.push_back(std::move(*style));
    }
    return out;
}

std::vector<FishCatalogItem> festivalCatalogItems(const MacPropCatalog& catalog,
                                                  std::span<const FishCatalogItem> fishCatalog) {
    const auto contents = catalog.contents();
    // The transparent comparator lets the set be searched with a string_view, without building a
    // string for each item.
    std::set<std::string, std::less<>> shelfIDs;
    for (const auto& s : contents->trees) shelfIDs.insert(s.style.id);
    for (const auto& s : contents->mats) shelfIDs.insert(s.style.id);
    for (const auto& s : contents->wands) shelfIDs.insert(s.style.id);
    for (const auto& s : contents->accessories) shelfIDs.insert(s.style.id);

    std::vector<FishCatalogItem> out;
    for (const FishCatalogItem& item : fishCatalog) {
        if (item.kind == "character") continue;
        const std::string_view id = item.id;
        if (id.starts_with("char.")) continue;
        // The prefix is cut off before the search because the shelves use bare ids:
        // "furn.mac.tree1" is looked up as "tree1" and left out if a shelf has it. An item with
        // the prefix that no shelf has stays in.
        if (id.starts_with(kMacFurniturePrefix) && shelfIDs.contains(id.substr(kMacFurniturePrefix.size()))) continue;
        out.push_back(item);
    }
    return out;
}

std::vector<FishEventProgress> activeFestivalEvents(std::span<const FishEventProgress> events) {
    std::vector<FishEventProgress> out;
    for (const FishEventProgress& event : events) {
        if (event.kind != "festival") continue;
        if (event.status == "expired") continue;
        out.push_back(event);
    }
    return out;
}

}  // namespace nappaw::DenFurniture
