// The pet and the furniture under it: re-seating a pet that sits on a moved tree, and the
// fall of a pet whose footing was dragged away.
#include <algorithm>
#include <cmath>

#include "base/Log.hpp"
#include "props/MacFurnitureLayout.hpp"
#include "world/PlaygroundWorld.hpp"

namespace nappaw {

namespace {

using K = PlaygroundWorld::Activity::Kind;

// Feet further than this above the ground line stand on something else.
constexpr double kAboveGroundPt = 12;
// A surface this close to the feet, up or down, still carries the pet.
constexpr double kFootingReachPt = 18;
// A surface carries the pet when its span, widened by this share of the pet on each side,
// covers the pet's x: paws reach past the pet's centre.
constexpr double kFootingSpanWideningBodies = 0.25;
// The pet's position stands this many bodies above its feet.
constexpr double kCentreAboveFeetBodies = 0.44;
// The reason a fall of this kind carries in the log.
constexpr std::string_view kPropSupportLostReason = "prop-support-lost";

}  // namespace

void PlaygroundWorld::reseatPetOnFurniture(bool keepContactShadow) {
    const K kind = activity_.value().kind;
    if (kind == K::perchedTop) {
        setPetPos(homeSpotPoint());
    } else if (kind == K::perchedMid && treeHasDistinctMidPerch()) {
        setPetPos(treeMidPerchPoint());
    } else if (kind == K::perchedMid) {
        setActivity(K::perchedTop);
        setPetPos(homeSpotPoint());
    } else if (kind == K::scratchingPost) {
        setPetPos(treePostSpotPoint());
    } else {
        return;
    }
    if (!keepContactShadow) updateContactShadow();
}

void PlaygroundWorld::handlePropSupportLost() {
    const Activity& a = activity_.value();
    if (a.kind == K::falling || a.kind == K::scruffHeld || isPetPointerDown_) return;
    if (locomotion().leap || !isPetBodilyHere() || !isPetDrawnOnCanvas()) return;
    const Point drawn = visibleFootPoint();
    const Point feet{drawn.x, drawn.y + kCentreAboveFeetBodies * petSize()};
    const double groundY = MacFurnitureLayout::groundY(canvasSize_.value().height);
    if (!(feet.y < groundY - kAboveGroundPt)) return;
    const double widen = kFootingSpanWideningBodies * petSize();
    const auto surfaces = supportSurfaces("");
    const bool carried = std::ranges::any_of(surfaces, [&](const MacPropSupportSurface& s) {
        return std::abs(s.surfaceY - feet.y) <= kFootingReachPt && s.minX - widen <= feet.x &&
               s.maxX + widen >= feet.x;
    });
    if (carried) return;
    logLine(std::string("fall: ") + std::string(kPropSupportLostReason));
    fall_.petVelocity = {};
    setActivity(K::falling);
    kickMotionLoop();
}

}  // namespace nappaw
