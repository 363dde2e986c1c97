#pragma once
// The helpers of the world's stroll and contact-shadow files (PlaygroundWorldWindowStroll,
// PlaygroundWorldIconStroll, PlaygroundWorldContactShadow): a friend of the world, so the
// files reach its state without widening the world's interface.
#include "world/PlaygroundWorld.hpp"

namespace nappaw {

struct PlaygroundWorldStrollSteps {
    // The window stroll.
    static void fallOff(PlaygroundWorld& w);
    static void stopStroll(PlaygroundWorld& w);
    static bool anyMouseButtonDown(const PlaygroundWorld& w);
    // The perch moved to a new rectangle with the pet's x kept, sitting, offset clamped.
    static WindowPerchAnchor reanchoredAtPet(const PlaygroundWorld& w, const WindowPerchAnchor& old, const Rect& rect);
    static bool isHoldableTop(const PlaygroundWorld& w, const WindowPerchAnchor& anchor);
    static void resetMotionAfterCanvasChange(PlaygroundWorld& w);
    // The icon stroll.
    static double iconStrollFloorY(const PlaygroundWorld& w);
    static double clampToMargin(const PlaygroundWorld& w, double x);
    static double iconStrollHopX(const PlaygroundWorld& w);
    static void endIconStroll(PlaygroundWorld& w);
};

}  // namespace nappaw
