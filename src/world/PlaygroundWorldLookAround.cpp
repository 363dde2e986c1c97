// The look-around the playground view asks for when it hears a call: the skin's one-step
// look-around act, played like any idle clip, only while the pet rests here untouched.
#include "characters/CharacterDirector.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/PlaygroundWorld.hpp"

namespace nappaw {

void PlaygroundWorld::playIdleLookAround() {
    if (!isPetHere() || clipStage_->phase().value() != Diz77ClipStage::Phase::idle ||
        director_->state().value() != CharacterState::idle || !canPlayIdleMicroAct() || settleSquash_.value() ||
        crouchPrep_.value() || isFeedingSnack_.value()) {
        return;
    }
    for (const auto& plan : currentRoster().ambientPool) {
        if (plan.steps.size() != 1) continue;
        const std::string& clip = plan.steps.front().clip;
        if (clip != "act.lookaround" && clip != "lookaround") continue;
        if (clipStage_->canPlay(plan) &&
            startClipPlan(plan.kind, plan.steps,
                          {plan.underlay, plan.holdState, plan.endsInSit, plan.holdsLastFrame})) {
            scheduleNextIdleClip();
        }
        return;
    }
}

}  // namespace nappaw
