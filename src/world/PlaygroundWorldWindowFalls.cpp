// The startled pause before a fall off a minimised window and the frame step of the approach
// and leap onto a window top; the surfaces a falling pet lands on and the loss of a window
// perch are the falls family's (world/falls/), which the world's hub members forward to.
#include <algorithm>
#include <cmath>
#include <string>

#include "base/Text.hpp"
#include "characters/CharacterDirector.hpp"
#include "characters/PetMotionSlot.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "props/MacPropCatalog.hpp"
#include "props/MacPropPlacement.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/falls/Falls.hpp"
#include "world/windows/WindowStroll.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;
using PlanKind = Diz77ClipPlan::Kind;
using Approach = PlaygroundWindowApproach;

// The pet's centre is this far (bodies) above the feet; on a window it stays this far inside
// the canvas sides; walks keep this far from them.
constexpr double kWindowFallFeetBelowBodies = 0.44;
constexpr double kWindowFallSideMarginBodies = 0.46;
constexpr double kWindowFallWalkMarginBodies = 0.48;
constexpr double kWindowFallFloorInsetPt = 14;
constexpr double kWindowFallLeastFloorLinePt = 120;
// The take-off below a window lies this far (bodies) from the stand point toward the pet.
constexpr double kWindowFallTakeoffBodies = 1.15;
// A leap onto a window hanging from its edge ends this far (bodies) below the top.
constexpr double kWindowFallHangBelowBodies = 0.34;
// A window whose top is closer than this (bodies) to the canvas top leaves no room to stand.
constexpr double kWindowFallHeadroomBodies = 0.86;
// An early leap from the walk: the pet stands on the floor within this much (points).
constexpr double kWindowFallOnFloorTolerancePt = 14;
// The startled pause before a fall off a minimised window (seconds).
constexpr double kWindowFallMinimizePauseSeconds = 0.38;
// The air clip of the startle stops at this frame (hold frames beyond it) at this rate.
constexpr std::int64_t kWindowFallStartleAirEndFrame = 46;
constexpr std::int64_t kWindowFallStartleAirLongHold = 44;
constexpr float kWindowFallStartleAirRate = 1.8f;
// Newer clips' own rates are kept within this range.
constexpr double kWindowFallMinClipRate = 0.8;
constexpr double kWindowFallMaxClipRate = 2.5;

Diz77ClipStep windowFallStep(const std::string& clip, std::int64_t start, std::optional<std::int64_t> end, float rate,
                             bool loops = false) {
    Diz77ClipStep step;
    step.clip = clip;
    step.startFrame = start;
    step.endFrame = end;
    step.rate = rate;
    step.loops = loops;
    return step;
}

// The startle's clips stay on their last frame until the fall takes over.
constexpr ClipPlanOptions kWindowFallStartleOptions{
    .underlay = CharacterState::idle, .holdState = std::nullopt, .endsInSit = false, .holdsLastFrame = true};
constexpr ClipPlanOptions kWindowFallAirplaneOptions{
    .underlay = CharacterState::idle, .holdState = std::nullopt, .endsInSit = true, .holdsLastFrame = false};

}  // namespace

// MARK: - Falls, the falls family's

std::vector<InteractionSurface> PlaygroundWorld::fallLandingSurfaces() const { return falls_->fallLandingSurfaces(); }

void PlaygroundWorld::fallOffWindow(bool shakenOff, bool continueFallClip, Point velocity) {
    falls_->fallOffWindow(shakenOff, continueFallClip, velocity);
}

// MARK: - The minimise pause

void PlaygroundWorld::abortWindowMotionToFall() {
    if (isReduceMotion()) {
        fallOffWindow(false, false, {0, 0});
        return;
    }
    if (minimizePauseTask_.active() || isPetPointerDown_) return;

    abortLocomotion(false);
    windowJumpArc_.reset();
    windowHangSim_.reset();
    preHangOriginSpot_.reset();
    preHangStartedAt_ = 0;
    windowClimbSim_.reset();
    flowWindowClimb_.reset();
    windowPawGesture_.reset();
    windowStroll_->dropRemainingLegs();
    resetBodyTransform();
    setPetGaze({});
    setSwingTilt(0);
    touch_.swingVelocity = 0;

    const std::uint64_t generation = ++minimizePauseGeneration_;
    minimizePauseTask_ = services_.runLoop.schedule(
        kWindowFallMinimizePauseSeconds,
        weakly([generation](PlaygroundWorld& self) { self.finishMinimizePause(generation); }));
    locomotion_.minimizePauseActive = true;

    setActivity(K::windowPerched);
    perchTracker_.setMode(WindowPerchTracker::TrackingMode::inactive(), std::nullopt);
    director_->setPresence(PelkoPresence::awake);

    if (canPlayCatalogClips()) {
        const auto& manifest = clipStage_->catalog()->manifest;
        const Diz77ClipInfo* dive =
            manifest.resolvedClip(PetMotionSlot::fallDive, services_.params, services_.fallbackNotes);
        if (dive && dive->holdFrame && *dive->holdFrame < dive->frames) {
            const std::int64_t h = *dive->holdFrame;
            const bool air = dive->id == "fallair";
            const std::int64_t end = air ? (h > kWindowFallStartleAirLongHold ? kWindowFallStartleAirEndFrame : h + 1)
                                         : std::max<std::int64_t>(1, h + 1);
            requestClip(PlanKind::locomotion,
                        {windowFallStep(dive->id, 0, end, air ? kWindowFallStartleAirRate : 1.0f)},
                        kWindowFallStartleOptions, ClipRequestStart::start());
            updateContactShadow(1.0 / 60);
            if (!isContactShadowSettled()) kickMotionLoop();
            return;
        }
        if (const Diz77ClipInfo* airplane = catalogClipInfo("act.airplane", "airplane")) {
            const double rate = airplane->isV5 ? std::clamp(airplane->targetRate.value_or(1.0), kWindowFallMinClipRate,
                                                            kWindowFallMaxClipRate)
                                               : 1.0;
            requestClip(PlanKind::ambient,
                        {windowFallStep(airplane->id, 0, airplane->frames, static_cast<float>(rate))},
                        kWindowFallAirplaneOptions, ClipRequestStart::start());
        }
    }
    updateContactShadow(1.0 / 60);
    if (!isContactShadowSettled()) kickMotionLoop();
}

void PlaygroundWorld::finishMinimizePause(std::uint64_t generation) {
    if (minimizePauseGeneration_ != generation) return;
    minimizePauseTask_ = {};
    locomotion_.minimizePauseActive = false;
    setSwingTilt(0);
    touch_.swingVelocity = 0;
    setPetGaze({});
    if (!isPetPointerDown_) fallOffWindow(false, true, {0, 0});
}

void PlaygroundWorld::cancelMinimizePause(bool resetSwingTilt) {
    ++minimizePauseGeneration_;
    const bool hadTask = minimizePauseTask_.active();
    minimizePauseTask_.cancel();
    locomotion_.minimizePauseActive = false;
    if (!hadTask) return;
    if (resetSwingTilt) setSwingTilt(0);
    updateContactShadow(1.0 / 60);
    if (!isContactShadowSettled()) kickMotionLoop();
}

// MARK: - The jump onto a window

double PlaygroundWorld::windowTakeoffX(const WindowPerchAnchor& anchor) const {
    const double s = petSize();
    const double width = canvasSize_.value().width;
    const double x0 = windowPerchSpot(anchor).x;
    const double x = x0 < petPos_.value().x ? x0 + kWindowFallTakeoffBodies * s : x0 - kWindowFallTakeoffBodies * s;
    const double m = kWindowFallWalkMarginBodies * s;
    return std::max(m, std::min(x, width - m));
}

std::optional<Point> PlaygroundWorld::windowPerchLandingPoint(bool endsHanging) const {
    if (!activeWindowPerch_) return std::nullopt;
    const double s = petSize();
    const Point stand = windowPerchSpot(*activeWindowPerch_);
    if (!endsHanging) return stand;
    return Point{stand.x, activeWindowPerch_->windowRect.minY() + kWindowFallHangBelowBodies * s};
}

void PlaygroundWorld::stepWindowPerch(double dt) {
    const auto fall = [this] { fallOffWindow(false, false, {0, 0}); };
    if (!activeWindowPerch_) {
        fall();
        return;
    }
    const double s = petSize();
    const Size canvas = canvasSize_.value();
    const PerchWindowSnapshot snapshot = perchTracker_.windowSnapshot(activeWindowPerch_->windowID, quartzSpace());
    if (snapshot.kind != PerchWindowSnapshot::Kind::visible) {
        fall();
        return;
    }
    WindowPerchAnchor anchor = *activeWindowPerch_;
    anchor.windowRect = snapshot.rect;
    anchor.clampAnchorOffset(s);
    if (!anchor.isUsable(s, canvas.width, canvas.height) || anchor.windowRect.minY() < kWindowFallHeadroomBodies * s) {
        fall();
        return;
    }
    activeWindowPerch_ = anchor;

    auto& L = locomotion_;
    const double groundLine = std::max(canvas.height - kWindowFallFloorInsetPt, kWindowFallLeastFloorLinePt);
    const double floorRest = groundLine - kWindowFallFeetBelowBodies * s;
    if (!windowApproach_) windowApproach_ = Approach::leapUp();

    if (windowApproach_->kind == Approach::Kind::leapDown) {
        if (!L.moveLeg) {
            const Point floorPoint{windowApproach_->leapDownX, floorRest};
            L.moveLeg = startJump(false, std::nullopt, [floorPoint] { return std::optional<Point>(floorPoint); })
                            ? MoveLeg::leap
                            : MoveLeg::fallback;
        }
        if (L.moveLeg == MoveLeg::leap) {
            if (stepLeap(dt) == LeapStepResult::flying) return;
        }
        L.moveLeg.reset();
        windowApproach_ = Approach::walk();
        return;
    }

    if (windowApproach_->kind == Approach::Kind::walk) {
        if (!L.moveLeg) {
            const double x = windowApproachWaitsForLift_ ? ledgeTakeoffPoint(anchor) : windowTakeoffX(anchor);
            GroundWalkRequest request;
            request.targetX = x;
            L.moveLeg = startGroundWalk(request) ? MoveLeg::walk : MoveLeg::fallback;
        }
        if (L.moveLeg == MoveLeg::walk) {
            const GroundWalkStep step = stepGroundWalk(now());
            if (step == GroundWalkStep::running) {
                if (!windowApproachWaitsForLift_ && L.groundWalk &&
                    L.groundWalk->phase == PlaygroundGroundWalk::Phase::walking) {
                    // Where the pet is drawn now (its centre, with the walk clip's offset).
                    const Point drawnCentre = visibleFootPoint();
                    const double referenceY =
                        L.pendingGuidedHandoffTarget ? L.pendingGuidedHandoffTarget->y : drawnCentre.y;
                    const Point stand = windowPerchSpot(anchor);
                    const bool onFloor = std::abs(referenceY - floorRest) <= kWindowFallOnFloorTolerancePt;
                    const double rise = drawnCentre.y - stand.y;
                    if (onFloor && rise <= services_.params.value("maxLeapRiseBodies") * s &&
                        std::abs(stand.x - drawnCentre.x) <= maxLeapUpDX()) {
                        if (!(drawnCentre == petPos_.value())) setPetPos(drawnCentre);
                        L.moveLeg.reset();
                        windowApproach_ = Approach::leapUp();
                    }
                }
                return;
            }
        }
        L.moveLeg.reset();
        if (windowApproachWaitsForLift_) {
            startLiftWait(anchor.windowID, anchor.windowRect, anchor.anchorOffsetX);
            return;
        }
        windowApproach_ = Approach::leapUp();
        return;
    }

    // leapUp
    if (!L.moveLeg) {
        std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
        const bool ledge = windowApproachLedge_;
        const bool started = startJump(ledge, std::nullopt, [weak, ledge]() -> std::optional<Point> {
            if (auto self = weak.lock()) return self->windowPerchLandingPoint(ledge);
            return std::nullopt;
        });
        if (!started) {
            commitWindowPerch(anchor, true);
            return;
        }
        L.moveLeg = MoveLeg::leap;
    }
    switch (stepLeap(dt)) {
        case LeapStepResult::flying:
            if (!L.leapGuidedFullClip) clampPetIntoCanvas();
            return;
        case LeapStepResult::arrived: {
            L.moveLeg.reset();
            const WindowPerchAnchor landed = activeWindowPerch_.value_or(anchor);
            if (windowApproachLedge_) {
                startLedgeHang(landed, dt);
                return;
            }
            commitWindowPerch(landed, false);
            const int legs = planSettleStroll();
            scheduleSettle(windowStroll_->startWindowStroll(legs));
            return;
        }
        case LeapStepResult::stopped:
            L.moveLeg.reset();
            fall();
            return;
    }
}

}  // namespace nappaw
