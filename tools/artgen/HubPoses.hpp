#pragma once
// The canonical hub poses. Every clip that starts, ends or may be left in a hub shows
// exactly one of these at those frames, so a cut between clips never jumps.
#include "Pose.hpp"

namespace artgen::hub {

Pose sit();
Pose standR();
Pose standL();  // standR mirrored about the foot anchor
Pose loaf();
Pose curl();
Pose crouch();
Pose fallAir();
Pose hang();

// Held up by the scruff (a still, not a hub): body dangling under the head.
Pose scruffHeld();

// Expressions layered on a pose (they keep the body as it is).
Pose happyFace(Pose p);
Pose startled(Pose p);
Pose sleepy(Pose p, double lids);

}  // namespace artgen::hub
