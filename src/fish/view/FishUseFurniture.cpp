/*
 * Turns a style id into the desk action for it: the catalog's lists are searched in a fixed order,
 * and the first match picks which of the four callbacks gets the id.
 */
#include "fish/view/FishUseFurniture.hpp"

#include <algorithm>

#include "props/MacPropCatalog.hpp"

namespace nappaw {

std::optional<FishFurnitureList> fishFurnitureList(const MacPropCatalog& catalog, std::string_view styleID) {
    const auto contents = catalog.contents();
    const auto has = [styleID](const auto& list) {
        // Ids are compared whole, so a partial id finds nothing.
        return std::ranges::any_of(list, [styleID](const auto& entry) { return entry.style.id == styleID; });
    };
    if (has(contents->trees)) return FishFurnitureList::tree;
    if (has(contents->wands)) return FishFurnitureList::wand;
    if (has(contents->mats)) return FishFurnitureList::mat;
    if (has(contents->accessories)) return FishFurnitureList::accessory;
    return std::nullopt;
}

std::function<void(const std::string&)> makeFishUseFurniture(const MacPropCatalog& catalog, FishFurnitureActions actions) {
    // The catalog is held by reference and searched again on each call, while the callbacks are
    // moved into the function.
    return [&catalog, actions = std::move(actions)](const std::string& styleID) {
        const auto list = fishFurnitureList(catalog, styleID);
        if (!list) return;
        const auto run = [&styleID](const std::function<void(std::string_view)>& action) {
            // A callback left empty is skipped.
            if (action) action(styleID);
        };
        switch (*list) {
            case FishFurnitureList::tree: run(actions.chooseTree); break;
            case FishFurnitureList::wand: run(actions.chooseWand); break;
            case FishFurnitureList::mat: run(actions.chooseMat); break;
            case FishFurnitureList::accessory: run(actions.addAccessory); break;
        }
    };
}

}  // namespace nappaw
