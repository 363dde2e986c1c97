#pragma once
// A world with its furniture shown (every picture loads), the box placed on the floor, a
// haptic player on a recording trackpad and the power-saving mode under the test's hand.
#include <memory>
#include <string>
#include <vector>

#include "platform/fake/FakePowerMode.hpp"
#include "platform/fake/FakeTrackpadHaptics.hpp"
#include "world/MacHapticPlayer.hpp"
#include "world/WorldFixture.hpp"

namespace nappaw::test {

class PropMotionTest : public WorldTest {
protected:
    // Builds the world on a canvas of that size with these accessories placed.
    void buildWithFurniture(Size canvas = {1440, 860}, std::vector<std::string> accessories = {"box"});
    void TearDown() override;
    const MacPropPlacement& placement(std::string_view id);
    // Haptic cues felt since the last call.
    std::size_t takeCues();

    FakeTrackpadHaptics trackpad;
    std::unique_ptr<MacHapticPlayer> player;
    FakePowerMode powerMode;
    std::vector<MacPropPlacement> placements;
};

}  // namespace nappaw::test
