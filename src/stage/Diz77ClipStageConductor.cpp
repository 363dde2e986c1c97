// The stage's side of the motion conductor's bridge: plays owned by an adapter token, exit
// commands and their cancellation, ownership queries, shortening the conductor's chain, the
// live snapshot, caller-planned plans, and the hooks around the step-shown and plan-ended
// callbacks.
#include <algorithm>
#include <cmath>

#include "stage/Diz77ClipStage.hpp"
#include "stage/MacConductorStepPlans.hpp"

namespace nappaw {

// Marks the conductor as the party acting on the stage for the length of one of its calls.
class Diz77ClipStage::ConductorScope {
public:
    // The earlier party is saved before it is overwritten, so scopes can nest: an inner one hands
    // back conductor, and the outermost hands back whoever acted before.
    explicit ConductorScope(Diz77ClipStage& stage) : stage_(stage), previous_(stage.acting_) {
        stage.acting_ = Party::conductor;
    }
    // Restoring in the destructor covers each early return of the methods that open a scope.
    ~ConductorScope() { stage_.acting_ = previous_; }
    // A copy would put the old party back a second time, perhaps in the middle of a later call, so
    // copying is ruled out.
    ConductorScope(const ConductorScope&) = delete;
    ConductorScope& operator=(const ConductorScope&) = delete;

private:
    Diz77ClipStage& stage_;
    Party previous_;
};

// Builds a plan with exactly one step. chainPlan relies on that when it takes steps.front() of
// each converted spec.
Diz77ClipPlan clipPlan(const MacConductorStepSpec& spec) {
    Diz77ClipPlan plan;
    switch (spec.kind) {
        case MacConductorPlanKind::doze: plan.kind = Diz77ClipPlan::Kind::doze; break;
        case MacConductorPlanKind::wake: plan.kind = Diz77ClipPlan::Kind::wake; break;
        case MacConductorPlanKind::ambient: plan.kind = Diz77ClipPlan::Kind::ambient; break;
        case MacConductorPlanKind::locomotion: plan.kind = Diz77ClipPlan::Kind::locomotion; break;
    }
    // An absent end frame stays absent instead of turning into frame 0; a present one is widened
    // to 64 bits.
    plan.steps.push_back(Diz77ClipStep{spec.clipID, spec.startFrame,
                                       spec.endFrame ? std::optional<std::int64_t>(*spec.endFrame) : std::nullopt,
                                       spec.loops, spec.rate, false});
    // Any underlay other than dozing is drawn as idle.
    plan.underlay = spec.underlay == MacConductorUnderlay::dozing ? CharacterState::dozing : CharacterState::idle;
    // Without holdDozing the plan keeps the default holdState it was constructed with.
    if (spec.holdDozing) plan.holdState = CharacterState::dozing;
    plan.endsInSit = spec.endsInSit;
    plan.holdsLastFrame = spec.holdsLastFrame;
    return plan;
}

// Joins the specs into one plan whose opening traits (kind, underlay) come from the first spec and
// whose closing traits (hold state, sit, last frame) come from the last. For specs A, B, C the
// plan has A's kind, the steps A, B, C and C's ending.
std::optional<Diz77ClipPlan> chainPlan(std::span<const MacConductorStepSpec> specs) {
    // front() and back() on an empty span are undefined, so this test has to come first.
    if (specs.empty()) return std::nullopt;
    Diz77ClipPlan plan = clipPlan(specs.front());
    const Diz77ClipPlan last = clipPlan(specs.back());
    // The converted first spec already carries its own step; it is cleared because the loop adds
    // that step again.
    plan.steps.clear();
    for (const auto& spec : specs) plan.steps.push_back(clipPlan(spec).steps.front());
    plan.holdState = last.holdState;
    plan.endsInSit = last.endsInSit;
    plan.holdsLastFrame = last.holdsLastFrame;
    return plan;
}

// Token, plan and flag are written together. The plan is kept as a copy and later compared by
// value with the active or waiting plan, which is how ownership is decided.
void Diz77ClipStage::setOwner(std::uint64_t token, const Diz77ClipPlan& plan, bool callerPlanned) {
    box_.ownerToken = token;
    box_.ownedPlan = plan;
    box_.ownedPlanIsCallerPlanned = callerPlanned;
}

// Puts back just the three owner fields, so other changes to the box made during a failed attempt,
// such as a used-up caller-planned entry, stay as they are.
void Diz77ClipStage::restoreOwner(const Diz77ConductorStageBox& saved) {
    box_.ownerToken = saved.ownerToken;
    box_.ownedPlan = saved.ownedPlan;
    box_.ownedPlanIsCallerPlanned = saved.ownedPlanIsCallerPlanned;
}

// True means the plan has started or waits behind an exit of the running clip; false means it was
// refused and the earlier owner is in place again.
bool Diz77ClipStage::play(const Diz77ClipPlan& plan, SeamlessInterruptPriority priority, std::uint64_t ownerToken) {
    using P = SeamlessInterruptPriority;
    ConductorScope scope(*this);
    // These refusals come before any state is touched, so there is nothing to undo.
    if (!catalog_ || catalog_->manifest.clipsByID.empty() || !canPlay(plan) || hostLayer_.expired()) return false;
    Diz77ConductorStageBox saved;
    saved.ownerToken = box_.ownerToken;
    saved.ownedPlan = box_.ownedPlan;
    saved.ownedPlanIsCallerPlanned = box_.ownedPlanIsCallerPlanned;

    // A physical plan, whether it is running or waiting behind an exit, gives way only to another
    // physical one.
    if (priority != P::physical) {
        if (phase_.value() != Phase::idle && currentPriority_ == P::physical) return false;
        if (pendingInterrupt_ && pendingInterrupt_->nextPriority == P::physical) return false;
    }

    // Must be worked out from the saved owner, before setOwner replaces it. A conductor replacing
    // its own running plan cuts straight over, without leaving through an exit frame.
    const bool replacesOwn = saved.ownedPlan && activePlan_ && *saved.ownedPlan == *activePlan_;
    // An exit needs a visible, playing clip with a readable playhead; where one of these is
    // missing, or the plan is physical, the new plan starts at once.
    const bool fresh = priority == P::physical || phase_.value() != Phase::playing || !isVideoVisible_.value() ||
                       replacesOwn || !visibleIndex_ || !livePlayhead();
    // The owner is set before the start so that hooks running during it already find the new plan
    // as owned; a failed start puts the old owner back.
    const auto startFresh = [&] {
        setOwner(ownerToken, plan, false);
        if (startPlan(plan, priority)) return true;
        restoreOwner(saved);
        return false;
    };
    if (fresh) return startFresh();

    // An earlier exit is undone before the decision. As the conductor scope is open, the
    // completion of a conductor exit is dropped silently here, while one asked for by another
    // party is still posted.
    abandonPendingInterrupt(true);
    const auto in = decisionInputs(false);
    if (!in) return startFresh();
    // The ranks are fixed, system running against user arriving and not airborne, so the answer
    // rests on timing, reversibility and frame. The caller's own priority takes effect when the
    // plan starts.
    const auto decision =
        SeamlessMotionDirector::decideInterrupt(P::system, P::user, false, in->timing, in->canReverse, in->currentFrame);
    setOwner(ownerToken, plan, false);

    using Dir = PendingInterrupt::Direction;
    Dir direction;
    switch (decision.kind) {
        case SeamlessInterruptDecision::Kind::immediateCut:
            if (startPlan(plan, priority)) return true;
            restoreOwner(saved);
            return false;
        case SeamlessInterruptDecision::Kind::reject:
        // A deferral counts as a refusal here: nothing is put into deferredPlan_, and the
        // conductor learns of it through the false result.
        case SeamlessInterruptDecision::Kind::deferUntilLanded:
            restoreOwner(saved);
            return false;
        case SeamlessInterruptDecision::Kind::waitNaturalExit:
            direction = {Dir::Kind::forward, decision.exitFrame(), 1.0f};
            break;
        case SeamlessInterruptDecision::Kind::fastForwardToExit:
            direction = {Dir::Kind::forward, decision.exitFrame(), clampedInterruptRate(decision.rate, 1)};
            break;
        case SeamlessInterruptDecision::Kind::retractBackward: {
            // Going back depends on what the item can do. With a clamped rate of 1.8, an item with
            // fast reverse runs back at 1.8 and one with plain reverse at 1.0; a looping or
            // irreversible one runs forward at 1.8 to the end of its active range.
            const float r = clampedInterruptRate(decision.rate, 1);
            const Slot& s = *slots_[static_cast<std::size_t>(*visibleIndex_)];
            const bool loops = s.step && s.step->loops;
            if (s.item && !loops && s.item->canPlayFastReverse()) {
                direction = {Dir::Kind::backward, decision.targetFrame(), r};
            } else if (s.item && !loops && s.item->canPlayReverse()) {
                direction = {Dir::Kind::backward, decision.targetFrame(), std::min(r, 1.0f)};
            } else {
                direction = {Dir::Kind::forward, in->timing.activeEnd, r};
            }
            break;
        }
    }
    // The new plan is loaded into the other slot while the old clip runs out. Until the hand-over
    // activePlan_ is still the old plan, and isConductorHandoffPending reports the wait.
    ExitRequest request;
    request.direction = direction;
    request.nextPlan = plan;
    request.nextPriority = priority;
    request.preRoll = true;
    armExit(std::move(request));
    return true;
}

// Leads the running clip to a frame with no plan to follow, so the stage ends up holding there and
// then runs the completion. On false the completion is not kept. It is also not run when the
// conductor itself later replaces or cancels this exit.
bool Diz77ClipStage::beginExit(int targetFrame, bool backward, std::function<void()> completion, double rate) {
    ConductorScope scope(*this);
    if (phase_.value() != Phase::playing || !isVideoVisible_.value() || !visibleIndex_ || !livePlayhead()) return false;
    const Slot& s = *slots_[static_cast<std::size_t>(*visibleIndex_)];
    const float clamped = clampedInterruptRate(rate, 1);
    using Dir = PendingInterrupt::Direction;
    Dir direction;
    if (backward) {
        // Unlike play, a backward exit that the item cannot perform is refused and not turned into
        // a forward one.
        if (!s.item || (s.step && s.step->loops) || !(s.item->canPlayFastReverse() || s.item->canPlayReverse()))
            return false;
        direction = {Dir::Kind::backward, targetFrame, s.item->canPlayFastReverse() ? clamped : std::min(clamped, 1.0f)};
    } else {
        // The small margin treats a rate barely above 1 as normal speed: 1.0005 gives 1.0, while
        // 1.5 goes through the clamp.
        direction = {Dir::Kind::forward, targetFrame, rate > 1.001 ? clamped : 1.0f};
    }
    ExitRequest request;
    request.direction = direction;
    // Nothing new arrives with this exit, so it keeps the running rank, and later interrupts are
    // measured against that.
    request.nextPriority = currentPriority_;
    request.onSettled = std::move(completion);
    // Lets settleDropped tell this exit from those of other parties and stay silent when the
    // conductor drops it.
    request.isConductorExit = true;
    armExit(std::move(request));
    return true;
}

// Returns false when no exit is pending. Otherwise the running clip gets its end time and rate
// back, and is started anew if the exit had stopped or turned it.
bool Diz77ClipStage::cancelPendingInterrupt() {
    ConductorScope scope(*this);
    if (!pendingInterrupt_) return false;
    // Read before the abandon, which destroys the record and changes the player's rate.
    bool kick = pendingInterrupt_->reachedExit || !visibleIndex_ ||
                pendingInterrupt_->direction.kind == PendingInterrupt::Direction::Kind::backward;
    if (visibleIndex_) {
        const Slot& s = *slots_[static_cast<std::size_t>(*visibleIndex_)];
        // The rate test also catches negative rates, so a clip running backwards counts as needing
        // a fresh start.
        kick = kick || s.player->timeControlStatus() == MoviePlayer::TimeControl::paused ||
               s.player->rate() <= 0.0001f;
    }
    abandonPendingInterrupt(true);
    if (phase_.value() == Phase::playing && visibleIndex_ && kick) {
        const Slot& s = *slots_[static_cast<std::size_t>(*visibleIndex_)];
        // This is the rate the abandon has just restored. A paused or reversed step reads as zero
        // or less and is left alone.
        const float rate = s.player->rate();
        if (rate > 0.0001f) {
            s.player->pause();
            s.player->playImmediately(rate);
        }
    }
    return true;
}

// Gives nothing unless a clip is playing on screen with a readable playhead. The inputs are the
// ones used for interrupts, so the conductor sees the same exit timing the stage would decide by.
std::optional<MacConductorLivePlaybackSnapshot> Diz77ClipStage::conductorPlaybackSnapshot() const {
    if (phase_.value() != Phase::playing || !isVideoVisible_.value() || !visibleIndex_) return std::nullopt;
    const auto in = decisionInputs(false);
    const auto head = livePlayhead();
    if (!in || !head) return std::nullopt;
    const Slot& s = *slots_[static_cast<std::size_t>(*visibleIndex_)];
    return MacConductorLivePlaybackSnapshot{head->clip->id, head->frame, in->timing, in->canReverse,
                                            s.step && s.step->loops};
}

// A matching token is not enough: the owned plan must also be the one running or the one waiting
// behind an exit. The dereferences rely on ownerMatches holding only while a plan is owned.
bool Diz77ClipStage::isOwnedByConductor(std::uint64_t token) const {
    if (!box_.ownerMatches(token)) return false;
    if (activePlan_ && *box_.ownedPlan == *activePlan_) return true;
    return pendingInterrupt_ && pendingInterrupt_->nextPlan && *box_.ownedPlan == *pendingInterrupt_->nextPlan;
}

// True just for the wait between arming the exit and the hand-over. If the owned plan equals the
// active one by value it counts as already running, and the answer is false.
bool Diz77ClipStage::isConductorHandoffPending(std::uint64_t token) const {
    if (!box_.ownerMatches(token)) return false;
    if (activePlan_ && *box_.ownedPlan == *activePlan_) return false;
    return pendingInterrupt_ && pendingInterrupt_->nextPlan && *box_.ownedPlan == *pendingInterrupt_->nextPlan &&
           phase_.value() == Phase::playing && isVideoVisible_.value();
}

// Withdraws a plan that is still waiting and lets the running clip go on. A plan that has already
// taken over is left untouched and gives false.
bool Diz77ClipStage::cancelConductorHandoff(std::uint64_t token) {
    if (!box_.ownerMatches(token)) return false;
    if (activePlan_ && *box_.ownedPlan == *activePlan_) return false;
    if (!(pendingInterrupt_ && pendingInterrupt_->nextPlan && *box_.ownedPlan == *pendingInterrupt_->nextPlan))
        return false;
    // Cleared only after the comparisons above, which need the owned plan. The owner from before
    // the waiting plan is not brought back.
    box_.ownerToken.reset();
    box_.ownedPlan.reset();
    box_.ownedPlanIsCallerPlanned = false;
    return cancelPendingInterrupt();
}

// Order matters: the notice is taken first, because it needs the owner fields, the still visible
// step and an acting party that is not yet the conductor. It is posted last, after the stop.
void Diz77ClipStage::clearConductorOwnership() {
    // Called by the adapter, which has let go of its plan already, or by the world, whose
    // release the conductor must hear of.
    const auto giveUp = takeConductorGiveUp();
    // While this scope is open takeConductorGiveUp answers nothing, so whatever stop() sets off
    // cannot produce a second notice.
    ConductorScope scope(*this);
    box_.ownerToken.reset();
    box_.ownedPlan.reset();
    box_.ownedPlanIsCallerPlanned = false;
    box_.lastObservedExternalPlan.reset();
    stop();
    tellConductorGaveUp(giveUp);
}

// Gives a notice at most once running for the same token, and none when the conductor acts itself,
// no hook is installed or nothing is owned.
std::optional<Diz77ClipStage::ConductorGiveUp> Diz77ClipStage::takeConductorGiveUp() {
    if (acting_ == Party::conductor || !conductorPlanGivenUp_ || !box_.ownerToken || !box_.ownedPlan ||
        toldOwnerToken_ == box_.ownerToken)
        return std::nullopt;
    // Noted when the notice is taken, not when it is delivered, so a second call before the posted
    // task runs finds it already told.
    toldOwnerToken_ = box_.ownerToken;
    ConductorGiveUp giveUp{*box_.ownerToken, std::nullopt};
    // Progress is given only if the owned plan is the one on show; for a plan still waiting, the
    // visible step belongs to another plan.
    if (activePlan_ && *activePlan_ == *box_.ownedPlan) giveUp.outgoingProgress = visibleStepProgress();
    return giveUp;
}

// Posted, so the conductor hears of it after the current stage call has returned. The weak pointer
// lets the stage go away in the meantime, and the hook is tested again on delivery.
void Diz77ClipStage::tellConductorGaveUp(const std::optional<ConductorGiveUp>& giveUp) {
    if (!giveUp) return;
    std::weak_ptr<Diz77ClipStage> weak = weak_from_this();
    services_.runLoop.post([weak, giveUp = *giveUp] {
        auto self = weak.lock();
        if (self && self->conductorPlanGivenUp_) self->conductorPlanGivenUp_(giveUp.ownerToken, giveUp.outgoingProgress);
    });
}

// Position within the step's active range as a fraction. At 30 fps, with a range of 10 to 70, a
// time of 1.0 s is frame 30 and gives 20 / 60, about 0.33. The result is not clamped: time 0 gives
// about -0.17.
std::optional<double> Diz77ClipStage::visibleStepProgress() const {
    if (!visibleIndex_) return std::nullopt;
    const Slot& s = *slots_[static_cast<std::size_t>(*visibleIndex_)];
    const double t = s.player->currentTime().seconds();
    if (!s.clip || !s.step || !std::isfinite(t)) return std::nullopt;
    const auto timing = s.clip->exitFramesForStep(s.step->loops, s.step->startFrame, effectiveEndFrame(*s.clip, *s.step));
    // The divisor is at least 1, so an empty active range does not divide by zero.
    return (t * s.clip->fps - timing.activeStart) / std::max<double>(timing.activeEnd - timing.activeStart, 1);
}

// Shortens the owned plan where it stands: a running plan through truncateActivePlan, a waiting
// one by replacing it in the pending exit.
bool Diz77ClipStage::truncateConductorPlan(std::span<const MacConductorStepSpec> specs, std::uint64_t token) {
    if (!box_.ownerMatches(token)) return false;
    const auto plan = chainPlan(specs);
    if (!plan) return false;
    if (activePlan_ && *box_.ownedPlan == *activePlan_) {
        if (!truncateActivePlan(*plan)) return false;
        // The owned copy must follow the active plan, since ownership is tested by value; it
        // changes only after the truncation has succeeded.
        box_.ownedPlan = *plan;
        return true;
    }
    if (pendingInterrupt_ && pendingInterrupt_->nextPlan && *box_.ownedPlan == *pendingInterrupt_->nextPlan) {
        const auto& owned = box_.ownedPlan->steps;
        // A waiting plan may only become a shorter beginning of itself: A, B, C can turn into A or
        // A, B, but not into A, C or the same three. Testing the size first keeps std::equal
        // within the owned steps. The first step stays, so the slot loaded for it still fits.
        if (plan->steps.size() >= owned.size() || !std::equal(plan->steps.begin(), plan->steps.end(), owned.begin()))
            return false;
        pendingInterrupt_->nextPlan = *plan;
        box_.ownedPlan = *plan;
        return true;
    }
    return false;
}

// Parks a plan under a key for startCallerPlanned. The serial goes up with each call, giving
// planned.1, planned.2 and so on, so a used or removed key does not come back for another plan.
std::string Diz77ClipStage::registerCallerPlannedPlan(const Diz77ClipPlan& plan, MacCallerPlannedStart start) {
    ++box_.callerPlannedSerial;
    std::string key = "planned." + std::to_string(box_.callerPlannedSerial);
    box_.callerPlannedPlans.insert_or_assign(key, Diz77ConductorStageBox::CallerPlanned{plan, start});
    return key;
}

// An unknown key, including one already used up by startCallerPlanned, does nothing.
void Diz77ClipStage::removeCallerPlannedPlan(std::string_view key) {
    if (auto it = box_.callerPlannedPlans.find(key); it != box_.callerPlannedPlans.end())
        box_.callerPlannedPlans.erase(it);
}

// A key works once: the entry is removed before the start is tried, so a second call with it
// returns false even if the first start failed.
bool Diz77ClipStage::startCallerPlanned(std::string_view key, std::uint64_t ownerToken) {
    ConductorScope scope(*this);
    auto it = box_.callerPlannedPlans.find(key);
    if (it == box_.callerPlannedPlans.end()) return false;
    // Moved out into a local because the erase below destroys the stored entry while its plan is
    // still needed.
    const Diz77ConductorStageBox::CallerPlanned entry = std::move(it->second);
    box_.callerPlannedPlans.erase(it);

    Diz77ConductorStageBox saved;
    saved.ownerToken = box_.ownerToken;
    saved.ownedPlan = box_.ownedPlan;
    saved.ownedPlanIsCallerPlanned = box_.ownedPlanIsCallerPlanned;
    // The true flag marks the plan as caller-planned, which makes the plan-ended hook pass its end
    // on to the earlier callback too.
    setOwner(ownerToken, entry.plan, true);
    bool started = false;
    switch (entry.start.kind) {
        case MacCallerPlannedStart::Kind::play: started = startPlan(entry.plan, entry.start.priority); break;
        case MacCallerPlannedStart::Kind::interrupt:
            started = interruptWithPlan(entry.plan, entry.start.priority.value_or(SeamlessInterruptPriority::user),
                                        entry.start.isAirborne);
            break;
    }
    if (!started) restoreOwner(saved);
    return started;
}

// Works once; later calls return without replacing the hooks, as wrapping again would run each
// callback twice. Callbacks set before this call are kept and called from inside the new ones.
void Diz77ClipStage::installConductorHooks(
    std::function<void(const std::string&)> conductorStepWillShow,
    std::function<void(const std::string&, bool, bool, bool, std::optional<double>)> externalStepWillShow,
    std::function<void(const Diz77ClipPlan&, bool, bool)> planEnded,
    std::function<void(std::uint64_t, std::optional<double>)> planGivenUp) {
    if (box_.observersInstalled) return;
    box_.observersInstalled = true;
    conductorPlanGivenUp_ = std::move(planGivenUp);
    std::weak_ptr<Diz77ClipStage> weak = weak_from_this();

    // The stage holds this callback itself, so it captures a weak pointer; a strong one would keep
    // the stage alive for good. Once the stage is gone, only the earlier callback runs.
    onStepWillShow = [weak, earlier = std::move(onStepWillShow), conductorStepWillShow = std::move(conductorStepWillShow),
                      externalStepWillShow = std::move(externalStepWillShow)](const Diz77ClipStep& step) {
        auto self = weak.lock();
        if (!self) {
            if (earlier) earlier(step);
            return;
        }
        Diz77ConductorStageBox& box = self->box_;
        // Decided once, before any callback runs, because a callback may change the owner or the
        // active plan.
        const bool owned = box.ownedPlan && self->activePlan_ && *box.ownedPlan == *self->activePlan_;
        std::optional<double> progress;
        bool sameExternal = false;
        if (owned) {
            box.isHandlingStepWillShow = true;
            if (conductorStepWillShow) conductorStepWillShow(step.clip);
        } else {
            // Tells a further step of an external plan already reported from a newly arrived one.
            // The progress of the visible step is measured only for the new arrival.
            sameExternal = box.lastObservedExternalPlan && self->activePlan_ &&
                           *box.lastObservedExternalPlan == *self->activePlan_;
            if (!sameExternal) progress = self->visibleStepProgress();
            box.isHandlingStepWillShow = true;
        }
        if (earlier) earlier(step);
        // The flag covers the conductor's and the earlier callback; externalStepWillShow runs
        // after it is cleared.
        box.isHandlingStepWillShow = false;

        const Diz77ClipInfo* clip = self->catalog_ ? self->catalog_->manifest.clip(step.clip) : nullptr;
        const bool nativeFacingLeft = clip && clip->nativeFacingLeft;
        const bool isPhysical = self->currentPriority_ == SeamlessInterruptPriority::physical;
        // A conductor step wipes the memory, so an external plan that comes back after it is
        // reported as new.
        box.lastObservedExternalPlan = owned ? std::nullopt : self->activePlan_;
        if (externalStepWillShow) externalStepWillShow(step.clip, nativeFacingLeft, isPhysical, sameExternal, progress);
    };

    onPlanEnded = [weak, earlier = std::move(onPlanEnded), planEnded = std::move(planEnded)](const Diz77ClipPlan& plan) {
        auto self = weak.lock();
        if (!self) {
            if (earlier) earlier(plan);
            return;
        }
        Diz77ConductorStageBox& box = self->box_;
        // Compared by value with the plan that ended, so the end of some other plan is reported
        // with both flags false.
        const bool isConductorPlan = box.ownedPlan && *box.ownedPlan == plan;
        const bool isCallerPlanned = isConductorPlan && box.ownedPlanIsCallerPlanned;
        // Forgotten at its end, so the same external plan played again counts as a new one.
        if (box.lastObservedExternalPlan && *box.lastObservedExternalPlan == plan) box.lastObservedExternalPlan.reset();
        if (planEnded) planEnded(plan, isConductorPlan, isCallerPlanned);
        // A conductor step's end belongs to the conductor alone.
        if (earlier && !(isConductorPlan && !isCallerPlanned)) earlier(plan);
    };
}

}  // namespace nappaw
