// The world's haptic cues (the tree's and props' physics are in PlaygroundWorldTreeBall.cpp).
#include "world/MacHapticPlayer.hpp"
#include "world/PlaygroundWorld.hpp"

namespace nappaw {

void PlaygroundWorld::playHaptic(MacHapticCue cue, bool force) {
    if (haptics_) haptics_->play(cue, force);
}

}  // namespace nappaw
