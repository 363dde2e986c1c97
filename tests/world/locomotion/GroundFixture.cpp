/*
 * Builds the made-up clip manifest that walking tests need and drives a ground walk by hand. The
 * clip and geometry helpers change the manifest and are called before build(); walkToTheEnd needs
 * the built world.
 */
#include "GroundFixture.hpp"

#include "motion/MotionGraphData.hpp"
#include "world/locomotion/Walks.hpp"

namespace nappaw::test {

Diz77ClipInfo& GroundTest::addWalkClip(const std::string& id, bool v5, std::int64_t frames, std::int64_t loopStart,
                                       std::int64_t loopEnd, double cyclePx) {
    addClip(id, frames);
    Diz77ClipInfo& clip = manifest.clipsByID[id];
    clip.isV5 = v5;
    clip.loopStart = loopStart;
    clip.loopEnd = loopEnd;
    const double perFrame = cyclePx / static_cast<double>(loopEnd - loopStart);
    for (std::int64_t i = 0; i < frames; ++i) clip.dx.push_back(perFrame * static_cast<double>(i));
    clip.screenX = clip.dx;
    // Takes back the v5 listing of the id, so that the list agrees with the clip's own flag.
    if (!v5) manifest.v5AvailableIDs.erase(id);
    return clip;
}

void GroundTest::addV5GraphClips() {
    addGraphClips();
    // Marks whatever the manifest holds by now, including clips a test added earlier.
    for (auto& [id, clip] : manifest.clipsByID) clip.isV5 = true;
}

void GroundTest::unitGeometry() {
    manifest.sitDisplayRatio = 1;
    manifest.sitHeight = 104;
}

PlaygroundWorld::GroundWalkStep GroundTest::walkToTheEnd(double seconds) {
    auto result = PlaygroundWorld::GroundWalkStep::running;
    for (double t = 0; t < seconds; t += 1.0 / 60) {
        // Noted before the step, so the opening phase is recorded too; a phase that lasts many
        // steps is recorded once.
        if (const auto& walk = w().locomotion().groundWalk;
            walk && (phasesSeen.empty() || phasesSeen.back() != walk->phase)) {
            phasesSeen.push_back(walk->phase);
        }
        result = w().walksFamily().stepGroundWalk(loop.uptimeSeconds());
        if (result != PlaygroundWorld::GroundWalkStep::running) return result;
        loop.advance(1.0 / 60);
    }
    return result;
}

}  // namespace nappaw::test
