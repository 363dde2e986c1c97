/*
 * Prepares a world for motion tests and reads its placements and haptic taps back. The player is
 * attached last in the build, and the placement list lives in the fixture so that a returned
 * reference stays valid until the next lookup.
 */
#include "PropMotionFixture.hpp"

#include "props/MacPropPlacement.hpp"
#include "world/props/TreeBall.hpp"
#include "world/props/Props.hpp"

namespace nappaw::test {

void PropMotionTest::buildWithFurniture(Size canvas, std::vector<std::string> accessories) {
    build();
    w().macPropImage = [](std::string_view, const std::optional<std::string>&) { return true; };
    w().treeBallFamily().attachPowerMode(powerMode);
    w().setCanvasSize(canvas);
    MacPropSelection selection = w().props().value();
    selection.accessoryIDs = std::move(accessories);
    w().setProps(selection);
    player = std::make_unique<MacHapticPlayer>(loop, &defaults, reduceMotion, trackpad);
    w().attachHaptics(*player);
}

void PropMotionTest::TearDown() {
    // The base teardown runs while the player still exists, because the world was handed a
    // reference to it.
    WorldTest::TearDown();
    player.reset();
}

const MacPropPlacement& PropMotionTest::placement(std::string_view id) {
    placements = w().propsFamily().propPlacements();
    for (const auto& p : placements) {
        if (p.id == id) return p;
    }
    ADD_FAILURE() << "no placement " << id;
    static const MacPropPlacement none;
    return none;
}

std::size_t PropMotionTest::takeCues() {
    // Clearing after counting makes a second call in a row return 0.
    const std::size_t n = trackpad.taps.size();
    trackpad.taps.clear();
    return n;
}

}  // namespace nappaw::test
