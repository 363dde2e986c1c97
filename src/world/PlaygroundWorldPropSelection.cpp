// The chosen furniture: the catalog it is checked against and the shelves' accessory toggle.
#include "props/MacPropCatalog.hpp"
#include "world/PlaygroundWorld.hpp"

namespace nappaw {

const MacPropCatalog& PlaygroundWorld::propCatalog() const {
    return services_.propCatalog ? *services_.propCatalog : *ownPropCatalog_;
}

void PlaygroundWorld::toggleAccessory(std::string_view accessoryID) {
    auto ids = MacPropSelection::togglingAccessory(props_.value().accessoryIDs, accessoryID, propCatalog(),
                                                   MacPropSelection::kAccessoryLimit);
    if (!ids || *ids == props_.value().accessoryIDs) return;
    MacPropSelection selection = props_.value();
    selection.accessoryIDs = std::move(*ids);
    setProps(std::move(selection));
}

}  // namespace nappaw
