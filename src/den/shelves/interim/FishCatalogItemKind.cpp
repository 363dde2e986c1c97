/*
 * Sorts item ids into kinds by their text alone and filters events for the festival shelf.
 */
#include "den/shelves/interim/FishCatalogItemKind.hpp"

#include <array>
#include <algorithm>

namespace nappaw {

FishItemKind inferredFishItemKind(std::string_view itemID) {
    if (itemID.starts_with("char.")) return FishItemKind::character;
    constexpr std::string_view furniturePrefix = "furn.mac.";
    // Only the local view is shortened: "furn.mac.wand2" is tested as "wand2" and becomes a wand.
    // The character test came earlier, so "furn.mac.char.x" ends as other.
    if (itemID.starts_with(furniturePrefix)) itemID.remove_prefix(furniturePrefix.size());
    if (itemID.starts_with("tree")) return FishItemKind::catTree;
    if (itemID.starts_with("wand")) return FishItemKind::wand;
    if (itemID.starts_with("mat")) return FishItemKind::bed;
    constexpr std::array<std::string_view, 5> accessories{"box", "scratcher", "yarn", "bowl", "blanket"};
    // The whole id must match here: "box2" is other, while "mat2" passed the prefix test above as
    // a bed.
    if (std::ranges::find(accessories, itemID) != accessories.end()) return FishItemKind::accessory;
    return FishItemKind::other;
}

std::string fishCatalogItemDisplayName(std::string_view itemID) { return std::string(itemID); }

std::vector<FishEventProgress> activeFestivalEvents(const std::vector<FishEventProgress>& events) {
    std::vector<FishEventProgress> out;
    for (const auto& event : events)
        if (event.kind == "festival" && event.status != "expired") out.push_back(event);
    return out;
}

}  // namespace nappaw
