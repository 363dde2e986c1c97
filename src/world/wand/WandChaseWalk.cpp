// The wand chase's moves on the pet's own surface: walking or running toward the wand (or
// gliding without clips), stopping such a walk and sitting down, the reaction clips with
// their rates and lengths, the swat cue and the gaze that follows the wand.
#include "world/wand/WandChase.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "characters/CharacterState.hpp"
#include "clips/Diz77ClipCatalog.hpp"
#include "clips/Diz77ClipInfo.hpp"
#include "clips/Diz77ClipPlan.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "motion/MotionRequest.hpp"
#include "motion/SeamlessMotionDirector.hpp"
#include "motion/stage/PlaygroundMotionConductorBox.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/MacHapticCue.hpp"
#include "world/PlaygroundGaze.hpp"
#include "world/WorldHub.hpp"
#include "world/locomotion/Walks.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/wand/WandReactionStep.hpp"

namespace nappaw {

using K = PlaygroundActivity::Kind;

namespace {

using WalkPhase = PlaygroundGroundWalk::Phase;
using StagePhase = Diz77ClipStage::Phase;
using PlanKind = Diz77ClipPlan::Kind;

// A target this close (points) needs no walk.
constexpr double kWandWalkArrivalPt = 3;
// Walk speed-up toward a far wand: distance beyond half a body, over 3.5 bodies, scaled.
constexpr double kWandFarBodies = 2.5;
constexpr double kWandBoostStartBodies = 0.5;
constexpr double kWandBoostSpanBodies = 3.5;
constexpr double kWandFarBoost = 0.45;
constexpr double kWandNearBoost = 0.25;
// A turn smaller than this (bodies) keeps the walk going the old way.
constexpr double kWandTurnBodies = 0.32;
// A run closer than this (bodies) turns into a walk.
constexpr double kWandRunKeepBodies = 1.5;
// Live rate changes: only steps this large, at most this often (seconds).
constexpr double kWandRateStep = 0.28;
constexpr double kWandRateIntervalSeconds = 0.45;
constexpr float kMinLiveRate = 0.8f;
constexpr float kMaxLiveRate = 2.5f;
// A walk counts as at the surface's end this close to it (points).
constexpr double kWandSurfaceEndPt = 1;
// Gliding without clips: speed grows with the distance, capped (points per second).
constexpr double kGlidePerPt = 0.75;
constexpr double kGlideBasePtPerSecond = 95;
constexpr double kGlideMaxPtPerSecond = 220;
// The sit-down mirror is chosen again at the tuning's default rate.
constexpr double kSitDownMirrorRate = 1.85;
// A wand this close (points) to the last cue gives no new one.
constexpr double kWandHapticSpacingPt = 18;
// Gaze toward the wand: turn beyond this (bodies); full strength within this (points); the
// pet always looks at least this much upward; steps of 1/25.
constexpr double kWandGazeTurnBodies = 0.22;
constexpr double kWandGazeMinDistancePt = 120;
constexpr double kWandGazeMinUp = -0.35;
constexpr double kWandGazeSteps = 25;

bool isRunGait(const PlaygroundGroundWalk& walk) {
    return walk.gait.clipID == "run" || walk.gait.clipID == "loco.trotR";
}

}  // namespace

// MARK: - Walk

void WandChase::wandWalk(const WandSurfaceFrame& frame, bool keepsY, Session& session, double targetX, double dt,
                         double t) {
    // Steers the walk by one call: the target is clamped to the surface, then the distance picks
    // arrival, a gait or a glide. Step 6 deals with a half-finished sit-down or stand-up before
    // step 7 may start anything, and step 8 keeps the running walk on the surface.
    const double body = hub_.petSize();
    // std::clamp needs its low bound not above its high one, so a frame whose maxX is below minX
    // collapses to the single point minX.
    const double hi = std::max(frame.minX, frame.maxX);
    const double target = std::clamp(targetX, frame.minX, hi);
    const double dx = target - hub_.petPos().value().x;
    const double dist = std::abs(dx);
    const bool leftward = dx < 0;

    // Moves the pet by hand for one tick. At 100 points the speed is 0.75 * 100 + 95 = 170 points
    // per second, and from about 167 points on it stays at 220. The step is capped at dist, so a
    // long dt cannot overshoot the target.
    const auto glide = [&] {
        const double speed = std::min(kGlidePerPt * dist + kGlideBasePtPerSecond, kGlideMaxPtPerSecond);
        const double step = std::min(speed * dt, dist) * (leftward ? -1 : 1);
        if (hub_.facingLeft().value() != leftward) hub_.setFacingLeft(leftward);
        const Point next{std::clamp(hub_.petPos().value().x + step, frame.minX, hi), frame.standY};
        if (!(next == hub_.petPos().value())) hub_.setPetPos(next);
        session.action = Action::walking(leftward, 1.0f);
    };

    // 2. Arrived.
    if (dist <= kWandWalkArrivalPt) {
        // Not immediate: the first call here only freezes the walk, and later calls sit the pet
        // down once the grace time has passed.
        settleWandWalk(false, session, t);
        session.action = Action::idleGaze();
        return;
    }
    // 3. The farther the wand, the quicker the gait.
    const bool far = dist >= kWandFarBodies * body;
    const double span = kWandBoostSpanBodies * body;
    double p = dist - kWandBoostStartBodies * body;
    // A span under one point is not divided by, which keeps a tiny or zero pet size from blowing
    // up the quotient; the clamp below still bounds p.
    if (!(span < 1)) p /= span;
    p = std::clamp(p, 0.0, 1.0);
    // At 2.25 bodies p is (2.25 - 0.5) / 3.5 = 0.5 and the boost 0.25 * 0.5 = 0.125. From 4 bodies
    // on p is 1 and the boost 0.45, so the rate stays between 1 and 1.45.
    const float boost = static_cast<float>((far ? kWandFarBoost : kWandNearBoost) * p);
    // 4. No gait, or Reduce Motion: glide.
    const auto& catalog = *hub_.clipStage().catalog();
    const auto gait = hub_.walksFamily().locomotionGaitClip(catalog, true, dist, body);
    if (!gait || hub_.isReduceMotion()) {
        glide();
        return;
    }
    // 5.
    const float rate = 1.0f + boost;
    // The switch from walk to run in step 7 needs the clip to exist; with distance alone, a far
    // wand could restart the walk on call after call without ever reaching a run.
    const bool wantsRun = catalog.manifest.clip("run") != nullptr && far;

    // 6. A sit-down or stand-up under way.
    auto& walk = hub_.locomotion().groundWalk;
    if (walk && walk->phase == WalkPhase::sittingDown) {
        const bool oldLeftward = walk->leftward;
        // The old direction is copied out above because walk refers to the hub's own optional,
        // which is empty after this. The new walk is started by the exit completion, not here.
        walk.reset();
        hub_.clipStage().fastForwardToExit(false, true, true,
                                           wandWalkExitCompletion(oldLeftward, leftward, keepsY, rate));
        session.action = Action::walking(leftward, rate);
        return;
    }
    if (walk && walk->phase == WalkPhase::standingUp) {
        // Zero means the stand-up is still under way, so only the height is corrected. The walk is
        // tested again after the call before it is read.
        if (hub_.walksFamily().returnToRestPose(t) == 0) {
            const Point pos = hub_.petPos().value();
            if (pos.y != frame.standY) hub_.setPetPos({pos.x, frame.standY});
            if (walk) session.action = Action::walking(walk->leftward, walk->rateMultiplier);
            return;
        }
        // The stored position takes over the visible foot point before the abort, so the pet stays
        // where it is seen. Step 7 then decides on a new walk.
        hub_.setPetPos(hub_.visibleFootPoint());
        hub_.abortLocomotion(false);
    }

    // 7. Start, restart or keep the walk.
    bool start = false;
    bool run = far;
    // Holding is the frozen stop left by settleWandWalk; a wand that moves off during the grace
    // time starts a fresh walk from it.
    if (!walk || walk->phase == WalkPhase::holding) {
        start = true;
    } else {
        const bool flipped = leftward != walk->leftward;
        // With a body of 100 points, a wand 30 points behind a walking pet does not turn it, one
        // 40 points behind does. This stops flips when the wand hovers around the pet.
        if (flipped && dist > kWandTurnBodies * body) {
            start = true;
        } else if (isRunGait(*walk)) {
            // Running begins at 2.5 bodies and ends below 1.5, so a distance swinging between the
            // two does not toggle the gait.
            if (dist < kWandRunKeepBodies * body) {
                start = true;
                run = false;
            }
        } else if (wantsRun) {
            start = true;
            run = true;
        }
    }
    if (start) {
        const bool existed = walk.has_value();
        if (existed) {
            hub_.setPetPos(hub_.visibleFootPoint());
            walk.reset();
        }
        if (hub_.walksFamily().playPostureTransition(leftward, keepsY, existed, rate, run)) {
            // Records the rate and time that step 8 compares with, so a fresh walk runs at least
            // 0.45 seconds before its first live rate change.
            session.activeWalkRate = rate;
            session.lastRateUpdateAt = t;
            session.action = Action::walking(leftward, rate);
        }
    }

    // 8. Keep the walk going.
    if (!walk) {
        glide();
        return;
    }
    if (hub_.walksFamily().returnToRestPose(t) != 0 || !walk) {
        hub_.setPetPos(hub_.visibleFootPoint());
        hub_.abortLocomotion(false);
        glide();
        return;
    }
    // Going from rate 1.0 to 1.3 passes the step of 0.28, to 1.2 does not. The gait's own rate at
    // the visible frame is multiplied and then clamped: 1.8 * 1.45 = 2.61 becomes 2.5.
    // activeWalkRate keeps the multiplier, not the clamped product, so both sides of the
    // comparison stay in the same unit.
    if (walk->phase == WalkPhase::walking && walk->placed &&
        std::abs(rate - session.activeWalkRate) >= kWandRateStep &&
        t - session.lastRateUpdateAt >= kWandRateIntervalSeconds) {
        const auto head = hub_.clipStage().visiblePlayhead();
        const float base = walk->gait.rateAtFrame(head ? static_cast<double>(head->frame) : 0.0);
        hub_.clipStage().setLiveRate(std::clamp(base * rate, kMinLiveRate, kMaxLiveRate));
        session.activeWalkRate = rate;
        session.lastRateUpdateAt = t;
    }
    const Point pos = hub_.petPos().value();
    const Point kept{std::clamp(pos.x, frame.minX, hi), frame.standY};
    if (!(kept == pos)) hub_.setPetPos(kept);
    // Only the end the pet is heading for counts, so a walk that starts at one end and leads
    // inward is not stopped at once.
    const bool atEnd = walk->leftward ? kept.x <= frame.minX + kWandSurfaceEndPt : kept.x >= hi - kWandSurfaceEndPt;
    if (walk->phase == WalkPhase::walking && atEnd) {
        // Immediate, since waiting at the surface's end cannot bring the pet any nearer.
        settleWandWalk(true, session, t);
        session.action = Action::idleGaze();
    }
}

// MARK: - Stopping a walk

bool WandChase::settleWandWalk(bool immediate, Session& session, double t) {
    // Winds a walk down over several calls: walking becomes holding, then sittingDown, then no
    // walk. False means a stop is still in progress, true that nothing is left to wait for.
    auto& walk = hub_.locomotion().groundWalk;
    if (!walk) return true;
    if (hub_.canPlayCatalogClips() && !hub_.isReduceMotion()) {
        switch (walk->phase) {
            case WalkPhase::standingUp: {
                const bool leftward = walk->leftward;
                // The pet has not begun to walk, so the stand-up is hurried to its exit and the
                // completion sits it down again.
                walk.reset();
                hub_.clipStage().fastForwardToExit(false, true, true, wandStandUpExitCompletion(leftward));
                return false;
            }
            case WalkPhase::walking:
                hub_.setPetPos(hub_.visibleFootPoint());
                // Rate 0 freezes the gait on its current frame, which is held through the grace
                // time.
                hub_.clipStage().setLiveRate(0);
                walk->phase = WalkPhase::holding;
                walk->phaseStartedAt = t;
                if (immediate) {
                    session.standGraceUntil = t;
                    return sitAfterWandWalk(*walk, t);
                }
                session.standGraceUntil = t + hub_.services().params.value("postureTransitionGraceSeconds");
                return false;
            case WalkPhase::sittingDown: return hub_.walksFamily().returnToRestPose(t) != 0;
            case WalkPhase::holding:
                if (!immediate && t < session.standGraceUntil) return false;
                return sitAfterWandWalk(*walk, t);
        }
    }
    // Without clips, or with Reduce Motion, there is no sit-down to play and the walk is dropped
    // at once.
    hub_.setPetPos(hub_.visibleFootPoint());
    hub_.abortLocomotion(false);
    return true;
}

// Takes the walk by value, because the caller passes the hub's own walk and this method overwrites
// or aborts that one. Returns false when a sit-down clip has started, true when the walk ended
// without one.
bool WandChase::sitAfterWandWalk(GroundWalk walk, double t) {
    const auto selection =
        hub_.walksFamily().sitDownSelection(walk.leftward, hub_.services().params.value("postureSitDownRate"));
    if (selection) {
        Diz77ClipStep step;
        step.clip = selection->clipID;
        step.startFrame = selection->startFrame;
        step.endFrame = selection->endFrame;
        step.rate = selection->rate;
        Diz77ClipPlan plan;
        plan.kind = PlanKind::locomotion;
        plan.steps = {step};
        plan.endsInSit = true;
        if (hub_.clipStage().canPlay(plan)) {
            walk.phase = WalkPhase::sittingDown;
            walk.phaseStartedAt = t;
            walk.placed = false;
            walk.finalX = hub_.petPos().value().x;
            walk.sitsAtEnd = true;
            // The walk is stored as sittingDown before the clip is requested; if the request is
            // refused, the abort below takes it back.
            hub_.locomotion().groundWalk = walk;
            const auto again = hub_.walksFamily().sitDownSelection(walk.leftward, kSitDownMirrorRate);
            const bool mirror = again ? again->stageFacingLeft : !walk.leftward;
            ClipPlanOptions options;
            options.endsInSit = true;
            if (hub_.requestClip(PlanKind::locomotion, plan.steps, options, ClipRequestStart::start(), {mirror})) {
                return false;
            }
            hub_.setPetPos(hub_.visibleFootPoint());
            hub_.abortLocomotion(false);
            return true;
        }
    }
    if (hub_.locomotion().groundWalk) hub_.setPetPos(hub_.visibleFootPoint());
    hub_.abortLocomotion(false);
    return true;
}

// The weak pointer is locked before anything behind this is touched, so a completion that arrives
// after the hub's lifetime has ended does nothing. It also does nothing if the stand-up ended at
// its start, or if the pet is held, falling or already on a new walk.
std::function<void(bool)> WandChase::wandStandUpExitCompletion(bool leftward) {
    std::weak_ptr<const void> world = hub_.lifetime();
    return [this, world, leftward](bool endedAtStart) {
        auto alive = world.lock();
        if (!alive || endedAtStart) return;
        const K kind = hub_.activity().value().kind;
        if (kind == K::scruffHeld || kind == K::falling || hub_.locomotion().groundWalk) return;
        hub_.walksFamily().playSitDown(leftward);
    };
}

std::function<void(bool)> WandChase::wandWalkExitCompletion(bool oldLeftward, bool newLeftward, bool keepsY,
                                                            float rate) {
    std::weak_ptr<const void> world = hub_.lifetime();
    return [this, world, oldLeftward, newLeftward, keepsY, rate](bool standing) {
        auto alive = world.lock();
        if (!alive) return;
        const K kind = hub_.activity().value().kind;
        if (kind == K::wandChasing) {
            // The standing flag is passed on only if the direction is unchanged; a pet that stands
            // but must turn is treated as not ready. It sets off without running, and step 7 of
            // wandWalk can move it up to a run.
            hub_.walksFamily().playPostureTransition(newLeftward, keepsY, standing && newLeftward == oldLeftward, rate,
                                                     false);
        } else if (standing && kind != K::scruffHeld && kind != K::falling && !hub_.locomotion().groundWalk) {
            hub_.walksFamily().playSitDown(oldLeftward);
        } else if (hub_.clipStage().phase().value() == StagePhase::holding) {
            // The chase is over and no sit-down applies, so a stage still holding its last frame
            // is released.
            hub_.stopPlannedClips();
        }
    };
}

// MARK: - Reactions

double WandChase::playWandReaction(std::string_view kind, bool haptic, Session& session, double t) {
    if (haptic) {
        wandSwatHaptic(t);
    } else {
        lastSwatAt_ = t;
    }
    const Diz77ClipInfo* clip = wandReactionClip(kind);
    if (hub_.canPlayCatalogClips() && !hub_.isReduceMotion() && clip) {
        const WandReactionStep reaction = wandReactionStep(*clip, kind);
        Diz77ClipPlan plan;
        plan.kind = PlanKind::ambient;
        plan.steps = {reaction.step};
        plan.underlay = CharacterState::idle;
        plan.endsInSit = true;
        ClipPlanOptions options;
        options.underlay = CharacterState::idle;
        options.endsInSit = true;
        // The end time goes both into the action and back to the caller; 0 at the bottom means no
        // clip is playing.
        if (hub_.clipStage().canPlay(plan) &&
            hub_.requestClip(PlanKind::ambient, plan.steps, options, ClipRequestStart::start())) {
            const double endsAt = t + reaction.durationSeconds;
            session.action = Action::playingReaction(clip->id, t, endsAt);
            return endsAt;
        }
    }
    // Never a silent pat: the happy pose and a little squash.
    hub_.acknowledgeHappily();
    session.action = Action::idleGaze();
    return 0;
}

const Diz77ClipInfo* WandChase::wandReactionClip(std::string_view kind) const {
    const auto& manifest = hub_.clipStage().catalog()->manifest;
    if (hub_.services().params.motionLibrary() == MotionLibraryVersion::v4 || manifest.v5AvailableIDs.empty()) {
        return manifest.clip(kind);
    }
    // With the newer library one clip serves all reaction kinds, and the kind's own clip is only
    // the fallback.
    if (const Diz77ClipInfo* pat = manifest.clip("act.pat")) return pat;
    return manifest.clip(kind);
}

void WandChase::wandSwatHaptic(double t) {
    lastSwatAt_ = t;
    const Point wand = hub_.wandWindowPoint().value();
    // Measured from the last cue, not the last swat: after a cue at x = 0, a swat at 10 is silent
    // and one at 18 cues again. The tutorial is told of the catch either way.
    const bool near = lastWandHapticPoint_ && std::hypot(wand.x - lastWandHapticPoint_->x,
                                                         wand.y - lastWandHapticPoint_->y) < kWandHapticSpacingPt;
    if (!near) {
        lastWandHapticPoint_ = wand;
        hub_.playHaptic(MacHapticCue::wandPounce, false);
    }
    wandTutorialCaught();
}

void WandChase::gazeAtWand(double dx, double dy) {
    if (std::abs(dx) > kWandGazeTurnBodies * hub_.petSize() && hub_.facingLeft().value() != (dx < 0)) {
        hub_.setFacingLeft(dx < 0);
    }
    // For a wand 60 points right and 30 above, n is 120, so gx is 0.5 and gy -0.25, which is held
    // to -0.35. Rounded to steps they become 0.52 and -0.36. The minimum also avoids dividing by
    // zero.
    const double n = std::max(std::hypot(dx, dy), kWandGazeMinDistancePt);
    const double gx = std::clamp(dx / n, -1.0, 1.0);
    const double gy = std::clamp(dy / n, -1.0, kWandGazeMinUp);
    // std::round takes halves away from zero.
    const PetCursorGaze gaze{std::round(gx * kWandGazeSteps) / kWandGazeSteps,
                             std::round(gy * kWandGazeSteps) / kWandGazeSteps};
    if (gaze != hub_.petGaze().value()) hub_.setPetGaze(gaze);
}

void WandChase::wandTutorialCaught() { hub_.tutorialFamily().speakWandTutorialReward(); }

// MARK: - Conductor

bool WandChase::conductorPlay(SeamlessInterruptPriority priority) {
    auto& box = hub_.conductorBox();
    // Without an owned token the conductor is not asked to move at all.
    if (!box.adapter().ownedToken()) return false;
    return MotionDispatchResult::accepted(box.goTo(hub_.currentMotionHub(), priority).status);
}

}  // namespace nappaw
