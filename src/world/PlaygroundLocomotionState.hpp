#pragma once
// What the world reads of the pet's locomotion and falls. The leap routine, walks, posture
// transitions and the fall step belong to the locomotion issue, which fills these values;
// the world clears them when an activity no longer moves the pet (abortLocomotion) and its
// gates read them.
#include <cstdint>
#include <optional>
#include <string>

#include "base/Geometry.hpp"
#include "clips/PetLeap.hpp"

namespace nappaw {

struct PlaygroundGroundWalk {
    enum class Phase : std::uint8_t { starting, walking, stopping, holding };
    Phase phase = Phase::walking;
    bool leftward = false;
    std::string gaitClipID;
    double originX = 0;
    bool originIncludesTransitionShift = false;
};

enum class PlaygroundMoveLeg : std::uint8_t { leap, walk, fallback };

struct PlaygroundLocomotionState {
    std::optional<PetLeap> leap;
    std::optional<PlaygroundGroundWalk> groundWalk;
    std::optional<PlaygroundMoveLeg> moveLeg;
    std::optional<Point> pendingGuidedHandoffTarget;
    bool pendingGuidedHandoffCallerTakeover = false;
    Point leapGuidedRenderedOffset;
    bool leapGuidedFullClip = false;
    bool isSettlingSitDown = false;
    bool minimizePauseActive = false;

    bool leapInAir() const { return leap && leap->phase.kind == PetLeap::Phase::Kind::air; }
};

struct PlaygroundFallState {
    bool fallHoldActive = false;
    std::optional<double> fallLandUntil;  // uptime
    bool fallLandPlayingFullClip = false;
    Point petVelocity;  // points per second
};

}  // namespace nappaw
