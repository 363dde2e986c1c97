/*
 * Plays each pointer action as the sequence of raw and gesture calls that the touch code expects,
 * with the fake button state changed before the calls that go with it.
 */
#include "TouchFixture.hpp"

#include "platform/PointerState.hpp"

namespace nappaw::test {

void TouchTest::buildTouch(bool withClips) {
    if (withClips) addBundleClips();
    build();
    player = std::make_unique<MacHapticPlayer>(loop, &defaults, reduceMotion, haptics);
    w().attachHaptics(*player);
}

// The base teardown runs first, so the player that was passed to the world by reference still
// exists while it runs.
void TouchTest::TearDown() {
    LeapTest::TearDown();
    player.reset();
}

void TouchTest::press(Point p) {
    pointer.press(pointer::kLeftButton);
    w().touchFamily().handleMouseDown(p);
    w().touchFamily().petDragBegan(p);
    w().touchFamily().petDragChanged(p);
}

void TouchTest::dragTo(Point p) { w().touchFamily().petDragChanged(p); }

void TouchTest::release(Point p) {
    pointer.release(pointer::kLeftButton);
    w().touchFamily().fireImmediateScruffRelease();
    w().touchFamily().petDragEnded(p, true);
}

// Moving tapsSeen to the end of the recording makes a second call without new taps return an empty
// list.
std::vector<MacHapticPattern> TouchTest::takeTaps() {
    std::vector<MacHapticPattern> out;
    for (std::size_t i = tapsSeen; i < haptics.taps.size(); ++i) out.push_back(haptics.taps[i].pattern);
    tapsSeen = haptics.taps.size();
    return out;
}

}  // namespace nappaw::test
