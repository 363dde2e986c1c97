#pragma once
// A world with the typing clips of the built-in cat in small: "k1" keys, "k5" mouse, "k2"
// paws on and off, "k4" mode switches, over made-up movies, with the fake window list. The
// stage is stepped by hand at chosen times, so each frame the stage shows can be read back.
#include <string>

#include "clips/Diz77TypingManifest.hpp"
#include "world/windows/perch/PerchWorldFixture.hpp"
#include "world/typing/TypingCompanion.hpp"

namespace nappaw::test {

class TypingStageTest : public PerchWorldTest {
protected:
    using Phase = TypingCompanion::Phase;
    using Playback = TypingCompanion::FramePlayback;
    using Kind = Playback::Kind;

    // Adds the typing clips and their segments (see the .cpp) and builds the world.
    void buildStage(bool withTypingManifest = true);
    // Decodes the session's frames into the stage's caches.
    void preload();
    // The clip and frame the typing overlay shows; -1 when it shows none.
    int shownFrame() const;
    std::string shownClip() const;
    // One motion frame of the stage at t (the loop's clock does not move).
    void stepAt(double t, double dt = 1.0 / 60) { w().typingCompanionFamily().stepTypingStage(dt, t); }
    // The companion sitting at its keys in a session (forced come-over, arrival, paws on) at t.
    void companionInSession(double t);

    Diz77TypingManifest typing;
};

}  // namespace nappaw::test
