#pragma once
// One desktop-icon climb: the pet gets down to the floor, walks to a take-off point beside
// the first icon, leaps from icon to icon along the planned path pausing on each, and at the
// top hands over to interface stepping (a window within reach) or looks around, comes down
// one icon when high up, and goes home. Nothing is pushed; the play keeps the "icon push"
// name of its activity and hub family.
//
// A plain value kept by the world while the activity is `iconPush`; the per-frame step works
// on a copy and stores it back only while the stored session carries the same generation.
// Times are uptime seconds, positions playground points (y downward).
#include <cstdint>
#include <vector>

#include "desktopplay/MacDesktopIconSteppingPlanner.hpp"

namespace nappaw {

struct DirectIconPushSession {
    enum class Phase : std::uint8_t {
        hopToFloor,     // first down to the floor
        walkToTakeoff,  // along the floor to the take-off point of the first icon
        leapingStep,    // in the air toward the icon at currentStepIndex
        pauseOnIcon,    // standing on an icon until pauseUntil
        bridgingScan,   // on the last icon, waiting for the hand-over to a window
        finishOnTop,    // looking around on the last icon until pauseUntil
        descendStep,    // one leap down to the icon below before going home
    };

    std::vector<MacIconStepNode> steps;  // in landing order
    int currentStepIndex = 0;
    Phase phase = Phase::walkToTakeoff;
    double phaseStartedAt = 0;
    double pauseUntil = 0;
    bool isDemo = false;  // no demo mode: always false
    std::uint64_t generation = 0;

    // The step at currentStepIndex; none when the index is outside the path.
    const MacIconStepNode* currentStep() const {
        if (currentStepIndex < 0 || currentStepIndex >= static_cast<int>(steps.size())) return nullptr;
        return &steps[static_cast<std::size_t>(currentStepIndex)];
    }

    friend bool operator==(const DirectIconPushSession&, const DirectIconPushSession&) = default;
};

const char* caseName(DirectIconPushSession::Phase phase);

}  // namespace nappaw
