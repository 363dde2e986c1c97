// Where the home furniture stands and where the pet's spots on it are: the tree style that
// stands, the furniture's size, centre and rectangle, the home spot, the middle perch and
// the post spot. Computed afresh from the world's published state on every call.
#include "props/MacFurnitureLayout.hpp"
#include "props/MacPropCatalog.hpp"
#include "world/PlaygroundWorld.hpp"

namespace nappaw {

namespace {
MacFurnitureLayoutInput layoutInput(const PlaygroundWorld& world) {
    return {.canvas = world.canvasSize().value(),
            .normalizedX = world.furnitureNormalizedX().value(),
            .bottomOffsetPt = world.furniturePosition2D().value().bottomOffsetPt,
            .petSize = world.petSize(),
            .kind = world.furnitureKind(),
            .tree = world.resolvedTreeFurniture()};
}
}  // namespace

std::optional<MacTreeStyle> PlaygroundWorld::resolvedTreeFurniture() const {
    if (furnitureKind() != MacFurnitureKind::catTree) return std::nullopt;
    MacTreeStyle style = propCatalog().treeStyle(props_.value().treeID);
    // The tree is drawn from the catalog's picture: its own picture file is not asked.
    if (!macPropImage || !macPropImage(style.style.assetName, std::nullopt)) return std::nullopt;
    return style;
}

Size PlaygroundWorld::catTreeSize() const { return MacFurnitureLayout::size(layoutInput(*this)); }
double PlaygroundWorld::furnitureCenterX() const { return MacFurnitureLayout::centerX(layoutInput(*this)); }
Rect PlaygroundWorld::catTreeRect() const { return MacFurnitureLayout::rect(layoutInput(*this)); }
Point PlaygroundWorld::homeSpotPoint() const { return MacFurnitureLayout::homeSpot(layoutInput(*this)); }
Point PlaygroundWorld::treeMidPerchPoint() const { return MacFurnitureLayout::midPerch(layoutInput(*this)); }
bool PlaygroundWorld::treeHasDistinctMidPerch() const {
    return MacFurnitureLayout::hasDistinctMidPerch(layoutInput(*this));
}
Point PlaygroundWorld::treePostSpotPoint() const { return MacFurnitureLayout::postSpot(layoutInput(*this)); }

}  // namespace nappaw
