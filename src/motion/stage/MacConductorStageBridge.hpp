#pragma once
// The clip stage as the conductor's stage adapter and the world's conductor glue use it:
// the stage's published phase and video visibility, its hold release, and the conductor
// bridge (ownership record, plays of step-spec plans, exits, hand-overs, hooks). Plans are
// passed as the conductor's step specs; the stage builds its clip plan from them. The real
// stage is reached through Diz77ConductorStageLink; tests use a fake.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "clips/Diz77ClipCatalog.hpp"
#include "clips/Diz77ClipPlan.hpp"
#include "motion/MacConductorStepSpec.hpp"
#include "motion/SeamlessMotionDirector.hpp"
#include "stage/MacClipStageDriver.hpp"

namespace nappaw {

enum class MacStageExitDirection : std::uint8_t { forward, backward };

class MacConductorStageBridge {
public:
    using ConductorStepWillShow = std::function<void(const std::string& clipID)>;
    using ExternalStepWillShow = std::function<void(const std::string& clipID, bool nativeFacingLeft, bool isPhysical,
                                                    bool isSameExternalPlan, std::optional<double> outgoingProgress)>;
    using PlanEnded = std::function<void(const Diz77ClipPlan& plan, bool isConductorPlan, bool isCallerPlanned)>;
    // The stage dropped the plan of that owner without playing it to its end; called after the
    // stage has settled, once per owner.
    using PlanGivenUp = std::function<void(std::uint64_t ownerToken, std::optional<double> outgoingProgress)>;

    virtual ~MacConductorStageBridge() = default;

    // Through the stage's driver interface.
    virtual Diz77ClipStagePhase phase() const = 0;
    virtual bool isVideoVisible() const = 0;
    virtual void releaseHold() = 0;

    // Stage fields.
    virtual std::shared_ptr<const Diz77ClipCatalog> catalog() const = 0;
    virtual bool hasHostLayer() const = 0;
    virtual SeamlessInterruptPriority currentPriority() const = 0;

    // Conductor bridge. A list of specs stands for their chained plan (one spec: its
    // one-step plan).
    virtual bool canPlay(const MacConductorStepSpec& spec) const = 0;
    virtual bool play(std::span<const MacConductorStepSpec> specs, SeamlessInterruptPriority priority,
                      std::uint64_t ownerToken) = 0;
    virtual bool isOwnedByConductor(std::uint64_t token) const = 0;
    virtual bool isConductorHandoffPending(std::uint64_t token) const = 0;
    virtual bool cancelConductorHandoff(std::uint64_t token) = 0;
    virtual void clearConductorOwnership() = 0;
    virtual std::optional<MacConductorLivePlaybackSnapshot> conductorPlaybackSnapshot() const = 0;
    virtual bool beginExit(int targetFrame, MacStageExitDirection direction, double rate,
                           std::function<void()> completion) = 0;
    virtual bool cancelPendingInterrupt() = 0;
    virtual bool truncateConductorPlan(std::span<const MacConductorStepSpec> specs, std::uint64_t token) = 0;
    virtual bool startCallerPlanned(std::string_view key, std::uint64_t ownerToken) = 0;

    // What the world's glue needs besides.
    virtual void installConductorHooks(ConductorStepWillShow conductorStepWillShow,
                                       ExternalStepWillShow externalStepWillShow, PlanEnded planEnded,
                                       PlanGivenUp planGivenUp) = 0;
    // True while the stage runs its step-shown hook.
    virtual bool isHandlingStepWillShow() const = 0;
    // The native facing of the clip in the visible slot; false when none shows.
    virtual bool visibleClipNativeFacingLeft() const = 0;
};

}  // namespace nappaw
