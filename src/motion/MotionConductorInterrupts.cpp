// How the motion conductor answers a request while it is not idle: during a physical hold,
// behind a running exit, and while a transition, action or physical step plays.
#include <algorithm>
#include <cmath>

#include "motion/MotionConductor.hpp"

namespace nappaw {

namespace {

using P = SeamlessInterruptPriority;
using Status = MotionDispatchResult::Status;
using Decision = SeamlessInterruptDecision;

// Absorbs floating-point rounding, so an exit that takes exactly the allowed time still counts as
// within budget.
constexpr double kBudgetSlackSeconds = 1e-9;
// Distance in frames from a window edge at which a transition counts as being at that end. It is
// fractional because playback positions are fractional too.
constexpr double kThresholdFrames = 1.5;
// Longest remainder of a transition that is left to finish at normal speed when the request starts
// from the transition's own destination; anything longer is sped up.
constexpr double kFinishWaitSeconds = 0.3;

}  // namespace

// Gives the stage's playback only when it belongs to the active step, so callers never measure
// frames against another clip. The clip ID must match, and a generation reported by the stage must
// match too, which tells two plays of the same clip apart. A playback without a generation is
// accepted on its clip ID alone.
std::optional<MotionStagePlaybackState> MotionConductor::matchingPlayback() const {
    if (!activeStep_) return std::nullopt;
    auto live = stage_->playbackState();
    if (!live || live->clipID != activeStep_->clipID) return std::nullopt;
    if (live->generation && live->generation != activeGeneration_) return std::nullopt;
    return live;
}

// Turns the stage's raw timing into the window the director decides on. The window ends at the
// step's settledExit when that lies inside the active range, otherwise at activeEnd. With active
// frames 10 to 50, settledExit 40 and exits 5, 20 and 45, a step that stays on one hub offers
// exits 10, 20 and 40, while a step between hubs offers only 10 and 40.
MotionConductor::EffectiveTiming MotionConductor::effectiveTiming(const MotionClipStep& step,
                                                                  const MotionStagePlaybackState& live) {
    const SeamlessClipTiming& clip = live.timing;
    const int windowEnd = (step.settledExit && *step.settledExit >= clip.activeStart && *step.settledExit <= clip.activeEnd)
                              ? *step.settledExit
                              : clip.activeEnd;
    std::vector<int> candidates;
    // Interior exits count only when both ends are the same hub. Callers settle on either fromHub
    // or toHub after an exit, and halfway between two different hubs neither would be true.
    if (step.fromHub == step.toHub) {
        for (int exit : clip.exits) {
            if (exit >= clip.activeStart && exit <= windowEnd) candidates.push_back(exit);
        }
    }
    candidates.push_back(clip.activeStart);
    candidates.push_back(windowEnd);

    // A total of at least 1 keeps the clamp to total - 1 below valid, and frames the clip does not
    // have are dropped.
    const int total = std::max(clip.totalFrames, 1);
    std::erase_if(candidates, [total](int frame) { return frame < 0 || frame >= total; });
    // std::unique removes only neighbouring duplicates, so the sort must come first. Duplicates
    // are normal here, for instance when a listed exit is also the window start.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

    EffectiveTiming result;
    result.timing.totalFrames = total;
    // The frame rate is used as a divisor later, so anything below 1, NaN included, becomes 1.
    result.timing.fps = clip.fps >= 1 ? clip.fps : 1.0;
    result.timing.activeStart = std::clamp(clip.activeStart, 0, total - 1);
    result.timing.activeEnd = std::max(result.timing.activeStart, std::min(windowEnd, total - 1));
    result.timing.exits = std::move(candidates);
    // The raw start and the window end are kept without clamping to the clip length, because
    // reversal compares the current frame against them.
    result.rawActiveStart = clip.activeStart;
    result.windowEnd = windowEnd;
    const double low = clip.activeStart;
    // std::clamp needs low <= high, so an active range that ends before it starts collapses to its
    // start. A NaN frame is passed on as NaN.
    const double high = std::max(windowEnd, clip.activeStart);
    result.currentFrame = std::isnan(live.currentFrame) ? live.currentFrame : std::clamp(live.currentFrame, low, high);
    return result;
}

// Tells whether the exit would take longer than the request is willing to wait. From frame 30 to
// frame 60 at 30 fps and rate 2 takes 30 / (2 * 30) = 0.5 s, so a budget of 0.4 s is exceeded and
// one of 0.5 s is not. No budget means no limit, and a budget of zero or less is exceeded even
// when no playback is known.
bool MotionConductor::exitOutlastsBudget(const QueuedRequest& request, const MotionExitCommand& command) const {
    if (!request.maxWaitSeconds) return false;
    if (*request.maxWaitSeconds <= 0) return true;
    const auto live = matchingPlayback();
    if (!live) return false;
    // A natural exit runs at normal speed whatever rate the command carries. The floors on rate
    // and fps keep the division finite, and the absolute distance lets one formula serve forward
    // and backward exits.
    const double factor = command.kind == MotionExitCommand::Kind::waitNaturalExit ? 1.0 : std::max(command.rate(), 0.1);
    const double remaining =
        std::abs(static_cast<double>(command.frame) - live->currentFrame) / (factor * std::max(live->timing.fps, 1.0));
    return remaining > *request.maxWaitSeconds + kBudgetSlackSeconds;
}

// Looks at the starting hubs of the steps played so far, including the current one. In a run A to
// B to C that is on its second step, A and B count as passed but C does not, since it has not been
// reached.
bool MotionConductor::runPassedThrough(MotionHub hub) const {
    if (!activeRun_) return false;
    for (std::size_t i = 0; i <= activeRun_->stepIndex && i < activeRun_->steps.size(); ++i) {
        if (activeRun_->steps[i].fromHub == hub) return true;
    }
    return false;
}

// MARK: - Physical hold and exits

MotionDispatchResult MotionConductor::handleDuringPhysicalHold(const Request& request) {
    // A new physical request replaces the hold. The phase and priority of the old hold are cleared
    // first, so that startNow begins from an idle conductor.
    if (request->priority == P::physical) {
        phase_ = MotionConductorPhase::idle;
        activePriority_.reset();
        return startNow(request);
    }
    // In the air, system and user requests are kept for the landing; everything else that reaches
    // this point is rejected, as it is on the ground.
    if (isAirborne_ && (request->priority == P::system || request->priority == P::user)) {
        return deferRequestUntilLanded(request);
    }
    auto result = answer(Status::rejected, currentHub_, *request);
    result.interruptDecision = Decision::reject();
    return result;
}

// Only one request can wait behind a running exit. A newcomer has to outrank both the active
// priority and the current waiter, fit its time budget and have a path from where the exit ends;
// only then does it take the slot.
MotionDispatchResult MotionConductor::queueBehindExit(const Request& request) {
    auto rejected = [&] {
        auto result = answer(Status::rejected, currentHub_, *request);
        result.interruptDecision = Decision::reject();
        return result;
    };
    if (request->priority == P::ambient) return rejected();
    if (request->priority == P::physical) {
        // The run and the waiter are taken out and the state is reset before either is completed,
        // because a completion handler may call back into the conductor. For the same reason the
        // request goes through dispatch, which looks at the phase afresh, and not straight to
        // startNow.
        const Run run = std::move(activeRun_);
        Request waiting = std::move(pendingAfterExit_);
        pendingAfterExit_.reset();
        clearRun();
        phase_ = MotionConductorPhase::idle;
        completeRun(run, MotionCompletion::preempted());
        complete(waiting, MotionCompletion::preempted());
        return dispatch(request);
    }

    const P waitingPriority = pendingAfterExit_ ? pendingAfterExit_->priority : P::ambient;
    // The comparison is strict: while a user request is active or waiting, another user request is
    // rejected and the earlier one keeps its place.
    const P bar = activePriority_ ? std::max(*activePriority_, waitingPriority) : waitingPriority;
    if (request->priority <= bar) return rejected();

    if (activeExitCommand_ && exitOutlastsBudget(*request, *activeExitCommand_)) {
        complete(request, MotionCompletion::expired());
        return rejected();
    }
    // exitOutlastsBudget already covers a budget of zero or less when an exit command is known;
    // this catches the same case when there is none.
    if (request->maxWaitSeconds && *request->maxWaitSeconds <= 0) {
        complete(request, MotionCompletion::expired());
        return rejected();
    }

    // The path is planned from where the exit will end, not from currentHub_. Played backward, a
    // step ends at its fromHub, except a physical step, which counts as ending at its toHub. If no
    // path exists, the present waiter stays queued.
    if (activeStep_ && activeExitCommand_) {
        const bool backward = activeExitCommand_->playsBackward();
        const MotionHub exitHub =
            (backward && activeStep_->kind != MotionClipStep::Kind::physical) ? activeStep_->fromHub : activeStep_->toHub;
        const bool exitFacing = motionFacingAfter(*activeStep_, currentOriginFacing(), backward);
        if (!planPath(request->kind, exitHub, exitFacing)) {
            auto result = answer(Status::unreachable, exitHub, *request);
            result.exitCommand = activeExitCommand_;
            return result;
        }
    }

    // The new request is in the slot before the old one is told it was interrupted, so a handler
    // that reacts to this sees the updated queue.
    Request replaced = std::move(pendingAfterExit_);
    pendingAfterExit_ = request;
    complete(replaced, MotionCompletion::interrupted());
    auto result = answer(Status::exitingThenRun, currentHub_, *request);
    result.exitCommand = activeExitCommand_;
    return result;
}

// MARK: - While a step plays

MotionDispatchResult MotionConductor::handleWhileBusy(const Request& request) {
    // With no run or step there is nothing to interrupt, so the request is handled as if the
    // conductor were idle.
    if (!activeRun_ || !activeStep_) {
        phase_ = MotionConductorPhase::idle;
        return startNow(request);
    }
    const MotionClipStep step = *activeStep_;
    const P active = activePriority_.value_or(activeRun_->priority);
    const auto live = matchingPlayback();
    const P incoming = request->priority;

    // Only physical requests get past this block while airborne, so the code below can treat an
    // airborne conductor as one facing a physical request.
    if (isAirborne_ && incoming != P::physical) {
        if (incoming == P::system || incoming == P::user) return deferRequestUntilLanded(request);
        auto result = answer(Status::rejected, currentHub_, *request);
        result.interruptDecision = Decision::reject();
        return result;
    }

    // Transitions get two shortcuts before the general interrupt decision: ending the run at the
    // current step, or turning back. Both need a request that is not ambient and ranks at least as
    // high as the running one.
    if (step.kind == MotionClipStep::Kind::transition && incoming != P::ambient && incoming >= active) {
        const bool origin = currentOriginFacing();
        const auto* goTo = std::get_if<GoToIntent>(&request->kind);
        const bool hasLaterStep = activeRun_->stepIndex + 1 < activeRun_->steps.size();
        // For a run A to B to C still playing A to B, a request to go to B needs no new clip. The
        // shortcut applies only if later steps exist to drop, the request does not ask for reduced
        // motion, and any facing it asks for is the one this step ends with.
        if (hasLaterStep && goTo && !goTo->reduceMotion && goTo->hub == step.toHub &&
            (!goTo->facingLeft || *goTo->facingLeft == motionFacingAfter(step, origin, false))) {
            // The running step already ends where the request wants to be: cut the run down to it.
            const Run old = activeRun_;
            auto run = std::make_shared<ActiveRun>();
            run->steps = {step};
            run->priority = incoming;
            run->stepOriginFacings = {origin};
            run->sourceRequest = request;
            // The shortened run is installed and the stage's remaining chain is cut before the old
            // run is completed, so its handler finds the new run in place. The clip on stage keeps
            // playing without a restart.
            activeRun_ = run;
            activePriority_ = incoming;
            if (activeGeneration_) stage_->truncateChain(*activeGeneration_);
            completeRun(old, incoming == P::physical ? MotionCompletion::preempted() : MotionCompletion::interrupted());
            auto result = answer(Status::started, currentHub_, *request);
            result.targetHub = step.toHub;
            result.plannedSteps = {step};
            return result;
        }
        if (prefersReversal(*request, active)) return reverseRunningTransition(request, live);
    }

    MotionCompletion displaced = incoming == P::physical ? MotionCompletion::preempted() : MotionCompletion::interrupted();
    P decidedActive = active;
    P decidedIncoming = incoming;
    if (step.kind == MotionClipStep::Kind::action && step.loops && incoming != P::physical && incoming >= active) {
        // A looping action gives way to every request of at least its own priority.
        decidedActive = P::ambient;
        // Only the director's view changes. The request keeps its real priority when it is later
        // queued or started, and physical requests are left out so that they are judged as
        // physical.
        decidedIncoming = P::system;
    }

    Decision decision;
    std::optional<EffectiveTiming> effective;
    if (live) {
        effective = effectiveTiming(step, *live);
        decision = SeamlessMotionDirector::decideInterrupt(decidedActive, decidedIncoming, isAirborne_,
                                                           effective->timing, live->canReversePlayback,
                                                           effective->currentFrame);
    } else {
        // Without a matching playback the current frame is unknown, so the director is asked on
        // placeholder timing and only its verdict on priority is used. Exits that depend on a
        // frame become an immediate cut, while reject and defer stand. This also keeps the retract
        // case below from reading an empty effective timing.
        const SeamlessClipTiming substitute(1, 60, 0, 0, {});
        decision = SeamlessMotionDirector::decideInterrupt(decidedActive, decidedIncoming, isAirborne_, substitute,
                                                           true, 0);
        if (decision.kind == Decision::Kind::waitNaturalExit || decision.kind == Decision::Kind::fastForwardToExit ||
            decision.kind == Decision::Kind::retractBackward) {
            decision = Decision::immediateCut();
        }
    }

    switch (decision.kind) {
        case Decision::Kind::waitNaturalExit:
            return beginExitThenRun(request, MotionExitCommand::waitNaturalExit(decision.exitFrame()), decision,
                                    std::nullopt);
        case Decision::Kind::fastForwardToExit:
            return beginExitThenRun(
                request,
                MotionExitCommand::fastForwardToExit(decision.exitFrame(),
                                                     std::min(decision.rate, SeamlessMotionConfig::maxClipRate)),
                decision, std::nullopt);
        case Decision::Kind::retractBackward: {
            const auto wanted = requestedFacing(*request);
            // Retracting would lead away from the hub the request starts from. With the window end
            // at 48 and 60 fps, frame 24 leaves 0.4 s, which is fast-forwarded, while frame 36
            // leaves 0.2 s, which plays out normally. The reported decision is replaced to match
            // what is done.
            if (step.fromHub != step.toHub && step.toHub == entryHub(*request) &&
                (!wanted || *wanted == motionFacingAfter(step, currentOriginFacing(), false))) {
                // Already heading where the request starts: finish forward instead of backing off.
                const int end = effective->windowEnd;
                const double remaining = (end - effective->currentFrame) / effective->timing.fps;
                if (remaining > kFinishWaitSeconds) {
                    const auto forward = Decision::fastForwardToExit(end, SeamlessMotionConfig::interruptRate);
                    return beginExitThenRun(
                        request, MotionExitCommand::fastForwardToExit(end, SeamlessMotionConfig::interruptRate), forward,
                        std::nullopt);
                }
                return beginExitThenRun(request, MotionExitCommand::waitNaturalExit(end),
                                        Decision::waitNaturalExit(end), std::nullopt);
            }
            return beginExitThenRun(
                request,
                MotionExitCommand::retractBackward(decision.targetFrame(),
                                                   std::min(decision.rate, SeamlessMotionConfig::maxClipRate)),
                decision, std::nullopt);
        }
        case Decision::Kind::reject: {
            auto result = answer(Status::rejected, currentHub_, *request);
            result.interruptDecision = decision;
            return result;
        }
        case Decision::Kind::deferUntilLanded: return deferRequestUntilLanded(request);
        case Decision::Kind::immediateCut: return cutImmediately(request, displaced, live);
    }
    // Reached only for a decision kind outside the cases above; such a request is refused without
    // touching the running step.
    return answer(Status::rejected, currentHub_, *request);
}

// Asks the stage to leave the current step and parks the request until that is done. The result
// starts as unreachable and is corrected as the checks pass. The conductor's phase, exit command
// and waiting slot change only once the stage has accepted the exit.
MotionDispatchResult MotionConductor::beginExitThenRun(const Request& request, const MotionExitCommand& command,
                                                       std::optional<SeamlessInterruptDecision> interruptDecision,
                                                       std::optional<PostureReversalDecision> reversalDecision) {
    const MotionClipStep step = *activeStep_;
    const bool backward = command.playsBackward();
    const MotionHub exitHub = (backward && step.kind != MotionClipStep::Kind::physical) ? step.fromHub : step.toHub;
    const bool exitFacing = motionFacingAfter(step, currentOriginFacing(), backward);

    auto result = answer(Status::unreachable, exitHub, *request);
    result.interruptDecision = interruptDecision;
    result.reversalDecision = reversalDecision;
    result.exitCommand = command;

    // Planning comes first, so a request that could not be served after the exit leaves the
    // running step undisturbed.
    auto path = planPath(request->kind, exitHub, exitFacing);
    if (!path) return result;

    if (exitOutlastsBudget(*request, command)) {
        complete(request, MotionCompletion::expired());
        // No exit was begun, so the answer goes back to the current hub and drops the exit
        // command.
        result.status = Status::rejected;
        result.fromHub = currentHub_;
        result.exitCommand.reset();
        return result;
    }

    if (stage_->beginExit(command, activeGeneration_.value_or(0))) {
        phase_ = MotionConductorPhase::exiting;
        activeExitCommand_ = command;
        pendingAfterExit_ = request;
        result.status = Status::exitingThenRun;
        result.plannedSteps = std::move(*path);
        return result;
    }
    complete(request, MotionCompletion::stageUnavailable());
    result.status = Status::stageUnavailable;
    result.fromHub = currentHub_;
    return result;
}

// Shared end of both immediate paths: places the conductor on the given hub, ends the old run and
// starts the request from there. Callers must already have found a path from that hub, because the
// old run is gone whatever happens next.
MotionDispatchResult MotionConductor::settleAndRestart(const Request& request, MotionHub hub, bool facing,
                                                       const std::vector<MotionClipStep>& path,
                                                       const MotionCompletion& displaced,
                                                       std::string_view alreadyThereReason,
                                                       std::string_view refusedReason) {
    const Run old = std::move(activeRun_);
    // Hub, facing and airborne state are all settled before completeRun, since its handler may
    // issue a new request that plans from them.
    clearRun();
    phase_ = MotionConductorPhase::idle;
    currentHub_ = hub;
    facingLeft_ = facing;
    isAirborne_ = hub == MotionHub::fallAir;
    // An empty path means the target is already reached and no new clip will replace the old one,
    // so the stage has to be stopped here. With steps to play, it is stopped only if the start
    // fails, so that the displaced clip does not play on without a run.
    if (path.empty()) stage_->stop(alreadyThereReason);
    completeRun(old, displaced);

    MotionDispatchResult started;
    if (phase_ == MotionConductorPhase::idle) {
        started = startNow(request);
        if (started.status == Status::stageUnavailable && !path.empty()) stage_->stop(refusedReason);
    } else {
        // A completion handler has already moved the conductor on.
        started = dispatch(request);
    }
    // The answer is rebuilt so that it names the hub settled on here, even if a handler has moved
    // the conductor since. Status, planned steps and exit command are carried over, and the caller
    // adds its own decision.
    auto result = answer(started.status, hub, *request);
    result.plannedSteps = std::move(started.plannedSteps);
    result.exitCommand = started.exitCommand;
    return result;
}

// Picks the hub that best matches the moment of the cut. A physical step counts as finished, and a
// transition counts as finished only near its end. With the end at frame 40, the cut settles on
// toHub from frame 38.5 on and on fromHub before that, or when no playback is known.
MotionDispatchResult MotionConductor::cutImmediately(const Request& request, const MotionCompletion& displaced,
                                                     const std::optional<MotionStagePlaybackState>& live) {
    const MotionClipStep step = *activeStep_;
    const bool origin = currentOriginFacing();
    MotionHub cutHub = step.fromHub;
    if (step.kind == MotionClipStep::Kind::physical) {
        cutHub = step.toHub;
    } else if (step.fromHub != step.toHub && live) {
        const SeamlessClipTiming& clip = live->timing;
        const int threshold = (step.settledExit && *step.settledExit >= clip.activeStart &&
                               *step.settledExit <= clip.activeEnd)
                                  ? *step.settledExit
                                  : clip.activeEnd;
        if (live->currentFrame >= threshold - kThresholdFrames) cutHub = step.toHub;
    }
    // The step's change of facing applies only if the cut lands on its destination; otherwise the
    // facing comes from the one the step began with.
    const bool facing = (cutHub == step.toHub && step.fromHub != step.toHub) ? motionFacingAfter(step, origin, false)
                                                                              : standFacing(cutHub, origin);

    // This check must precede settleAndRestart, which discards the run: an unreachable request
    // leaves the current step playing.
    auto path = planPath(request->kind, cutHub, facing);
    if (!path) {
        auto result = answer(Status::unreachable, cutHub, *request);
        result.interruptDecision = Decision::immediateCut();
        return result;
    }
    auto result = settleAndRestart(request, cutHub, facing, *path, displaced, "immediateCutAlreadyAtTarget",
                                   "stageUnavailableAfterCut");
    result.interruptDecision = Decision::immediateCut();
    return result;
}

// Holds a single request until landing. A stronger request replaces the one held, and on equal
// priority the earlier one stays.
MotionDispatchResult MotionConductor::deferRequestUntilLanded(const Request& request) {
    auto rejected = [&] {
        auto result = answer(Status::rejected, currentHub_, *request);
        result.interruptDecision = Decision::reject();
        return result;
    };
    if (request->maxWaitSeconds && *request->maxWaitSeconds <= 0) {
        complete(request, MotionCompletion::expired());
        return rejected();
    }
    // If the run's last step ends on a hub other than fallAir, that is where the path must begin,
    // and a request with no path from there is refused now. If the run ends still falling, the
    // landing hub is not known yet and the check is skipped.
    if (activeRun_ && !activeRun_->steps.empty() && activeRun_->steps.back().toHub != MotionHub::fallAir) {
        const MotionClipStep& last = activeRun_->steps.back();
        const bool lastOrigin = activeRun_->stepOriginFacings.empty() ? facingLeft_ : activeRun_->stepOriginFacings.back();
        if (!planPath(request->kind, last.toHub, motionFacingAfter(last, lastOrigin, false))) {
            auto result = answer(Status::unreachable, last.toHub, *request);
            result.interruptDecision = Decision::deferUntilLanded();
            return result;
        }
    }
    if (deferredAfterLanding_ && deferredAfterLanding_->priority >= request->priority) return rejected();

    Request replaced = std::move(deferredAfterLanding_);
    deferredAfterLanding_ = request;
    complete(replaced, MotionCompletion::interrupted());
    auto result = answer(Status::deferredUntilLanded, currentHub_, *request);
    result.interruptDecision = Decision::deferUntilLanded();
    return result;
}

// MARK: - Reversal

bool MotionConductor::prefersReversal(const QueuedRequest& request, SeamlessInterruptPriority activePriority) {
    // Needs an active step. The caller has already made sure that the request ranks at least as
    // high as the running one.
    const MotionClipStep& step = *activeStep_;
    const MotionHub entry = entryHub(request);
    // Going back to a hub this run has already passed through is worth reversing even at equal
    // priority. Every other reason below needs a strictly higher one.
    if (entry == targetHub(request) && runPassedThrough(entry)) return true;
    if (activePriority >= request.priority) return false;

    const auto wanted = requestedFacing(request);
    // The step already leads to the wanted hub, so turning back helps only for a crouch facing the
    // other way from this step's mirror setting.
    if (step.toHub == entry) return entry == MotionHub::crouch && wanted && *wanted != step.mirror;

    // Compares the steps needed from either end of the transition. Two steps onward against one
    // back means reverse, one onward against two back means carry on, and a tie goes to reversing.
    // A missing way back rules reversal out; a missing way onward settles it in favour.
    const bool origin = currentOriginFacing();
    const auto back = route(step.fromHub, entry, wanted, standFacing(step.fromHub, origin), false);
    if (!back) return false;
    const auto onward = route(step.toHub, entry, wanted, motionFacingAfter(step, origin, false), false);
    if (!onward) return true;
    return onward->size() >= back->size();
}

MotionDispatchResult MotionConductor::reverseRunningTransition(const Request& request,
                                                               const std::optional<MotionStagePlaybackState>& live) {
    if (isAirborne_ && request->priority != P::physical) return deferRequestUntilLanded(request);
    // Physical requests may not wait for a smooth exit; this also decides below whether the old
    // run is reported as preempted or interrupted.
    const bool immediate = isAirborne_ || request->priority == P::physical;
    const MotionClipStep step = *activeStep_;
    const bool origin = currentOriginFacing();

    // Without playback data the step is treated as barely begun, so the conductor settles on its
    // starting hub.
    bool goesBack = true;
    if (live) {
        const EffectiveTiming effective = effectiveTiming(step, *live);
        const auto decision = SeamlessMotionDirector::decideReversal(
            effective.timing, live->canReversePlayback,
            immediate ? ReversalUrgency::immediate : ReversalUrgency::seamless, effective.currentFrame);
        switch (decision.kind) {
            case PostureReversalDecision::Kind::reverseToOrigin:
                return beginExitThenRun(request,
                                        MotionExitCommand::reverseTransitionToOrigin(decision.targetFrame(), decision.rate),
                                        std::nullopt, decision);
            case PostureReversalDecision::Kind::finishForward:
                return beginExitThenRun(request,
                                        MotionExitCommand::finishTransitionForward(decision.targetFrame(), decision.rate),
                                        std::nullopt, decision);
            case PostureReversalDecision::Kind::immediate: {
                const double start = effective.rawActiveStart;
                const double end = effective.windowEnd;
                const double frame = effective.currentFrame;
                // With a window from 10 to 40, an urgent request goes back until just before frame
                // 38.5, while a seamless one goes back only up to frame 11.5 and otherwise jumps
                // to the destination. A window with no length counts as going back.
                goesBack = (start >= end || frame < end - kThresholdFrames) &&
                           (immediate || frame <= start + kThresholdFrames);
                break;
            }
        }
    }

    // Hub and facing must be chosen together: the facing the step ends with is valid only at its
    // destination.
    const MotionHub hub = goesBack ? step.fromHub : step.toHub;
    const bool facing = goesBack ? standFacing(step.fromHub, origin) : motionFacingAfter(step, origin, false);
    auto path = planPath(request->kind, hub, facing);
    if (!path) {
        auto result = answer(Status::unreachable, hub, *request);
        result.reversalDecision = PostureReversalDecision::immediate();
        return result;
    }
    auto result = settleAndRestart(request, hub, facing, *path,
                                   immediate ? MotionCompletion::preempted() : MotionCompletion::interrupted(),
                                   "reversalImmediate", "stageUnavailableAfterReversal");
    // Whatever led here, the transition was dropped without an exit clip, so the answer reports an
    // immediate reversal even when the director was not asked.
    result.reversalDecision = PostureReversalDecision::immediate();
    return result;
}

}  // namespace nappaw
