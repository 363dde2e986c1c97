/*
 * Passes the conductor's calls on to a clip stage that this link does not keep alive. Each method
 * locks stage_ anew and holds the result until it returns, so the stage cannot vanish halfway
 * through a call but may be gone by the next one. Without a stage, queries give a neutral answer
 * and commands do nothing. A false result can therefore mean either that the stage refused or that
 * there is no stage.
 */
#include "motion/stage/Diz77ConductorStageLink.hpp"

#include "stage/MacConductorStepPlans.hpp"

namespace nappaw {

Diz77ClipStagePhase Diz77ConductorStageLink::phase() const {
    const auto stage = stage_.lock();
    return stage ? stage->phase().value() : Diz77ClipStagePhase::idle;
}

bool Diz77ConductorStageLink::isVideoVisible() const {
    const auto stage = stage_.lock();
    return stage && stage->isVideoVisible().value();
}

void Diz77ConductorStageLink::releaseHold() {
    if (const auto stage = stage_.lock()) stage->releaseHold();
}

std::shared_ptr<const Diz77ClipCatalog> Diz77ConductorStageLink::catalog() const {
    const auto stage = stage_.lock();
    return stage ? stage->catalog() : nullptr;
}

bool Diz77ConductorStageLink::hasHostLayer() const {
    const auto stage = stage_.lock();
    return stage && stage->hostLayer() != nullptr;
}

SeamlessInterruptPriority Diz77ConductorStageLink::currentPriority() const {
    const auto stage = stage_.lock();
    // Ambient is the lowest priority, so a missing stage never appears to outrank a request.
    return stage ? stage->currentPriority() : SeamlessInterruptPriority::ambient;
}

bool Diz77ConductorStageLink::canPlay(const MacConductorStepSpec& spec) const {
    const auto stage = stage_.lock();
    return stage && stage->canPlay(clipPlan(spec));
}

bool Diz77ConductorStageLink::play(std::span<const MacConductorStepSpec> specs, SeamlessInterruptPriority priority,
                                   std::uint64_t ownerToken) {
    const auto stage = stage_.lock();
    // chainPlan may yield no plan for these specs. play then returns false without reaching the
    // stage, so whatever is running is left alone.
    const auto plan = chainPlan(specs);
    return stage && plan && stage->play(*plan, priority, ownerToken);
}

bool Diz77ConductorStageLink::isOwnedByConductor(std::uint64_t token) const {
    const auto stage = stage_.lock();
    return stage && stage->isOwnedByConductor(token);
}

bool Diz77ConductorStageLink::isConductorHandoffPending(std::uint64_t token) const {
    const auto stage = stage_.lock();
    return stage && stage->isConductorHandoffPending(token);
}

bool Diz77ConductorStageLink::cancelConductorHandoff(std::uint64_t token) {
    const auto stage = stage_.lock();
    return stage && stage->cancelConductorHandoff(token);
}

void Diz77ConductorStageLink::clearConductorOwnership() {
    if (const auto stage = stage_.lock()) stage->clearConductorOwnership();
}

std::optional<MacConductorLivePlaybackSnapshot> Diz77ConductorStageLink::conductorPlaybackSnapshot() const {
    const auto stage = stage_.lock();
    return stage ? stage->conductorPlaybackSnapshot() : std::nullopt;
}

// The direction becomes a flag that is true for backward, and completion goes before rate in the
// stage's argument order. With no stage the completion is dropped uncalled, so a caller must not
// wait for it after false.
bool Diz77ConductorStageLink::beginExit(int targetFrame, MacStageExitDirection direction, double rate,
                                        std::function<void()> completion) {
    const auto stage = stage_.lock();
    return stage &&
           stage->beginExit(targetFrame, direction == MacStageExitDirection::backward, std::move(completion), rate);
}

bool Diz77ConductorStageLink::cancelPendingInterrupt() {
    const auto stage = stage_.lock();
    return stage && stage->cancelPendingInterrupt();
}

bool Diz77ConductorStageLink::truncateConductorPlan(std::span<const MacConductorStepSpec> specs,
                                                    std::uint64_t token) {
    const auto stage = stage_.lock();
    return stage && stage->truncateConductorPlan(specs, token);
}

bool Diz77ConductorStageLink::startCallerPlanned(std::string_view key, std::uint64_t ownerToken) {
    const auto stage = stage_.lock();
    return stage && stage->startCallerPlanned(key, ownerToken);
}

// Nothing is reported back when the stage is gone: the hooks are then discarded, not kept for a
// later stage.
void Diz77ConductorStageLink::installConductorHooks(ConductorStepWillShow conductorStepWillShow,
                                                    ExternalStepWillShow externalStepWillShow, PlanEnded planEnded,
                                                    PlanGivenUp planGivenUp) {
    if (const auto stage = stage_.lock()) {
        stage->installConductorHooks(std::move(conductorStepWillShow), std::move(externalStepWillShow),
                                     std::move(planEnded), std::move(planGivenUp));
    }
}

bool Diz77ConductorStageLink::isHandlingStepWillShow() const {
    const auto stage = stage_.lock();
    return stage && stage->conductorBox().isHandlingStepWillShow;
}

bool Diz77ConductorStageLink::visibleClipNativeFacingLeft() const {
    const auto stage = stage_.lock();
    // The index is empty when no slot is visible, so it must be tested before it is dereferenced
    // to pick the slot.
    if (!stage || !stage->visibleIndex()) return false;
    const auto& clip = stage->slot(*stage->visibleIndex()).clip;
    // The visible slot may hold no clip. False therefore covers a clip that natively faces right
    // as well as having no clip to ask.
    return clip && clip->nativeFacingLeft;
}

}  // namespace nappaw
