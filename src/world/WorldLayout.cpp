// The home furniture's layout and the pet's spots on it.
#include "world/WorldLayout.hpp"

#include "props/MacFurnitureLayout.hpp"
#include "props/MacPropCatalog.hpp"

namespace nappaw {

namespace {
// Reads the world's values afresh on each call, so a moved tree or resized canvas shows in the
// next answer. The tree field is null when no tree is drawn.
MacFurnitureLayoutInput layoutInput(const WorldLayout& world) {
    return {.canvas = world.canvasSize().value(),
            .normalizedX = world.furnitureNormalizedX().value(),
            .bottomOffsetPt = world.furniturePosition2D().value().bottomOffsetPt,
            .petSize = world.petSize(),
            .kind = world.furnitureKind(),
            .tree = world.resolvedTreeFurniture()};
}
}  // namespace

const MacTreeStyle* WorldLayout::resolvedTreeFurniture() const {
    // Tested before the held answer, which is keyed by tree id alone: a switch to other furniture
    // during a hold still gives null.
    if (furnitureKind() != MacFurnitureKind::catTree) return nullptr;
    const std::string& treeID = props_.value().treeID;
    // A held null counts as an answer too, so a tree whose picture can't be shown isn't checked
    // again. A different id misses and is worked out below.
    if (heldTree_ && heldTree_->treeID == treeID) return heldTree_->style;
    const MacTreeStyle& style = propCatalog().treeStyle(treeID);
    // The tree is drawn from the catalog's picture: its own picture file is not asked.
    const MacTreeStyle* resolved = hasPropImage(style.style.assetName) ? &style : nullptr;
    // Stored only during a hold; otherwise a picture that becomes available later would go
    // unnoticed.
    if (holdsTreeAnswer_) heldTree_ = HeldTree{treeID, resolved};
    return resolved;
}

Size WorldLayout::catTreeSize() const { return MacFurnitureLayout::size(layoutInput(*this)); }
double WorldLayout::furnitureCenterX() const { return MacFurnitureLayout::centerX(layoutInput(*this)); }
Rect WorldLayout::catTreeRect() const { return MacFurnitureLayout::rect(layoutInput(*this)); }
Point WorldLayout::homeSpotPoint() const { return MacFurnitureLayout::homeSpot(layoutInput(*this)); }
Point WorldLayout::treeMidPerchPoint() const { return MacFurnitureLayout::midPerch(layoutInput(*this)); }
bool WorldLayout::treeHasDistinctMidPerch() const { return MacFurnitureLayout::hasDistinctMidPerch(layoutInput(*this)); }
Point WorldLayout::treePostSpotPoint() const { return MacFurnitureLayout::postSpot(layoutInput(*this)); }

}  // namespace nappaw
