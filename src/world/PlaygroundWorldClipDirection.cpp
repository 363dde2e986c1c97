// What the pet shows on its own between behaviours: state clips on director changes, the
// return to sitting, micro-idles and idle clips, plan ends, activity changes and skin changes.
#include <cmath>

#include <algorithm>
#include "base/RandomSource.hpp"
#include "characters/CharacterDirector.hpp"
#include "characters/PetMarkLog.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "motion/MotionConductor.hpp"
#include "motion/V5MotionCatalog.hpp"
#include "motion/stage/PlaygroundMotionConductorBox.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/clips/FlowClips.hpp"
#include "world/locomotion/Leaps.hpp"
#include "world/locomotion/Settling.hpp"
#include "world/locomotion/Walks.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/typing/TypingCompanion.hpp"
#include "world/props/Props.hpp"

namespace nappaw {

using K = PlaygroundActivity::Kind;
using PlanKind = Diz77ClipPlan::Kind;
using Phase = Diz77ClipStage::Phase;
using P = SeamlessInterruptPriority;

namespace {
// A head pat counts for the next happy clip this long.
constexpr double kHeadPatWindowSeconds = 1.0;
// Quiet time after an activity change before a micro-idle or an idle clip.
constexpr double kMicroIdleQuietSeconds = 2.0;
constexpr double kIdleClipQuietSeconds = 3.0;
// How often waitForStageIdle looks at the stage.
constexpr double kStageIdlePollSeconds = 0.05;
}  // namespace

Diz77ClipRoster PlaygroundWorld::currentRoster() const {
    return clipStage_->catalog()->currentRoster(services_.params, services_.fallbackNotes, services_.pendingReview);
}

// Sets the next idle clip 20 to 40 seconds from now. A new call replaces the earlier time, so a
// clip that ends also postpones the next idle clip.
void PlaygroundWorld::scheduleNextIdleClip() { nextIdleClipAt_ = now() + services_.random.uniform(20, 40); }

// Reversed bounds are swapped rather than rejected: a minimum of 12 and a maximum of 5 draw from 5
// to 12 seconds.
void PlaygroundWorld::scheduleNextMicroIdle() {
    double lo = services_.params.value("idleMicroMinSeconds");
    double hi = services_.params.value("idleMicroMaxSeconds");
    if (hi < lo) std::swap(lo, hi);
    nextMicroIdleAt_ = now() + services_.random.uniform(lo, hi);
}

// For happy, 0 means a head pat within the last second and 1 means none. The pat is used up by the
// call, so a second request gets 1; call this once for a clip choice. Other states get a random
// number below 1024.
std::int64_t PlaygroundWorld::rosterVariant(CharacterState state) {
    if (state == CharacterState::happy) {
        const bool patted = lastHeadPatAt_ && now() - *lastHeadPatAt_ <= kHeadPatWindowSeconds;
        lastHeadPatAt_.reset();
        return patted ? 0 : 1;
    }
    return static_cast<std::int64_t>(services_.random.nextBelow(1024));
}

// Shared gate for state clips, idle clips and the clip that follows a sitting hold.
// updateMicroIdle has its own list because it also accepts a pet resting in a prop visit.
bool PlaygroundWorld::canPlayIdleMicroAct() const {
    return canPlayCatalogClips() && isPetHere() && !isPlaygroundHidden() && isScreenAvailable() &&
           !isWaitingIncomingBeat_.value() && isPerchedAtRest() && !locomotion_.minimizePauseActive &&
           !flowClipsFamily_->liveFlowClipID() && !isPetPointerDown_ && !isWandActive() &&
           !tutorial_->isShowingWandTutorial().value();
}

// A running move leg or leap counts as movement whatever the activity says. Otherwise the activity
// decides, and the clip code here leaves a busy pet's locomotion hold alone.
bool PlaygroundWorld::isBusyMoving() const {
    if (locomotion_.moveLeg || locomotion_.leap) return true;
    // There is no default label, so a compiler with switch warnings on can point out a new kind
    // that is not listed. Until it is listed, such a kind counts as not moving.
    switch (activity_.value().kind) {
        case K::arrivingClimb:
        case K::departingHopDown:
        case K::departingRunOff:
        case K::jumpingToWindow:
        case K::windowStrolling:
        case K::desktopIconStroll:
        case K::wandPouncePrep:
        case K::wandChasing:
        case K::returningToTree:
        case K::sedentaryStretchPrep:
        case K::hopping:
        case K::typingCompanion:
        case K::iconPush:
        case K::dockPatrol:
        case K::uiStepping: return true;
        case K::propVisit:
            // A prop visit is still only in the resting phase; without a session it counts as
            // moving.
            return !(propsFamily_->propVisitSession() &&
                     propsFamily_->propVisitSession()->phase == PlaygroundPropVisitSession::Phase::resting);
        case K::arrivingPawLand:
        case K::returnFailedClimb:
        case K::perchedTop:
        case K::perchedMid:
        case K::scratchingPost:
        case K::windowPerched:
        case K::windowPawingEdge:
        case K::windowHanging:
        case K::windowClimbingUp:
        case K::scruffHeld:
        case K::falling:
        case K::waitingForLift:
        case K::cursorPlay:
        case K::groundPaused:
        case K::progressWatch:
        case K::webPlay: return false;
    }
    return false;
}

// True when the stage holds the last pose of a plan that leaves the pet standing with nothing to
// keep it there. updateIdleClipDirector uses this to time the return to sitting.
bool PlaygroundWorld::isHoldingStandPose() const {
    const auto& plan = clipStage_->activePlan();
    if (clipStage_->phase().value() != Phase::holding || !plan) return false;
    switch (plan->kind) {
        case PlanKind::doze:
        case PlanKind::x2Stretch: return false;
        case PlanKind::locomotion:
            // During a ground walk the pose counts only once the walk itself is holding, so a walk
            // in progress is not cut short.
            return !locomotion_.groundWalk || locomotion_.groundWalk->phase == PlaygroundGroundWalk::Phase::holding;
        case PlanKind::ambient:
        case PlanKind::wake:
        case PlanKind::mood:
        case PlanKind::x2Walk:
        case PlanKind::typing:
            if (plan->endsInSit) return false;
            // A pose held for the state the director is still in stays. A mood plan held for happy
            // counts as standing once the director is back at idle, and so does a plan with no
            // hold state.
            return !plan->holdState || director_->state().value() != *plan->holdState;
    }
    return false;
}

// Keeps, in their order, the plans whose clips exist in the catalog and whose looping steps can
// loop. The result can be empty, so callers must check before drawing from it.
std::vector<Diz77ClipPlan> PlaygroundWorld::filteredPool(const std::vector<Diz77ClipPlan>& pool) const {
    const auto& catalog = *clipStage_->catalog();
    std::vector<Diz77ClipPlan> kept;
    for (const auto& plan : pool) {
        bool ok = true;
        for (const auto& step : plan.steps) {
            const auto* clip = catalog.clip(step.clip);
            if (!clip) {
                ok = false;
                break;
            }
            // A step that plays once needs nothing beyond an existing clip.
            if (!step.loops) continue;
            const bool loopRange = clip->loopStart && clip->loopEnd;
            // Typing plans need a loop range. Other plans accept a loop clip of more than one
            // frame, or a loop range that has dx data; standidle passes with a loop range alone.
            const bool playable = plan.kind == PlanKind::typing
                                      ? loopRange
                                      : (clip->isLoopClip && clip->frames > 1) ||
                                            (loopRange && (!clip->dx.empty() || clip->id == "standidle"));
            if (!playable) {
                ok = false;
                break;
            }
        }
        if (ok) kept.push_back(plan);
    }
    return kept;
}

// Reacts to a new director state in one of two ways: a held plan is kept or left, and otherwise a
// resting pet may get a clip for the state. Other clips in progress run on, and clipPlanDidEnd
// compares the state when they finish.
void PlaygroundWorld::directorStateDidChange() {
    conductorBox();
    const CharacterState next = director_->state().value();
    const CharacterState old = lastClipDirectorState_;
    // Stored before any clip is started, so a nested call for the same state returns at the check
    // below.
    lastClipDirectorState_ = next;
    if (next == old) return;
    // Read only for the log line. The pat is not cleared here, because rosterVariant still needs
    // it to choose the happy clip.
    const bool patted = lastHeadPatAt_ && now() - *lastHeadPatAt_ <= kHeadPatWindowSeconds;
    eventLog_->append("导演 " + std::string(rawValue(old)) + " → " + std::string(rawValue(next)) + "（活动 " +
                      std::string(caseName(activity_.value().kind)) + "，摸头 " + (patted ? "true" : "false") + "）");
    const auto& plan = clipStage_->activePlan();
    if (clipStage_->phase().value() == Phase::holding && plan) {
        if (plan->kind == PlanKind::locomotion) {
            // While a walk, leap, sit-down, fall hold or minimize pause is under way, the held
            // locomotion pose belongs to it and is not touched.
            if (!locomotion_.groundWalk && !locomotion_.leap && !locomotion_.isSettlingSitDown &&
                !fall_.fallHoldActive && !locomotion_.minimizePauseActive && !isBusyMoving()) {
                // A plan that ended sitting needs only its playback reset. One that ended standing
                // gets the sit-down clip, or a plain stop when clips or motion are not allowed.
                if (plan->endsInSit) {
                    clipStage_->resetPlayback(false);
                } else if (canPlayCatalogClips() && !isReduceMotion()) {
                    walks_->playSitDown(facingLeft_.value());
                } else {
                    clipStage_->stop();
                }
            }
        } else if (!((plan->holdState && *plan->holdState == next) || plan->kind == PlanKind::x2Stretch)) {
            leaveHeldPlan(plan->kind, plan->endsInSit, next);
        }
    } else if (canPlayIdleMicroAct()) {
        const Phase phase = clipStage_->phase().value();
        // Only an idle stage or an ambient clip gives way to a state clip, so a mood or typing
        // clip in play is not interrupted here. playSleepCurl comes last in the test below because
        // it starts the curl: it runs only if the earlier conditions hold.
        const bool idleOrAmbient =
            phase == Phase::idle || (plan && plan->kind == PlanKind::ambient &&
                                     (phase == Phase::playing || phase == Phase::preparing));
        // A typing sleep's wake plays its own clips. A dozing pet curls up through the
        // conductor; without the curl clips the state's own clip shows the doze.
        if (!typing_->isTypingSleepWaking() && idleOrAmbient &&
            !(next == CharacterState::dozing && settling_->playSleepCurl())) {
            const auto roster = currentRoster();
            if (roster.forState) {
                // The roster may have no function for states or no plan for this one; then the
                // stage goes on as it was.
                if (auto statePlan = roster.forState(next, rosterVariant(next))) {
                    interruptWithClipPlan(statePlan->kind, statePlan->steps,
                                          {statePlan->underlay, statePlan->holdState, statePlan->endsInSit,
                                           statePlan->holdsLastFrame},
                                          next == CharacterState::dozing ? P::system : P::user);
                }
            }
        }
    }
    syncHubMirrorToWorld();
}

// Runs repeatedly with the current uptime and sits the pet down after it has stood long enough.
// Losing eligibility or the standing pose clears the start time, so the wait begins again from
// zero.
void PlaygroundWorld::updateIdleClipDirector(double uptime) {
    const K kind = activity_.value().kind;
    const bool eligible = isPetHere() && !isPlaygroundHidden() && isPresenceSettledHere() && isScreenAvailable() &&
                          !isPetPointerDown_ && !isWandActive() && !locomotion_.isSettlingSitDown &&
                          !fall_.fallHoldActive && !locomotion_.minimizePauseActive && !locomotion_.leap &&
                          kind != K::scruffHeld && kind != K::falling && kind != K::windowHanging &&
                          kind != K::windowPawingEdge && kind != K::typingCompanion &&
                          director_->state().value() != CharacterState::dozing && !isBusyMoving();
    if (!eligible) {
        sideFacingHoldSince_.reset();
        return;
    }
    const bool walkHolding =
        locomotion_.groundWalk && locomotion_.groundWalk->phase == PlaygroundGroundWalk::Phase::holding;
    bool pokeReturn = false;
    bool standing = isHoldingStandPose() || walkHolding;
    // The cat skin can also show the poke state without a video. That counts as standing too, but
    // is ended through the director rather than with a sit-down clip.
    if (!standing && clipSkinID() == Diz77ClipCatalog::kCatSkinID && !clipStage_->isVideoVisible().value() &&
        displayedCharacterState() == CharacterState::poke) {
        standing = true;
        pokeReturn = true;
    }
    if (!standing) {
        sideFacingHoldSince_.reset();
        return;
    }
    if (!sideFacingHoldSince_) {
        // The first standing tick only records the time, so the return needs at least one more
        // call, even with a threshold of zero.
        sideFacingHoldSince_ = uptime;
        return;
    }
    const double threshold = services_.params.value("idleSitReturnSeconds");
    if (locomotion_.leap || locomotion_.moveLeg) return;
    const double elapsed = uptime - *sideFacingHoldSince_;
    // With a threshold of 4 and a start at 100, a tick at 103.9 waits and one at 104 goes on. A
    // negative threshold works like zero.
    if (threshold < 0 ? elapsed < 0 : elapsed < threshold) return;
    sideFacingHoldSince_.reset();
    // The direction must be read before the walk is reset below, since a held walk carries its
    // own.
    const bool facing = locomotion_.groundWalk ? locomotion_.groundWalk->leftward : facingLeft_.value();
    if (walkHolding) locomotion_.groundWalk.reset();
    if (pokeReturn) {
        // The poke ends by waking the presence and sending a reset; no clip is started in this
        // branch.
        director_->setPresence(PelkoPresence::awake);
        director_->send(CharacterEvent::simple(CharacterEvent::Kind::reset));
        return;
    }
    if (canPlayCatalogClips() && !isReduceMotion()) {
        walks_->playSitDown(facing);
    } else {
        clipStage_->stop();
    }
}

// Plays a small clip when one is due and the pet rests at idle, away from typing. While a
// condition fails, a time that comes due is moved ahead, so the pet does not play one the moment
// it is free again.
void PlaygroundWorld::updateMicroIdle() {
    const bool eligible = clipStage_->phase().value() == Phase::idle &&
                          director_->state().value() == CharacterState::idle && canPlayCatalogClips() &&
                          isPetHere() && !isPlaygroundHidden() && isScreenAvailable() &&
                          !isWaitingIncomingBeat_.value() && !locomotion_.minimizePauseActive &&
                          !flowClipsFamily_->liveFlowClipID() && !isPetPointerDown_ && !isWandActive() &&
                          !tutorial_->isShowingWandTutorial().value() && !settleSquash_.value() && !crouchPrep_.value() &&
                          !isFeedingSnack_.value() && (isPerchedAtRest() || isRestingInPropVisit());
    const double t = now();
    // Away from the keys and past the quiet time after a session.
    const MacTypingPhase typing = typing_->typingCompanion().phase();
    const bool typingAway = typing == MacTypingPhase::off || typing == MacTypingPhase::switching ||
                            typing == MacTypingPhase::leaving || typing == MacTypingPhase::cooldown;
    const double quietUntil = typing_->typingCompanion().typingQuietUntil();
    // A value that is not finite means no quiet time; without this test an infinite one would
    // block micro-idles for good.
    const bool typingQuiet = std::isfinite(quietUntil) && t < quietUntil;
    if (eligible && typingAway && !typingQuiet) {
        // Both waits must be over: if the clip is due at 50 but the activity changed at 49, it
        // plays on the first tick at 51 or later.
        if (t >= nextMicroIdleAt_ && t - lastActivityChangeAt_ >= kMicroIdleQuietSeconds) {
            // The next time is set before the pool is looked at, so an empty pool is tried again
            // after a full interval and not on the next tick.
            scheduleNextMicroIdle();
            const auto pool = filteredPool(currentRoster().microIdlePool);
            if (!pool.empty()) {
                const auto& plan = pool[services_.random.nextBelow(pool.size())];
                startClipPlan(plan.kind, plan.steps, {plan.underlay, plan.holdState, plan.endsInSit, plan.holdsLastFrame});
            }
        }
        return;
    }
    if (t >= nextMicroIdleAt_) scheduleNextMicroIdle();
}

// The longer counterpart of updateMicroIdle, drawing from the ambient pool. A due time is not
// moved while the conditions fail, so an overdue clip can play as soon as they hold and the quiet
// time has passed.
void PlaygroundWorld::updateIdleClip() {
    if (clipStage_->phase().value() != Phase::idle || director_->state().value() != CharacterState::idle ||
        !canPlayIdleMicroAct() || settleSquash_.value() || crouchPrep_.value() || isFeedingSnack_.value()) {
        return;
    }
    const double t = now();
    if (t < nextIdleClipAt_ || t - lastActivityChangeAt_ < kIdleClipQuietSeconds) return;
    scheduleNextIdleClip();
    const auto pool = filteredPool(currentRoster().ambientPool);
    if (pool.empty()) return;
    const auto& plan = pool[services_.random.nextBelow(pool.size())];
    startClipPlan(plan.kind, plan.steps, {plan.underlay, plan.holdState, plan.endsInSit, plan.holdsLastFrame});
}

// Decides what happens to the pose a finished plan leaves. Typing gets the first say and can end
// the handling, in which case the idle clip time is not moved here. Past that, only a stage in the
// holding phase needs more work, and a stretch keeps its hold.
void PlaygroundWorld::clipPlanDidEnd(PlanKind kind, std::optional<CharacterState> holdState, bool endsInSit) {
    // The typing companion's ends: a sleep-stay stir, the wake into typing, a typing segment.
    if (typing_->typingPlanDidEnd(kind)) return;
    scheduleNextIdleClip();
    if (clipStage_->phase().value() != Phase::holding || kind == PlanKind::x2Stretch) return;
    if (kind == PlanKind::locomotion) {
        // A walk, leap, sit-down, fall or pause still in progress decides about the pose itself,
        // so the end of one of its clips must not make the pet sit.
        if (locomotion_.groundWalk || locomotion_.leap || locomotion_.isSettlingSitDown || fall_.fallHoldActive ||
            locomotion_.minimizePauseActive || isBusyMoving()) {
            return;
        }
        // A standing end leads into the sit-down clip, whose own end comes back here with the sit
        // flag set and releases the hold.
        if (!endsInSit) {
            if (canPlayCatalogClips() && !isReduceMotion()) {
                walks_->playSitDown(facingLeft_.value());
            } else {
                clipStage_->stop();
            }
        } else if (clipStage_->phase().value() == Phase::holding) {
            clipStage_->releaseHold();
        }
        return;
    }
    const CharacterState state = director_->state().value();
    // The director may have moved on while the clip played, or the plan had no state to hold for.
    // Either way the pose has no reason to stay.
    if (!holdState || state != *holdState) {
        leaveHeldPlan(kind, endsInSit, state);
        return;
    }
    // A standing pose held for idle stays on the stage; directorStateDidChange leaves it when the
    // state changes. Other matching holds are released below.
    if (*holdState == CharacterState::idle && !endsInSit) return;
    if (clipStage_->phase().value() == Phase::holding) clipStage_->releaseHold();
}

// Takes the pet out of a held pose in one of three ways: a doze is woken, a sitting pose passes to
// a clip for the given state or is released, and a standing pose is stopped with a settle squash.
void PlaygroundWorld::leaveHeldPlan(PlanKind kind, bool endsInSit, CharacterState state) {
    if (kind == PlanKind::doze) {
        // A hidden playground gets no wake clip; the doze is simply stopped.
        if (isPlaygroundHidden()) {
            clipStage_->stop();
            return;
        }
        // The conductor wakes the pet to sitting; without its clips the roster's wake plan does.
        switch (settling_->requestWakeToSit()) {
            // Started leaves the rest to the conductor. Only the unavailable result goes on to the
            // roster's wake plan; a wake that did not start just stops the stage.
            case SettleStepResult::started: return;
            case SettleStepResult::notStarted: clipStage_->stop(); return;
            case SettleStepResult::unavailable: break;
        }
        const auto roster = currentRoster();
        // A missing wake plan or one that fails to start ends in a stop, so the pet is not left in
        // the doze pose.
        if (!roster.wake || !startClipPlan(roster.wake->kind, roster.wake->steps,
                                           {roster.wake->underlay, roster.wake->holdState, roster.wake->endsInSit,
                                            roster.wake->holdsLastFrame})) {
            clipStage_->stop();
        }
        return;
    }
    if (endsInSit) {
        // A clip that starts takes over from the held pose. If the pet may not play, the roster
        // has no plan or the start fails, control falls through to the release below.
        if (canPlayIdleMicroAct()) {
            const auto roster = currentRoster();
            if (roster.forState) {
                if (auto plan = roster.forState(state, rosterVariant(state))) {
                    if (startClipPlan(plan->kind, plan->steps,
                                      {plan->underlay, plan->holdState, plan->endsInSit, plan->holdsLastFrame})) {
                        return;
                    }
                }
            }
        }
        if (clipStage_->phase().value() == Phase::holding) clipStage_->releaseHold();
        scheduleNextIdleClip();
        return;
    }
    clipStage_->stop();
    pulseSettleSquash();
    scheduleNextIdleClip();
}

// Fits the clips to a new activity. Being held or falling puts the conductor into its physical
// hold; other activities release it and stop a running plan that does not suit them.
void PlaygroundWorld::activityDidChangeForClips(const Activity& old) {
    auto& box = conductorBox();
    // The quiet times of updateMicroIdle and updateIdleClip are counted from this moment.
    lastActivityChangeAt_ = now();
    const K kind = activity_.value().kind;
    if (kind == K::scruffHeld || kind == K::falling) {
        locomotion_.isSettlingSitDown = false;
        leaps_->snapToGuidedHandoff();
        enterConductorPhysicalHold();
    } else {
        releaseConductorPhysicalHold();
        const auto& plan = clipStage_->activePlan();
        // The settling flag must not outlive its clip: with nothing playing or preparing it would
        // keep blocking the sit return and the locomotion ends.
        if (locomotion_.isSettlingSitDown && !(plan && clipStage_->isPlayingOrPreparing())) {
            locomotion_.isSettlingSitDown = false;
        }
        // A plan about to be replaced by a pending interrupt, or one that is sitting the pet down,
        // is left to finish.
        const bool planStays = !plan || clipStage_->pendingInterrupt() || locomotion_.isSettlingSitDown;
        if (!planStays) {
            // The new activity must allow the plan's kind. Even then a mood, ambient, typing, wake
            // or doze plan is stopped while it plays and survives only as a held pose; stretch,
            // walk and locomotion plans may play on.
            const bool keep = mayPlayClipKind(plan->kind) &&
                              (plan->kind == PlanKind::x2Stretch || plan->kind == PlanKind::x2Walk ||
                               plan->kind == PlanKind::locomotion || !clipStage_->isPlayingOrPreparing());
            if (!keep) {
                // The guided handoff is snapped before the stop, while the plan is still on the
                // stage.
                leaps_->snapToGuidedHandoff();
                clipStage_->stop();
            }
        }
        // A fall that ends (after its landing clip, or at once without one) hands the
        // conductor the ground and then what waited for it; after the check above, so the
        // request's first clip is not taken for a leftover of the fall.
        if (old.kind == K::falling) box.landed();
        // With a clip change or a sit-down still under way, the hub mirror is not synced at this
        // point.
        if (plan && (clipStage_->pendingInterrupt() || locomotion_.isSettlingSitDown)) return;
    }
    syncHubMirrorToWorld();
}

// Does nothing when the skin already matches. Without a catalog source, or when it returns none
// for the skin, the old catalog stays in use.
void PlaygroundWorld::syncClipCatalogWithSkin() {
    const std::string skin = clipSkinID();
    if (clipStage_->catalog()->skinID == skin || !services_.catalogForSkin) return;
    auto catalog = services_.catalogForSkin(skin);
    if (!catalog) return;
    // The stage gets the new catalog first. The motion profile, walk gait and hit geometry belong
    // to the old skin and are renewed next, and the conductor is resynced last, when these are in
    // place.
    clipStage_->switchCatalog(std::move(catalog));
    cachedPetProfile_ = PetMotionProfile(skin);
    walks_->forgetWalkGait();
    markHitGeometryDirty();
    resyncConductorAfterCatalogChange();
}

// The settling flag is cleared before clipPlanDidEnd, which returns early for locomotion while it
// is set. In the other order the sit-down's final pose would not be released there.
void PlaygroundWorld::stagePlanEnded(const Diz77ClipPlan& plan) {
    if (plan.kind == PlanKind::locomotion && locomotion_.isSettlingSitDown) locomotion_.isSettlingSitDown = false;
    clipPlanDidEnd(plan.kind, plan.holdState, plan.endsInSit);
    updateContactShadow();
}

// Ends of plans that the conductor plays skip clipPlanDidEnd. While the conductor still has work,
// only the shadow is updated.
void PlaygroundWorld::conductorOwnedPlanEnded(const Diz77ClipPlan& plan) {
    updateContactShadow();
    if (conductor().phase() != MotionConductorPhase::idle) return;
    scheduleNextIdleClip();
    // The director may have left dozing while the pet was still curling up. The curl then ends in
    // a doze hold that no longer fits, so the pet is woken straight away.
    if (clipStage_->phase().value() == Phase::holding && plan.kind == PlanKind::doze &&
        plan.holdState == CharacterState::dozing && conductor().currentHub() == MotionHub::curl &&
        director_->state().value() != CharacterState::dozing) {
        leaveHeldPlan(plan.kind, plan.endsInSit, director_->state().value());
    }
}

// Calls done when the stage stops playing or preparing, or when the time runs out; done is not
// told which. The first check runs inside this call, so done may run before it returns. A negative
// limit counts as zero.
void PlaygroundWorld::waitForStageIdle(double maxSeconds, std::function<void()> done) {
    // Measured on the uptime clock, so a wall-clock change neither cuts nor stretches the wait.
    const double deadline = now() + std::max(maxSeconds, 0.0);
    auto check = std::make_shared<std::function<void()>>();
    // The waiting closure does not keep the world alive. If the world is gone at a later check,
    // the wait ends without calling done.
    std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
    *check = [weak, deadline, done = std::move(done), check = std::weak_ptr(check)]() mutable {
        auto self = weak.lock();
        if (!self) return;
        if (!self->clipStage_->isPlayingOrPreparing() || self->now() >= deadline) {
            if (done) done();
            return;
        }
        // The closure holds itself only weakly, since a strong reference would be a cycle that is
        // never freed. The local pointer keeps it alive for the first check, and the timer's copy
        // does so afterwards.
        if (auto again = check.lock()) {
            self->stageIdleWaits_.push_back(
                self->services_.runLoop.schedule(kStageIdlePollSeconds, [again] { (*again)(); }));
        }
    };
    (*check)();
    // The closure keeps itself alive through the timers it schedules.
    stageIdleWaits_.erase(std::remove_if(stageIdleWaits_.begin(), stageIdleWaits_.end(),
                                         [](const TimerHandle& h) { return !h.active(); }),
                          stageIdleWaits_.end());
}

}  // namespace nappaw
