/*
 * Brings a test world to a settled start, and lets tests ask which haptic cues were felt and
 * whether Escape was taken.
 */
#include "CommandsFixture.hpp"

#include "world/MacHapticCue.hpp"

namespace nappaw::test {

void CommandsTest::start(PlaygroundWorldMode mode) {
    build(mode);
    world->attachHaptics(player);
    world->setCanvasSize({1440, 860});
    world->start();
    loop.runPending();
    // Cleared after the pending start-up work has run, so its taps are dropped too.
    trackpad.taps.clear();
}

bool CommandsTest::felt(MacHapticCue cue) const {
    // Cues are compared by pattern: two sharing one could not be told apart.
    const MacHapticPattern pattern = MacHapticCues::gentlePattern(cue);
    for (const auto& tap : trackpad.taps)
        if (tap.pattern == pattern) return true;
    return false;
}

bool CommandsTest::pressEscape() {
    const bool taken = keys.press(hotkey::kKeyCodeEscape, 0) == 0;
    loop.runPending();
    return taken;
}

}  // namespace nappaw::test
