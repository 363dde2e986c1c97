/*
 * Requests become shared records that are dispatched by phase: an idle conductor plans a route,
 * builds a run and gives its first step to the stage, while other phases park, weigh or refuse the
 * request. Each step played carries a fresh generation number, and the stage's reports are matched
 * against it before they advance or end the run. Hub, facing, airborne flag, phase and active run
 * form one shared state, generally settled before a completion handler is called, because a
 * handler may send a new request at once. Physical cuts and caller-planned actions skip the route
 * planning and replace the active run directly.
 */
#include "motion/MotionConductor.hpp"

#include <cmath>
#include <limits>

namespace nappaw {

namespace {

using P = SeamlessInterruptPriority;
using Status = MotionDispatchResult::Status;

// Tells which hubs a fall can land on; preempt uses it to recognise landing clips and to decide
// whether a request waiting for the ground survives a cut.
bool isGroundHub(MotionHub hub) {
    switch (hub) {
        case MotionHub::sit:
        case MotionHub::standR:
        case MotionHub::standL:
        case MotionHub::loaf:
        case MotionHub::curl:
        case MotionHub::crouch: return true;
        case MotionHub::hang:
        case MotionHub::fallAir: return false;
    }
    // Reached only by a value outside the enumerators. With no default label, a compiler that
    // warns about switches can point out a newly added hub.
    return false;
}

// Physical steps count as performing, just as actions do; only a transition step gives the
// transitioning phase.
MotionConductorPhase phaseFor(const MotionClipStep& step) {
    return step.kind == MotionClipStep::Kind::transition ? MotionConductorPhase::transitioning
                                                         : MotionConductorPhase::performing;
}

}  // namespace

// The hub outranks the wish: standR with a fallback of left still gives right. Callers pass a
// requested or earlier facing through here so that hub and facing agree when the pet stands.
bool standFacing(MotionHub hub, bool fallbackFacingLeft) {
    if (hub == MotionHub::standR) return false;
    if (hub == MotionHub::standL) return true;
    return fallbackFacingLeft;
}

// A step that ended where it began takes its facing from fromHub, as if it had not moved the pet.
// Otherwise the stand hubs decide first, and what remains depends on the kind of step: for
// transitions and hub-changing actions the mirror flag is the facing, while a physical step
// ignores the mirror and keeps the starting facing.
bool motionFacingAfter(const MotionClipStep& step, bool startFacingLeft, bool endedAtOrigin) {
    if (endedAtOrigin) return standFacing(step.fromHub, startFacingLeft);
    switch (step.kind) {
        case MotionClipStep::Kind::transition:
            if (step.toHub == MotionHub::standR) return false;
            if (step.toHub == MotionHub::standL) return true;
            // Leaving standL for crouch keeps the pet facing left even when the clip is not
            // mirrored: fromHub standL with mirror false still gives true.
            if (step.toHub == MotionHub::crouch) return step.mirror || step.fromHub == MotionHub::standL;
            return step.mirror;
        case MotionClipStep::Kind::action:
            if (step.toHub == MotionHub::standR) return false;
            if (step.toHub == MotionHub::standL) return true;
            // An action that returns to its own hub keeps the starting facing, whatever its mirror
            // says: sit to sit with mirror true, begun facing right, ends facing right.
            if (step.toHub == step.fromHub) return startFacingLeft;
            return step.mirror;
        case MotionClipStep::Kind::physical: return standFacing(step.toHub, startFacingLeft);
    }
    return startFacingLeft;
}

// The stage must not be null, since later calls dereference it unchecked. The given facing is
// corrected by the hub, so standL with facingLeft false starts out facing left, and a conductor
// created at fallAir starts airborne.
MotionConductor::MotionConductor(std::shared_ptr<MotionStage> stage, MotionHub hub, bool facingLeft,
                                 std::optional<ClipIDSet> availableClipIDs,
                                 std::optional<bool> hangClipsEnabledOverride,
                                 std::vector<MotionGraphData::MotionGraphEdge> graphEdges, ClipIDSet pendingReviewIDs,
                                 const V5PendingReviewSwitch& pendingReview)
    : stage_(std::move(stage)),
      graphEdges_(std::move(graphEdges)),
      pendingReviewIDs_(std::move(pendingReviewIDs)),
      pendingReview_(pendingReview),
      availableClipIDs_(std::move(availableClipIDs)),
      hangClipsEnabledOverride_(hangClipsEnabledOverride),
      currentHub_(hub),
      facingLeft_(standFacing(hub, facingLeft)),
      isAirborne_(hub == MotionHub::fallAir) {}

MotionConductor::~MotionConductor() = default;

std::vector<MotionGraphData::MotionGraphEdge> MotionConductor::builtInGraphEdges() {
    return MotionGraphData::v5Edges();
}

ClipIDSet MotionConductor::builtInPendingReviewIDs() {
    ClipIDSet ids;
    for (std::string_view id : MotionGraphData::pendingReviewIDs()) ids.emplace(id);
    return ids;
}

// MARK: - Requests

MotionConductor::Request MotionConductor::makeRequest(PendingIntentKind kind, SeamlessInterruptPriority priority,
                                                      std::optional<double> maxWait,
                                                      MotionCompletionHandler handler) const {
    // Shared ownership lets a run, a parking slot and a local variable refer to the same request,
    // so its completed flag is seen through all of them.
    auto request = std::make_shared<QueuedRequest>();
    request->kind = std::move(kind);
    request->priority = priority;
    request->maxWaitSeconds = maxWait;
    request->onCompleteHandler = std::move(handler);
    return request;
}

// A null or already completed request is ignored, so callers may pass an empty parking slot or
// complete twice along different paths without checking. The flag is set before the handler runs,
// which turns a nested call for the same request into a no-op.
void MotionConductor::complete(const Request& request, const MotionCompletion& completion) {
    if (!request || request->hasCompleted) return;
    request->hasCompleted = true;
    // The request lets go of its handler before calling it, so the handler may re-enter.
    auto handler = std::move(request->onCompleteHandler);
    // A moved-from handler need not be empty, so it is cleared explicitly to release whatever it
    // captured.
    request->onCompleteHandler = nullptr;
    if (handler) handler(completion);
}

// A run begun by a physical cut has no source request, and completing it does nothing.
void MotionConductor::completeRun(const Run& run, const MotionCompletion& completion) {
    if (run) complete(run->sourceRequest, completion);
}

// Where the pet will be once the request is done. For an action from sit to loaf this is loaf,
// while entryHub gives sit.
MotionHub MotionConductor::targetHub(const QueuedRequest& request) {
    if (const auto* goTo = std::get_if<GoToIntent>(&request.kind)) return goTo->hub;
    return std::get<PerformIntent>(request.kind).action.endHub;
}

// The hub the pet must reach before the request's own content can begin; for a goTo it is the same
// as the target.
MotionHub MotionConductor::entryHub(const QueuedRequest& request) {
    if (const auto* goTo = std::get_if<GoToIntent>(&request.kind)) return goTo->hub;
    return std::get<PerformIntent>(request.kind).action.startHub;
}

std::optional<bool> MotionConductor::requestedFacing(const QueuedRequest& request) {
    if (const auto* goTo = std::get_if<GoToIntent>(&request.kind)) return goTo->facingLeft;
    return std::get<PerformIntent>(request.kind).action.facingLeft;
}

bool MotionConductor::isGoTo(const QueuedRequest& request) { return std::holds_alternative<GoToIntent>(request.kind); }

// Builds only the synchronous answer: no state changes and no handler runs. Planned steps are
// added by the callers that start a run.
MotionDispatchResult MotionConductor::answer(Status status, MotionHub from, const QueuedRequest& request) const {
    MotionDispatchResult result;
    result.status = status;
    result.fromHub = from;
    result.targetHub = targetHub(request);
    return result;
}

MotionDispatchResult MotionConductor::goTo(MotionHub hub, SeamlessInterruptPriority priority,
                                           MotionGoToOptions options, MotionCompletionHandler completion) {
    // The wait is normalised here because a goTo may ask for a default limit; perform takes the
    // action's own maxWaitSeconds unchanged.
    auto request = makeRequest(GoToIntent{hub, options.facingLeft, options.reduceMotion}, priority,
                               MotionAction::normalizedMaxWait(options.maxWaitSeconds, options.boundedDefaultWait),
                               std::move(completion));
    return dispatch(request);
}

MotionDispatchResult MotionConductor::goToPosture(PetBasePosture posture, SeamlessInterruptPriority priority,
                                                  MotionGoToOptions options, MotionCompletionHandler completion) {
    // An omitted facing counts as not left when the hub is chosen, even if the pet currently faces
    // left.
    const bool left = options.facingLeft.value_or(false);
    const MotionHub hub = motionHubForPosture(posture, left);
    if (posture != PetBasePosture::stand) options.facingLeft = std::nullopt;
    return goTo(hub, priority, options, std::move(completion));
}

MotionDispatchResult MotionConductor::perform(const MotionAction& action, SeamlessInterruptPriority priority,
                                              MotionPerformOptions options, MotionCompletionHandler completion) {
    auto request = makeRequest(PerformIntent{action, options.reduceMotion}, priority, action.maxWaitSeconds,
                               std::move(completion));
    // Caller-planned actions bypass dispatch, so neither the phase nor the priority of the running
    // step is consulted before they try to take the stage.
    if (action.isCallerPlanned) return performCallerPlanned(request);
    return dispatch(request);
}

MotionDispatchResult MotionConductor::dispatch(const Request& request) {
    switch (phase_) {
        case MotionConductorPhase::idle: return startNow(request);
        case MotionConductorPhase::exiting: return queueBehindExit(request);
        case MotionConductorPhase::physicalHold: return handleDuringPhysicalHold(request);
        case MotionConductorPhase::transitioning:
        case MotionConductorPhase::performing: return handleWhileBusy(request);
    }
    return answer(Status::rejected, currentHub_, *request);
}

// MARK: - Starting

std::uint64_t MotionConductor::followingGeneration(std::uint64_t counter) {
    const std::uint64_t next = counter + 1;  // wraps at the largest value
    // Zero is skipped: the largest 64-bit value plus one wraps to 0 and becomes 1. A new
    // conductor, whose counter is 0, hands out 1 first.
    return next == 0 ? 1 : next;
}

// Take a new number for each step handed to the stage, even when the same clip plays again; that
// is how a late report about an earlier playback is told apart.
std::uint64_t MotionConductor::takeGeneration() {
    nextGenerationCounter_ = followingGeneration(nextGenerationCounter_);
    return nextGenerationCounter_;
}

// Clears only what describes the running step. Phase, hub, facing, airborne flag and both parking
// slots are left to the caller, who must also keep its own reference to the run if it still has to
// complete it.
void MotionConductor::clearRun() {
    activeRun_.reset();
    activeStep_.reset();
    activePriority_.reset();
    activeGeneration_.reset();
    activeExitCommand_.reset();
}

MotionDispatchResult MotionConductor::startNow(const Request& request) {
    const MotionHub fromBefore = currentHub_;
    auto path = planPath(request->kind, currentHub_, facingLeft_);
    // The handler is not called for an unreachable request; a direct caller learns it from the
    // answer, and runParked completes a request that had been waiting.
    if (!path) return answer(Status::unreachable, currentHub_, *request);

    // Nothing to play. Without reduced motion the state stays as it is; a reduced-motion goTo
    // instead jumps to its hub and shows a still pose, skipping the pose when neither hub nor
    // facing changes.
    if (path->empty()) {
        if (const auto* goTo = std::get_if<GoToIntent>(&request->kind); goTo && goTo->reduceMotion) {
            const bool facing = standFacing(goTo->hub, goTo->facingLeft.value_or(facingLeft_));
            if (goTo->hub == currentHub_) {
                const bool changed = facing != facingLeft_;
                facingLeft_ = facing;
                isAirborne_ = currentHub_ == MotionHub::fallAir;
                if (changed) stage_->showStaticPose(currentHub_, facing, "reduceMotion");
            } else {
                currentHub_ = goTo->hub;
                facingLeft_ = facing;
                isAirborne_ = currentHub_ == MotionHub::fallAir;
                stage_->showStaticPose(currentHub_, facing, "reduceMotion");
            }
        }
        // The answer is built before the handler runs, so a request sent from within the handler
        // cannot alter it.
        auto result = answer(Status::alreadyAtTarget, fromBefore, *request);
        complete(request, MotionCompletion::completed(currentHub_));
        return result;
    }

    bool startFacing = facingLeft_;
    bool snaps = false;
    MotionHub snapHub = currentHub_;
    // A reduced-motion action is not walked to: the pet is put straight into the pose the action
    // starts from. At loaf with an action starting at sit, snapHub is sit and the sit pose is
    // shown before the first step plays.
    if (const auto* perform = std::get_if<PerformIntent>(&request->kind); perform && perform->reduceMotion) {
        snapHub = perform->action.startHub;
        startFacing = standFacing(snapHub, perform->action.facingLeft.value_or(facingLeft_));
        snaps = snapHub != currentHub_ || startFacing != facingLeft_;
    }

    auto run = std::make_shared<ActiveRun>();
    run->steps = *path;
    run->priority = request->priority;
    run->sourceRequest = request;
    // Each step's starting facing is predicted from the one before it, because reports arrive step
    // by step later. Facing left at sit, a transition to standR followed by an action there gives
    // origins of left, then right.
    bool facing = startFacing;
    for (const auto& step : run->steps) {
        run->stepOriginFacings.push_back(facing);
        facing = motionFacingAfter(step, facing, false);
    }

    // The run, step, generation and phase are stored before the stage is called, so a report or
    // request made during that call finds the new run in place.
    const std::uint64_t generation = takeGeneration();
    activeRun_ = run;
    activeStep_ = run->steps.front();
    activePriority_ = request->priority;
    activeGeneration_ = generation;
    phase_ = phaseFor(run->steps.front());

    const MotionHub previousHub = currentHub_;
    const bool previousFacing = facingLeft_;
    if (snaps) {
        currentHub_ = snapHub;
        facingLeft_ = startFacing;
        stage_->showStaticPose(snapHub, startFacing, "reduceMotion");
    }
    // A step not marked airborne still counts as airborne while the pet is at fallAir, since the
    // hub changes only when the step finishes.
    isAirborne_ = run->steps.front().isAirborne || currentHub_ == MotionHub::fallAir;

    const MotionClipStep first = run->steps.front();
    const bool accepted = request->priority == P::physical ? stage_->playPhysical(first, generation)
                                                           : stage_->play(first, request->priority, generation);
    auto result = answer(accepted ? Status::started : Status::stageUnavailable, fromBefore, *request);
    result.plannedSteps = *path;
    if (accepted) return result;

    // Roll back only if this run is still the active one; the stage call may already have led to
    // another run, whose state must stand. A snapped pose is undone and shown again, but the
    // generation is used up and not handed out a second time.
    if (activeRun_ == run) {
        clearRun();
        phase_ = MotionConductorPhase::idle;
        if (snaps) {
            currentHub_ = previousHub;
            facingLeft_ = previousFacing;
            stage_->showStaticPose(previousHub, previousFacing, "stageUnavailable");
        }
        isAirborne_ = currentHub_ == MotionHub::fallAir;
    }
    complete(request, MotionCompletion::stageUnavailable());
    return result;
}

// MARK: - Stage reports

bool MotionConductor::currentOriginFacing() const {
    // The stored origin is preferred over facingLeft_, which may differ from it; the bounds test
    // covers a run whose origin list is shorter than its steps.
    if (activeRun_ && activeRun_->stepIndex < activeRun_->stepOriginFacings.size()) {
        return activeRun_->stepOriginFacings[activeRun_->stepIndex];
    }
    return facingLeft_;
}

void MotionConductor::stageDidFinishStep(std::string_view clipID, std::optional<std::uint64_t> generation,
                                         bool endedAtOrigin) {
    // Reports about a clip that is no longer active are dropped. The generation is checked only if
    // the report carries one: when a clip played as generation 7 is replayed as 8, a late report
    // for 7 is ignored, while a report without a number is matched by clip id alone.
    if (!activeRun_ || !activeStep_ || activeStep_->clipID != clipID) return;
    if (generation && activeGeneration_ != generation) return;

    // Step and run are copied because clearRun wipes the members while both are still needed
    // below.
    const MotionClipStep step = *activeStep_;
    const Run run = activeRun_;
    const bool origin = currentOriginFacing();
    // A transition from sit to standR that ended at its origin leaves the pet at sit. A physical
    // step is taken to have reached toHub either way.
    const MotionHub hub =
        (step.kind != MotionClipStep::Kind::physical && endedAtOrigin) ? step.fromHub : step.toHub;
    const bool facing = motionFacingAfter(step, origin, endedAtOrigin);

    // The step was brought to an exit for another request, so its run counts as interrupted even
    // if this was its last step. The parked request leaves its slot before the handler runs, since
    // the handler may fill the slot again, and it starts only after the old run has been
    // completed.
    if (phase_ == MotionConductorPhase::exiting) {
        currentHub_ = hub;
        facingLeft_ = facing;
        isAirborne_ = hub == MotionHub::fallAir;
        Request parked = std::move(pendingAfterExit_);
        pendingAfterExit_.reset();
        clearRun();
        phase_ = MotionConductorPhase::idle;
        completeRun(run, MotionCompletion::interrupted());
        if (parked) runParked(parked);
        return;
    }

    currentHub_ = hub;
    facingLeft_ = facing;
    // A step that ended at its origin finishes the whole run, since the following steps assume its
    // toHub was reached. In a three-step run whose first step returns to its origin, the other two
    // are dropped and the completion names the origin hub.
    if (run->stepIndex + 1 >= run->steps.size() || endedAtOrigin) {
        clearRun();
        phase_ = MotionConductorPhase::idle;
        isAirborne_ = currentHub_ == MotionHub::fallAir;
        completeRun(run, MotionCompletion::completed(currentHub_));
        runLandingRequestIfGrounded();
        return;
    }

    // The hub and facing reached so far are already stored, so if the stage refuses the next step
    // the pet simply stays at the last hub it arrived at.
    run->stepIndex += 1;
    const MotionClipStep next = run->steps[run->stepIndex];
    const std::uint64_t nextGeneration = takeGeneration();
    activeStep_ = next;
    activeGeneration_ = nextGeneration;
    phase_ = phaseFor(next);
    isAirborne_ = next.isAirborne || currentHub_ == MotionHub::fallAir;
    if (stage_->play(next, run->priority, nextGeneration)) return;
    if (activeRun_ != run) return;  // the stage's refusal already moved things on
    clearRun();
    phase_ = MotionConductorPhase::idle;
    isAirborne_ = currentHub_ == MotionHub::fallAir;
    completeRun(run, MotionCompletion::stageUnavailable());
    runLandingRequestIfGrounded();
}

// Call this only after isAirborne_ has been updated. The slot is emptied first, because running
// the request can call handlers that park another one.
void MotionConductor::runLandingRequestIfGrounded() {
    if (isAirborne_ || !deferredAfterLanding_) return;
    Request landing = std::move(deferredAfterLanding_);
    deferredAfterLanding_.reset();
    runParked(landing);
}

// Handles a step the stage broke off: the whole run ends, and the requests waiting for an exit or
// a landing are cancelled with it instead of being started.
void MotionConductor::stageDidEndStepEarly(std::string_view clipID, std::optional<std::uint64_t> generation,
                                           std::optional<double> progress) {
    if (!activeRun_ || !activeStep_ || activeStep_->clipID != clipID) return;
    if (generation && activeGeneration_ != generation) return;

    const MotionClipStep step = *activeStep_;
    const bool origin = currentOriginFacing();
    // From 95 percent on, the step counts as finished; a missing, infinite or NaN progress counts
    // as not finished. A transition from sit to loaf stopped at 0.96 settles at loaf, at 0.5 it
    // goes back to sit. An action stopped at 0.5 keeps the current hub.
    const bool reachedEnd = progress && std::isfinite(*progress) && *progress >= 0.95;
    MotionHub hub = currentHub_;
    if (step.kind == MotionClipStep::Kind::transition) {
        hub = reachedEnd ? step.toHub : step.fromHub;
    } else if (reachedEnd) {
        hub = step.toHub;
    }
    currentHub_ = hub;
    facingLeft_ = reachedEnd ? motionFacingAfter(step, origin, false) : standFacing(hub, origin);
    isAirborne_ = hub == MotionHub::fallAir;

    // Run and both slots are moved out before the first handler runs, so a request sent by one
    // handler is not cancelled by the calls that follow.
    const Run run = std::move(activeRun_);
    Request pending = std::move(pendingAfterExit_);
    Request landing = std::move(deferredAfterLanding_);
    pendingAfterExit_.reset();
    deferredAfterLanding_.reset();
    clearRun();
    phase_ = MotionConductorPhase::idle;
    completeRun(run, MotionCompletion::cancelled());
    complete(pending, MotionCompletion::cancelled());
    complete(landing, MotionCompletion::cancelled());
}

// Starts a request that has been waiting. Its caller got an answer long ago, so outcomes such as
// unreachable or rejected must go to the completion handler here. The conductor may be busy again,
// because a handler that ran just before can have started something.
void MotionConductor::runParked(const Request& request) {
    if (phase_ == MotionConductorPhase::idle) {
        const auto result = startNow(request);
        if (result.status == Status::unreachable) complete(request, MotionCompletion::unreachable());
        return;
    }
    if (!activePriority_) {
        complete(request, MotionCompletion::interrupted());
        return;
    }
    const SeamlessInterruptPriority before = *activePriority_;
    // An equal priority does not displace the running step. The waiting request is then completed
    // as preempted if a physical step blocks it, otherwise as interrupted.
    if (before >= request->priority) {
        complete(request, before == P::physical ? MotionCompletion::preempted() : MotionCompletion::interrupted());
        return;
    }
    const auto result = dispatch(request);
    if (result.status == Status::rejected) {
        complete(request, before == P::physical ? MotionCompletion::preempted() : MotionCompletion::interrupted());
    } else if (result.status == Status::unreachable) {
        complete(request, MotionCompletion::unreachable());
    }
}

// Only caller-planned steps may turn the pet while they play; for other steps the facing is worked
// out from the step itself.
void MotionConductor::noteFacingChange(bool facingLeft) {
    if (!activeStep_ || !activeStep_->isCallerPlanned) return;
    // The origin is updated even if facingLeft_ already has this value, because the finish of the
    // step is computed from the origin.
    if (activeRun_ && activeRun_->stepIndex < activeRun_->stepOriginFacings.size()) {
        activeRun_->stepOriginFacings[activeRun_->stepIndex] = facingLeft;
    }
    if (facingLeft == facingLeft_) return;
    facingLeft_ = facingLeft;
    // The two stand hubs encode the facing, so a turn swaps them: standR turned left becomes
    // standL. Other hubs stay.
    if (currentHub_ == MotionHub::standR && facingLeft) currentHub_ = MotionHub::standL;
    else if (currentHub_ == MotionHub::standL && !facingLeft) currentHub_ = MotionHub::standR;
}

// MARK: - Caller-planned actions

std::vector<MotionClipStep> MotionConductor::callerPlannedSteps(const MotionAction& action) {
    std::vector<MotionClipStep> steps;
    steps.reserve(action.segments.size());
    for (const auto& segment : action.segments) {
        // One step per segment, in the given order and without checking that neighbouring hubs
        // match. The isCallerPlanned mark is what lets noteFacingChange act on the step.
        steps.emplace_back(MotionClipStep::Init{
            .clipID = segment.clipID,
            .actionID = action.id,
            .fromHub = segment.fromHub,
            .toHub = segment.toHub,
            .mirror = segment.facingLeft,
            .loops = segment.loops,
            .rate = segment.rate,
            .isAirborne = segment.isAirborne,
            .kind = MotionClipStep::Kind::action,
            .frameRange = segment.frames,
            .isCallerPlanned = true,
        });
    }
    return steps;
}

// With segments, this swaps in a new run and keeps the old one restorable until the stage has
// agreed. Without segments, the action is a planned stop that settles the pet at the action's end
// hub.
MotionDispatchResult MotionConductor::performCallerPlanned(const Request& request) {
    const MotionAction& action = std::get<PerformIntent>(request->kind).action;
    const MotionHub hubBefore = currentHub_;
    auto steps = callerPlannedSteps(action);

    if (!steps.empty()) {
        // A snapshot of what the new run overwrites. The displaced requests are not completed yet,
        // because a refusal puts them back to carry on.
        const Run previousRun = activeRun_;
        const auto previousStep = activeStep_;
        const auto previousPriority = activePriority_;
        const auto previousGeneration = activeGeneration_;
        const auto previousExit = activeExitCommand_;
        const Request previousPending = pendingAfterExit_;
        const auto previousPhase = phase_;
        const bool previousFacing = facingLeft_;
        const bool previousAirborne = isAirborne_;

        auto run = std::make_shared<ActiveRun>();
        run->steps = steps;
        run->priority = request->priority;
        run->sourceRequest = request;
        // Each segment brings its own facing, so origins are copied from the steps and not chained
        // from one to the next as in startNow.
        for (const auto& step : steps) run->stepOriginFacings.push_back(step.mirror);

        const std::uint64_t generation = takeGeneration();
        activeRun_ = run;
        activeStep_ = steps.front();
        activePriority_ = request->priority;
        activeGeneration_ = generation;
        activeExitCommand_.reset();
        pendingAfterExit_.reset();
        phase_ = MotionConductorPhase::performing;
        currentHub_ = steps.front().fromHub;
        facingLeft_ = action.facingLeft.value_or(steps.front().mirror);
        isAirborne_ = steps.front().isAirborne;

        auto result = answer(Status::started, hubBefore, *request);
        result.plannedSteps = steps;
        // Only an accepted step makes the swap final, and only then do the old run and its parked
        // request hear that they were interrupted.
        if (stage_->play(steps.front(), request->priority, generation)) {
            completeRun(previousRun, MotionCompletion::interrupted());
            complete(previousPending, MotionCompletion::interrupted());
            return result;
        }
        // Restoring the previous generation lets reports about the earlier step match again. If
        // the stage call already changed the active run, nothing is put back.
        if (activeRun_ == run) {
            activeRun_ = previousRun;
            activeStep_ = previousStep;
            activePriority_ = previousPriority;
            activeGeneration_ = previousGeneration;
            activeExitCommand_ = previousExit;
            pendingAfterExit_ = previousPending;
            phase_ = previousPhase;
            currentHub_ = hubBefore;
            facingLeft_ = previousFacing;
            isAirborne_ = previousAirborne;
        }
        complete(request, MotionCompletion::stageUnavailable());
        result.status = Status::stageUnavailable;
        return result;
    }

    // A planned stop: end conductor playback and settle at the action's hub.
    const bool heldWithoutStep = phase_ == MotionConductorPhase::physicalHold && !activeStep_;
    const Run previousRun = std::move(activeRun_);
    Request previousPending = std::move(pendingAfterExit_);
    activeRun_.reset();
    pendingAfterExit_.reset();
    activeStep_.reset();
    activeGeneration_.reset();
    activeExitCommand_.reset();
    // A physical hold without a step outlives a planned stop: phase, priority, hub and facing
    // stay, and the completion below names the held hub, not the action's end hub.
    if (!heldWithoutStep) {
        phase_ = MotionConductorPhase::idle;
        activePriority_.reset();
        currentHub_ = action.endHub;
        facingLeft_ = standFacing(action.endHub, action.facingLeft.value_or(facingLeft_));
        isAirborne_ = currentHub_ == MotionHub::fallAir;
    }
    stage_->stop("callerPlannedStop");
    completeRun(previousRun, MotionCompletion::interrupted());
    complete(previousPending, MotionCompletion::interrupted());
    complete(request, MotionCompletion::completed(currentHub_));
    // The handlers above may have started a new run, so the phase is checked again before a
    // landing request gets its turn.
    if (phase_ == MotionConductorPhase::idle) runLandingRequestIfGrounded();
    return answer(Status::alreadyAtTarget, hubBefore, *request);
}

// MARK: - Physical cuts

std::optional<MotionClipStep> MotionConductor::preempt(const MotionPhysicalPreempt& cut) {
    // A one-shot clip cut in at fallAir may be a landing. The first graph edge out of fallAir that
    // uses this clip and leads to a ground hub supplies the end hub: with an edge to crouch, the
    // step runs from fallAir to crouch and the pet stays airborne until it finishes.
    std::optional<MotionHub> landingHub;
    if (cut.hub == MotionHub::fallAir && cut.clipID && !cut.loops && !cut.holdsStage) {
        for (const auto& edge : graphEdges_) {
            if (edge.clip != *cut.clipID || edge.from != rawValue(MotionHub::fallAir)) continue;
            const auto to = motionHubFromRawValue(edge.to);
            if (to && isGroundHub(*to)) {
                landingHub = to;
                break;
            }
        }
    }
    const MotionHub endHub = landingHub.value_or(cut.hub);

    // A request waiting for the ground survives only if the pet was airborne and this cut brings
    // it down: no hold, no loop, ending on a ground hub. This must be worked out before
    // isAirborne_ is overwritten below.
    const bool keepsLanding = isAirborne_ && !cut.holdsStage && !cut.loops && isGroundHub(endHub);
    Request takenLanding;
    if (!keepsLanding) {
        takenLanding = std::move(deferredAfterLanding_);
        deferredAfterLanding_.reset();
    }

    const Run previousRun = std::move(activeRun_);
    Request previousPending = std::move(pendingAfterExit_);
    activeRun_.reset();
    pendingAfterExit_.reset();
    activeStep_.reset();
    activeExitCommand_.reset();
    activeGeneration_.reset();
    currentHub_ = cut.hub;
    facingLeft_ = standFacing(cut.hub, cut.facingLeft.value_or(facingLeft_));
    isAirborne_ = landingHub ? true : cut.isAirborne;

    // The state after a cut that leaves no step playing: either the stage is held at physical
    // priority or the conductor is idle. Used when the cut names no clip and when the stage
    // refuses it.
    const auto settleWithoutStep = [&] {
        if (cut.holdsStage) {
            phase_ = MotionConductorPhase::physicalHold;
            activePriority_ = P::physical;
        } else {
            phase_ = MotionConductorPhase::idle;
            activePriority_.reset();
        }
    };

    std::optional<MotionClipStep> started;
    bool refusedClip = false;
    if (cut.clipID) {
        MotionClipStep step(MotionClipStep::Init{
            .clipID = *cut.clipID,
            .fromHub = landingHub ? MotionHub::fallAir : cut.hub,
            .toHub = endHub,
            .mirror = cut.mirror,
            .loops = cut.loops,
            .rate = cut.rate,
            .isAirborne = isAirborne_,
            .kind = MotionClipStep::Kind::physical,
        });
        auto run = std::make_shared<ActiveRun>();
        run->steps = {step};
        run->priority = P::physical;
        run->stepOriginFacings = {facingLeft_};
        const std::uint64_t generation = takeGeneration();
        activeRun_ = run;
        activeStep_ = step;
        activeGeneration_ = generation;
        activePriority_ = P::physical;
        phase_ = MotionConductorPhase::performing;
        if (stage_->playPhysical(step, generation)) {
            started = step;
        } else {
            // The hub has already moved to the cut's, so after a refusal the stage is stopped as
            // well; otherwise the old clip could play on without a run behind it.
            refusedClip = true;
            if (activeRun_ == run) {
                activeRun_.reset();
                activeStep_.reset();
                activeGeneration_.reset();
                stage_->stop(cut.reason);
                settleWithoutStep();
            }
        }
    } else {
        stage_->stop(cut.reason);
        settleWithoutStep();
    }

    // The displaced requests are told only now, so their handlers see the state after the cut.
    completeRun(previousRun, MotionCompletion::preempted());
    complete(previousPending, MotionCompletion::preempted());
    complete(takenLanding, MotionCompletion::preempted());

    // If the landing clip plays, the request stays parked until that step finishes. Without a
    // playing clip no finish report will come, so the request either starts now, if the pet is
    // grounded and idle, or fails because the landing it waited for was refused.
    if (keepsLanding && deferredAfterLanding_) {
        if ((refusedClip || !cut.clipID) && phase_ == MotionConductorPhase::idle && !isAirborne_) {
            Request landing = std::move(deferredAfterLanding_);
            deferredAfterLanding_.reset();
            runParked(landing);
        } else if (refusedClip && isAirborne_) {
            Request landing = std::move(deferredAfterLanding_);
            deferredAfterLanding_.reset();
            complete(landing, MotionCompletion::stageUnavailable());
        }
    }
    return started;
}

// Ends a hold or a physical step that is still playing; in other situations the call does nothing,
// so it cannot stop an ordinary action.
void MotionConductor::releasePhysicalHold() {
    const bool physicalStepPlays = (phase_ == MotionConductorPhase::performing ||
                                    phase_ == MotionConductorPhase::exiting) &&
                                   activeStep_ && activeStep_->kind == MotionClipStep::Kind::physical &&
                                   activePriority_ == P::physical;
    if (phase_ != MotionConductorPhase::physicalHold && !physicalStepPlays) return;

    const Run run = std::move(activeRun_);
    Request pending = std::move(pendingAfterExit_);
    const bool hadStep = activeStep_.has_value();
    pendingAfterExit_.reset();
    clearRun();
    phase_ = MotionConductorPhase::idle;
    isAirborne_ = currentHub_ == MotionHub::fallAir;
    if (hadStep) stage_->stop("releasePhysicalHold");
    completeRun(run, MotionCompletion::cancelled());
    complete(pending, MotionCompletion::cancelled());
    // Unlike runLandingRequestIfGrounded, this runs the waiting request even if the hub is still
    // fallAir, leaving the route from there to the planner.
    if (deferredAfterLanding_) {
        Request landing = std::move(deferredAfterLanding_);
        deferredAfterLanding_.reset();
        runParked(landing);
    }
}

void MotionConductor::tick(double deltaSeconds) {
    // Zero, negative, infinite and NaN steps are ignored; a NaN added to a waited time would make
    // its comparison fail from then on.
    if (!std::isfinite(deltaSeconds) || deltaSeconds <= 0) return;
    if (deferredAfterLanding_ && deferredAfterLanding_->maxWaitSeconds) {
        deferredAfterLanding_->waitedSeconds += deltaSeconds;
        // Reaching the limit is enough: with a limit of 2 s and ticks of 0.5 s, the request
        // expires on the fourth. A request without a limit is not counted at all.
        if (deferredAfterLanding_->waitedSeconds >= *deferredAfterLanding_->maxWaitSeconds) {
            Request expired = std::move(deferredAfterLanding_);
            deferredAfterLanding_.reset();
            complete(expired, MotionCompletion::expired());
        }
    }
    if (pendingAfterExit_ && pendingAfterExit_->maxWaitSeconds) {
        pendingAfterExit_->waitedSeconds += deltaSeconds;
        if (pendingAfterExit_->waitedSeconds >= *pendingAfterExit_->maxWaitSeconds) {
            Request expired = std::move(pendingAfterExit_);
            pendingAfterExit_.reset();
            activeExitCommand_.reset();
            // The exit was wanted only by the expired request, so it is called off and the running
            // step returns to its ordinary phase. This is done before the handler runs, which may
            // then send a new request against a settled state.
            if (activeStep_ && activeGeneration_) {
                phase_ = phaseFor(*activeStep_);
                stage_->cancelExit(*activeGeneration_);
            } else if (phase_ == MotionConductorPhase::exiting) {
                phase_ = MotionConductorPhase::idle;
            }
            complete(expired, MotionCompletion::expired());
        }
    }
}

// MARK: - Read access

bool MotionConductor::isInTransition() const {
    // Looks at the kind of step, not the phase, so a transition that is being brought to an exit
    // still counts.
    return activeStep_ && activeStep_->kind == MotionClipStep::Kind::transition;
}

std::optional<std::string> MotionConductor::activeClipID() const {
    if (!activeStep_) return std::nullopt;
    return activeStep_->clipID;
}

std::vector<MotionClipStep> MotionConductor::upcomingSteps() const {
    // Adding to the index avoids subtracting from an unsigned size, which would wrap for an empty
    // run. With three steps and index 0, the second and third are returned; on the last step the
    // result is empty.
    if (!activeRun_ || activeRun_->stepIndex + 1 >= activeRun_->steps.size()) return {};
    return {activeRun_->steps.begin() + static_cast<std::ptrdiff_t>(activeRun_->stepIndex + 1),
            activeRun_->steps.end()};
}

}  // namespace nappaw
