// The look-around the playground view asks for when it hears a call: the skin's one-step
// look-around act, played like any idle clip, only while the pet rests here untouched.
#include "world/locomotion/Settling.hpp"

#include <string>

#include "characters/CharacterDirector.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/WorldHub.hpp"
#include "world/clips/ClipDirection.hpp"

namespace nappaw {

void Settling::playIdleLookAround() {
    if (!hub_.isPetHere() || hub_.clipStage().phase().value() != Diz77ClipStage::Phase::idle ||
        hub_.director().state().value() != CharacterState::idle || !hub_.clipDirectionFamily().canPlayIdleMicroAct() ||
        hub_.settleSquash().value() || hub_.crouchPrep().value() || hub_.isFeedingSnack().value()) {
        return;
    }
    for (const auto& plan : hub_.clipDirectionFamily().currentRoster().ambientPool) {
        if (plan.steps.size() != 1) continue;
        const std::string& clip = plan.steps.front().clip;
        if (clip != "act.lookaround" && clip != "lookaround") continue;
        if (hub_.clipStage().canPlay(plan) &&
            hub_.startClipPlan(plan.kind, plan.steps,
                               {plan.underlay, plan.holdState, plan.endsInSit, plan.holdsLastFrame})) {
            hub_.clipDirectionFamily().scheduleNextIdleClip();
        }
        return;
    }
}

}  // namespace nappaw
