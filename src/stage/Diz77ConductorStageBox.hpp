#pragma once
// The stage's record of the motion conductor: which adapter play owns the stage and with
// which plan, the plans callers registered for the conductor to start, and the state of the
// conductor hooks. One per stage, living as long as the stage.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "clips/Diz77ClipPlan.hpp"
#include "stage/MacCallerPlannedStart.hpp"

namespace nappaw {

struct Diz77ConductorStageBox {
    struct CallerPlanned {
        Diz77ClipPlan plan;
        MacCallerPlannedStart start;
    };

    std::optional<std::uint64_t> ownerToken;
    std::optional<Diz77ClipPlan> ownedPlan;
    bool ownedPlanIsCallerPlanned = false;
    bool observersInstalled = false;
    // True while the step-shown hook runs the conductor's and the earlier handler; the
    // world's facing subscription does not forward facing changes meanwhile.
    bool isHandlingStepWillShow = false;
    std::optional<Diz77ClipPlan> lastObservedExternalPlan;
    std::map<std::string, CallerPlanned, std::less<>> callerPlannedPlans;
    std::uint64_t callerPlannedSerial = 0;

    // The owner token is set and equals `token`, and an owned plan exists.
    bool ownerMatches(std::uint64_t token) const { return ownerToken == token && ownedPlan.has_value(); }
};

}  // namespace nappaw
