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
#include "world/WorldHub.hpp"
#include "world/shadow/ContactShadow.hpp"
#include "world/clips/ClipDirection.hpp"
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
using SettleStepResult = PlaygroundSettleStepResult;

namespace {
// A head pat counts for the next happy clip this long.
constexpr double kHeadPatWindowSeconds = 1.0;
// Quiet time after an activity change before a micro-idle or an idle clip.
constexpr double kMicroIdleQuietSeconds = 2.0;
// One second longer than the micro-idle's quiet time, so between 2 and 3 seconds after a change a
// micro-idle can start but an idle clip cannot.
constexpr double kIdleClipQuietSeconds = 3.0;
// How often waitForStageIdle looks at the stage.
constexpr double kStageIdlePollSeconds = 0.05;
// Uniform between two tuning values given either way round.
double drawBetween(RandomSource& random, double a, double b) {
    if (b < a) std::swap(a, b);
    return random.uniform(a, b);
}
}  // namespace

// Both first times are drawn from the present, so neither kind of clip is due as soon as the world
// is built.
ClipDirection::ClipDirection(WorldHub& hub) : hub_(hub) {
    const double t = hub_.now();
    const auto& services = hub_.services();
    nextIdleClipAt_ = t + drawBetween(services.random, 20, 40);
    nextMicroIdleAt_ = t + drawBetween(services.random, services.params.value("idleMicroMinSeconds"),
                                       services.params.value("idleMicroMaxSeconds"));
}

ClipDirection::~ClipDirection() = default;

// The stamp serves one happy clip: rosterVariant clears it when it reads it.
void ClipDirection::noteHeadPat() { lastHeadPatAt_ = hub_.now(); }

void ClipDirection::forgetHeadPat() { lastHeadPatAt_.reset(); }

// The roster is asked for anew on each call, with the present tuning, fallback notes and pending
// review, so callers fetch it when they need it and do not keep it.
Diz77ClipRoster ClipDirection::currentRoster() const {
    const auto& services = hub_.services();
    return hub_.clipStage().catalog()->currentRoster(services.params, services.fallbackNotes, services.pendingReview);
}

void ClipDirection::scheduleNextIdleClip() { nextIdleClipAt_ = hub_.now() + hub_.services().random.uniform(20, 40); }

void ClipDirection::scheduleNextMicroIdle() {
    const auto& services = hub_.services();
    double lo = services.params.value("idleMicroMinSeconds");
    double hi = services.params.value("idleMicroMaxSeconds");
    // The two tuning values may be given in either order.
    if (hi < lo) std::swap(lo, hi);
    nextMicroIdleAt_ = hub_.now() + services.random.uniform(lo, hi);
}

// For happy, variant 0 means a recent head pat and 1 means none, and asking uses the pat up. A pat
// at 10.0 gives 0 at 10.8, and a second happy at 10.9 gives 1. Call it once for each plan wanted,
// not to look ahead. Other states get a random number below 1024.
std::int64_t ClipDirection::rosterVariant(CharacterState state) {
    if (state == CharacterState::happy) {
        const bool patted = lastHeadPatAt_ && hub_.now() - *lastHeadPatAt_ <= kHeadPatWindowSeconds;
        lastHeadPatAt_.reset();
        return patted ? 0 : 1;
    }
    return static_cast<std::int64_t>(hub_.services().random.nextBelow(1024));
}

// Also gates the state clips in directorStateDidChange and leaveHeldPlan. It does not look at the
// stage's phase or the director's state, so callers that need the stage idle must test that
// themselves.
bool ClipDirection::canPlayIdleMicroAct() const {
    return hub_.canPlayCatalogClips() && hub_.isPetHere() && !hub_.isPlaygroundHidden() && hub_.idleMonitor().isScreenAvailable() &&
           !hub_.isWaitingIncomingBeat().value() && hub_.isPerchedAtRest() && !hub_.locomotion().minimizePauseActive &&
           !hub_.flowClipsFamily().liveFlowClipID() && !hub_.isPetPointerDown() && !hub_.isWandActive() &&
           !hub_.tutorialFamily().isShowingWandTutorial().value();
}

bool ClipDirection::isBusyMoving() const {
    const auto& locomotion = hub_.locomotion();
    // A leg or leap in progress counts as moving whatever the activity says; the activity's own
    // trait is asked afterwards.
    if (locomotion.moveLeg || locomotion.leap) return true;
    const K kind = hub_.activity().value().kind;
    const ActivityAnswer busy = activityTraits(kind).busyMoving;
    if (busy != ActivityAnswer::depends) return busy == ActivityAnswer::yes;
    switch (kind) {
        case K::propVisit:
            // A prop visit is busy until its session reaches the resting phase, and a visit
            // without a session counts as busy too.
            return !(hub_.propsFamily().propVisitSession() &&
                     hub_.propsFamily().propVisitSession()->phase == PlaygroundPropVisitSession::Phase::resting);
        default: return false;
    }
}

// Tells whether the frame held on the stage leaves the pet standing, which updateIdleClipDirector
// then turns into sitting after a wait.
bool ClipDirection::isHoldingStandPose() const {
    const auto& stage = hub_.clipStage();
    const auto& plan = stage.activePlan();
    if (stage.phase().value() != Phase::holding || !plan) return false;
    const auto& walk = hub_.locomotion().groundWalk;
    switch (plan->kind) {
        case PlanKind::doze:
        case PlanKind::x2Stretch: return false;
        // While a ground walk exists, its clip's held frame counts only once the walk itself is
        // holding; in the other phases the walk is still using it.
        case PlanKind::locomotion: return !walk || walk->phase == PlaygroundGroundWalk::Phase::holding;
        case PlanKind::ambient:
        case PlanKind::wake:
        case PlanKind::mood:
        case PlanKind::x2Walk:
        case PlanKind::typing:
            // A plan that ended sitting has nothing to return from. One held for the state the
            // director is still in is kept on purpose, so it does not count as a leftover stand.
            if (plan->endsInSit) return false;
            return !plan->holdState || hub_.director().state().value() != *plan->holdState;
    }
    return false;
}

// One unusable step drops the whole plan, since a plan is played as a sequence. The result may be
// empty, which both callers check before drawing an index.
std::vector<Diz77ClipPlan> ClipDirection::filteredPool(const std::vector<Diz77ClipPlan>& pool) const {
    const auto& catalog = *hub_.clipStage().catalog();
    std::vector<Diz77ClipPlan> kept;
    for (const auto& plan : pool) {
        bool ok = true;
        for (const auto& step : plan.steps) {
            const auto* clip = catalog.clip(step.clip);
            if (!clip) {
                ok = false;
                break;
            }
            // A step that plays once needs nothing beyond its clip being in the catalog.
            if (!step.loops) continue;
            const bool loopRange = clip->loopStart && clip->loopEnd;
            // Typing accepts a loop range alone. Other kinds need a loop clip of more than one
            // frame, or a range on a clip that has dx data or is standidle. A clip with just a
            // range and no dx, under another id, therefore passes in a typing plan and fails in an
            // ambient one.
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

// Handles two situations: a held plan that no longer suits the new state is left, and a stage that
// is idle or showing an ambient plan gets the new state's clip. Other playing plans are not
// touched; clipPlanDidEnd compares the state again when they end.
void ClipDirection::directorStateDidChange() {
    hub_.conductorBox();
    const CharacterState next = hub_.director().state().value();
    const CharacterState old = lastClipDirectorState_;
    // Stored before anything is started, so a nested call for the same state stops at the
    // comparison below.
    lastClipDirectorState_ = next;
    if (next == old) return;
    // Read for the log line alone and left in place; rosterVariant is what uses the pat up.
    const bool patted = lastHeadPatAt_ && hub_.now() - *lastHeadPatAt_ <= kHeadPatWindowSeconds;
    hub_.eventLog().append("导演 " + std::string(rawValue(old)) + " → " + std::string(rawValue(next)) + "（活动 " +
                           std::string(caseName(hub_.activity().value().kind)) + "，摸头 " + (patted ? "true" : "false") +
                           "）");
    auto& stage = hub_.clipStage();
    const auto& locomotion = hub_.locomotion();
    const auto& plan = stage.activePlan();
    if (stage.phase().value() == Phase::holding && plan) {
        if (plan->kind == PlanKind::locomotion) {
            // A walk, leap, sit-down, fall hold or minimize pause still relies on the held frame,
            // so the frame is let go only when none of them is under way.
            if (!locomotion.groundWalk && !locomotion.leap && !locomotion.isSettlingSitDown &&
                !hub_.fall().fallHoldActive && !locomotion.minimizePauseActive && !isBusyMoving()) {
                // A locomotion plan that ended sitting just has its playback reset. One that ended
                // standing sits down with a clip, or is stopped when clips cannot play or motion
                // is reduced.
                if (plan->endsInSit) {
                    stage.resetPlayback(false);
                } else if (hub_.canPlayCatalogClips() && !hub_.isReduceMotion()) {
                    hub_.walksFamily().playSitDown(hub_.facingLeft().value());
                } else {
                    stage.stop();
                }
            }
        } else if (!((plan->holdState && *plan->holdState == next) || plan->kind == PlanKind::x2Stretch)) {
            // A plan held for the very state that just arrived is kept, and so is the x2 stretch;
            // the others are left here.
            leaveHeldPlan(plan->kind, plan->endsInSit, next);
        }
    } else if (canPlayIdleMicroAct()) {
        const Phase phase = stage.phase().value();
        // An ambient plan may give way while it plays or prepares, because a change of state
        // matters more than a filler clip.
        const bool idleOrAmbient =
            phase == Phase::idle || (plan && plan->kind == PlanKind::ambient &&
                                     (phase == Phase::playing || phase == Phase::preparing));
        // A typing sleep's wake plays its own clips. A dozing pet curls up through the
        // conductor; without the curl clips the state's own clip shows the doze.
        if (!hub_.typingCompanionFamily().isTypingSleepWaking() && idleOrAmbient &&
            !(next == CharacterState::dozing && hub_.settlingFamily().playSleepCurl())) {
            const auto roster = currentRoster();
            if (roster.forState) {
                // The roster may have no plan for this state; the pet then keeps what it shows.
                if (auto statePlan = roster.forState(next, rosterVariant(next))) {
                    // An interrupt and not a plain start, since an ambient plan may still be
                    // running. Dozing goes in at system priority, the other states at user
                    // priority.
                    hub_.interruptWithClipPlan(statePlan->kind, statePlan->steps,
                                               {statePlan->underlay, statePlan->holdState, statePlan->endsInSit,
                                                statePlan->holdsLastFrame},
                                               next == CharacterState::dozing ? P::system : P::user);
                }
            }
        }
    }
    hub_.syncHubMirrorToWorld();
}

// Brings a pet left standing back to sitting. The first eligible call only notes the time, and a
// later one acts once the wait is over, so the caller has to keep ticking it.
void ClipDirection::updateIdleClipDirector(double uptime) {
    const K kind = hub_.activity().value().kind;
    auto& locomotion = hub_.locomotion();
    const bool eligible = hub_.isPetHere() && !hub_.isPlaygroundHidden() && hub_.isPresenceSettledHere() &&
                          hub_.idleMonitor().isScreenAvailable() && !hub_.isPetPointerDown() && !hub_.isWandActive() &&
                          !locomotion.isSettlingSitDown && !hub_.fall().fallHoldActive &&
                          !locomotion.minimizePauseActive && !locomotion.leap &&
                          kind != K::scruffHeld && kind != K::falling && kind != K::windowHanging &&
                          kind != K::windowPawingEdge && kind != K::typingCompanion &&
                          hub_.director().state().value() != CharacterState::dozing && !isBusyMoving();
    if (!eligible) {
        // Losing eligibility even for one tick starts the wait over.
        sideFacingHoldSince_.reset();
        return;
    }
    const bool walkHolding =
        locomotion.groundWalk && locomotion.groundWalk->phase == PlaygroundGroundWalk::Phase::holding;
    bool pokeReturn = false;
    bool standing = isHoldingStandPose() || walkHolding;
    // On the cat skin a poke picture shown without video also counts as standing. It has no held
    // plan, so it is ended through the director further down.
    if (!standing && hub_.clipSkinID() == Diz77ClipCatalog::kCatSkinID && !hub_.clipStage().isVideoVisible().value() &&
        hub_.displayedCharacterState() == CharacterState::poke) {
        standing = true;
        pokeReturn = true;
    }
    if (!standing) {
        sideFacingHoldSince_.reset();
        return;
    }
    // The hold is measured from the first tick that saw it, not from the moment the clip stopped.
    if (!sideFacingHoldSince_) {
        sideFacingHoldSince_ = uptime;
        return;
    }
    const double threshold = hub_.services().params.value("idleSitReturnSeconds");
    if (locomotion.leap || locomotion.moveLeg) return;
    const double elapsed = uptime - *sideFacingHoldSince_;
    // With a wait of 4 seconds and a hold noted at 100.0, a tick at 103.9 does nothing and one at
    // 104.0 acts. A negative setting behaves like zero and acts on the next tick.
    if (threshold < 0 ? elapsed < 0 : elapsed < threshold) return;
    sideFacingHoldSince_.reset();
    // The direction is read before the walk is dropped on the next line, because the walk carries
    // it.
    const bool facing = locomotion.groundWalk ? locomotion.groundWalk->leftward : hub_.facingLeft().value();
    if (walkHolding) locomotion.groundWalk.reset();
    if (pokeReturn) {
        // The poke pose comes from the character's state and not from a clip, so the director is
        // reset instead of a sit-down being played.
        hub_.director().setPresence(PelkoPresence::awake);
        hub_.director().send(CharacterEvent::simple(CharacterEvent::Kind::reset));
        return;
    }
    if (hub_.canPlayCatalogClips() && !hub_.isReduceMotion()) {
        hub_.walksFamily().playSitDown(facing);
    } else {
        hub_.clipStage().stop();
    }
}

// Runs on a tick. The conditions cover the stage, the director, the pointer, snacks and the typing
// companion; a pet resting in a prop visit qualifies here, although it does not for an idle clip
// unless it is also perched at rest.
void ClipDirection::updateMicroIdle() {
    const bool eligible = hub_.clipStage().phase().value() == Phase::idle &&
                          hub_.director().state().value() == CharacterState::idle && hub_.canPlayCatalogClips() &&
                          hub_.isPetHere() && !hub_.isPlaygroundHidden() && hub_.idleMonitor().isScreenAvailable() &&
                          !hub_.isWaitingIncomingBeat().value() && !hub_.locomotion().minimizePauseActive &&
                          !hub_.flowClipsFamily().liveFlowClipID() && !hub_.isPetPointerDown() &&
                          !hub_.isWandActive() && !hub_.tutorialFamily().isShowingWandTutorial().value() &&
                          !hub_.settleSquash().value() && !hub_.crouchPrep().value() &&
                          !hub_.isFeedingSnack().value() && (hub_.isPerchedAtRest() || hub_.isRestingInPropVisit());
    const double t = hub_.now();
    // Away from the keys and past the quiet time after a session.
    const MacTypingPhase typing = hub_.typingCompanionFamily().typingCompanion().phase();
    const bool typingAway = typing == MacTypingPhase::off || typing == MacTypingPhase::switching ||
                            typing == MacTypingPhase::leaving || typing == MacTypingPhase::cooldown;
    const double quietUntil = hub_.typingCompanionFamily().typingCompanion().typingQuietUntil();
    // An infinite quiet time does not count as a quiet period; only a finite one still ahead holds
    // the micro-idle back.
    const bool typingQuiet = std::isfinite(quietUntil) && t < quietUntil;
    if (eligible && typingAway && !typingQuiet) {
        // An eligible pet still in its quiet time keeps its due time, so the micro-idle starts as
        // soon as those seconds have passed.
        if (t >= nextMicroIdleAt_ && t - hub_.lastActivityChangeAt() >= kMicroIdleQuietSeconds) {
            // The next time is drawn before the pool is looked at, so an empty pool waits a whole
            // interval instead of being rebuilt on each tick.
            scheduleNextMicroIdle();
            const auto pool = filteredPool(currentRoster().microIdlePool);
            if (!pool.empty()) {
                const auto& plan = pool[hub_.services().random.nextBelow(pool.size())];
                hub_.startClipPlan(plan.kind, plan.steps,
                                   {plan.underlay, plan.holdState, plan.endsInSit, plan.holdsLastFrame});
            }
        }
        return;
    }
    // A micro-idle that falls due while the pet is not eligible is dropped and redrawn, so it does
    // not burst out the moment the pet is free.
    if (t >= nextMicroIdleAt_) scheduleNextMicroIdle();
}

// Unlike a micro-idle, an idle clip that falls due at a bad moment stays due and plays on the
// first call that passes the checks.
void ClipDirection::updateIdleClip() {
    if (hub_.clipStage().phase().value() != Phase::idle || hub_.director().state().value() != CharacterState::idle ||
        !canPlayIdleMicroAct() || hub_.settleSquash().value() || hub_.crouchPrep().value() ||
        hub_.isFeedingSnack().value()) {
        return;
    }
    const double t = hub_.now();
    if (t < nextIdleClipAt_ || t - hub_.lastActivityChangeAt() < kIdleClipQuietSeconds) return;
    // Drawn before the pool is checked, so an empty pool costs one interval and not a retry on
    // each call.
    scheduleNextIdleClip();
    const auto pool = filteredPool(currentRoster().ambientPool);
    if (pool.empty()) return;
    const auto& plan = pool[hub_.services().random.nextBelow(pool.size())];
    hub_.startClipPlan(plan.kind, plan.steps, {plan.underlay, plan.holdState, plan.endsInSit, plan.holdsLastFrame});
}

// Decides what becomes of the last frame once a plan has finished. Locomotion goes to sitting, a
// plan whose state has passed is left, and one whose state still holds is released or kept.
void ClipDirection::clipPlanDidEnd(PlanKind kind, std::optional<CharacterState> holdState, bool endsInSit) {
    // The typing companion's ends: a sleep-stay stir, the wake into typing, a typing segment.
    if (hub_.typingCompanionFamily().typingPlanDidEnd(kind)) return;
    // The count restarts at a plan's end, which leaves 20 to 40 seconds before the next idle clip.
    scheduleNextIdleClip();
    auto& stage = hub_.clipStage();
    // Without a held frame there is nothing to lead away from. The x2 stretch keeps its hold for
    // whatever comes next.
    if (stage.phase().value() != Phase::holding || kind == PlanKind::x2Stretch) return;
    if (kind == PlanKind::locomotion) {
        const auto& locomotion = hub_.locomotion();
        // The same conditions as in directorStateDidChange: while one of these is under way the
        // frame belongs to it and must not be released from here.
        if (locomotion.groundWalk || locomotion.leap || locomotion.isSettlingSitDown || hub_.fall().fallHoldActive ||
            locomotion.minimizePauseActive || isBusyMoving()) {
            return;
        }
        // A plan that ended standing still needs the sit-down; one that ended sitting can simply
        // be released.
        if (!endsInSit) {
            if (hub_.canPlayCatalogClips() && !hub_.isReduceMotion()) {
                hub_.walksFamily().playSitDown(hub_.facingLeft().value());
            } else {
                hub_.clipStage().stop();
            }
        } else if (hub_.clipStage().phase().value() == Phase::holding) {
            hub_.clipStage().releaseHold();
        }
        return;
    }
    const CharacterState state = hub_.director().state().value();
    // The director may have moved on while the plan played, or the plan was held for no state at
    // all. Both take the same way out as a later change of state.
    if (!holdState || state != *holdState) {
        leaveHeldPlan(kind, endsInSit, state);
        return;
    }
    // An idle plan that ends standing keeps its last frame. The hold ends when the director
    // changes, through directorStateDidChange.
    if (*holdState == CharacterState::idle && !endsInSit) return;
    if (hub_.clipStage().phase().value() == Phase::holding) hub_.clipStage().releaseHold();
}

// The plan's details come in by value, so they stay good after the stage has been stopped or given
// another plan. A doze wakes, a sitting end may go straight into the state's clip, and a standing
// end is cut.
void ClipDirection::leaveHeldPlan(PlanKind kind, bool endsInSit, CharacterState state) {
    if (kind == PlanKind::doze) {
        // Nobody sees a hidden playground, so the wake clip is skipped.
        if (hub_.isPlaygroundHidden()) {
            hub_.clipStage().stop();
            return;
        }
        // The conductor wakes the pet to sitting; without its clips the roster's wake plan does.
        switch (hub_.settlingFamily().requestWakeToSit()) {
            // Only an unavailable wake goes on to the roster. When the conductor has the means but
            // did not start, the stage is stopped and no second wake is tried.
            case SettleStepResult::started: return;
            case SettleStepResult::notStarted: hub_.clipStage().stop(); return;
            case SettleStepResult::unavailable: break;
        }
        const auto roster = currentRoster();
        // With no wake plan, or one that fails to start, stopping the stage keeps the sleeping
        // frame from staying on an awake pet.
        if (!roster.wake || !hub_.startClipPlan(roster.wake->kind, roster.wake->steps,
                                                {roster.wake->underlay, roster.wake->holdState, roster.wake->endsInSit,
                                                 roster.wake->holdsLastFrame})) {
            hub_.clipStage().stop();
        }
        return;
    }
    // From a sitting end the new state's plan can follow directly. If none is allowed, found or
    // started, the hold is released and the next idle clip is drawn afresh.
    if (endsInSit) {
        if (canPlayIdleMicroAct()) {
            const auto roster = currentRoster();
            if (roster.forState) {
                if (auto plan = roster.forState(state, rosterVariant(state))) {
                    if (hub_.startClipPlan(plan->kind, plan->steps,
                                           {plan->underlay, plan->holdState, plan->endsInSit, plan->holdsLastFrame})) {
                        return;
                    }
                }
            }
        }
        if (hub_.clipStage().phase().value() == Phase::holding) hub_.clipStage().releaseHold();
        scheduleNextIdleClip();
        return;
    }
    // A standing end gets no state clip from here: the plan is stopped and the squash marks the
    // change.
    hub_.clipStage().stop();
    hub_.pulseSettleSquash();
    scheduleNextIdleClip();
}

// Being held or falling puts the conductor on hold. Any other activity releases it, and then the
// running plan is judged against the new activity.
void ClipDirection::activityDidChangeForClips(const Activity& old) {
    // The world stamped the change's time (its quiet time is shared) before this runs.
    auto& box = hub_.conductorBox();
    const K kind = hub_.activity().value().kind;
    if (kind == K::scruffHeld || kind == K::falling) {
        // A pet picked up or falling is no longer sitting down. Left set, the flag would make
        // later checks keep a plan that should go.
        hub_.locomotion().isSettlingSitDown = false;
        hub_.leapsFamily().snapToGuidedHandoff();
        hub_.enterConductorPhysicalHold();
    } else {
        // Released before the plan is judged and before a landing is reported, so the conductor
        // can act again by then.
        hub_.releaseConductorPhysicalHold();
        const auto& plan = hub_.clipStage().activePlan();
        // A sit-down flag without a clip behind it is stale. It has to be cleared first, because
        // the next test keeps the plan while the flag is set.
        if (hub_.locomotion().isSettlingSitDown && !(plan && hub_.clipStage().isPlayingOrPreparing())) {
            hub_.locomotion().isSettlingSitDown = false;
        }
        const bool planStays = !plan || hub_.clipStage().pendingInterrupt() || hub_.locomotion().isSettlingSitDown;
        if (!planStays) {
            // The kind must be allowed in the new activity. Beyond that, the x2 plans and
            // locomotion may go on playing, while others stay only as a held frame: an ambient
            // clip in mid-play is stopped, but the same clip holding its last frame is kept.
            const bool keep = hub_.mayPlayClipKind(plan->kind) &&
                              (plan->kind == PlanKind::x2Stretch || plan->kind == PlanKind::x2Walk ||
                               plan->kind == PlanKind::locomotion || !hub_.clipStage().isPlayingOrPreparing());
            if (!keep) {
                // The handoff is snapped while its plan is still on the stage, and the stage is
                // stopped afterwards.
                hub_.leapsFamily().snapToGuidedHandoff();
                hub_.clipStage().stop();
            }
        }
        // A fall that ends (after its landing clip, or at once without one) hands the
        // conductor the ground and then what waited for it; after the check above, so the
        // request's first clip is not taken for a leftover of the fall.
        if (old.kind == K::falling) box.landed();
        // With a handover or a sit-down in progress the mirror is not synced from here.
        if (plan && (hub_.clipStage().pendingInterrupt() || hub_.locomotion().isSettlingSitDown)) return;
    }
    hub_.syncHubMirrorToWorld();
}

void ClipDirection::syncClipCatalogWithSkin() {
    const std::string skin = hub_.clipSkinID();
    // Does nothing when the skin already matches or no provider is installed. A provider without a
    // catalog for this skin leaves the old one in use.
    if (hub_.clipStage().catalog()->skinID == skin || !hub_.services().catalogForSkin) return;
    auto catalog = hub_.services().catalogForSkin(skin);
    if (!catalog) return;
    // The stage switches first; the profile, the gait, the hit geometry and the conductor are then
    // brought in line with the new catalog.
    hub_.clipStage().switchCatalog(std::move(catalog));
    hub_.resetPetProfile(skin);
    hub_.walksFamily().forgetWalkGait();
    hub_.markHitGeometryDirty();
    hub_.resyncConductorAfterCatalogChange();
}

void ClipDirection::stagePlanEnded(const Diz77ClipPlan& plan) {
    auto& locomotion = hub_.locomotion();
    // Cleared before clipPlanDidEnd runs, which returns early while the flag is set and would
    // leave the finished sit-down holding its last frame.
    if (plan.kind == PlanKind::locomotion && locomotion.isSettlingSitDown) locomotion.isSettlingSitDown = false;
    clipPlanDidEnd(plan.kind, plan.holdState, plan.endsInSit);
    hub_.contactShadowFamily().updateContactShadow();
}

void ClipDirection::conductorOwnedPlanEnded(const Diz77ClipPlan& plan) {
    hub_.contactShadowFamily().updateContactShadow();
    MotionConductor& conductor = hub_.conductorBox().conductor();
    // A conductor still at work has more to play and decides itself what follows, so only its last
    // plan's end goes further.
    if (conductor.phase() != MotionConductorPhase::idle) return;
    scheduleNextIdleClip();
    // The curl may finish after the director has already left dozing. That change of state came
    // while the clip was playing and could not end the hold, so the wake is started here.
    if (hub_.clipStage().phase().value() == Phase::holding && plan.kind == PlanKind::doze &&
        plan.holdState == CharacterState::dozing && conductor.currentHub() == MotionHub::curl &&
        hub_.director().state().value() != CharacterState::dozing) {
        leaveHeldPlan(plan.kind, plan.endsInSit, hub_.director().state().value());
    }
}

// Calls done once, when the stage stops playing or the time is up. The first check runs at once,
// so done may run before this returns. With 0.12 seconds and a stage that stays busy, the checks
// fall at about 0, 0.05, 0.10 and 0.15, and done runs at the last. A negative limit counts as
// zero.
void ClipDirection::waitForStageIdle(double maxSeconds, std::function<void()> done) {
    // Measured on the uptime clock, so a wall-clock change neither cuts nor stretches the wait.
    const double deadline = hub_.now() + std::max(maxSeconds, 0.0);
    // The function holds itself only weakly, because a strong capture would be a cycle that is
    // never freed.
    auto check = std::make_shared<std::function<void()>>();
    // The family lives as long as the world, so the world's lifetime guards this too.
    std::weak_ptr<const void> alive = hub_.lifetime();
    *check = [this, alive, deadline, done = std::move(done), check = std::weak_ptr(check)]() mutable {
        // If the world is gone the wait ends silently and done is not called. Otherwise the lock
        // is kept for the rest of the check.
        const auto world = alive.lock();
        if (!world) return;
        if (!hub_.clipStage().isPlayingOrPreparing() || hub_.now() >= deadline) {
            if (done) done();
            return;
        }
        // The strong pointer goes into the timer, which keeps the check alive until the next look.
        // The handles are collected here, and the finished ones are cleared by the next call of
        // waitForStageIdle.
        if (auto again = check.lock()) {
            stageIdleWaits_.push_back(
                hub_.services().runLoop.schedule(kStageIdlePollSeconds, [again] { (*again)(); }));
        }
    };
    (*check)();
    // The closure keeps itself alive through the timers it schedules.
    stageIdleWaits_.erase(std::remove_if(stageIdleWaits_.begin(), stageIdleWaits_.end(),
                                         [](const TimerHandle& h) { return !h.active(); }),
                          stageIdleWaits_.end());
}

}  // namespace nappaw
