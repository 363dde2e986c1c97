// The run-off of a departure: the walk-out clip or the walk to the exit beyond the screen
// edge, and the end of the run-off that clears the desk.
#include "world/presence/DepartureRunOff.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "characters/PetMotionSlot.hpp"
#include "characters/SkinCatalog.hpp"
#include "clips/Diz77ClipCatalog.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/PlaygroundTouchState.hpp"
#include "world/WorldHub.hpp"
#include "world/locomotion/Walks.hpp"
#include "world/reactions/Reactions.hpp"
#include "world/presence/Presence.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;

// The run-off ends this far beyond the edge (bodies).
constexpr double kWalkOutExitBeyondEdgeBodies = 0.8;
// The walk-out clip: a pet farther past its stop x than this, or short of it by half a gait
// cycle (this much without a gait), first steps into its walk (points).
constexpr double kWalkOutClipOvershootPt = 20;
constexpr double kWalkOutClipShortfallNoGaitPt = 12;
// The clip starts this many frames before the end of its walk start, and plays this fast.
constexpr std::int64_t kWalkOutClipLeadInFrames = 20;
constexpr float kWalkOutClipRate = 1.85f;
// The run-off gives up after the walk's own time plus this, or after the fixed time (seconds).
constexpr double kWalkOutRunOffSlackSeconds = 8;
constexpr double kWalkOutRunOffNoEstimateSeconds = 25;
// Without a walk the pet glides off (points per second, arrival radius in points).
constexpr double kWalkOutRunOffGlideSpeed = 600;
constexpr double kWalkOutRunOffArrivalPt = 10;

}  // namespace

// MARK: - Run-off

void DepartureRunOff::stepDepartureRunOff(double now, double dt) {
    WorldHub& w = hub_;
    if (w.activity().value().kind != K::departingRunOff) return;
    const double body = w.petSize();
    const double width = w.canvasSize().value().width;
    const bool left = w.presenceFamily().prefersLeftEdge();
    const double exitX = left ? -kWalkOutExitBeyondEdgeBodies * body : width + kWalkOutExitBeyondEdgeBodies * body;
    const PlaygroundTouchState& touch = w.touch();

    // The first frame: no leg yet, or the leg is the hop-down's, which handed over to the
    // run-off after the last run-off began.
    if (!w.locomotion().moveLeg || x2WalkStartedAt_ < w.lastActivityChangeAt()) {
        w.locomotion().moveLeg = PlaygroundMoveLeg::walk;
        x2WalkStartedAt_ = now;
        x2WalkOutClipStarted_ = false;
        x2WalkOutClipWaitsForRest_ = false;
        x2RunOffWalks_ = false;
        x2WalkOutStopX_.reset();
        const Diz77ClipInfo* clip = nullptr;
        if (touch.x2UsesWalkClip && w.clipStage().catalog()) {
            clip = w.clipStage().catalog()->manifest.resolvedClip(PetMotionSlot::walkOut, w.services().params,
                                                                  w.services().fallbackNotes);
        }
        if (clip) {
            const double d = clip->anchorX * clip->scale * w.pointsPerClipPixel();
            x2WalkOutStopX_ = left ? d : width - d;
        }

        const double petX = w.petPos().value().x;
        if (x2WalkOutStopX_) {
            const double stopX = *x2WalkOutStopX_;
            const auto gait = w.walksFamily().currentWalkGait();
            const double shortfallLimit =
                gait ? 0.5 * gait->cyclePx * gait->scale * w.pointsPerClipPixel() : kWalkOutClipShortfallNoGaitPt;
            const double ahead = left ? stopX - petX : petX - stopX;  // > 0: beyond the stop x
            if (ahead > kWalkOutClipOvershootPt || -ahead >= shortfallLimit) {
                x2WalkOutClipWaitsForRest_ = w.walksFamily().playPostureTransition(left, true, false, 1.0f, false);
                if (!x2WalkOutClipWaitsForRest_) startWalkOutClip(left, false);
            } else {
                startWalkOutClip(left, false);
            }
        } else if (touch.x2UsesWalkClip) {
            PlaygroundGroundWalkRequest walk;
            walk.targetX = exitX;
            walk.keepsY = true;
            x2RunOffWalks_ = w.walksFamily().startGroundWalk(walk);
        }
        const auto estimate = w.walksFamily().walkSeconds(std::abs(exitX - petX));
        x2WalkDeadline_ = estimate ? *estimate + kWalkOutRunOffSlackSeconds : kWalkOutRunOffNoEstimateSeconds;
    } else if (x2WalkOutClipWaitsForRest_) {
        if (w.walksFamily().returnToRestPose(now) != 0) {
            x2WalkOutClipWaitsForRest_ = false;
            startWalkOutClip(left, true);
        }
    } else if (x2RunOffWalks_) {
        if (w.walksFamily().stepGroundWalk(now) != PlaygroundGroundWalkStep::running) x2RunOffWalks_ = false;
    } else if (!x2WalkOutClipStarted_) {
        w.walksFamily().walkToward({exitX, w.petPos().value().y}, kWalkOutRunOffGlideSpeed, kWalkOutRunOffArrivalPt, dt);
    }

    const double petX = w.petPos().value().x;
    const bool pastExit = left ? petX <= exitX + kWalkOutRunOffArrivalPt : petX >= exitX - kWalkOutRunOffArrivalPt;
    bool clipEnded = false;
    if (x2WalkOutClipStarted_) {
        const auto& plan = w.clipStage().activePlan();
        clipEnded = !plan || plan->kind != Diz77ClipPlan::Kind::locomotion ||
                    w.clipStage().phase().value() == Diz77ClipStage::Phase::holding;
    }
    if (pastExit || clipEnded || now - x2WalkStartedAt_ > x2WalkDeadline_) finishRunOff();
}

bool DepartureRunOff::startWalkOutClip(bool facingLeft, bool afterRest) {
    WorldHub& w = hub_;
    if (!x2WalkOutStopX_ || !w.clipStage().catalog()) return false;
    const Diz77ClipInfo* clip = w.clipStage().catalog()->manifest.resolvedClip(
        PetMotionSlot::walkOut, w.services().params, w.services().fallbackNotes);
    if (!clip) return false;

    const double stopX = *x2WalkOutStopX_;
    const Point pet = w.petPos().value();
    const bool beyond = facingLeft ? pet.x < stopX : pet.x > stopX;
    if (!beyond) w.setPetPos({stopX, pet.y});
    w.setFacingLeft(facingLeft);
    w.locomotion().groundWalk.reset();

    const std::int64_t walkStartEnd = clip->walkStartEnd.value_or(0);
    Diz77ClipStep step;
    step.clip = clip->id;
    step.endFrame = std::nullopt;
    step.loops = false;
    step.rate = kWalkOutClipRate;
    step.reverse = false;
    std::vector<Diz77ClipStep> steps;
    std::vector<bool> facings;
    if (afterRest) {
        step.startFrame = walkStartEnd;
    } else {
        step.startFrame = std::max<std::int64_t>(0, walkStartEnd - kWalkOutClipLeadInFrames);
        const bool builtinArt = w.clipSkinID() == SkinCatalog::kDefaultSkinID;
        if (!w.clipStage().isVideoVisible().value() && !builtinArt) {
            if (const auto standUp = w.walksFamily().standUpPlan(facingLeft, w.facingLeft().value())) {
                for (const auto& s : standUp->plan.steps) {
                    steps.push_back(s);
                    facings.push_back(standUp->facingLeft);
                }
            }
        }
    }
    steps.push_back(step);
    if (!facings.empty()) facings.push_back(facingLeft);
    x2WalkOutClipStarted_ =
        w.requestClip(Diz77ClipPlan::Kind::locomotion, steps,
                      {.underlay = CharacterState::idle, .holdState = std::nullopt, .endsInSit = false,
                       .holdsLastFrame = true},
                      ClipRequestStart::start(), facings);
    return x2WalkOutClipStarted_;
}

void DepartureRunOff::finishRunOff() {
    WorldHub& w = hub_;
    const bool walkOutClipStarted = x2WalkOutClipStarted_;
    w.abortLocomotion(false);
    if (walkOutClipStarted) w.stopPlannedClips();
    x2WalkOutClipStarted_ = false;
    x2WalkOutClipWaitsForRest_ = false;
    x2RunOffWalks_ = false;
    if (!w.touch().walkOutSideways) w.reactionsFamily().commitX2Remind(true);
    // The presence family clears the desk (its leaveDesk).
    w.presenceFamily().leaveDesk();
}

}  // namespace nappaw
