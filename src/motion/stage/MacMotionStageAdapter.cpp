/*
 * Turns conductor steps into stage plans, and the stage's hooks back into step ends. Starting a
 * plan takes a fresh owner token, writes the active-state fields and then asks the stage; later
 * reports are checked against those fields by token, generation or exit token, so stale ones are
 * dropped. Step ends meet in finishStep, which calls the conductor; the conductor may call play
 * again before that call returns, and flags plus a before/after comparison tell what it did. Plans
 * lost by the stage go through reconcileOwnership instead, and syncLegacyStage brings the
 * conductor in line with clips played outside it.
 */
#include "motion/stage/MacMotionStageAdapter.hpp"

#include <algorithm>
#include <limits>

namespace nappaw {

namespace {

using Phase = Diz77ClipStagePhase;

const char* flag(bool value) { return value ? "true" : "false"; }

// Joins at most count clip IDs and stops early when there are fewer specs: IDs a, b, c with count
// 2 give "a→b".
std::string joined(const std::vector<MacConductorStepSpec>& specs, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count && i < specs.size(); ++i) {
        if (i > 0) out += "→";
        out += specs[i].clipID;
    }
    return out;
}

// Manifest frame numbers are 64-bit; specs count in int. Larger values cannot be real frames.
int frameNumber(std::int64_t frame) {
    // The clamp runs in 64 bits before the cast, so the cast cannot wrap: 3,000,000,000 becomes
    // 2,147,483,647 rather than a negative number.
    return static_cast<int>(std::clamp<std::int64_t>(frame, std::numeric_limits<int>::min(),
                                                      std::numeric_limits<int>::max()));
}

}  // namespace

// A step joins a chain only if both its start and end hub are in this set.
const std::set<MotionHub>& MacMotionStageAdapter::chainableHubs() {
    static const std::set<MotionHub> hubs = {MotionHub::sit, MotionHub::loaf, MotionHub::curl};
    return hubs;
}

// stop() matches its reason against these exact strings. Renaming a reason at the caller without
// changing it here sends that stop down the full path, which clears the conductor's ownership of
// the stage.
const ClipIDSet& MacMotionStageAdapter::handoffCancelReasons() {
    static const ClipIDSet reasons = {"reversalImmediate", "immediateCutAlreadyAtTarget", "stageUnavailableAfterCut",
                                      "stageUnavailableAfterReversal"};
    return reasons;
}

MacMotionStageAdapter::MacMotionStageAdapter(std::weak_ptr<MacConductorStageBridge> stage, MotionHub hub,
                                             bool facingLeft)
    : driver_(std::move(stage)), hubMirror_(hub, facingLeft) {}

// MARK: - Bookkeeping

void MacMotionStageAdapter::log(const std::string& line) const {
    if (onLog) onLog(line);
}

// Used as "return refuse()" by play. Inside a finishStep call it also records that the conductor
// tried to start something and failed, which finishStep later uses to decide whether to release
// the stage's hold.
bool MacMotionStageAdapter::refuse() {
    if (isFinishingStep_) playStepFailedDuringFinish_ = true;
    return false;
}

// Copies what play overwrites before it knows whether the stage accepts. The two token counters
// are left out on purpose of the rollback: a refused plan uses up its owner token, so no later
// plan shares that number.
MacMotionStageAdapter::Ownership MacMotionStageAdapter::saveOwnership() const {
    return {ownedToken_, activeGeneration_, activeStep_, activeSpec_, activeExitGeneration_, pendingFacingOnShow_,
            chainedPlayback_};
}

void MacMotionStageAdapter::restoreOwnership(Ownership saved) {
    ownedToken_ = saved.ownedToken;
    activeGeneration_ = saved.activeGeneration;
    activeStep_ = std::move(saved.activeStep);
    activeSpec_ = std::move(saved.activeSpec);
    activeExitGeneration_ = saved.activeExitGeneration;
    pendingFacingOnShow_ = std::move(saved.pendingFacingOnShow);
    chainedPlayback_ = std::move(saved.chainedPlayback);
}

// Forgets the active step on this side only; the stage is not told. Callers that still need the
// token or the step must copy them first.
void MacMotionStageAdapter::clearActiveState() {
    ownedToken_.reset();
    activeGeneration_.reset();
    activeStep_.reset();
    activeSpec_.reset();
    activeExitGeneration_.reset();
    pendingFacingOnShow_.reset();
    chainedPlayback_.reset();
    // Voids an exit completion the stage may still hold: its captured exit token no longer
    // matches.
    ++activeExitToken_;
}

// With the conductor gone, the mirror keeps its last values.
void MacMotionStageAdapter::adoptConductorState() {
    if (auto conductor = conductor_.lock()) hubMirror_.adoptConductorState(conductor->currentHub(), conductor->facingLeft());
}

// Both sides must agree: a token recorded here, and the stage still naming that token as the
// conductor's. A true result therefore also means ownedToken_ can be dereferenced.
bool MacMotionStageAdapter::ownsStage(const MacConductorStageBridge& stage) const {
    return ownedToken_ && stage.isOwnedByConductor(*ownedToken_);
}

bool MacMotionStageAdapter::ownsStage() const {
    const auto stage = driver_.lock();
    return stage && ownsStage(*stage);
}

std::optional<MacConductorStepSpec> MacMotionStageAdapter::startableSpec(const MacConductorStageBridge& stage,
                                                                        const MotionClipStep& step) const {
    const auto catalog = stage.catalog();
    // The catalog is tested before stepSpec dereferences it. An empty manifest or a missing host
    // layer counts as not startable, just like an unknown clip.
    if (!catalog || catalog->manifest.clipsByID.empty() || !stage.hasHostLayer()) return std::nullopt;
    auto spec = stepSpec(step, *catalog);
    if (!spec || !stage.canPlay(*spec)) return std::nullopt;
    return spec;
}

// MARK: - MotionStage

std::optional<MotionStagePlaybackState> MacMotionStageAdapter::playbackState() const {
    const auto stage = driver_.lock();
    if (!stage || !ownsStage(*stage) || stage->phase() != Phase::playing || !stage->isVideoVisible()) return std::nullopt;
    if (!activeGeneration_ || !activeStep_) return std::nullopt;
    const auto snapshot = stage->conductorPlaybackSnapshot();
    // The stage may show another clip than the active step, for instance a chain's next clip
    // before the conductor has confirmed it. Reporting nothing avoids pairing that clip's frame
    // with the active step's generation.
    if (!snapshot || snapshot->clipID != activeStep_->clipID) return std::nullopt;
    return MotionStagePlaybackState{snapshot->clipID,          snapshot->currentFrame, snapshot->timing,
                                    snapshot->canReversePlayback, snapshot->isLooping,  activeGeneration_};
}

// Collects the upcoming steps that can run in one plan with this one, as two parallel lists. Empty
// lists mean the step is played alone.
std::pair<std::vector<MotionClipStep>, std::vector<MacConductorStepSpec>> MacMotionStageAdapter::chainFollowers(
    const MacConductorStageBridge& stage, const Diz77ClipCatalog& catalog, const MotionClipStep& step,
    const MacConductorStepSpec& spec) const {
    std::vector<MotionClipStep> steps;
    std::vector<MacConductorStepSpec> specs;
    const auto conductor = conductor_.lock();
    const auto& chainable = chainableHubs();
    // The upcoming steps continue the conductor's active step, so they fit only if this is that
    // step. A looping step has no natural end for a follower to start from.
    if (!conductor || conductor->activeStep() != step || step.kind == MotionClipStep::Kind::physical ||
        !chainable.contains(step.fromHub) || !chainable.contains(step.toHub) || step.loops) {
        return {};
    }
    // Stops at the first unsuitable step instead of skipping it, so the result stays an unbroken
    // run. If the second of three upcoming steps is physical, only the first is chained, even when
    // the third would fit.
    for (const auto& follower : conductor->upcomingSteps()) {
        if (follower.kind == MotionClipStep::Kind::physical || !chainable.contains(follower.fromHub) ||
            !chainable.contains(follower.toHub) || follower.mirror != step.mirror) {
            break;
        }
        const auto followerSpec = stepSpec(follower, catalog);
        if (!followerSpec || followerSpec->kind != spec.kind || !stage.canPlay(*followerSpec)) break;
        if (isStepAllowed && !isStepAllowed(*followerSpec)) break;
        steps.push_back(follower);
        specs.push_back(*followerSpec);
        // A looping follower may close the chain, but nothing can come after it.
        if (follower.loops) break;
    }
    return {std::move(steps), std::move(specs)};
}

// Takes one of three paths: confirm a step the stage already plays, start a caller-planned action,
// or start a new plan with as many followers as fit. On refusal the previous ownership is back in
// place.
bool MacMotionStageAdapter::play(const MotionClipStep& step, SeamlessInterruptPriority priority,
                                 std::uint64_t generation) {
    // Reached from advanceChain through finishStep. The step must equal the chain's next one; if
    // the conductor chose something else, the code below starts a fresh plan.
    if (isAdvancingChain_ && chainedPlayback_ && chainedPlayback_->token == ownedToken_ &&
        chainedPlayback_->index + 1 < chainedPlayback_->steps.size() &&
        chainedPlayback_->steps[chainedPlayback_->index + 1] == step) {
        // The stage already plays the chain: the conductor only confirms the next step.
        auto& chain = *chainedPlayback_;
        // The owner token stays the same while the generation changes. finishStep relies on that
        // changed generation to see that the conductor has moved on.
        chain.index += 1;
        activeGeneration_ = generation;
        activeStep_ = step;
        activeSpec_ = chain.specs[chain.index];
        activeExitGeneration_.reset();
        pendingFacingOnShow_.reset();
        adoptConductorState();
        log("conductor: chain " + step.clipID + " gen=" + std::to_string(generation));
        return true;
    }
    if (step.isCallerPlanned) {
        if (startCallerPlanned(step, priority, generation)) return true;
        return refuse();
    }

    const auto stage = driver_.lock();
    if (!stage) return refuse();
    const auto spec = startableSpec(*stage, step);
    if (!spec || (isStepAllowed && !isStepAllowed(*spec))) return refuse();

    // startableSpec succeeded, so a catalog was present. The temporary shared pointer lives until
    // this statement ends and keeps the reference valid during the call.
    auto [followers, followerSpecs] = chainFollowers(*stage, *stage->catalog(), step, *spec);
    const std::uint64_t token = ++nextOwnerToken_;
    Ownership saved = saveOwnership();
    // Written before stage->play so that a hook arriving during that call already finds the new
    // token, step and pending facing.
    ownedToken_ = token;
    activeGeneration_ = generation;
    activeStep_ = step;
    activeSpec_ = spec;
    activeExitGeneration_.reset();
    // Held back until the clip is about to show. Applied now, it would turn the outgoing clip if
    // the new plan has to wait behind it.
    pendingFacingOnShow_ = PendingFacing{token, spec->clipID, spec->mirror};
    std::vector<MacConductorStepSpec> specs{*spec};
    if (followers.empty()) {
        chainedPlayback_.reset();
    } else {
        std::vector<MotionClipStep> steps{step};
        steps.insert(steps.end(), followers.begin(), followers.end());
        specs.insert(specs.end(), followerSpecs.begin(), followerSpecs.end());
        chainedPlayback_ = ChainedPlayback{token, std::move(steps), specs, 0, 0};
    }

    // The stage gets the whole chain under a single token; later steps are only confirmed, not
    // played again.
    if (stage->play(specs, priority, token)) {
        adoptConductorState();
        std::string line = "conductor: play " + spec->clipID + " gen=" + std::to_string(generation) +
                           " mirror=" + flag(spec->mirror) + " loops=" + flag(spec->loops);
        if (specs.size() > 1) line += " chain=" + joined(specs, specs.size());
        log(line);
        return true;
    }
    restoreOwnership(std::move(saved));
    return refuse();
}

// Starts a plan the stage looks up by the step's action ID. The specs built here are not sent;
// they serve the chain record, the active spec and the log. Fails unless the conductor's active
// step is this one, because the upcoming steps are taken as its continuation.
bool MacMotionStageAdapter::startCallerPlanned(const MotionClipStep& step, SeamlessInterruptPriority priority,
                                               std::uint64_t generation) {
    const auto stage = driver_.lock();
    const auto conductor = conductor_.lock();
    if (!stage || !conductor || conductor->activeStep() != step || !step.actionID) return false;

    std::vector<MotionClipStep> steps{step};
    const auto upcoming = conductor->upcomingSteps();
    steps.insert(steps.end(), upcoming.begin(), upcoming.end());
    std::vector<MacConductorStepSpec> specs;
    for (const auto& s : steps) {
        // Built from the step alone, without the catalog. A step without a frame range starts at
        // frame 0 and leaves the end open.
        specs.push_back(MacConductorStepSpec{
            .clipID = s.clipID,
            .startFrame = s.frameRange ? s.frameRange->start : 0,
            .endFrame = s.frameRange ? s.frameRange->end : std::nullopt,
            .loops = s.loops,
            .rate = static_cast<float>(s.rate),
            .mirror = s.mirror,
            .kind = MacConductorPlanKind::locomotion,
            .underlay = MacConductorUnderlay::idle,
            .holdDozing = false,
            .endsInSit = s.toHub == MotionHub::sit,
            .holdsLastFrame = !s.loops,
        });
    }

    const std::uint64_t token = ++nextOwnerToken_;
    Ownership saved = saveOwnership();
    ownedToken_ = token;
    activeGeneration_ = generation;
    activeStep_ = step;
    activeSpec_ = specs.front();
    activeExitGeneration_.reset();
    // No facing waits for the first clip here; facing changes during such a plan reach the
    // conductor through applyFacingChange.
    pendingFacingOnShow_.reset();
    // A single step needs no chain record, as there is no next step to confirm.
    if (steps.size() >= 2) {
        chainedPlayback_ = ChainedPlayback{token, steps, specs, 0, 0};
    } else {
        chainedPlayback_.reset();
    }

    if (stage->startCallerPlanned(*step.actionID, token)) {
        adoptConductorState();
        log("conductor: planned " + joined(specs, specs.size()) + " gen=" + std::to_string(generation) +
            " prio=" + std::string(caseName(priority)));
        return true;
    }
    restoreOwnership(std::move(saved));
    return false;
}

// Failing before a token is taken leaves the active state untouched. Unlike play, nothing is
// saved: if the stage refuses the plan itself, the earlier step is forgotten rather than restored.
bool MacMotionStageAdapter::playPhysical(const MotionClipStep& step, std::uint64_t generation) {
    const auto stage = driver_.lock();
    if (!stage) return false;
    const auto spec = startableSpec(*stage, step);
    if (!spec) return false;

    const std::uint64_t token = ++nextOwnerToken_;
    ownedToken_ = token;
    activeGeneration_ = generation;
    activeStep_ = step;
    activeSpec_ = spec;
    activeExitGeneration_.reset();
    ++activeExitToken_;
    pendingFacingOnShow_ = PendingFacing{token, spec->clipID, spec->mirror};
    chainedPlayback_.reset();
    const MacConductorStepSpec specs[] = {*spec};
    if (stage->play(specs, SeamlessInterruptPriority::physical, token)) {
        adoptConductorState();
        return true;
    }
    clearActiveState();
    return false;
}

// Arms an exit at the command's frame for the step of this generation. The step stays active until
// the completion runs, which then ends it through finishStep.
bool MacMotionStageAdapter::beginExit(const MotionExitCommand& command, std::uint64_t generation) {
    const auto stage = driver_.lock();
    if (!stage || !ownsStage(*stage) || stage->phase() == Phase::idle || activeGeneration_ != generation ||
        !activeStep_) {
        return false;
    }
    // A second exit for the same generation gets a new number, so the first one's completion can
    // be told apart and ignored.
    const std::uint64_t exitToken = ++activeExitToken_;
    activeExitGeneration_ = generation;
    // Waiting for the natural exit keeps normal speed; other exits use the command's rate, capped
    // at the configured maximum.
    const double rate = command.kind == MotionExitCommand::Kind::waitNaturalExit
                            ? 1.0
                            : std::min(command.rate(), SeamlessMotionConfig::maxClipRate);
    const bool backward = command.playsBackward();
    const std::string clipID = activeStep_->clipID;
    // The stage keeps the completion, so it must not keep the adapter alive. This needs the
    // adapter to be owned by a shared pointer; otherwise the weak pointer is empty and the
    // completion does nothing.
    std::weak_ptr<MacMotionStageAdapter> weakSelf = weak_from_this();
    const bool armed = stage->beginExit(
        command.frame, backward ? MacStageExitDirection::backward : MacStageExitDirection::forward, rate,
        [weakSelf, generation, exitToken, clipID, backward] {
            const auto self = weakSelf.lock();
            if (!self || self->activeGeneration_ != generation || self->activeExitGeneration_ != generation ||
                self->activeExitToken_ != exitToken) {
                return;  // an exit that was given up or overtaken
            }
            // Cleared first, so that whatever the conductor starts inside finishStep does not see
            // an exit still in progress. A backward exit reports that the clip ended at its
            // origin.
            self->activeExitGeneration_.reset();
            self->finishStep(clipID, generation, MacStepEnd{.endedAtOrigin = backward, .fromExit = true});
        });
    if (!armed) {
        activeExitGeneration_.reset();
        return false;
    }
    return true;
}

void MacMotionStageAdapter::cancelExit(std::uint64_t generation) {
    if (activeGeneration_ != generation || activeExitGeneration_ != generation) return;
    // The exit is voided here before the stage is told, so a completion called during
    // cancelPendingInterrupt is already ignored. The step itself stays active.
    activeExitGeneration_.reset();
    ++activeExitToken_;
    if (const auto stage = driver_.lock()) stage->cancelPendingInterrupt();
    log("conductor: cancelExit gen=" + std::to_string(generation));
}

void MacMotionStageAdapter::stop(std::string_view reason) {
    const auto stage = driver_.lock();
    if (!suppressStageStopDuringSync_ && handoffCancelReasons().contains(reason) && ownedToken_ && stage &&
        stage->isConductorHandoffPending(*ownedToken_)) {
        // The conductor's plan still waits behind a running clip: drop only the hand-over.
        const std::uint64_t token = *ownedToken_;
        // The token was copied because this clears it. Clearing before the stage call also means
        // that a given-up report for this plan finds no owned token and returns at once.
        clearActiveState();
        stage->cancelConductorHandoff(token);
        log("conductor: cancelPendingHandoff reason=" + std::string(reason));
        return;
    }
    clearActiveState();
    // While syncLegacyStage preempts the conductor, only the records here are cleared; the stage's
    // ownership is left alone, since the clip it shows was played outside the conductor.
    if (!suppressStageStopDuringSync_ && stage) stage->clearConductorOwnership();
    adoptConductorState();
    log("conductor: stop reason=" + std::string(reason));
}

void MacMotionStageAdapter::showStaticPose(MotionHub hub, bool facingLeft, std::string_view reason) {
    clearActiveState();
    // Takes the requested pose, not the conductor's current one. The stage is not called here;
    // showing the pose is left to the callback.
    hubMirror_.adoptConductorState(hub, facingLeft);
    if (onShowStaticPose) onShowStaticPose(hub, facingLeft, reason);
    log("conductor: staticPose hub=" + std::string(rawValue(hub)) + " left=" + flag(facingLeft) +
        " reason=" + std::string(reason));
}

void MacMotionStageAdapter::truncateChain(std::uint64_t generation) {
    // Does nothing when the active step is already the chain's last, as there is nothing left to
    // cut.
    if (!chainedPlayback_ || chainedPlayback_->token != ownedToken_ || activeGeneration_ != generation ||
        chainedPlayback_->index + 1 >= chainedPlayback_->steps.size()) {
        return;
    }
    const std::uint64_t token = chainedPlayback_->token;
    // Keeps the steps up to and including the active one: in a chain of four with index 1, specs 0
    // and 1 stay and two are dropped.
    std::vector<MacConductorStepSpec> kept(chainedPlayback_->specs.begin(),
                                          chainedPlayback_->specs.begin() +
                                              static_cast<std::ptrdiff_t>(chainedPlayback_->index + 1));
    // Without the record, advanceChain ignores further shows under this token. The active step and
    // the owned token remain, so the step can still finish normally.
    chainedPlayback_.reset();
    const auto stage = driver_.lock();
    const bool ok = stage && stage->truncateConductorPlan(kept, token);
    log("conductor: truncate chain → " + joined(kept, kept.size()) + " ok=" + flag(ok));
}

// MARK: - Stage hooks

void MacMotionStageAdapter::handleStepWillShow(std::string_view clipID) {
    const auto stage = driver_.lock();
    // While the hand-over is pending, the clip about to show belongs to the plan before the
    // conductor's, so it must not use up the pending facing.
    if (!stage || !ownsStage(*stage) || stage->isConductorHandoffPending(*ownedToken_)) return;
    if (pendingFacingOnShow_ && pendingFacingOnShow_->token == ownedToken_ && pendingFacingOnShow_->clipID == clipID) {
        const bool facing = pendingFacingOnShow_->facingLeft;
        // Removed before the callback, so each plan's facing is applied at most once, even if the
        // callback leads back here.
        pendingFacingOnShow_.reset();
        if (onApplyFacingLeft) onApplyFacingLeft(facing);
    }
}

// Called as each step of a chained plan shows; detects that the active step has given way to the
// next. For three steps, the first show has shownBefore 0 and next 1, so nothing ends. The second
// has 1 and 1, which finishes step 0, and the conductor's play raises the index to 1. The third
// compares 2 with 2.
void MacMotionStageAdapter::advanceChain(std::uint64_t token, std::string_view clipID) {
    if (!chainedPlayback_ || chainedPlayback_->token != token) return;
    auto& chain = *chainedPlayback_;
    const std::size_t shownBefore = chain.shownCount++;
    const std::size_t next = chain.index + 1;
    // The count has already gone up, even when this returns. During an exit the step's end is left
    // to the exit's completion, so it is not reported twice.
    if (shownBefore != next || next >= chain.specs.size() || chain.specs[next].clipID != clipID ||
        activeExitGeneration_ || !activeGeneration_ || !activeStep_) {
        return;
    }
    // The stage shows the step after the active one: the active step has ended.
    isAdvancingChain_ = true;
    // The raised flag lets play recognise the next step as already running. The conductor may
    // replace or clear the chain in this call, so the reference to it must not be used afterwards.
    finishStep(activeStep_->clipID, *activeGeneration_, MacStepEnd{});
    isAdvancingChain_ = false;
}

// Reports a step's end and then works out what the conductor did in response: started something,
// or went idle. Only the idle case clears the active state and may release the stage's hold.
void MacMotionStageAdapter::finishStep(std::string_view clipID, std::uint64_t generation, MacStepEnd end) {
    // Read now because activeStep_ may be another step after the conductor call.
    const bool keepHold = activeStep_ && !end.fromExit && activeStep_->isCallerPlanned;
    const auto tokenBefore = ownedToken_;
    const auto generationBefore = activeGeneration_;
    // Finishes can nest when the conductor's answer ends another step at once. Saving and
    // restoring both flags keeps a refusal in the inner call from counting as one in the outer.
    const bool wasFinishing = isFinishingStep_;
    const bool hadFailed = playStepFailedDuringFinish_;
    isFinishingStep_ = true;
    playStepFailedDuringFinish_ = false;
    const std::string clip(clipID);  // the caller's text may belong to state the conductor replaces
    if (auto conductor = conductor_.lock()) conductor->stageDidFinishStep(clip, generation, end.endedAtOrigin);
    const bool failed = playStepFailedDuringFinish_;
    isFinishingStep_ = wasFinishing;
    playStepFailedDuringFinish_ = hadFailed;

    // Locked again, because the call above may have led to the conductor's destruction.
    const auto conductor = conductor_.lock();
    if (!conductor) {
        clearActiveState();
        return;
    }
    // A new plan changes the token, while a confirmed chain step changes only the generation, so
    // both are compared. Clearing in either case would wipe the step just started.
    if (ownedToken_ != tokenBefore || activeGeneration_ != generationBefore ||
        conductor->phase() != MotionConductorPhase::idle) {
        adoptConductorState();
        return;
    }
    // The conductor is idle and started nothing.
    clearActiveState();
    adoptConductorState();
    // A caller-planned step that ended by itself leaves its last frame held; one ended by an exit
    // goes on to the check below.
    if (keepHold) return;
    const auto stage = driver_.lock();
    // The hold is dropped when the conductor rests in sit, or when it tried to go on and was
    // refused. In another hub with no refusal, the last frame stays up. A physical plan's hold is
    // not touched.
    if (stage && stage->phase() == Phase::holding && stage->currentPriority() != SeamlessInterruptPriority::physical &&
        (conductor->currentHub() == MotionHub::sit || failed)) {
        stage->releaseHold();
    }
}

// Drops a step whose plan the stage no longer plays and tells the conductor that it ended early.
// Does nothing while the stage still owns the plan and is not idle.
void MacMotionStageAdapter::reconcileOwnership(std::optional<double> progress) {
    if (!ownedToken_) return;
    const auto stage = driver_.lock();
    if (stage && stage->isOwnedByConductor(*ownedToken_) && stage->phase() != Phase::idle) return;
    const auto step = activeStep_;
    const auto generation = activeGeneration_;
    // Comes after the copies and before the report: the conductor may start a new step inside that
    // call, and clearing later would erase it.
    clearActiveState();
    if (!step || !generation) return;
    if (const auto conductor = conductor_.lock()) conductor->stageDidEndStepEarly(step->clipID, generation, progress);
}

void MacMotionStageAdapter::stageGaveUpPlan(std::uint64_t ownerToken, std::optional<double> progress) {
    if (!ownedToken_) return;  // the conductor let go of it itself
    // A report about an earlier owner says nothing of how far the current step came.
    reconcileOwnership(*ownedToken_ == ownerToken ? progress : std::nullopt);
    // A token still present means a plan is active, either untouched or started during the report,
    // and a successful play has already updated the mirror.
    if (!ownedToken_) adoptConductorState();
}

void MacMotionStageAdapter::applyFacingChange(bool facingLeft, bool clipNativeFacingLeft) {
    const auto stage = driver_.lock();
    if (stage && ownsStage(*stage) && stage->phase() != Phase::idle) {
        // The change belongs to the conductor's own clip.
        if (activeStep_ && activeStep_->isCallerPlanned) {
            // For ordinary steps the facing was set from the spec's mirror flag, so the change is
            // ignored; only caller-planned steps pass it on.
            if (const auto conductor = conductor_.lock()) conductor->noteFacingChange(facingLeft);
        }
        return;
    }
    hubMirror_.noteFacingChange(facingLeft, clipNativeFacingLeft);
}

// Brings the conductor in line with the posture the world shows. A plan of the conductor's that is
// still running wins, and nothing is changed.
void MacMotionStageAdapter::syncLegacyStage(const MacLegacyStageState& world) {
    const auto conductor = conductor_.lock();
    if (!conductor) return;
    auto stage = driver_.lock();
    if (ownedToken_ && (!stage || !stage->isOwnedByConductor(*ownedToken_) || stage->phase() == Phase::idle)) {
        reconcileOwnership(std::nullopt);
    }
    // Checked anew, as reconcileOwnership may have let the conductor start another step.
    stage = driver_.lock();
    if (ownedToken_ && stage && stage->isOwnedByConductor(*ownedToken_) && stage->phase() != Phase::idle) return;

    // An explicit pose comes first. The world's hub is used only when the stage is idle and shows
    // no video; otherwise the mirror's own record of the outside clip stands.
    if (world.explicitPose) {
        hubMirror_.recordLegacyPlay(world.explicitPose->hub, world.explicitPose->facingLeft);
    } else if (stage && stage->phase() == Phase::idle && !stage->isVideoVisible()) {
        hubMirror_.recordLegacyPlay(world.hub, world.facingLeft);
    }
    // Skips the preempt when hub, facing and held state already agree, so repeated syncs do not
    // interrupt the conductor.
    if (!hubMirror_.hasExternalDivergence() && hubMirror_.currentHub() == conductor->currentHub() &&
        hubMirror_.recordedFacingLeft() == conductor->facingLeft() &&
        world.held == (conductor->phase() == MotionConductorPhase::physicalHold)) {
        return;
    }
    // Up for the whole preempt, so that a stop() coming from the conductor does not take the stage
    // away from the outside clip.
    suppressStageStopDuringSync_ = true;
    conductor->preempt({.hub = hubMirror_.currentHub(),
                        .facingLeft = hubMirror_.recordedFacingLeft(),
                        .isAirborne = hubMirror_.currentHub() == MotionHub::fallAir,
                        .holdsStage = world.held,
                        .reason = "syncLegacyStage"});
    hubMirror_.adoptConductorState(conductor->currentHub(), conductor->facingLeft());
    suppressStageStopDuringSync_ = false;
}

// MARK: - Conversions

MacConductorPlanKind MacMotionStageAdapter::planKind(const MotionClipStep& step) {
    // The order of the tests matters. A physical step stays locomotion even when it ends in curl,
    // and the listed transitions must be caught as doze before the general transition rule would
    // make them wake.
    if (step.kind == MotionClipStep::Kind::physical) return MacConductorPlanKind::locomotion;
    if (step.toHub == MotionHub::curl) return MacConductorPlanKind::doze;
    if (step.clipID == "idle.curl" || step.clipID == "tr.sitToLoaf" || step.clipID == "tr.loafToCurl") {
        return MacConductorPlanKind::doze;
    }
    if (step.kind == MotionClipStep::Kind::transition) return MacConductorPlanKind::wake;
    return MacConductorPlanKind::ambient;
}

// Resolves frames and rate by case: loops have no end frame, non-transitions run from frame 0,
// certain transitions play whole, and the rest are cut to the clip's active range. An unknown clip
// ID gives no spec.
std::optional<MacConductorStepSpec> MacMotionStageAdapter::stepSpec(const MotionClipStep& step,
                                                                    const Diz77ClipCatalog& catalog) {
    const auto& clips = catalog.manifest.clipsByID;
    const auto found = clips.find(step.clipID);
    if (found == clips.end()) return std::nullopt;
    const Diz77ClipInfo& clip = found->second;
    const int frames = frameNumber(clip.frames);
    const bool isTransition = step.kind == MotionClipStep::Kind::transition;
    const auto clipRate = [&] { return V5MotionCatalog::targetRate(clip.id, clip.targetRate, step.rate); };

    int start = 0;
    std::optional<int> end;
    double rate = clampedClipRate(step.rate);
    if (step.loops) {
        if (isTransition) rate = clipRate();
    } else if (!isTransition) {
        // The settled exit is the last frame shown, while the end frame is exclusive: exit 23 of
        // 48 frames gives end 24. An exit outside the clip leaves the end open.
        if (step.settledExit && *step.settledExit >= 0 && *step.settledExit < frames) end = *step.settledExit + 1;
    } else if (!step.settledExit && MacConductorStepSpec::wholeClipTransitionIDs().contains(clip.id)) {
        rate = clipRate();
    } else {
        start = clip.activeStart ? frameNumber(*clip.activeStart) : 0;
        const int last = clip.activeEnd ? frameNumber(*clip.activeEnd) : std::max(frames - 1, 0);
        // Makes the inclusive last frame exclusive and keeps it within the clip: last frame 40
        // gives 41 in a 48-frame clip but 40 in a 40-frame one. The largest int is not raised, as
        // that would overflow.
        const int limit = std::min(last == std::numeric_limits<int>::max() ? last : last + 1, frames);
        if (step.settledExit && start <= *step.settledExit && *step.settledExit < frames) {
            end = *step.settledExit + 1;
        } else {
            // A clip without an exit list stays distinct from one whose list is empty.
            std::optional<std::vector<int>> exits;
            if (clip.exits) {
                exits.emplace();
                for (std::int64_t exit : *clip.exits) exits->push_back(frameNumber(exit));
            }
            end = V5MotionCatalog::settledEndFrame(clip.id, limit, exits);
        }
        // Guarantees at least one frame: start 10 with end 8 becomes end 11. The test prevents
        // start + 1 from overflowing.
        if (start < std::numeric_limits<int>::max()) end = std::max(*end, start + 1);
        rate = clipRate();
    }

    // The underlay follows the hub the step leaves, the doze and sit flags the hub it reaches. A
    // step from curl to sit gets the dozing underlay, does not hold dozing and ends in sit.
    return MacConductorStepSpec{
        .clipID = clip.id,
        .startFrame = start,
        .endFrame = end,
        .loops = step.loops,
        .rate = static_cast<float>(rate),
        .mirror = step.mirror,
        .kind = planKind(step),
        .underlay = step.fromHub == MotionHub::curl ? MacConductorUnderlay::dozing : MacConductorUnderlay::idle,
        .holdDozing = step.toHub == MotionHub::curl,
        .endsInSit = step.toHub == MotionHub::sit,
        .holdsLastFrame = !step.loops,
    };
}

std::optional<MotionAction> MacMotionStageAdapter::settleStep(const Diz77ClipInfo& clip,
                                                              const ClipIDSet& availableClipIDs,
                                                              const V5PendingReviewSwitch& pendingReview) {
    // A clip without a target rate settles at 1.0, subject to the same clamp as other rates.
    if (!clip.isV5 || !V5MotionCatalog::isClipUsable(clip.id, availableClipIDs, pendingReview)) return std::nullopt;
    // The rate travels at the 32-bit precision the stage plays with.
    const float rate = static_cast<float>(clampedClipRate(clip.targetRate.value_or(1.0)));
    return MotionAction({
        .id = "settle." + clip.id,
        .clipID = clip.id,
        .startHub = MotionHub::sit,
        .endHub = MotionHub::sit,
        .facingLeft = std::nullopt,
        .mirror = false,
        .loops = false,
        .rate = static_cast<double>(rate),
        .isAirborne = false,
        .maxWaitSeconds = std::nullopt,
        .boundedDefaultWait = false,
    });
}

bool MacMotionStageAdapter::allClipsAllowed(std::span<const std::string> clipIDs, const ClipIDSet& availableClipIDs,
                                            const V5PendingReviewSwitch& pendingReview) {
    // One unusable clip rejects the whole list; an empty list is accepted.
    return std::all_of(clipIDs.begin(), clipIDs.end(), [&](const std::string& id) {
        return V5MotionCatalog::isClipUsable(id, availableClipIDs, pendingReview);
    });
}

}  // namespace nappaw
