#pragma once
// A world on the bundle-shaped clips of the leap tests, with a haptic player that records its
// taps, and the pointer's press, drag and release as the panel and the root view send them.
#include <memory>
#include <vector>

#include "world/locomotion/LeapFixture.hpp"
#include "platform/fake/FakeTrackpadHaptics.hpp"
#include "world/MacHapticPlayer.hpp"
#include "world/touch/Touch.hpp"

namespace nappaw::test {

class TouchTest : public LeapTest {
protected:
    // Builds the world (with the bundle's clips when asked) and attaches the recording player.
    void buildTouch(bool withClips);
    void TearDown() override;

    // The panel's raw press, then the gesture's start and first change, at p.
    void press(Point p);
    void dragTo(Point p);
    // The button comes up: the panel's raw release, then the gesture's end at p.
    void release(Point p);
    // The patterns tapped since the last call (at the default strength, one tap a cue:
    // levelChange for pats, taps and releases, alignment for grabs and snaps).
    std::vector<MacHapticPattern> takeTaps();
    // The pet standing on the floor at x, away from its tree.
    void standOnFloor(double x) { restOnFloor(x); }

    FakeTrackpadHaptics haptics{&loop};
    std::unique_ptr<MacHapticPlayer> player;
    std::size_t tapsSeen = 0;
};

}  // namespace nappaw::test
