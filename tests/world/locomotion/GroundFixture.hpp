#pragma once
// A world on made-up clips that can walk: walk clips with foot tables, the v5 posture and
// curl clips of the motion graph, and clip geometry of one point per clip pixel.
#include <string>

#include "world/WorldFixture.hpp"

namespace nappaw::test {

// One step of a whole clip.
inline Diz77ClipStep stepOf(std::string clip) {
    Diz77ClipStep step;
    step.clip = std::move(clip);
    return step;
}

class GroundTest : public WorldTest {
protected:
    // A walk clip of `frames` frames whose loop [loopStart, loopEnd] moves the feet by
    // cyclePx clip pixels, evenly per frame.
    Diz77ClipInfo& addWalkClip(const std::string& id, bool v5, std::int64_t frames = 60, std::int64_t loopStart = 10,
                               std::int64_t loopEnd = 50, double cyclePx = 100);
    // Every clip of the motion graph, marked as v5 clips.
    void addV5GraphClips();
    // Points per clip pixel become 1 for the default pet size of 104 pt.
    void unitGeometry();
    // Steps the walk as its owner would, every 1/60 s, until it stops running; the phases
    // it went through are recorded.
    PlaygroundWorld::GroundWalkStep walkToTheEnd(double seconds = 20);
    std::vector<PlaygroundGroundWalk::Phase> phasesSeen;
};

}  // namespace nappaw::test
