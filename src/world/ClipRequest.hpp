#pragma once
// How a clip request the world passes to the conductor starts, and the plan fields it sets
// besides kind and steps.
#include <cstdint>
#include <optional>

#include "characters/CharacterState.hpp"
#include "motion/SeamlessMotionDirector.hpp"

namespace nappaw {

// How a clip request starts on the stage.
struct ClipRequestStart {
    enum class Kind : std::uint8_t { interrupt, play, interruptDirect, start };
    Kind kind = Kind::start;
    SeamlessInterruptPriority priority = SeamlessInterruptPriority::system;

    static ClipRequestStart interrupt(SeamlessInterruptPriority p) { return {Kind::interrupt, p}; }
    static ClipRequestStart play(SeamlessInterruptPriority p) { return {Kind::play, p}; }
    static ClipRequestStart interruptDirect(SeamlessInterruptPriority p) { return {Kind::interruptDirect, p}; }
    static ClipRequestStart start() { return {Kind::start, SeamlessInterruptPriority::system}; }
};

// The four plan fields besides kind and steps.
struct ClipPlanOptions {
    std::optional<CharacterState> underlay;
    std::optional<CharacterState> holdState;
    bool endsInSit = false;
    bool holdsLastFrame = false;
};

}  // namespace nappaw
