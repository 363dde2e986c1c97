/*
 * Lets the conductor's stage adapter drive the concrete clip stage through the abstract bridge
 * without sharing ownership of it. The adapter picks an owner token for each plan it starts and
 * passes the same token back to ask about ownership, cancel a hand-over or shorten the plan. The
 * weak pointer is the only state kept here.
 */
#pragma once
// The conductor bridge of the real clip stage: forwards to a Diz77ClipStage held weakly and
// builds its clip plans from the conductor's step specs. Gone stage: nothing plays.
#include <memory>

#include "motion/stage/MacConductorStageBridge.hpp"
#include "stage/Diz77ClipStage.hpp"

namespace nappaw {

class Diz77ConductorStageLink final : public MacConductorStageBridge {
public:
    explicit Diz77ConductorStageLink(std::weak_ptr<Diz77ClipStage> stage) : stage_(std::move(stage)) {}

    Diz77ClipStagePhase phase() const override;
    bool isVideoVisible() const override;
    void releaseHold() override;
    std::shared_ptr<const Diz77ClipCatalog> catalog() const override;
    bool hasHostLayer() const override;
    SeamlessInterruptPriority currentPriority() const override;
    bool canPlay(const MacConductorStepSpec& spec) const override;
    bool play(std::span<const MacConductorStepSpec> specs, SeamlessInterruptPriority priority,
              std::uint64_t ownerToken) override;
    bool isOwnedByConductor(std::uint64_t token) const override;
    bool isConductorHandoffPending(std::uint64_t token) const override;
    bool cancelConductorHandoff(std::uint64_t token) override;
    void clearConductorOwnership() override;
    std::optional<MacConductorLivePlaybackSnapshot> conductorPlaybackSnapshot() const override;
    bool beginExit(int targetFrame, MacStageExitDirection direction, double rate,
                   std::function<void()> completion) override;
    bool cancelPendingInterrupt() override;
    // The adapter passes the specs to keep, from the plan's first step through the active one, not
    // those to drop.
    bool truncateConductorPlan(std::span<const MacConductorStepSpec> specs, std::uint64_t token) override;
    // The adapter passes the step's action ID as the key and sends no specs.
    bool startCallerPlanned(std::string_view key, std::uint64_t ownerToken) override;
    void installConductorHooks(ConductorStepWillShow conductorStepWillShow, ExternalStepWillShow externalStepWillShow,
                               PlanEnded planEnded, PlanGivenUp planGivenUp) override;
    bool isHandlingStepWillShow() const override;
    bool visibleClipNativeFacingLeft() const override;

private:
    // Has to be locked for each use, as the stage can be destroyed between two calls.
    std::weak_ptr<Diz77ClipStage> stage_;
};

}  // namespace nappaw
