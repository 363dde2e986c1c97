#pragma once
// A world on made-up clips shaped like the bundle's: the posture clips of the motion graph,
// a walk gait, the walk-in clip and the newer whole-jump clips (crouch or stand, lift-off,
// touchdown, end in a sit), with one point per clip pixel.
#include <functional>
#include <string>

#include "world/WorldFixture.hpp"

namespace nappaw::test {

class LeapTest : public WorldTest {
protected:
    // Points per clip pixel become 1 for the default pet size of 104 pt.
    void unitGeometry();
    // Every clip of the motion graph, the walk gait "loco.walkR", the walk-in "w1" and the
    // seven whole jumps, all of the newer library except "w1".
    void addBundleClips();
    // One whole jump: reach and width in bodies (its end offset), its lift-off and touchdown.
    Diz77ClipInfo& addJump(const std::string& id, bool up, std::int64_t frames, double reachBodies,
                           double widthBodies, std::int64_t liftoff, std::int64_t touchdown);
    // Steps the world in 1/60 s frames until done() holds; every frame is shown to watch().
    bool runWatching(const std::function<bool()>& done, const std::function<void()>& watch, double seconds = 20);

    using K = PlaygroundActivity::Kind;
    // The pet resting on the floor at x, facing left, its still art shown.
    void restOnFloor(double x);
};

}  // namespace nappaw::test
