// The occupied-prop wiggle's inputs from the system.
#include "platform/PowerMode.hpp"
#include "world/PlaygroundWorld.hpp"

namespace nappaw {

bool PlaygroundWorld::lowPowerMode() const { return powerMode_ && powerMode_->lowPowerMode().value(); }

}  // namespace nappaw
