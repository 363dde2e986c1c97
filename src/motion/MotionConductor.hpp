#pragma once
// The single authority over the pet's next clip. Behaviours ask it to bring the pet to a
// hub or to play an action at a priority; it plans a route of transition clips over the
// motion graph, hands the steps one by one to its stage, brings running clips to seamless
// exits, reverses or cuts them for requests that outrank them, holds the stage for physical
// cuts, and reports exactly one completion to each request it takes. Main actor only;
// completion handlers run synchronously and may send new requests.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "motion/MotionGraphData.hpp"
#include "motion/MotionRequest.hpp"
#include "motion/MotionStage.hpp"
#include "motion/PetBasePosture.hpp"
#include "motion/V5MotionCatalog.hpp"

namespace nappaw {

struct MotionGoToOptions {
    std::optional<bool> facingLeft{};
    bool reduceMotion = false;  // reach the target without transition clips: show its still pose
    std::optional<double> maxWaitSeconds{};
    bool boundedDefaultWait = false;  // an omitted wait becomes 30 s instead of no limit
};

struct MotionPerformOptions {
    bool reduceMotion = false;
};

class MotionConductor {
public:
    // `pendingReview` (the application's switch) must outlive the conductor.
    MotionConductor(std::shared_ptr<MotionStage> stage, MotionHub hub, bool facingLeft,
                    std::optional<ClipIDSet> availableClipIDs, std::optional<bool> hangClipsEnabledOverride,
                    std::vector<MotionGraphData::MotionGraphEdge> graphEdges, ClipIDSet pendingReviewIDs,
                    const V5PendingReviewSwitch& pendingReview);
    ~MotionConductor();
    MotionConductor(const MotionConductor&) = delete;
    MotionConductor& operator=(const MotionConductor&) = delete;

    // The v5 transition edges and the pending-review ids the world builds its conductor with.
    static std::vector<MotionGraphData::MotionGraphEdge> builtInGraphEdges();
    static ClipIDSet builtInPendingReviewIDs();

    // Requests.
    MotionDispatchResult goTo(MotionHub hub, SeamlessInterruptPriority priority, MotionGoToOptions options = {},
                              MotionCompletionHandler completion = {});
    // sit → sit, stand → standL/standR by the facing, loaf, curl, airborne → fallAir,
    // held → hang; only standing carries the facing.
    MotionDispatchResult goToPosture(PetBasePosture posture, SeamlessInterruptPriority priority,
                                     MotionGoToOptions options = {}, MotionCompletionHandler completion = {});
    MotionDispatchResult perform(const MotionAction& action, SeamlessInterruptPriority priority,
                                 MotionPerformOptions options = {}, MotionCompletionHandler completion = {});

    // Physical cuts: take the stage at once; the step started, if any.
    std::optional<MotionClipStep> preempt(const MotionPhysicalPreempt& cut);
    std::optional<MotionClipStep> preempt(const MotionPhysicalPreempt::Init& cut) {
        return preempt(MotionPhysicalPreempt(cut));
    }
    void releasePhysicalHold();

    // Counts the wait of parked requests; nothing in the app drives it.
    void tick(double deltaSeconds);

    // Reports from the stage.
    void stageDidFinishStep(std::string_view clipID, std::optional<std::uint64_t> generation, bool endedAtOrigin);
    void stageDidEndStepEarly(std::string_view clipID, std::optional<std::uint64_t> generation,
                              std::optional<double> progress);
    void noteFacingChange(bool facingLeft);

    // Read access.
    const MotionStage& stage() const { return *stage_; }
    const std::vector<MotionGraphData::MotionGraphEdge>& graphEdges() const { return graphEdges_; }
    const ClipIDSet& pendingReviewIDs() const { return pendingReviewIDs_; }
    const std::optional<ClipIDSet>& availableClipIDs() const { return availableClipIDs_; }
    void setAvailableClipIDs(std::optional<ClipIDSet> ids) { availableClipIDs_ = std::move(ids); }
    std::optional<bool> hangClipsEnabledOverride() const { return hangClipsEnabledOverride_; }
    void setHangClipsEnabledOverride(std::optional<bool> value) { hangClipsEnabledOverride_ = value; }
    bool planningIgnoresClipAvailability() const { return planningIgnoresClipAvailability_; }
    MotionHub currentHub() const { return currentHub_; }
    bool facingLeft() const { return facingLeft_; }
    MotionConductorPhase phase() const { return phase_; }
    std::optional<SeamlessInterruptPriority> activePriority() const { return activePriority_; }
    const std::optional<MotionClipStep>& activeStep() const { return activeStep_; }
    std::optional<std::uint64_t> activeGeneration() const { return activeGeneration_; }
    bool isAirborne() const { return isAirborne_; }
    std::uint64_t nextGenerationCounter() const { return nextGenerationCounter_; }
    const std::optional<MotionExitCommand>& activeExitCommand() const { return activeExitCommand_; }
    bool isBusy() const { return phase_ != MotionConductorPhase::idle; }
    bool isInTransition() const;
    std::optional<std::string> activeClipID() const;
    bool hasPendingAfterExit() const { return pendingAfterExit_ != nullptr; }
    bool hasDeferredAfterLanding() const { return deferredAfterLanding_ != nullptr; }
    // The steps of the active run after the current one.
    std::vector<MotionClipStep> upcomingSteps() const;

    // Planning, also used for reachability tests. None: unreachable; empty: nothing to play.
    std::optional<std::vector<MotionClipStep>> route(MotionHub from, MotionHub to, std::optional<bool> targetFacing,
                                                     bool startFacing, bool reduceMotion);
    std::vector<MotionGraphData::MotionGraphEdge> usableEdges() const;

    // The generation after `counter`; 0 is never handed out.
    static std::uint64_t followingGeneration(std::uint64_t counter);

private:
    struct GoToIntent {
        MotionHub hub;
        std::optional<bool> facingLeft;
        bool reduceMotion;
    };
    struct PerformIntent {
        MotionAction action;
        bool reduceMotion;
    };
    using PendingIntentKind = std::variant<GoToIntent, PerformIntent>;

    struct QueuedRequest {
        PendingIntentKind kind;
        SeamlessInterruptPriority priority;
        std::optional<double> maxWaitSeconds;
        MotionCompletionHandler onCompleteHandler;
        bool hasCompleted = false;
        double waitedSeconds = 0;
    };
    using Request = std::shared_ptr<QueuedRequest>;

    struct ActiveRun {
        std::vector<MotionClipStep> steps;
        std::size_t stepIndex = 0;
        SeamlessInterruptPriority priority;
        std::vector<bool> stepOriginFacings;
        Request sourceRequest;  // none for a physical cut
    };
    using Run = std::shared_ptr<ActiveRun>;

    struct EffectiveTiming {
        SeamlessClipTiming timing;
        double currentFrame = 0;
        int rawActiveStart = 0;
        int windowEnd = 0;
    };

    struct SearchState {
        MotionHub hub;
        bool facingLeft;
        friend bool operator==(const SearchState&, const SearchState&) = default;
        friend auto operator<=>(const SearchState&, const SearchState&) = default;
    };

    // Requests and their completion.
    Request makeRequest(PendingIntentKind kind, SeamlessInterruptPriority priority, std::optional<double> maxWait,
                        MotionCompletionHandler handler) const;
    static void complete(const Request& request, const MotionCompletion& completion);
    static void completeRun(const Run& run, const MotionCompletion& completion);
    static MotionHub targetHub(const QueuedRequest& request);
    static MotionHub entryHub(const QueuedRequest& request);
    static std::optional<bool> requestedFacing(const QueuedRequest& request);
    static bool isGoTo(const QueuedRequest& request);
    MotionDispatchResult answer(MotionDispatchResult::Status status, MotionHub from, const QueuedRequest& request) const;

    // Dispatch by phase.
    MotionDispatchResult dispatch(const Request& request);
    MotionDispatchResult startNow(const Request& request);
    MotionDispatchResult performCallerPlanned(const Request& request);
    MotionDispatchResult handleDuringPhysicalHold(const Request& request);
    MotionDispatchResult queueBehindExit(const Request& request);
    MotionDispatchResult handleWhileBusy(const Request& request);
    MotionDispatchResult beginExitThenRun(const Request& request, const MotionExitCommand& command,
                                          std::optional<SeamlessInterruptDecision> interruptDecision,
                                          std::optional<PostureReversalDecision> reversalDecision);
    MotionDispatchResult cutImmediately(const Request& request, const MotionCompletion& displaced,
                                        const std::optional<MotionStagePlaybackState>& live);
    MotionDispatchResult deferRequestUntilLanded(const Request& request);
    MotionDispatchResult reverseRunningTransition(const Request& request,
                                                  const std::optional<MotionStagePlaybackState>& live);
    // Settles the conductor at hub with the old run displaced, then starts the request.
    MotionDispatchResult settleAndRestart(const Request& request, MotionHub hub, bool facing,
                                          const std::vector<MotionClipStep>& path, const MotionCompletion& displaced,
                                          std::string_view alreadyThereReason, std::string_view refusedReason);
    void runParked(const Request& request);
    void runLandingRequestIfGrounded();
    bool prefersReversal(const QueuedRequest& request, SeamlessInterruptPriority activePriority);
    bool runPassedThrough(MotionHub hub) const;
    bool exitOutlastsBudget(const QueuedRequest& request, const MotionExitCommand& command) const;

    // Live state of the active step.
    std::optional<MotionStagePlaybackState> matchingPlayback() const;
    static EffectiveTiming effectiveTiming(const MotionClipStep& step, const MotionStagePlaybackState& live);
    bool currentOriginFacing() const;
    void clearRun();
    std::uint64_t takeGeneration();

    // Planning.
    std::optional<std::vector<MotionClipStep>> planPath(const PendingIntentKind& kind, MotionHub from,
                                                        bool facingLeft);
    std::optional<std::vector<MotionGraphData::MotionGraphEdge>> searchRoute(MotionHub from, bool startFacing,
                                                                             MotionHub to,
                                                                             std::optional<bool> targetFacing) const;
    std::optional<std::vector<MotionClipStep>> routeToCrouch(MotionHub from, bool startFacing, bool targetFacing) const;
    static std::vector<MotionClipStep> callerPlannedSteps(const MotionAction& action);
    static std::optional<std::vector<MotionClipStep>> stepsFromEdges(
        const std::vector<MotionGraphData::MotionGraphEdge>& edges);

    std::shared_ptr<MotionStage> stage_;
    std::vector<MotionGraphData::MotionGraphEdge> graphEdges_;
    ClipIDSet pendingReviewIDs_;
    const V5PendingReviewSwitch& pendingReview_;
    std::optional<ClipIDSet> availableClipIDs_;
    std::optional<bool> hangClipsEnabledOverride_;
    bool planningIgnoresClipAvailability_ = false;
    MotionHub currentHub_;
    bool facingLeft_;
    MotionConductorPhase phase_ = MotionConductorPhase::idle;
    std::optional<SeamlessInterruptPriority> activePriority_;
    std::optional<MotionClipStep> activeStep_;
    std::optional<std::uint64_t> activeGeneration_;
    bool isAirborne_;
    std::uint64_t nextGenerationCounter_ = 0;
    Run activeRun_;
    std::optional<MotionExitCommand> activeExitCommand_;
    Request pendingAfterExit_;
    Request deferredAfterLanding_;
};

// Where a step leaves the pet's facing, given the facing it started with.
bool motionFacingAfter(const MotionClipStep& step, bool startFacingLeft, bool endedAtOrigin);
// Right at standR, left at standL, otherwise the fallback.
bool standFacing(MotionHub hub, bool fallbackFacingLeft);

}  // namespace nappaw
