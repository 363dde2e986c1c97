/*
 * Fills the world's clip manifest with made-up clips, then places the pet and steps the world for
 * the leap tests. addBundleClips fixes the geometry first, because addJump measures its offsets in
 * bodies of 104 pixels, and then adds the graph clips, the two walk clips and the jumps. A test
 * then sets the pet down with restOnFloor and drives the clock through runWatching, which hands
 * control to the test's callbacks around each step.
 */
#include "LeapFixture.hpp"

#include <set>

#include "motion/MotionGraphData.hpp"

namespace nappaw::test {

void LeapTest::unitGeometry() {
    manifest.sitDisplayRatio = 1;
    manifest.sitHeight = 104;
}

Diz77ClipInfo& LeapTest::addJump(const std::string& id, bool up, std::int64_t frames, double reachBodies,
                                 double widthBodies, std::int64_t liftoff, std::int64_t touchdown) {
    addClip(id, frames);
    Diz77ClipInfo& c = manifest.clipsByID[id];
    c.isV5 = true;
    c.takeoffFrame = liftoff;
    c.takeoffStartFrame = 0;
    c.liftoffFrame = liftoff;
    c.touchdownFrame = touchdown;
    c.fullEndFrame = frames - 1;
    c.fullEndOffsetX = widthBodies * 104;
    // World y grows downward, so a leap up ends at a negative offset: 0.8 bodies up gives -0.8 *
    // 104 = -83.2.
    c.fullEndOffsetY = (up ? -reachBodies : reachBodies) * 104;
    c.exits = std::vector<std::int64_t>{frames - 1};
    c.endsInSit = true;
    c.startHub = up ? MotionHub::crouch : MotionHub::standR;
    c.endHub = MotionHub::sit;
    c.targetRate = 1.0;
    return c;
}

void LeapTest::addBundleClips() {
    unitGeometry();
    std::set<std::string> added;
    for (const auto& edge : MotionGraphData::v5Edges()) {
        if (added.insert(edge.clip).second) {
            addClip(edge.clip, 60);
            manifest.clipsByID[edge.clip].isV5 = true;
        }
    }
    // The walk gait: its loop moves the feet 100 px a cycle.
    addClip("loco.walkR", 71);
    auto& walk = manifest.clipsByID["loco.walkR"];
    walk.isV5 = true;
    walk.loopStart = 10;
    walk.loopEnd = 70;
    // One entry a frame: dx[10] is about 16.7 and dx[70] about 116.7, so the loop from 10 to 70
    // covers 100 px.
    for (std::int64_t i = 0; i < walk.frames; ++i) walk.dx.push_back(100.0 / 60 * static_cast<double>(i));
    walk.screenX = walk.dx;
    // The walk-in: 100 px of the clip lie ahead of its foot anchor.
    addClip("w1", 40);
    auto& in = manifest.clipsByID["w1"];
    in.size = {200, 100};
    in.anchorX = 100;
    in.nativeFacingLeft = true;
    in.loopStart = 14;
    in.loopEnd = 39;
    manifest.v5AvailableIDs.erase("w1");
    // The seven whole jumps, as the bundle draws them.
    addJump("jump.up.s", true, 72, 0.8, 0.7, 24, 42);
    addJump("jump.up.m", true, 80, 1.2, 0.85, 26, 48);
    addJump("jump.up.l", true, 88, 1.6, 0.95, 28, 54);
    addJump("jump.big", true, 102, 1.72, 1.0, 44, 72);
    addJump("jump.down.s", false, 88, 0.8, 0.7, 30, 50);
    addJump("jump.down.m", false, 80, 1.2, 0.85, 24, 46);
    addJump("jump.down.l", false, 84, 1.6, 1.0, 24, 50);
}

bool LeapTest::runWatching(const std::function<bool()>& done, const std::function<void()>& watch, double seconds) {
    for (double t = 0; t < seconds; t += 1.0 / 60) {
        // Asked before stepping, so a condition that already holds returns without moving the
        // clock or calling watch; the check after the loop catches one met by the last step.
        if (done()) return true;
        loop.advance(1.0 / 60);
        if (watch) watch();
    }
    return done();
}

void LeapTest::restOnFloor(double x) {
    w().setActivity(K::groundPaused);
    w().setPetPos({x, w().floorY()});
    w().setFacingLeft(true);
}

}  // namespace nappaw::test
