// Walk and run gaits, ground walks (start, per-frame step, the stage's step-shown reaction),
// the leg along the floor and the glide.
#include "world/locomotion/Walks.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "characters/CharacterState.hpp"
#include "characters/PetMotionSlot.hpp"
#include "clips/ClipMath.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "motion/SeamlessMotionDirector.hpp"
#include "motion/V5MotionCatalog.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/ClipRequest.hpp"
#include "world/GroundWalkPlan.hpp"
#include "world/PlaygroundLocomotionState.hpp"
#include "world/WorldHub.hpp"

namespace nappaw {

using K = PlaygroundActivity::Kind;
using PlanKind = Diz77ClipPlan::Kind;
using Phase = Diz77ClipStage::Phase;
using WalkPhase = PlaygroundGroundWalk::Phase;

namespace {

// Longer than this is not a stroll any more (seconds of walking).
constexpr double kMaxWalkableSeconds = 8;
// Speeds below this count as this, so no walk time grows without bound.
constexpr double kMinWalkSpeed = 1;
// A stand-up or sit-down that never ends is given up after this; a walk clip that never
// shows after this aborts the walk.
constexpr double kPostureTimeoutSeconds = 8;
// Taken instead of the timeout above when the stage has no active plan, since there is then no
// clip whose end could be waited for.
constexpr double kStandUpWithoutPlanSeconds = 0.3;
constexpr double kWalkClipShowTimeoutSeconds = 2;
// A walking pet eases down to the floor line by at most this per frame.
constexpr double kFloorEasePerFrame = 1;
// The distance a walk without a target plans its gait for, in bodies.
constexpr double kDefaultWalkBodies = 3.5;
// Below this an origin shift is rounding noise.
constexpr double kShiftEpsilon = 1e-6;
// The step-shown reaction reads only the facing of a posture clip, chosen at the default rate.
constexpr double kPostureFacingRate = 1.85;

float loopRate(const Diz77WalkGait& gait, float multiplier) {
    const double rate = static_cast<double>(gait.rateAtFrame(static_cast<double>(gait.loopStart))) *
                        static_cast<double>(multiplier);
    return static_cast<float>(clipmath::clampDouble(rate, 0.8, 2.5));
}

// startGroundWalk asks the stage about this plan and beginWalkingPhase later requests it. Building
// both here keeps the question and the request the same. The step begins at the lead-in, not at
// the loop, which is why the lead-in's offset has to be accounted for when the walk is placed.
Diz77ClipPlan gaitPlan(const Diz77WalkGait& gait, float multiplier) {
    Diz77ClipStep step;
    step.clip = gait.clipID;
    step.startFrame = gait.introStart;
    step.loops = true;
    step.rate = loopRate(gait, multiplier);
    Diz77ClipPlan plan;
    plan.kind = PlanKind::locomotion;
    plan.steps = {step};
    return plan;
}

// The braces fill ClipPlanOptions by position, so this order must follow the order of its fields.
ClipPlanOptions optionsOf(const Diz77ClipPlan& plan) {
    return {plan.underlay, plan.holdState, plan.endsInSit, plan.holdsLastFrame};
}

// Empty both for a missing clip and for a clip no gait can be made from, so callers can chain
// their fallbacks on one test.
std::optional<Diz77WalkGait> gaitOf(const Diz77ClipInfo* clip, const MacMotionParamsStore& params) {
    if (!clip) return std::nullopt;
    return Diz77WalkGait::make(*clip, params);
}

}  // namespace

Walks::Walks(WorldHub& hub) : hub_(hub) {}

Walks::~Walks() = default;

// MARK: - Gaits

std::optional<Diz77WalkGait> Walks::locomotionGaitClip(const Diz77ClipCatalog& catalog, bool runAsked, double distance,
                                                       double body) const {
    // From here the choice runs from best to plainest: the v5 trot or walk, then the "run" clip if
    // a trot is wanted, then whatever buildWalkGait finds. A wanted trot can therefore still end
    // as a walk, and the result is empty only when all of these fail.
    const bool trot = GroundWalkPlan::wantsTrot(runAsked, distance, body);
    const auto& manifest = catalog.manifest;
    std::optional<Diz77WalkGait> gait;
    const MotionLibraryVersion library = hub_.services().params.motionLibrary();
    if (library == MotionLibraryVersion::v5 && !manifest.v5AvailableIDs.empty()) {
        const auto resolved =
            V5MotionCatalog::resolve(trot ? "loco.trotR" : "loco.walkR", library, manifest.v5AvailableIDs,
                                     hub_.services().pendingReview, trot ? "run" : "walk");
        // The fallback is noted even if the clip it resolved to then yields no gait and the search
        // goes on below.
        if (resolved.fallbackLog) V5MotionCatalog::recordFallback(hub_.services().fallbackNotes, *resolved.fallbackLog);
        gait = gaitOf(manifest.clip(resolved.resolvedID), hub_.services().params);
    }
    if (!gait && trot) gait = gaitOf(manifest.clip("run"), hub_.services().params);
    if (!gait) gait = buildWalkGait(catalog);
    return gait;
}

// Tries the v5 walk, then the walkLegacy slot, then the walkLoop slot, and takes the first that
// makes a gait. It never considers a trot, so it also serves as the last resort of
// locomotionGaitClip.
std::optional<Diz77WalkGait> Walks::buildWalkGait(const Diz77ClipCatalog& catalog) const {
    const auto& manifest = catalog.manifest;
    const MotionLibraryVersion library = hub_.services().params.motionLibrary();
    if (library == MotionLibraryVersion::v5 && !manifest.v5AvailableIDs.empty()) {
        const auto resolved = V5MotionCatalog::resolve("loco.walkR", library, manifest.v5AvailableIDs,
                                                       hub_.services().pendingReview, "walk");
        if (resolved.fallbackLog) V5MotionCatalog::recordFallback(hub_.services().fallbackNotes, *resolved.fallbackLog);
        if (auto gait = gaitOf(manifest.clip(resolved.resolvedID), hub_.services().params)) return gait;
    }
    if (auto gait = gaitOf(
            manifest.resolvedClip(PetMotionSlot::walkLegacy, hub_.services().params, hub_.services().fallbackNotes),
            hub_.services().params)) {
        return gait;
    }
    return gaitOf(manifest.resolvedClip(PetMotionSlot::walkLoop, hub_.services().params, hub_.services().fallbackNotes),
                  hub_.services().params);
}

std::optional<Diz77WalkGait> Walks::currentWalkGait() const {
    const MotionLibraryVersion library = hub_.services().params.motionLibrary();
    const auto& catalog = hub_.clipStage().catalog();
    // The cache holds for one catalog and one motion library; a change of either builds the gait
    // again. A build that found no gait is remembered too, so the search and its fallback notes
    // are not repeated on each call.
    if (walkGaitCache_ && walkGaitCache_->catalog == catalog && walkGaitCache_->library == library) {
        return walkGaitCache_->gait;
    }
    walkGaitCache_ = WalkGaitCache{catalog, library, buildWalkGait(*catalog)};
    return walkGaitCache_->gait;
}

// Empty means no time can be given, either because catalog clips cannot play now or because no
// walk gait exists. At 60 points per second, 300 points take 5 seconds; a speed of 0.2 counts as
// 1, so the same way takes 300.
std::optional<double> Walks::walkSeconds(double distance) const {
    if (!hub_.canPlayCatalogClips()) return std::nullopt;
    const auto gait = currentWalkGait();
    if (!gait) return std::nullopt;
    const double speed = gait->cycleSeconds(hub_.pointsPerClipPixel()).first;
    return distance / std::max(speed, kMinWalkSpeed);
}

// Without a playable gait each distance passes, because the limit is about how long the walk clip
// would have to run. At 60 points per second the limit is 480 points, and exactly 480 still
// passes.
bool Walks::isWalkableDistance(double x, double x2) const {
    if (!hub_.canPlayCatalogClips()) return true;
    const auto gait = currentWalkGait();
    if (!gait) return true;
    const double speed = gait->cycleSeconds(hub_.pointsPerClipPixel()).first;
    return std::abs(x2 - x) / std::max(speed, kMinWalkSpeed) <= kMaxWalkableSeconds;
}

bool Walks::walkReachedEnd(const GroundWalk& walk, std::int64_t loopsDone) const {
    // A walk without an end runs on until its owner stops it.
    if (!walk.walkEndX) return false;
    // A planned walk ends on its count of finished loops, so it stops at a cycle boundary and not
    // in mid-stride. The position decides only when no cycles were planned, and then the
    // comparison turns with the direction.
    if (walk.cycles > 0) return loopsDone >= walk.cycles;
    const double x = hub_.petPos().value().x;
    return walk.leftward ? x <= *walk.walkEndX : x >= *walk.walkEndX;
}

void Walks::advanceGroundWalk(std::string_view shownClipID) {
    auto& walk = hub_.locomotion().groundWalk;
    // Once placed, the walk has already reacted to this phase's clip, and reacting again would
    // throw the pet back to the phase's starting spot. beginWalkingPhase and the change to sitting
    // down clear the flag for the next clip.
    if (!walk || walk->placed) return;
    const auto& catalog = *hub_.clipStage().catalog();
    const Diz77PostureClips& clips = hub_.postureClips();
    switch (walk->phase) {
        case WalkPhase::standingUp: {
            // Clips other than the expected one are ignored, so a late report of an earlier clip
            // cannot turn the pet.
            if (!clips.standUp || shownClipID != *clips.standUp) return;
            bool facing = !walk->leftward;
            // The facing chosen when the walk started comes first, since the clip was requested
            // with it. The transition table is the second choice, and the opposite of the walking
            // direction the last.
            if (walk->standUpFacingLeft) {
                facing = *walk->standUpFacingLeft;
            } else if (const auto selection = standUpTransitionClip(walk->leftward, catalog, clips, kPostureFacingRate);
                       selection && selection->clipID == shownClipID) {
                facing = selection->stageFacingLeft;
            }
            hub_.setFacingLeft(facing);
            return;
        }
        case WalkPhase::walking: {
            if (shownClipID != walk->gait.clipID) return;
            hub_.setFacingLeft(walk->leftward);
            // stepGroundWalk leaves the position alone until this is set. Turning and moving to
            // the origin at the moment the gait shows lets the shift of the clip before it pass
            // into the pet's position without a visible jump.
            walk->placed = true;
            hub_.setPetPos({walk->originX, hub_.petPos().value().y});
            return;
        }
        case WalkPhase::sittingDown: {
            // Left and right may have clips of their own, and either counts as the sit-down.
            const bool isSitDown = (clips.sitDown && shownClipID == *clips.sitDown) ||
                                   (clips.sitDownRight && shownClipID == *clips.sitDownRight);
            if (!isSitDown) return;
            bool facing = !walk->leftward;
            if (const auto selection = sitDownTransitionClip(walk->leftward, catalog, clips, kPostureFacingRate);
                selection && selection->clipID == shownClipID) {
                facing = selection->stageFacingLeft;
            }
            hub_.setFacingLeft(facing);
            // Tells stepGroundWalk that the final position is already set; otherwise it sets it
            // when the phase ends.
            walk->placed = true;
            hub_.setPetPos({walk->finalX, hub_.petPos().value().y});
            return;
        }
        case WalkPhase::holding: return;
    }
}

// MARK: - Ground walks

bool Walks::sitsDownFromSeated() const {
    // True only while a visible ambient clip that ends in a sit is playing. startGroundWalk uses
    // it both to decide on a stand-up and to cut into that clip directly.
    const auto& plan = hub_.clipStage().activePlan();
    return hub_.clipStage().phase().value() == Phase::playing && hub_.clipStage().isVideoVisible().value() && plan &&
           plan->kind == PlanKind::ambient && plan->endsInSit;
}

void Walks::placeWalkAt(double x) { hub_.setPetPos({x, hub_.petPos().value().y}); }

bool Walks::startGroundWalk(const GroundWalkRequest& request) {
    // The work up to step 11 only computes, and a false return there leaves any stored walk as it
    // was. From step 12 on the walk is shared state, which the clip requests and advanceGroundWalk
    // read.
    const double body = hub_.petSize();
    const Point pos = hub_.petPos().value();
    const auto& catalog = *hub_.clipStage().catalog();
    const double k = hub_.pointsPerClipPixel();

    // 1, 2. The distance and the gait for it.
    const double distance = request.targetX ? std::abs(*request.targetX - pos.x)
                                            : (request.defaultDistance ? kDefaultWalkBodies * body : 0);
    std::optional<Diz77WalkGait> gait;
    // With neither a target nor a default distance there is no length to judge a trot by, so the
    // cached walk gait is used. With a default distance a body of 100 points plans for 350.
    if (!request.targetX && !request.defaultDistance) {
        if (!hub_.canPlayCatalogClips()) return false;
        gait = currentWalkGait();
    } else {
        gait = locomotionGaitClip(catalog, hub_.activity().value().kind == K::wandChasing, distance, body);
    }
    if (!gait) return false;

    // 3. The stage must be able to loop the gait.
    if (!hub_.clipStage().canPlay(gaitPlan(*gait, request.rateMultiplier))) return false;

    // 4. Direction and the sit-down at the end.
    bool leftward = false;
    // Stays false without a target, because a walk with no end has no place to sit down.
    bool sits = false;
    if (request.targetX) {
        leftward = *request.targetX < pos.x;
        if (request.sitsAtEnd) {
            const auto sitDown = sitDownPlan(leftward);
            // A sit-down the stage cannot play is dropped now, so that the distance below is not
            // corrected for a clip that will not run.
            sits = sitDown && hub_.clipStage().canPlay(sitDown->plan);
        }
    } else {
        leftward = request.leftwardWhenNoTarget.value_or(hub_.facingLeft().value());
    }

    // 5. The gait's lead-in frames already move the feet on screen.
    double introOffset = gait->screenOffset(gait->introStart) * gait->scale * k;
    // The offset is measured in the direction the gait is drawn, so it changes sign when the pet
    // walks the other way. For a gait drawn facing right, 12 points become -12 on a walk to the
    // left.
    if (gait->nativeFacingLeft != leftward) introOffset = -introOffset;
    // Only a walk that ends in a sit-down carries the lead-in's offset over into its final
    // position.
    const double finalCorrection = sits ? introOffset : 0;

    // 6. Stand up first when the pet shows sitting.
    const bool seated = sitsDownFromSeated();
    const bool video = hub_.clipStage().isVideoVisible().value();
    // With a clip on screen only a seated one calls for standing up. Without one, the idle
    // character state counts as sitting.
    const bool wanted = (video && seated) || (!video && hub_.displayedCharacterState() == CharacterState::idle);
    std::optional<PosturePlan> standUp;
    if (!request.skipStandUp && wanted) standUp = standUpPlan(leftward, hub_.facingLeft().value());
    // Without a playable stand-up the walk begins directly, and the shifts below are then computed
    // for that case.
    if (standUp && !hub_.clipStage().canPlay(standUp->plan)) standUp.reset();
    double standUpShift = 0;
    if (standUp) {
        for (const auto& step : standUp->plan.steps) {
            const Diz77ClipInfo* clip = catalog.clip(step.clip);
            // Only transition clips with a known end offset move the origin; other steps of the
            // plan add nothing.
            if (!clip || !step.clip.starts_with("tr.") || !clip->fullEndOffsetX) continue;
            const double shift = *clip->fullEndOffsetX * clip->scale * k;
            // An offset of 20 at scale 0.5 and 2 points per pixel is 20 points, counted as -20
            // when the clip faces left.
            standUpShift += standUp->facingLeft ? -shift : shift;
        }
    }

    // 7, 8. What the sit-down and a transition still on screen will move.
    const double sitShift = sitDownEndShift(sits, leftward, k);
    double pendingShift = 0;
    // A transition that has not yet handed its offset over would otherwise be lost when the new
    // clip replaces it, and the pet would jump by that amount.
    if (const auto& pending = hub_.clipStage().pendingTransitionEnd()) {
        pendingShift = pending->offsetRefPx * k;
        if (pending->stageFacingLeft) pendingShift = -pendingShift;
    }

    // 9. Where the gait starts.
    const double originShift = standUp ? standUpShift + pendingShift - introOffset : pendingShift;
    GroundWalk walk;
    walk.gait = *gait;
    walk.travelGain = gait->travelGain;
    walk.leftward = leftward;
    walk.sitsAtEnd = sits;
    walk.keepsY = request.keepsY;
    walk.rateMultiplier = request.rateMultiplier;
    // The result may differ from the plain sum, so the travel further down is measured from
    // originX and not from the pet's present position.
    walk.originX = hub_.walkLimitedX(pos.x, originShift);
    walk.originIncludesTransitionShift = standUp.has_value() || std::abs(pendingShift) > kShiftEpsilon;
    if (standUp) walk.standUpFacingLeft = standUp->facingLeft;

    if (!request.targetX) {
        // 10. On and on until the owner ends it.
        walk.walkEndX.reset();
        // No end and zero cycles go together: walkReachedEnd then answers false on each frame. A
        // stride of 1 leaves the gait's own step length unchanged.
        walk.finalX = pos.x + finalCorrection;
        walk.cycles = 0;
        walk.stride = 1;
    } else {
        // 11. Whole cycles, stretched to cover the travel.
        const double travel = std::abs(*request.targetX - finalCorrection - sitShift - walk.originX);
        // The travel is what the gait itself must cover, without the parts the lead-in and
        // sit-down account for. A target of 500, correction of 10, sit shift of 20 and origin of
        // 100 leave 370. The plan answers with whole cycles and a stride factor that stretches
        // each step.
        const auto plan = GroundWalkPlan::make(*gait, {.travel = travel,
                                                       .originX = walk.originX,
                                                       .leftward = leftward,
                                                       .sitsAtEnd = sits,
                                                       .body = body,
                                                       .pointsPerClipPixel = k,
                                                       .rateMultiplier = request.rateMultiplier});
        if (!plan) return false;
        walk.walkEndX = plan->walkEndX;
        walk.cycles = plan->cycles;
        walk.stride = plan->stride;
        // The spot the pet is put on when the sit-down shows. An end at 470 with a correction of
        // 10 gives 480.
        walk.finalX = finalCorrection + plan->walkEndX;
    }
    // A flag left over from an earlier sit-down would keep stepGroundWalk from stopping this
    // walk's clips when its own sit-down times out.
    hub_.locomotion().isSettlingSitDown = false;

    // 12. Stored before the requests, so the gates let its clips play.
    const double t = hub_.now();
    walk.phase = standUp ? WalkPhase::standingUp : WalkPhase::walking;
    walk.phaseStartedAt = t;
    walk.placed = false;
    hub_.locomotion().groundWalk = walk;

    // 13. The stand-up, else the walk at once.
    if (standUp) {
        const Diz77ClipPlan& plan = standUp->plan;
        // One facing for each step, since the request takes them as a list beside the steps.
        const std::vector<bool> facings(plan.steps.size(), standUp->facingLeft);
        bool accepted = false;
        // A seated clip is cut into directly, and the pet is not turned yet: advanceGroundWalk
        // does that when the stand-up shows, so the old clip is not mirrored on screen.
        if (seated) {
            accepted = hub_.requestClip(plan.kind, plan.steps, optionsOf(plan),
                                        ClipRequestStart::interruptDirect(SeamlessInterruptPriority::user), facings);
        }
        if (!accepted) {
            // The ordinary start comes after a refused interrupt or when the pet was not seated,
            // and here the turn is made before the request. If this is refused as well, the
            // stand-up is skipped and the walk begins.
            if (hub_.facingLeft().value() != standUp->facingLeft) hub_.setFacingLeft(standUp->facingLeft);
            if (!hub_.requestClip(plan.kind, plan.steps, optionsOf(plan), ClipRequestStart::start(), facings)) {
                beginWalkingPhase(t);
            }
        }
    } else {
        beginWalkingPhase(t);
    }

    // 14.
    hub_.kickMotionLoop();
    // beginWalkingPhase drops the walk when its clip is refused, so the stored walk itself tells
    // whether the start succeeded.
    return hub_.locomotion().groundWalk.has_value();
}

// Restarts the phase clock and clears the placed flag before asking for the clip, so the wait for
// it to show is timed from here. A refused request empties the shared walk; callers must look at
// it again before using it.
void Walks::beginWalkingPhase(double t) {
    auto& walk = hub_.locomotion().groundWalk;
    if (!walk) return;
    walk->phase = WalkPhase::walking;
    walk->phaseStartedAt = t;
    walk->placed = false;
    const Diz77ClipPlan plan = gaitPlan(walk->gait, walk->rateMultiplier);
    if (!hub_.requestClip(plan.kind, plan.steps, {}, ClipRequestStart::start(), {walk->leftward})) walk.reset();
}

Walks::GroundWalkStep Walks::stepGroundWalk(double t) {
    auto& walk = hub_.locomotion().groundWalk;
    // "Gone" means no walk is left and the owner must move the pet another way. "Finished" means
    // the walk got to its end, though the walk may still be stored in its holding phase.
    if (!walk) return GroundWalkStep::gone;
    const double elapsed = t - walk->phaseStartedAt;
    const auto& catalog = *hub_.clipStage().catalog();
    switch (walk->phase) {
        case WalkPhase::standingUp: {
            const auto& plan = hub_.clipStage().activePlan();
            const auto& standUp = hub_.postureClips().standUp;
            // The stand-up is over when the stage holds the last picture of a plan that begins
            // with the stand-up clip. Holding some other plan does not count.
            const bool done = hub_.clipStage().phase().value() == Phase::holding && plan && !plan->steps.empty() &&
                              standUp && plan->steps.front().clip == *standUp;
            const double limit = plan ? kPostureTimeoutSeconds : kStandUpWithoutPlanSeconds;
            // Running out of time leads to the walk just as a finished stand-up does, so a stuck
            // posture clip cannot keep the pet in place.
            if (!done && !(elapsed > limit)) return GroundWalkStep::running;
            beginWalkingPhase(t);
            return walk ? GroundWalkStep::running : GroundWalkStep::gone;
        }
        case WalkPhase::walking: {
            const auto head = hub_.clipStage().visiblePlayhead();
            if (!walk->placed || !head || head->clipID != walk->gait.clipID) {
                // The clock runs from the start of the phase, not from when the clip was last
                // seen. In the first 2 seconds a missing clip is waited for; later a single frame
                // without the gait on screen ends the walk.
                if (elapsed > kWalkClipShowTimeoutSeconds) {
                    hub_.abortLocomotion(false);
                    return GroundWalkStep::gone;
                }
                return GroundWalkStep::running;
            }
            // A gait of several segments has its rate set anew on each frame. A gait of one
            // segment keeps the rate it was requested with.
            if (walk->gait.segments.size() > 1) hub_.clipStage().setLiveRate(walk->gait.rateAtFrame(head->frame));
            const double k = hub_.pointsPerClipPixel();
            Point p = hub_.petPos().value();
            if (!walk->keepsY) {
                const double floor = hub_.floorY();
                // Y grows downward, so this only lowers the pet. From 2.4 points above the floor
                // it moves 1, 1 and then 0.4.
                if (floor > p.y) p.y += std::min(kFloorEasePerFrame, floor - p.y);
            }
            const double progress = hub_.clipStage().visibleStepInfo().value_or(0);
            const double sign = walk->leftward ? -1 : 1;
            // Computed from the origin each time and not added to the last position, so uneven
            // frames cause no drift and the feet stay tied to the clip. Origin 100, gain 1, scale
            // 0.5, 2 points per pixel, progress 40 and stride 1.1 put a leftward walk at 56.
            p.x = walk->originX + walk->travelGain * walk->gait.scale * k * progress * sign * walk->stride;
            hub_.setPetPos(p);
            if (!walkReachedEnd(*walk, head->loops)) return GroundWalkStep::running;

            // Removes the last frame's over- or undershoot. walkEndX has a value here, as
            // walkReachedEnd answers false without one.
            placeWalkAt(*walk->walkEndX);
            if (walk->sitsAtEnd) {
                // Freezes the gait on its present frame, so the legs do not walk on in place until
                // the sit-down shows.
                hub_.clipStage().setLiveRate(0);
                walk->phase = WalkPhase::sittingDown;
                walk->phaseStartedAt = t;
                // Hands the turn and the move to finalX to advanceGroundWalk, which makes them
                // when the sit-down clip appears.
                walk->placed = false;
                const auto sitDown = sitDownPlan(walk->leftward);
                const bool facing = sitDown ? sitDown->facingLeft : !walk->leftward;
                if (sitDown && hub_.requestClip(sitDown->plan.kind, sitDown->plan.steps, optionsOf(sitDown->plan),
                                                ClipRequestStart::start(), {facing})) {
                    return GroundWalkStep::running;
                }
                // The sit-down was refused, so its result is applied at once: clips stopped, pet
                // turned and on its final spot, walk gone.
                hub_.stopPlannedClips();
                hub_.setFacingLeft(facing);
                placeWalkAt(walk->finalX);
                walk.reset();
                return GroundWalkStep::finished;
            }
            // Without a sit-down the pet stands where it stopped.
            bool standing = false;
            const Diz77ClipInfo* stand = hub_.catalogClipInfo("idle.stand", "standidle");
            if (hub_.canPlayCatalogClips() && !hub_.isReduceMotion() && stand) {
                Diz77ClipStep step;
                step.clip = stand->id;
                step.startFrame = stand->activeStart.value_or(0);
                // The end frame is one past the last one shown. With no active range, 48 frames
                // from 0 give 47 + 1 = 48; the max keeps the end past the start even if the start
                // lies beyond the clip.
                step.endFrame = stand->activeEnd
                                    ? clipmath::satAdd(*stand->activeEnd, 1)
                                    : clipmath::satAdd(std::max(step.startFrame, stand->frames - 1), 1);
                step.loops = true;
                step.rate = stand->isV5 && stand->targetRate
                                ? static_cast<float>(clipmath::clampDouble(*stand->targetRate, 0.8, 2.5))
                                : 1.0f;
                // A v5 stand takes the walking direction as it is, an older one the opposite flag.
                hub_.setFacingLeft(stand->isV5 ? walk->leftward : !walk->leftward);
                ClipPlanOptions options;
                options.underlay = CharacterState::idle;
                options.holdsLastFrame = true;
                standing = hub_.requestClip(PlanKind::locomotion, {step}, options, ClipRequestStart::start());
            }
            // With no standing clip the gait stays frozen on its last frame in place of a stand.
            if (!standing) hub_.clipStage().setLiveRate(0);
            // The walk stays stored, so further steps report finished without moving the pet until
            // the owner ends it.
            walk->phase = WalkPhase::holding;
            return GroundWalkStep::finished;
        }
        case WalkPhase::sittingDown: {
            if (hub_.clipStage().activePlan() && !(elapsed > kPostureTimeoutSeconds)) return GroundWalkStep::running;
            const auto& plan = hub_.clipStage().activePlan();
            // Reached with a plan only after the timeout. The stuck clip is stopped unless an
            // interrupt is pending or the sit-down is still settling, as those are about to
            // replace or use it.
            if (!hub_.clipStage().pendingInterrupt() && !hub_.locomotion().isSettlingSitDown && plan &&
                plan->kind == PlanKind::locomotion) {
                hub_.stopPlannedClips();
            }
            // The sit-down never showed, so advanceGroundWalk did not place the pet. Doing it here
            // gives the same facing and final spot either way.
            if (!walk->placed) {
                const auto selection = sitDownTransitionClip(walk->leftward, catalog, hub_.postureClips(),
                                                             hub_.services().params.value("postureSitDownRate"));
                hub_.setFacingLeft(selection ? selection->stageFacingLeft : !walk->leftward);
                placeWalkAt(walk->finalX);
            }
            walk.reset();
            return GroundWalkStep::finished;
        }
        case WalkPhase::holding: return GroundWalkStep::finished;
    }
    return GroundWalkStep::gone;
}

// MARK: - Legs and glides

Walks::FloorLegStep Walks::stepFloorLegTo(double x, double dt, double now, double speed, double arrivalPt) {
    auto& L = hub_.locomotion();
    // The first call of a leg only chooses how to travel, and movement begins with the next. The
    // choice is kept in moveLeg until the leg ends, so it must be reset before a leg to another
    // target.
    if (!L.moveLeg) {
        L.moveLeg = startGroundWalk({.targetX = x}) ? PlaygroundMoveLeg::walk : PlaygroundMoveLeg::fallback;
        return FloorLegStep::moving;
    }
    if (*L.moveLeg == PlaygroundMoveLeg::walk) {
        switch (stepGroundWalk(now)) {
            case GroundWalkStep::running: return FloorLegStep::moving;
            // A walk lost on the way is not started again; the next call slides the pet on from
            // where it stands.
            case GroundWalkStep::gone: L.moveLeg = PlaygroundMoveLeg::fallback; return FloorLegStep::moving;
            case GroundWalkStep::finished: break;
        }
        L.moveLeg.reset();
        return FloorLegStep::walked;
    }
    // Any other leg: straight along the floor.
    const Point p = hub_.petPos().value();
    hub_.setFacingLeft(x < p.x);
    // A negative frame time counts as zero, and the move is capped at the distance left, so the
    // pet cannot pass x. At 120 points per second a frame of 0.016 seconds moves 1.92 points, or 1
    // if only 1 is left.
    const double move = std::min(std::max(dt, 0.0) * speed, std::abs(x - p.x));
    double nx = p.x + (x < p.x ? -move : move);
    const bool arrived = std::abs(x - nx) <= arrivalPt;
    // Within the arrival distance the pet is put exactly on x, and the leg is cleared so that the
    // next call chooses anew.
    if (arrived) {
        nx = x;
        L.moveLeg.reset();
    }
    // The slide puts the pet on the floor line at once, where a clip walk eases down to it.
    hub_.setPetPos({nx, hub_.floorY()});
    return arrived ? FloorLegStep::arrivedByHand : FloorLegStep::moving;
}

bool Walks::glideTo(Point to, double dt, double speed, double arrivalPt) {
    const Point p = hub_.petPos().value();
    const double d = std::hypot(to.x - p.x, to.y - p.y);
    // The arrival test comes before the move, so true is returned one call after the last step.
    // With 10 points to go, an arrival distance of 2 and a move of 9, this call returns false and
    // the next one lands exactly on the target.
    if (d > arrivalPt) {
        const double move = std::min(std::max(dt, 0.0) * speed, d);
        // Nearly vertical glides keep the facing, which would otherwise flicker on tiny sideways
        // differences.
        if (std::abs(to.x - p.x) > 0.5) hub_.setFacingLeft(to.x < p.x);
        hub_.setPetPos({p.x + (to.x - p.x) / d * move, p.y + (to.y - p.y) / d * move});
        return false;
    }
    hub_.setPetPos(to);
    return true;
}

bool Walks::walkToward(Point target, double speed, double arrivalRadius, double dt) {
    // Within this many points sideways the pet keeps its facing.
    constexpr double kFaceDeadZonePt = 4;
    const Point p = hub_.petPos().value();
    const Point d = target - p;
    if (std::abs(d.x) > kFaceDeadZonePt) hub_.setFacingLeft(d.x < 0);
    const double distance = std::hypot(d.x, d.y);
    // Unlike glideTo, arriving does not move the pet onto the target: it stays where it came
    // within the radius. The distance is the one before this frame's step, so a step that enters
    // the radius is reported on the next call.
    if (distance < arrivalRadius) return true;
    const double step = std::min(distance, speed * dt);
    hub_.setPetPos({p.x + d.x / distance * step, p.y + d.y / distance * step});
    return false;
}

}  // namespace nappaw
