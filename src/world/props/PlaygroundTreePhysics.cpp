/*
 * Derives a tree's ball geometry from its style, and tells from the recoils, pendulum, clip flag
 * and wiggle engines whether frames are still needed.
 */
#include "world/props/PlaygroundTreePhysics.hpp"

#include <algorithm>

namespace nappaw {

std::optional<PlaygroundTreePhysics::Ball> PlaygroundTreePhysics::ballOf(const MacTreeStyle& style) {
    if (!style.ballAssetName || !style.ballPivot || !style.ballRestCenter) return std::nullopt;
    return Ball{*style.ballPivot, *style.ballRestCenter};
}

// A recoil counts only while its impulse is set, but a wiggle engine counts by being in the map,
// finished or not.
bool PlaygroundTreePhysics::isMoving() const {
    return treeRecoil.impulse.has_value() || treeBallPendulum.isActive || treeBallPlayActive ||
           std::ranges::any_of(propRecoils, [](const auto& entry) { return entry.second.impulse.has_value(); }) ||
           !propWiggleEngines.empty();
}

}  // namespace nappaw
