#pragma once
// The motion conductor's stage over the clip stage. Turns each conductor step into a plan
// of step specs, marks the plans it starts with owner tokens, chains steps the stage can play
// as one plan, runs exits, and reports the stage's progress back to the conductor so its
// asynchronous playback looks like one synchronous step machine. Beside it lives the hub
// mirror of clips played outside the conductor. Main actor only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "clips/Diz77ClipCatalog.hpp"
#include "clips/Diz77ClipInfo.hpp"
#include "motion/MacConductorStepSpec.hpp"
#include "motion/MotionConductor.hpp"
#include "motion/MotionStage.hpp"
#include "motion/stage/MacConductorStageBridge.hpp"
#include "motion/stage/MacStageHubMirror.hpp"

namespace nappaw {

// How a conductor step ended on the stage.
struct MacStepEnd {
    bool endedAtOrigin = false;  // a backward exit brought the clip back to its start
    bool fromExit = false;       // reported by an exit's completion
};

// The posture the world shows, handed over before a request.
struct MacLegacyStageState {
    MotionHub hub = MotionHub::sit;
    bool facingLeft = false;
    bool held = false;  // held by the scruff
    struct Pose {
        MotionHub hub = MotionHub::sit;
        bool facingLeft = false;
    };
    std::optional<Pose> explicitPose{};
};

class MacMotionStageAdapter final : public MotionStage, public std::enable_shared_from_this<MacMotionStageAdapter> {
public:
    struct ChainedPlayback {
        std::uint64_t token = 0;
        std::vector<MotionClipStep> steps;  // the current step first
        std::vector<MacConductorStepSpec> specs;
        std::size_t index = 0;       // the step the conductor considers active
        std::size_t shownCount = 0;  // chain steps the stage has begun to show
    };
    struct PendingFacing {
        std::uint64_t token = 0;
        std::string clipID;
        bool facingLeft = false;
    };

    static const std::set<MotionHub>& chainableHubs();
    static const ClipIDSet& handoffCancelReasons();

    MacMotionStageAdapter(std::weak_ptr<MacConductorStageBridge> stage, MotionHub hub, bool facingLeft);

    void setConductor(std::weak_ptr<MotionConductor> conductor) { conductor_ = std::move(conductor); }

    // The world's callbacks.
    std::function<bool(const MacConductorStepSpec&)> isStepAllowed;
    std::function<void(bool facingLeft)> onApplyFacingLeft;
    std::function<void(MotionHub hub, bool facingLeft, std::string_view reason)> onShowStaticPose;
    std::function<void(std::string_view line)> onLog;

    // MotionStage.
    std::optional<MotionStagePlaybackState> playbackState() const override;
    bool play(const MotionClipStep& step, SeamlessInterruptPriority priority, std::uint64_t generation) override;
    bool beginExit(const MotionExitCommand& command, std::uint64_t generation) override;
    void cancelExit(std::uint64_t generation) override;
    bool playPhysical(const MotionClipStep& step, std::uint64_t generation) override;
    void stop(std::string_view reason) override;
    void showStaticPose(MotionHub hub, bool facingLeft, std::string_view reason) override;
    void truncateChain(std::uint64_t generation) override;

    // Entry points of the world's stage hooks.
    void handleStepWillShow(std::string_view clipID);
    void advanceChain(std::uint64_t token, std::string_view clipID);
    void finishStep(std::string_view clipID, std::uint64_t generation, MacStepEnd end);
    void reconcileOwnership(std::optional<double> progress);
    // The stage dropped the plan of `ownerToken` without playing its end (a movie that never
    // became ready or failed, the overdue check, a reset from outside): the conductor learns
    // that its step ended early.
    void stageGaveUpPlan(std::uint64_t ownerToken, std::optional<double> progress);
    void applyFacingChange(bool facingLeft, bool clipNativeFacingLeft);
    void syncLegacyStage(const MacLegacyStageState& world);

    // Read access.
    MacStageHubMirror& hubMirror() { return hubMirror_; }
    const MacStageHubMirror& hubMirror() const { return hubMirror_; }
    std::optional<std::uint64_t> ownedToken() const { return ownedToken_; }
    std::optional<std::uint64_t> activeGeneration() const { return activeGeneration_; }
    const std::optional<MotionClipStep>& activeStep() const { return activeStep_; }
    const std::optional<MacConductorStepSpec>& activeSpec() const { return activeSpec_; }
    std::optional<std::uint64_t> activeExitGeneration() const { return activeExitGeneration_; }
    const std::optional<PendingFacing>& pendingFacingOnShow() const { return pendingFacingOnShow_; }
    const std::optional<ChainedPlayback>& chainedPlayback() const { return chainedPlayback_; }
    bool isFinishingStep() const { return isFinishingStep_; }
    // The stage still plays the plan started under the owned token.
    bool ownsStage() const;

    // Conversions between conductor steps and stage terms.
    static std::optional<MacConductorStepSpec> stepSpec(const MotionClipStep& step, const Diz77ClipCatalog& catalog);
    static MacConductorPlanKind planKind(const MotionClipStep& step);
    // The settle action locomotion asks for after an arrival; none unless the clip is a usable v5 clip.
    static std::optional<MotionAction> settleStep(const Diz77ClipInfo& clip, const ClipIDSet& availableClipIDs,
                                                  const V5PendingReviewSwitch& pendingReview);
    static bool allClipsAllowed(std::span<const std::string> clipIDs, const ClipIDSet& availableClipIDs,
                                const V5PendingReviewSwitch& pendingReview);

private:
    struct Ownership {
        std::optional<std::uint64_t> ownedToken;
        std::optional<std::uint64_t> activeGeneration;
        std::optional<MotionClipStep> activeStep;
        std::optional<MacConductorStepSpec> activeSpec;
        std::optional<std::uint64_t> activeExitGeneration;
        std::optional<PendingFacing> pendingFacingOnShow;
        std::optional<ChainedPlayback> chainedPlayback;
    };
    Ownership saveOwnership() const;
    void restoreOwnership(Ownership saved);

    bool startCallerPlanned(const MotionClipStep& step, SeamlessInterruptPriority priority, std::uint64_t generation);
    std::pair<std::vector<MotionClipStep>, std::vector<MacConductorStepSpec>> chainFollowers(
        const MacConductorStageBridge& stage, const Diz77ClipCatalog& catalog, const MotionClipStep& step,
        const MacConductorStepSpec& spec) const;
    // The spec of a step when the stage can start it now; none otherwise.
    std::optional<MacConductorStepSpec> startableSpec(const MacConductorStageBridge& stage, const MotionClipStep& step) const;
    bool ownsStage(const MacConductorStageBridge& stage) const;
    void clearActiveState();
    void adoptConductorState();
    void log(const std::string& line) const;
    bool refuse();

    std::weak_ptr<MacConductorStageBridge> driver_;
    std::weak_ptr<MotionConductor> conductor_;
    MacStageHubMirror hubMirror_;
    std::uint64_t nextOwnerToken_ = 0;
    std::optional<std::uint64_t> ownedToken_;
    std::optional<std::uint64_t> activeGeneration_;
    std::optional<MotionClipStep> activeStep_;
    std::optional<MacConductorStepSpec> activeSpec_;
    std::optional<std::uint64_t> activeExitGeneration_;
    std::uint64_t activeExitToken_ = 0;
    std::optional<PendingFacing> pendingFacingOnShow_;
    bool suppressStageStopDuringSync_ = false;
    bool isFinishingStep_ = false;
    bool playStepFailedDuringFinish_ = false;
    std::optional<ChainedPlayback> chainedPlayback_;
    bool isAdvancingChain_ = false;
};

}  // namespace nappaw
