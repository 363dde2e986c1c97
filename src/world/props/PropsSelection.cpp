// The den shelves' choices of furniture, checked against the catalog.
#include <algorithm>

#include "base/Defaults.hpp"
#include "props/MacPropCatalog.hpp"
#include "props/MacPropSelection.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "world/wand/PlaygroundWandChase.hpp"
#include "world/props/Props.hpp"

namespace nappaw {

// Reads the app group's store when the wellness suites exist and the standard one otherwise. A
// missing store or key counts as stage 0.
std::int64_t Props::storedLilyStage() const {
    const Defaults* store =
        hub_.wellnessSuites() ? &hub_.wellnessSuites()->appGroupDefaults() : hub_.services().standardDefaults;
    if (!store) return 0;
    return store->integer(kLilyStageKey).value_or(0);
}

// Choosing the current tree again, or an id the catalog lacks, changes nothing. Otherwise the
// whole selection is replaced with one field altered, so the other choices survive.
void Props::selectTree(std::string_view treeID) {
    if (hub_.props().value().treeID == treeID) return;
    const auto contents = hub_.propCatalog().contents();
    if (std::ranges::none_of(contents->trees, [&](const MacTreeStyle& t) { return t.style.id == treeID; })) return;
    MacPropSelection selection = hub_.props().value();
    selection.treeID = std::string(treeID);
    hub_.setProps(std::move(selection));
}

void Props::selectWand(std::string_view wandID) {
    if (hub_.props().value().wandID == wandID) return;
    const auto contents = hub_.propCatalog().contents();
    if (std::ranges::none_of(contents->wands, [&](const MacWandStyle& w) { return w.style.id == wandID; })) return;
    MacPropSelection selection = hub_.props().value();
    selection.wandID = std::string(wandID);
    hub_.setProps(std::move(selection));
}

void Props::equipFurniture(std::optional<std::string_view> matID) { equipMat(matID); }

// Compares the counted accessories, which depend on the stored stage, and not the plain length of
// the list. Reaching the limit already answers false.
bool Props::canAddAccessory() const {
    return MacPropSelection::countedAccessories(hub_.props().value().accessoryIDs, storedLilyStage()) <
           MacPropSelection::kAccessoryLimit;
}

// False means the toggle was refused. True means it was accepted, even when the resulting list
// equals the present one.
bool Props::toggleAccessory(std::string_view accessoryID) {
    auto ids = MacPropSelection::toggledAccessories(hub_.props().value().accessoryIDs, accessoryID, hub_.propCatalog(),
                                                    storedLilyStage(), MacPropSelection::kAccessoryLimit);
    if (!ids) return false;
    // An unchanged list is not set again, which spares the world a selection change with nothing
    // in it.
    if (*ids != hub_.props().value().accessoryIDs) {
        MacPropSelection selection = hub_.props().value();
        selection.accessoryIDs = std::move(*ids);
        hub_.setProps(std::move(selection));
    }
    return true;
}

// Follows the same pattern as toggleAccessory, but the new list comes from addedAccessories. True
// therefore does not prove that the list grew.
bool Props::addAccessory(std::string_view accessoryID) {
    auto ids = MacPropSelection::addedAccessories(hub_.props().value().accessoryIDs, accessoryID, hub_.propCatalog(),
                                                  storedLilyStage(), MacPropSelection::kAccessoryLimit);
    if (!ids) return false;
    if (*ids != hub_.props().value().accessoryIDs) {
        MacPropSelection selection = hub_.props().value();
        selection.accessoryIDs = std::move(*ids);
        hub_.setProps(std::move(selection));
    }
    return true;
}

}  // namespace nappaw
