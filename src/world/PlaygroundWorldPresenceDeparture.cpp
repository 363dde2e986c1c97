// The pet leaves this desk: it hops down from wherever it is, runs off through the screen edge
// nearest its tree (with the skin's walk-out clip when there is one), and the desk is cleared.
#include <algorithm>
#include <cmath>

#include "characters/CharacterDirector.hpp"
#include "characters/PetMarkLog.hpp"
#include "characters/PetMotionSlot.hpp"
#include "characters/SkinCatalog.hpp"
#include "clips/Diz77ClipCatalog.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/PlaygroundPresence.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/PlaygroundWorldPresenceFamily.hpp"
#include "world/reactions/Reactions.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;

// An airborne pet is brought down inside this much of the screen sides (bodies).
constexpr double kWalkOutLandingInsetBodies = 0.5;
// The tree counts this much wider on each side when the hop-down lands (bodies).
constexpr double kWalkOutTreeLandingWidenBodies = 0.25;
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

// The world's own names for these operations, used by its reactions and commands.
void PlaygroundWorld::startDeparture(PetDeviceKind to, PetTravelReason reason, DepartureMode mode) {
    presenceFamily().startWalkOut(to, reason, mode);
}

void PlaygroundWorld::departAtOnce() { presenceFamily().leaveDesk(); }

// MARK: - Start

void PlaygroundWorldPresenceFamily::startWalkOut(PetDeviceKind to, PetTravelReason reason,
                                                 PlaygroundDepartureMode mode) {
    PlaygroundWorld& w = world_;
    w.cancelActiveDrag();
    const bool airborne = isAirborne();
    const bool onFloor = isPetOnFloor(airborne);
    if (onFloor) {
        const Point drawn = w.visibleFootPoint();
        if (!(drawn == w.petPos_.value())) w.setPetPos(drawn);
    }

    dropWindowAndFallMotion();

    const double body = bodyLength();
    const double width = w.canvasSize_.value().width;
    const double standY = standingY();
    if (airborne) {
        const Point pet = w.petPos_.value();
        const double inset = kWalkOutLandingInsetBodies * body;
        const double x = std::min(std::max(inset, width - inset), std::max(inset, pet.x));
        const double y = std::min(standY, std::max(inset, pet.y));
        w.setPetPos({x, y});
        const Rect tree = w.catTreeRect();
        const double widen = kWalkOutTreeLandingWidenBodies * body;
        const bool overTree = x >= tree.minX() - widen && x <= tree.maxX() + widen;
        w.touch_.departingHopLandingOverride = Point{overTree ? nearEdgeStopPoint().x : x, standY};
    } else {
        w.touch_.departingHopLandingOverride.reset();
    }

    ++w.sedentaryPrepGeneration_;
    w.sedentaryPrepTask_.cancel();
    w.incomingBeatTask_.cancel();
    w.setWaitingIncomingBeat(false);
    w.setShowPawLandingMarks(false);
    w.setCrouchPrep(false);
    clearPetSpeech();
    w.hideTutorialTip();
    w.closeTreeCard();

    w.touch_.walkOutSideways = mode == PlaygroundDepartureMode::normal;
    if (mode == PlaygroundDepartureMode::normal) w.holdDeparture();
    w.touch_.x2UsesWalkClip = mode != PlaygroundDepartureMode::visitingFriend && w.canPlayCatalogClips() &&
                              w.currentWalkGait().has_value();

    w.director_->setPresence(PelkoPresence::awake);
    w.director_->send(CharacterEvent::simple(CharacterEvent::Kind::visitOut));

    w.locomotion_.moveLeg.reset();
    if (onFloor) {
        w.abortLocomotion(false);
        w.setPetPos({w.petPos_.value().x, standY});
        w.setFacingLeft(prefersLeftEdge());
        w.setActivity(PlaygroundActivity::departingRunOff(to, reason, mode));
    } else {
        const Point target = w.touch_.departingHopLandingOverride.value_or(nearEdgeStopPoint());
        w.setFacingLeft(w.petPos_.value().x > target.x);
        w.setActivity(PlaygroundActivity::departingHopDown(to, reason, mode));
    }
    w.eventLog_->append("出发去 " + std::string(rawValue(to)) + "（" + std::string(rawValue(reason)) + "）");
    w.refreshExecutionPowerState();
    w.kickMotionLoop();
}

// MARK: - Run-off

void PlaygroundWorldPresenceFamily::stepDepartureRunOff(double now, double dt) {
    PlaygroundWorld& w = world_;
    if (w.activity_.value().kind != K::departingRunOff) return;
    const double body = bodyLength();
    const double width = w.canvasSize_.value().width;
    const bool left = prefersLeftEdge();
    const double exitX = left ? -kWalkOutExitBeyondEdgeBodies * body : width + kWalkOutExitBeyondEdgeBodies * body;

    // The first frame: no leg yet, or the leg is the hop-down's, which handed over to the
    // run-off after the last run-off began.
    if (!w.locomotion_.moveLeg || w.x2WalkStartedAt_ < w.lastActivityChangeAt_) {
        w.locomotion_.moveLeg = PlaygroundMoveLeg::walk;
        w.x2WalkStartedAt_ = now;
        w.x2WalkOutClipStarted_ = false;
        w.x2WalkOutClipWaitsForRest_ = false;
        w.x2RunOffWalks_ = false;
        w.x2WalkOutStopX_.reset();
        const Diz77ClipInfo* clip = nullptr;
        if (w.touch_.x2UsesWalkClip && w.clipStage_->catalog()) {
            clip = w.clipStage_->catalog()->manifest.resolvedClip(PetMotionSlot::walkOut, w.services_.params,
                                                                  w.services_.fallbackNotes);
        }
        if (clip) {
            const double d = clip->anchorX * clip->scale * w.pointsPerClipPixel();
            w.x2WalkOutStopX_ = left ? d : width - d;
        }

        const double petX = w.petPos_.value().x;
        if (w.x2WalkOutStopX_) {
            const double stopX = *w.x2WalkOutStopX_;
            const auto gait = w.currentWalkGait();
            const double shortfallLimit =
                gait ? 0.5 * gait->cyclePx * gait->scale * w.pointsPerClipPixel() : kWalkOutClipShortfallNoGaitPt;
            const double ahead = left ? stopX - petX : petX - stopX;  // > 0: beyond the stop x
            if (ahead > kWalkOutClipOvershootPt || -ahead >= shortfallLimit) {
                w.x2WalkOutClipWaitsForRest_ = w.playPostureTransition(left, true, false, 1.0f, false);
                if (!w.x2WalkOutClipWaitsForRest_) startWalkOutClip(left, false);
            } else {
                startWalkOutClip(left, false);
            }
        } else if (w.touch_.x2UsesWalkClip) {
            PlaygroundGroundWalkRequest walk;
            walk.targetX = exitX;
            walk.keepsY = true;
            w.x2RunOffWalks_ = w.startGroundWalk(walk);
        }
        const auto estimate = w.walkSeconds(std::abs(exitX - petX));
        w.x2WalkDeadline_ = estimate ? *estimate + kWalkOutRunOffSlackSeconds : kWalkOutRunOffNoEstimateSeconds;
    } else if (w.x2WalkOutClipWaitsForRest_) {
        if (w.returnToRestPose(now) != 0) {
            w.x2WalkOutClipWaitsForRest_ = false;
            startWalkOutClip(left, true);
        }
    } else if (w.x2RunOffWalks_) {
        if (w.stepGroundWalk(now) != PlaygroundGroundWalkStep::running) w.x2RunOffWalks_ = false;
    } else if (!w.x2WalkOutClipStarted_) {
        w.walkToward({exitX, w.petPos_.value().y}, kWalkOutRunOffGlideSpeed, kWalkOutRunOffArrivalPt, dt);
    }

    const double petX = w.petPos_.value().x;
    const bool pastExit = left ? petX <= exitX + kWalkOutRunOffArrivalPt : petX >= exitX - kWalkOutRunOffArrivalPt;
    bool clipEnded = false;
    if (w.x2WalkOutClipStarted_) {
        const auto& plan = w.clipStage_->activePlan();
        clipEnded = !plan || plan->kind != Diz77ClipPlan::Kind::locomotion ||
                    w.clipStage_->phase().value() == Diz77ClipStage::Phase::holding;
    }
    if (pastExit || clipEnded || now - w.x2WalkStartedAt_ > w.x2WalkDeadline_) finishRunOff();
}

bool PlaygroundWorldPresenceFamily::startWalkOutClip(bool facingLeft, bool afterRest) {
    PlaygroundWorld& w = world_;
    if (!w.x2WalkOutStopX_ || !w.clipStage_->catalog()) return false;
    const Diz77ClipInfo* clip = w.clipStage_->catalog()->manifest.resolvedClip(
        PetMotionSlot::walkOut, w.services_.params, w.services_.fallbackNotes);
    if (!clip) return false;

    const double stopX = *w.x2WalkOutStopX_;
    const Point pet = w.petPos_.value();
    const bool beyond = facingLeft ? pet.x < stopX : pet.x > stopX;
    if (!beyond) w.setPetPos({stopX, pet.y});
    w.setFacingLeft(facingLeft);
    w.locomotion_.groundWalk.reset();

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
        if (!w.clipStage_->isVideoVisible().value() && !builtinArt) {
            if (const auto standUp = w.standUpPlan(facingLeft, w.facingLeft_.value())) {
                for (const auto& s : standUp->plan.steps) {
                    steps.push_back(s);
                    facings.push_back(standUp->facingLeft);
                }
            }
        }
    }
    steps.push_back(step);
    if (!facings.empty()) facings.push_back(facingLeft);
    w.x2WalkOutClipStarted_ =
        w.requestClip(Diz77ClipPlan::Kind::locomotion, steps,
                      {.underlay = CharacterState::idle, .holdState = std::nullopt, .endsInSit = false,
                       .holdsLastFrame = true},
                      ClipRequestStart::start(), facings);
    return w.x2WalkOutClipStarted_;
}

void PlaygroundWorldPresenceFamily::finishRunOff() {
    PlaygroundWorld& w = world_;
    const bool walkOutClipStarted = w.x2WalkOutClipStarted_;
    w.abortLocomotion(false);
    if (walkOutClipStarted) w.stopPlannedClips();
    w.x2WalkOutClipStarted_ = false;
    w.x2WalkOutClipWaitsForRest_ = false;
    w.x2RunOffWalks_ = false;
    if (!w.touch_.walkOutSideways) w.reactionsFamily().commitX2Remind(true);
    leaveDesk();
}

// MARK: - Gone

void PlaygroundWorldPresenceFamily::leaveDesk() {
    PlaygroundWorld& w = world_;
    w.needsVisibleArrival_ = true;
    w.cancelStretchArrivalWait();
    w.touch_.pendingDepartureResume.reset();
    w.touch_.pendingTransitArrivalReason.reset();
    w.touch_.pendingStayRequest = false;
    w.touch_.collapseStayOnRelease = false;
    w.departureHoldTask_.cancel();
    if (w.activity_.value().kind == K::scruffHeld) w.cancelActiveDrag();
    if (w.presence_->isLeavingThisDevice()) {
        w.services_.runLoop.post(w.weakly([](PlaygroundWorld& self) { self.presence_->sendDepartIntent(); }));
    }
    cancelPresenceTasks();
    w.setCrouchPrep(false);
    w.setShowPawLandingMarks(false);
    clearPetSpeech();
    w.hideTutorialTip();
    // Off the desk the pet waits at its home spot for its next arrival, with no walk-out or
    // arrival under way, so nothing draws it meanwhile.
    w.resetMotionForInterrupt();
    w.locomotion_.moveLeg.reset();
    w.resetBodyTransform();
    w.eventLog_->append("离开桌面");
    w.refreshExecutionPowerState();
}

void PlaygroundWorldPresenceFamily::cancelPresenceTasks() {
    PlaygroundWorld& w = world_;
    w.incomingBeatTask_.cancel();
    ++w.sedentaryPrepGeneration_;
    w.sedentaryPrepTask_.cancel();
    w.x2RemindTask_.cancel();
    w.sulkRecoveryTask_.cancel();
    w.setWaitingIncomingBeat(false);
}

}  // namespace nappaw
