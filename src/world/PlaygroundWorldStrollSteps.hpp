#pragma once
// The helpers of the world's perch upkeep, icon stroll and contact-shadow files
// (PlaygroundWorldPerchUpkeep, PlaygroundWorldIconStroll, PlaygroundWorldContactShadow): a
// friend of the world, so the files reach its state without widening the world's interface.
#include "world/PlaygroundWorld.hpp"

namespace nappaw {

struct PlaygroundWorldStrollSteps {
    // The icon stroll.
    static double iconStrollFloorY(const PlaygroundWorld& w);
    static double clampToMargin(const PlaygroundWorld& w, double x);
    static double iconStrollHopX(const PlaygroundWorld& w);
    static void endIconStroll(PlaygroundWorld& w);
};

}  // namespace nappaw
