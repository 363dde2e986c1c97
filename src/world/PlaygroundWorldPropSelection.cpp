// The chosen furniture: the catalog it is checked against and the den shelves' choices.
#include <algorithm>

#include "base/Defaults.hpp"
#include "props/MacPropCatalog.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "world/wand/PlaygroundWandChase.hpp"
#include "world/PlaygroundWorld.hpp"

namespace nappaw {

const MacPropCatalog& PlaygroundWorld::propCatalog() const {
    return services_.propCatalog ? *services_.propCatalog : *ownPropCatalog_;
}

std::int64_t PlaygroundWorld::storedLilyStage() const {
    const Defaults* store = wellnessSuites_ ? &wellnessSuites_->appGroupDefaults() : services_.standardDefaults;
    if (!store) return 0;
    return store->integer(kLilyStageKey).value_or(0);
}

void PlaygroundWorld::selectTree(std::string_view treeID) {
    if (props_.value().treeID == treeID) return;
    const auto contents = propCatalog().contents();
    if (std::ranges::none_of(contents->trees, [&](const MacTreeStyle& t) { return t.style.id == treeID; })) return;
    MacPropSelection selection = props_.value();
    selection.treeID = std::string(treeID);
    setProps(std::move(selection));
}

void PlaygroundWorld::selectWand(std::string_view wandID) {
    if (props_.value().wandID == wandID) return;
    const auto contents = propCatalog().contents();
    if (std::ranges::none_of(contents->wands, [&](const MacWandStyle& w) { return w.style.id == wandID; })) return;
    MacPropSelection selection = props_.value();
    selection.wandID = std::string(wandID);
    setProps(std::move(selection));
}

void PlaygroundWorld::equipFurniture(std::optional<std::string_view> matID) { equipMat(matID); }

bool PlaygroundWorld::canAddAccessory() const {
    return MacPropSelection::countedAccessories(props_.value().accessoryIDs, storedLilyStage()) <
           MacPropSelection::kAccessoryLimit;
}

bool PlaygroundWorld::toggleAccessory(std::string_view accessoryID) {
    auto ids = MacPropSelection::toggledAccessories(props_.value().accessoryIDs, accessoryID, propCatalog(),
                                                    storedLilyStage(), MacPropSelection::kAccessoryLimit);
    if (!ids) return false;
    if (*ids != props_.value().accessoryIDs) {
        MacPropSelection selection = props_.value();
        selection.accessoryIDs = std::move(*ids);
        setProps(std::move(selection));
    }
    return true;
}

bool PlaygroundWorld::addAccessory(std::string_view accessoryID) {
    auto ids = MacPropSelection::addedAccessories(props_.value().accessoryIDs, accessoryID, propCatalog(),
                                                  storedLilyStage(), MacPropSelection::kAccessoryLimit);
    if (!ids) return false;
    if (*ids != props_.value().accessoryIDs) {
        MacPropSelection selection = props_.value();
        selection.accessoryIDs = std::move(*ids);
        setProps(std::move(selection));
    }
    return true;
}

}  // namespace nappaw
