/*
 * Motion frames are still needed while one recoil impulse, the ball's pendulum or its play clip
 * remains.
 */
#include "world/PlaygroundTreePhysics.hpp"

#include <algorithm>

namespace nappaw {

bool PlaygroundTreePhysics::isMoving() const {
    return treeRecoil.impulse.has_value() || treeBallPendulum.isActive || treeBallPlayActive ||
           std::ranges::any_of(propRecoils, [](const auto& entry) { return entry.second.impulse.has_value(); });
}

}  // namespace nappaw
