/*
 * Connects the world, its clip stage, the adapter and the conductor. Requests pass through
 * holdWhileFalling, then refresh the clips and the world's posture before they reach the
 * conductor; during a fall one of them may be parked in heldRequest_ until landed() runs it. In
 * the other direction, stage hooks report shown and ended clips, which go to the adapter when the
 * conductor owns them and to the hub mirror otherwise. beginFall must precede landed(), which does
 * nothing unless isFalling_ is set, and beginScruffHold cancels that pairing.
 */
#include "motion/stage/PlaygroundMotionConductorBox.hpp"

namespace nappaw {

// Construction takes two phases because install() needs weak_from_this(), which yields an empty
// pointer until a shared_ptr owns the box.
std::shared_ptr<PlaygroundMotionConductorBox> PlaygroundMotionConductorBox::make(
    PlaygroundConductorWorld& world, std::shared_ptr<MacConductorStageBridge> stage,
    const V5PendingReviewSwitch& pendingReview) {
    std::shared_ptr<PlaygroundMotionConductorBox> box(
        new PlaygroundMotionConductorBox(world, std::move(stage), pendingReview));
    box->install();
    return box;
}

PlaygroundMotionConductorBox::PlaygroundMotionConductorBox(PlaygroundConductorWorld& world,
                                                           std::shared_ptr<MacConductorStageBridge> stage,
                                                           const V5PendingReviewSwitch& pendingReview)
    : world_(world), stage_(std::move(stage)) {
    // Adapter and conductor start from the same hub and facing, read once here, so they agree
    // before the first request.
    const MotionHub hub = world_.currentMotionHub();
    const bool facing = world_.facingLeft().value();
    adapter_ = std::make_shared<MacMotionStageAdapter>(stage_, hub, facing);
    conductor_ = std::make_shared<MotionConductor>(adapter_, hub, facing, world_.availableClipIDs(), std::nullopt,
                                                   MotionConductor::builtInGraphEdges(),
                                                   MotionConductor::builtInPendingReviewIDs(), pendingReview);
    // The conductor was built with the adapter, so the link back can be set only now that both
    // exist.
    adapter_->setConductor(conductor_);
}

void PlaygroundMotionConductorBox::install() {
    PlaygroundConductorWorld& world = world_;
    // Held weakly so that the adapter's pose callback does not extend the stage's lifetime.
    std::weak_ptr<MacConductorStageBridge> weakStage = stage_;
    adapter_->isStepAllowed = [&world](const MacConductorStepSpec& spec) { return world.mayPlayStep(spec); };
    adapter_->onApplyFacingLeft = [&world](bool facingLeft) {
        // Skipped when the facing already matches, so the world's setter runs for real turns only.
        if (world.facingLeft().value() != facingLeft) world.setFacingLeft(facingLeft);
    };
    adapter_->onShowStaticPose = [&world, weakStage](MotionHub hub, bool facingLeft, std::string_view) {
        // The facing is set before the pose, so the world shows the hub's still already turned the
        // right way.
        if (world.facingLeft().value() != facingLeft) world.setFacingLeft(facingLeft);
        world.showConductorPose(hub);
        if (const auto stage = weakStage.lock(); stage && stage->isVideoVisible()) stage->clearConductorOwnership();
    };
    adapter_->onLog = [&world](std::string_view line) { world.appendMarkLog(line); };

    // The box owns the stage and the stage receives these hooks; strong captures would let the two
    // keep each other alive.
    std::weak_ptr<PlaygroundMotionConductorBox> weakSelf = weak_from_this();
    stage_->installConductorHooks(
        [weakSelf](const std::string& clipID) {
            if (const auto self = weakSelf.lock()) self->stepWillShowForConductor(clipID);
        },
        [weakSelf](const std::string& clipID, bool nativeFacingLeft, bool isPhysical, bool isSameExternalPlan,
                   std::optional<double> outgoingProgress) {
            if (const auto self = weakSelf.lock()) {
                self->stepWillShow(clipID, nativeFacingLeft, isPhysical, isSameExternalPlan, outgoingProgress);
            }
        },
        [weakSelf, &world](const Diz77ClipPlan& plan, bool isConductorPlan, bool isCallerPlanned) {
            if (const auto self = weakSelf.lock()) {
                // The box closes the step first, so the world hears of the end after the adapter
                // or the mirror has handled it. Caller-planned plans are not forwarded to
                // conductorPlanEnded.
                self->planEnded(plan, isConductorPlan);
                if (isConductorPlan && !isCallerPlanned) world.conductorPlanEnded(plan);
            }
        },
        [weakSelf](std::uint64_t ownerToken, std::optional<double> outgoingProgress) {
            if (const auto self = weakSelf.lock()) self->adapter_->stageGaveUpPlan(ownerToken, outgoingProgress);
        });
    // The subscription is a member, so it is held for as long as the box lives.
    facingSubscription_ = world_.facingLeft().subscribe([weakSelf](const bool& facingLeft) {
        if (const auto self = weakSelf.lock()) self->worldFacingChanged(facingLeft);
    });
}

void PlaygroundMotionConductorBox::refreshAvailableClips() { conductor_->setAvailableClipIDs(world_.availableClipIDs()); }

void PlaygroundMotionConductorBox::prepareForRequest(std::optional<MacLegacyStageState::Pose> explicitPose) {
    refreshAvailableClips();
    adapter_->syncLegacyStage({.hub = world_.currentMotionHub(),
                               .facingLeft = world_.facingLeft().value(),
                               .held = world_.isScruffHeld(),
                               .explicitPose = explicitPose});
}

MotionDispatchResult PlaygroundMotionConductorBox::goTo(MotionHub hub, SeamlessInterruptPriority priority,
                                                        MotionGoToOptions options, MotionCompletionHandler completion) {
    // Request values are captured by copy because the closure may run much later, from landed().
    // Preparation sits inside it so that a held request sees the clips and posture of the landing,
    // not those of the moment it was made. The raw this is kept in the box's own heldRequest_.
    auto dispatch = [this, hub, priority, options](MotionCompletionHandler done) {
        prepareForRequest();
        return conductor_->goTo(hub, priority, options, std::move(done));
    };
    // holdWhileFalling takes its own copy of dispatch and moves the completion out only when it
    // parks the request, so both are still usable below when it returns nothing.
    if (auto held = holdWhileFalling(priority, hub, dispatch, completion)) return *held;
    return dispatch(std::move(completion));
}

MotionDispatchResult PlaygroundMotionConductorBox::goToPosture(PetBasePosture posture,
                                                               SeamlessInterruptPriority priority,
                                                               MotionGoToOptions options,
                                                               MotionCompletionHandler completion) {
    auto dispatch = [this, posture, priority, options](MotionCompletionHandler done) {
        prepareForRequest();
        return conductor_->goToPosture(posture, priority, options, std::move(done));
    };
    // A posture does not name a hub, so a held or refused result reports the conductor's current
    // hub as its target.
    if (auto held = holdWhileFalling(priority, conductor_->currentHub(), dispatch, completion)) return *held;
    return dispatch(std::move(completion));
}

MotionDispatchResult PlaygroundMotionConductorBox::perform(const MotionAction& action,
                                                           SeamlessInterruptPriority priority,
                                                           MotionPerformOptions options,
                                                           MotionCompletionHandler completion) {
    auto dispatch = [this, action, priority, options](MotionCompletionHandler done) {
        prepareForRequest();
        return conductor_->perform(action, priority, options, std::move(done));
    };
    // Caller-planned actions skip the falling rules; otherwise the fall's own clips would be
    // refused or parked until a landing they are meant to lead to.
    if (!action.isCallerPlanned) {
        if (auto held = holdWhileFalling(priority, action.endHub, dispatch, completion)) return *held;
    }
    return dispatch(std::move(completion));
}

// An empty result means the caller should dispatch now; a filled one is the final answer to the
// request. For example, with nothing held, a first user request during the fall returns
// deferredUntilLanded, and a second returns rejected while the first stays parked. A rejected
// request does not have its completion called here; the status tells the caller.
std::optional<MotionDispatchResult> PlaygroundMotionConductorBox::holdWhileFalling(SeamlessInterruptPriority priority,
                                                                                   MotionHub target, Dispatch dispatch,
                                                                                   MotionCompletionHandler& completion) {
    if (!isFalling_) return std::nullopt;
    // A conductor that plays a landing cut in the air defers by itself until it lands. The
    // fall's own clips (caller-planned) end before the world has landed: what waits, waits here.
    const auto& step = conductor_->activeStep();
    if (conductor_->isAirborne() && conductor_->phase() != MotionConductorPhase::idle &&
        !(step && step->isCallerPlanned)) {
        return std::nullopt;
    }
    MotionDispatchResult result;
    result.fromHub = conductor_->currentHub();
    result.targetHub = target;
    switch (priority) {
        // Physical requests pass even while another request is parked, and leave that one in
        // place.
        case SeamlessInterruptPriority::physical: return std::nullopt;
        case SeamlessInterruptPriority::ambient:
            result.status = MotionDispatchResult::Status::rejected;
            return result;
        case SeamlessInterruptPriority::system:
        case SeamlessInterruptPriority::user:
            if (heldRequest_) {
                result.status = MotionDispatchResult::Status::rejected;
                return result;
            }
            heldRequest_ = HeldRequest{std::move(dispatch), std::move(completion)};
            result.status = MotionDispatchResult::Status::deferredUntilLanded;
            return result;
    }
    return std::nullopt;
}

void PlaygroundMotionConductorBox::dropHeldRequest(const MotionCompletion& reason) {
    if (!heldRequest_) return;
    // The slot is emptied before the callback runs, so a completion that issues a new request does
    // not find the old one still occupying it.
    auto completion = std::move(heldRequest_->completion);
    heldRequest_.reset();
    if (completion) completion(reason);
}

// Works in a fixed order: leave the falling state, refresh the clips, correct an idle conductor's
// hub, then run the held request. The hub must be right before that request is planned, or its
// path would start from the air.
void PlaygroundMotionConductorBox::landed() {
    if (!isFalling_) return;
    // Cleared first, so a repeated call returns at once and requests made from callbacks below are
    // not parked again.
    isFalling_ = false;
    refreshAvailableClips();
    const MotionHub ground = world_.currentMotionHub();
    // An idle conductor still in the air (the fall had no landing clip) learns where the pet
    // stands; one that plays the landing keeps it and ends at its own hub.
    if (conductor_->phase() == MotionConductorPhase::idle &&
        (conductor_->isAirborne() || conductor_->currentHub() != ground)) {
        conductor_->preempt({.hub = ground, .facingLeft = world_.facingLeft().value(), .isAirborne = false,
                             .reason = "land"});
    }
    if (!heldRequest_) return;
    // Moved out before it runs, so a new fall started during the dispatch finds an empty slot.
    HeldRequest held = std::move(*heldRequest_);
    heldRequest_.reset();
    // The request was taken when it was held: a refusal or a missing path at the landing is
    // its completion, since the conductor only answers those synchronously.
    auto fired = std::make_shared<bool>(false);
    MotionCompletionHandler completion = std::move(held.completion);
    auto once = [fired, completion](const MotionCompletion& c) {
        if (*fired) return;
        *fired = true;
        if (completion) completion(c);
    };
    // Calls the stored closure directly rather than goTo or perform, so the request does not pass
    // through holdWhileFalling a second time. With a status other than rejected or unreachable,
    // the completion is left to the conductor.
    const MotionDispatchResult result = held.dispatch(once);
    if (result.status == MotionDispatchResult::Status::rejected) {
        // As the conductor ends a request it parked and then cannot run.
        once(conductor_->activePriority() == SeamlessInterruptPriority::physical ? MotionCompletion::preempted()
                                                                                 : MotionCompletion::interrupted());
    } else if (result.status == MotionDispatchResult::Status::unreachable) {
        once(MotionCompletion::unreachable());
    }
}

void PlaygroundMotionConductorBox::beginFall() {
    // Set before the cut, so a request made from a callback during preempt already follows the
    // falling rules. A request that is already held stays held if this is called again.
    isFalling_ = true;
    refreshAvailableClips();
    conductor_->preempt({.hub = MotionHub::fallAir,
                         .facingLeft = world_.facingLeft().value(),
                         .isAirborne = true,
                         .holdsStage = false,
                         .reason = "fall"});
}

void PlaygroundMotionConductorBox::beginScruffHold() {
    // A grab in mid-air ends the fall without a landing; what waited for it is dropped.
    isFalling_ = false;
    dropHeldRequest(MotionCompletion::preempted());
    refreshAvailableClips();
    // holdsStage is true here, unlike in beginFall; endPhysicalHold is the counterpart that
    // releases the hold.
    conductor_->preempt({.hub = world_.currentMotionHub(),
                         .facingLeft = world_.facingLeft().value(),
                         .holdsStage = true,
                         .reason = "scruff"});
}

void PlaygroundMotionConductorBox::endPhysicalHold() {
    refreshAvailableClips();
    conductor_->releasePhysicalHold();
}

void PlaygroundMotionConductorBox::stepWillShowForConductor(const std::string& clipID) {
    adapter_->handleStepWillShow(clipID);
}

// Sorts a clip about to show into three cases. Owned with no handoff pending, it is the
// conductor's own step and the mirror is not told. Owned with a handoff pending, it is recorded as
// an external step, but ownership is not reconciled. Not owned, ownership is reconciled first and
// the step is then recorded.
void PlaygroundMotionConductorBox::stepWillShow(const std::string& clipID, bool nativeFacingLeft, bool isPhysical,
                                                bool isSameExternalPlan, std::optional<double> outgoingProgress) {
    const auto token = adapter_->ownedToken();
    // Without a token nothing is owned, and the short circuit also protects the dereferences of
    // token here and below.
    const bool owned = token && stage_->isOwnedByConductor(*token);
    if (owned && !stage_->isConductorHandoffPending(*token)) {
        // The conductor's own clip comes on screen.
        adapter_->handleStepWillShow(clipID);
        adapter_->advanceChain(*token, clipID);
        // worldFacingChanged ignores turns made while the stage is handling this hook, so for a
        // caller-planned step the world's facing is passed to the conductor explicitly.
        if (adapter_->activeStep() && adapter_->activeStep()->isCallerPlanned) {
            conductor_->noteFacingChange(world_.facingLeft().value());
        }
        return;
    }
    if (!owned) adapter_->reconcileOwnership(outgoingProgress);
    adapter_->hubMirror().recordExternalStep({.clipID = clipID,
                                              .nativeFacingLeft = nativeFacingLeft,
                                              .settlesAtOnce = isPhysical,
                                              .continuesPreviousPlan = isSameExternalPlan,
                                              .outgoingProgress = outgoingProgress,
                                              .worldFacingLeft = world_.facingLeft().value()});
}

void PlaygroundMotionConductorBox::planEnded(const Diz77ClipPlan& plan, bool isConductorPlan) {
    // back() on an empty step list would be undefined, hence the separate case.
    const std::string lastClip = plan.steps.empty() ? std::string() : plan.steps.back().clip;
    const auto generation = adapter_->activeGeneration();
    const auto& spec = adapter_->activeSpec();
    // The step is finished only when the plan's last clip is the one the adapter is on. If a plan
    // of clips A then B ends while the active spec still names A, the end goes to the mirror
    // instead. A generation already recorded as the active exit generation is not finished from
    // here either.
    if (isConductorPlan && generation && adapter_->activeStep() && spec && spec->clipID == lastClip &&
        adapter_->activeExitGeneration() != generation) {
        adapter_->finishStep(adapter_->activeStep()->clipID, *generation, MacStepEnd{});
        return;
    }
    // The mirror ignores the name unless it matches its open record; false means the clip is taken
    // to have reached its end hub.
    adapter_->hubMirror().finishLegacyPlay(lastClip, false);
}

void PlaygroundMotionConductorBox::worldFacingChanged(bool facingLeft) {
    // While the stage is handling a step, the visible clip is about to change, and stepWillShow
    // reads the world's facing itself.
    if (stage_->isHandlingStepWillShow()) return;
    adapter_->applyFacingChange(facingLeft, stage_->visibleClipNativeFacingLeft());
}

}  // namespace nappaw
