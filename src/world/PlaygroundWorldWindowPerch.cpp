// Getting onto another application's window top and off it again: the reach plan, the commit
// that places the pet on the top, the reset that ends every window motion, the busy test, the
// paw at the edge and the panel's pointer test near a perched window.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "base/RandomSource.hpp"
#include "characters/CharacterDirector.hpp"
#include "characters/PetMarkLog.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/falls/Falls.hpp"
#include "world/typing/TypingCompanion.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;

// On a window top the pet's centre stands this far (bodies) above the edge and stays this
// far inside the canvas sides.
constexpr double kReachStandAboveBodies = 0.44;
constexpr double kReachSideMarginBodies = 0.46;
// Walks on the floor keep this far (bodies) from the canvas sides.
constexpr double kReachWalkMarginBodies = 0.48;
// The floor line lies this far above the canvas bottom, never higher than this y.
constexpr double kReachFloorInsetPt = 14;
constexpr double kReachLeastFloorLinePt = 120;
// A pet this close to its floor rest height counts as on the floor.
constexpr double kReachOnFloorTolerancePt = 14;
// A pet off the floor first leaps this far (bodies) toward the window; a walk ends this far
// (bodies) short of the take-off under the window.
constexpr double kReachLeapDownBodies = 1.2;
constexpr double kReachApproachBodies = 1.15;
// The next paw at the edge comes this many seconds after the last, drawn evenly.
constexpr double kReachPawFirstSeconds = 20;
constexpr double kReachPawLastSeconds = 40;
// The paw clip's own rate is kept within this range.
constexpr double kReachMinClipRate = 0.8;
constexpr double kReachMaxClipRate = 2.5;
// The pointer band around a perched window's top edge (points), and how long after a move of
// the window the whole panel stays interactive (seconds).
constexpr double kReachPointerBandSidePt = 24;
constexpr double kReachPointerBandAbovePt = 24;
constexpr double kReachPointerBandBelowPt = 64;
constexpr double kReachWindowMovedRecentlySeconds = 0.45;

constexpr double kReachDistantFuture = std::numeric_limits<double>::infinity();

}  // namespace

// MARK: - Geometry

Point PlaygroundWorld::windowPerchSpot(const WindowPerchAnchor& anchor) const {
    const double s = petSize();
    const double lo = kReachSideMarginBodies * s;
    const double x = std::min(std::max(anchor.windowRect.minX() + anchor.anchorOffsetX, lo),
                              std::max(canvasSize_.value().width - lo, lo));
    return {x, anchor.windowRect.minY() - kReachStandAboveBodies * s};
}

// MARK: - Reaching a window top

void PlaygroundWorld::planWindowReach(const WindowPerchAnchor& anchor) {
    const Activity& a = activity_.value();
    if (!isPetHere() || isPlaygroundHidden() || a.hasPayload() || a.kind == K::sedentaryStretchPrep) return;
    if (isReduceMotion()) {
        resetWindowMotion(false);
        touch_.fallingIgnoredWindowID.reset();
        commitWindowPerch(anchor, true);
        return;
    }

    const double s = petSize();
    const Size canvas = canvasSize_.value();
    const Point pet = petPos_.value();
    const Point target = windowPerchSpot(anchor);
    const double d = target.x < pet.x ? -1 : 1;
    const double floorRest =
        std::max(canvas.height - kReachFloorInsetPt, kReachLeastFloorLinePt) - kReachStandAboveBodies * s;
    const double referenceY =
        locomotion_.pendingGuidedHandoffTarget ? locomotion_.pendingGuidedHandoffTarget->y : pet.y;
    const bool onFloor = std::abs(referenceY - floorRest) <= kReachOnFloorTolerancePt;
    const auto walkX = [&](double x) {
        const double m = kReachWalkMarginBodies * s;
        return std::clamp(x, m, std::max(canvas.width - m, m));
    };
    const double leapDownX = onFloor ? pet.x : walkX(pet.x + kReachLeapDownBodies * s * d);
    const double approachX = walkX(target.x - kReachApproachBodies * s * d);
    const bool canWalk = canPlayCatalogClips() && currentWalkGait().has_value();
    const auto groundApproach = [&] { return onFloor ? WindowApproach::walk() : WindowApproach::leapDown(leapDownX); };

    Point takeoff = pet;
    WindowApproach approach = WindowApproach::leapUp();
    if (canWalk && std::abs(target.x - pet.x) > maxLeapDX(pet.y, target.y) &&
        isWalkableDistance(leapDownX, approachX)) {
        takeoff = {approachX, floorRest};
        approach = groundApproach();
    }

    bool ledge = false;
    bool waitsForLift = false;
    const std::string windowNumber = std::to_string(anchor.windowID);
    if (canReachByLeaps(takeoff.x, takeoff.y, target.x, target.y)) {
        // A plain jump.
    } else if (canUseLedgeHangClip(takeoff.x, takeoff.y, target, services_.params.value("maxLeapRiseBodies") * s)) {
        eventLog_->append("窗口差一点够不着 → 跳到边下扒住爬上去 " + windowNumber);
        ledge = true;
    } else {
        const auto cooldown = liftWaitCooldownUntil_.find(anchor.windowID);
        const bool coolingDown = cooldown != liftWaitCooldownUntil_.end() && cooldown->second > now();
        if (canWalk && !coolingDown && petProfile().canScruff &&
            isWalkableDistance(leapDownX, ledgeTakeoffPoint(anchor))) {
            approach = groundApproach();
            waitsForLift = true;
        } else {
            eventLog_->append("窗口太高够不着，放弃这次跳窗 " + windowNumber + (coolingDown ? "（冷却中）" : ""));
            return;
        }
    }

    resetWindowMotion(false);
    touch_.fallingIgnoredWindowID.reset();
    director_->setPresence(PelkoPresence::awake);
    activeWindowPerch_ = anchor;
    setActivity(K::jumpingToWindow);
    windowApproach_ = approach;
    windowApproachWaitsForLift_ = waitsForLift;
    windowApproachLedge_ = ledge;
    kickMotionLoop();
}

void PlaygroundWorld::tryLeapToWindow(bool /*onFreeStretch*/, Point windowTop) {
    // The floor-to-window leap of the idle decision: the window top under that point, reached
    // as any other window.
    if (isReduceMotion() || !isPetHere()) return;
    const double s = petSize();
    for (const WindowPerchAnchor& anchor : perchTracker_.perchAnchors(windowTop.x)) {
        if (std::abs(anchor.windowRect.minY() - windowTop.y) > 0.5) continue;
        WindowPerchAnchor aimed = anchor;
        aimed.anchorOffsetX = windowTop.x - anchor.windowRect.minX();
        aimed.clampAnchorOffset(s);
        planWindowReach(aimed);
        return;
    }
}

// MARK: - Committing a perch

void PlaygroundWorld::commitWindowPerch(const WindowPerchAnchor& given, bool wake) {
    const double s = petSize();
    WindowPerchAnchor anchor = given;
    anchor.clampAnchorOffset(s);

    strollReduceMotionReturnTask_.cancel();
    groundPauseReturnTask_.cancel();
    windowJumpArc_.reset();
    windowHangSim_.reset();
    preHangOriginSpot_.reset();
    preHangStartedAt_ = 0;
    windowClimbSim_.reset();
    flowWindowClimb_.reset();
    windowPawGesture_.reset();
    desktopIconSession_.reset();
    touch_.fallingIgnoredWindowID.reset();
    falls_->dropFallCandidateCache();

    resetBodyTransform();
    abortLocomotion(false);

    const bool sameWindow = activeWindowPerch_ && activeWindowPerch_->windowID == anchor.windowID;
    activeWindowPerch_ = anchor;
    if (!(sameWindow && windowPerchedSince_)) windowPerchedSince_ = now();

    const Point spot = windowPerchSpot(anchor);
    setPetPos(spot);
    perchedCommittedSpot_ = spot;
    fall_.petVelocity = {};
    setSwingTilt(0);
    touch_.swingVelocity = 0;

    const bool sitting = anchor.restPosture == WindowRestPosture::sitting;
    switch (anchor.restPosture) {
        case WindowRestPosture::lying:
            if (petGaze_.value() != PetCursorGaze{}) setPetGaze({});
            director_->setPresence(PelkoPresence::dozing);
            nextWindowPawAt_ = kReachDistantFuture;
            break;
        case WindowRestPosture::sitting:
            director_->setPresence(PelkoPresence::awake);
            if (wake) director_->send(CharacterEvent::simple(CharacterEvent::Kind::happy));
            scheduleNextWindowPaw();
            break;
    }

    setActivity(K::windowPerched);
    scheduleNextIdleShift();
    if (wake) pulseSettleSquash();
    if (sitting) {
        wandInput_->poll(true);
        updatePetGaze(wandInput_->mouseScreenLocation);
    }
    stopMotionLoopIfIdle();
    refreshExecutionPowerState();
}

// MARK: - Clearing window motion

void PlaygroundWorld::resetWindowMotion(bool keepLeapPose) {
    cancelMinimizePause(true);
    locomotion_.pendingShakeOffSulk = false;
    strollReduceMotionReturnTask_.cancel();
    groundPauseReturnTask_.cancel();
    activeWindowPerch_.reset();
    fallingFlowWindowRect_.reset();
    perchedCommittedSpot_.reset();
    windowJumpArc_.reset();
    windowHangSim_.reset();
    preHangOriginSpot_.reset();
    preHangStartedAt_ = 0;
    windowClimbSim_.reset();
    flowWindowClimb_.reset();
    windowPawGesture_.reset();
    desktopIconSession_.reset();
    endPropVisit();
    locomotion_.isSettlingSitDown = false;
    abortLocomotion(keepLeapPose);
    windowPerchedSince_.reset();
    nextWindowPawAt_ = kReachDistantFuture;
    fall_.petVelocity = {};
    touch_.swingVelocity = 0;
    resetBodyTransform();
    // The desktop plays' sessions end, and with them a typing stage the pet was on.
    suspendDirectPlays("reset", false);
    perchTracker_.setMode(WindowPerchTracker::TrackingMode::inactive(), std::nullopt);
}

void PlaygroundWorld::resetMotionForInterrupt() {
    resetWindowMotion(false);
    touch_.fallingIgnoredWindowID.reset();
    falls_->dropFallCandidateCache();
    fall_.petVelocity = {};
    setSwingTilt(0);
    touch_.swingVelocity = 0;
    setActivity(K::perchedTop);
    setPetPos(homeSpotPoint());
    stopMotionLoopIfIdle();
}

// MARK: - Busy test

bool PlaygroundWorld::isWindowMotionActive() const {
    if (activeWindowPerch_ || windowJumpArc_ || windowHangSim_ || windowClimbSim_ || flowWindowClimb_ ||
        windowPawGesture_ || desktopIconSession_) {
        return true;
    }
    switch (activity_.value().kind) {
        case K::jumpingToWindow:
        case K::windowPerched:
        case K::windowPawingEdge:
        case K::windowStrolling:
        case K::windowHanging:
        case K::windowClimbingUp:
        case K::desktopIconStroll:
        case K::propVisit:
        case K::falling:
        case K::returningToTree:
        case K::hopping:
        case K::waitingForLift:
        case K::groundPaused:
        case K::typingCompanion:
        case K::uiStepping:
        case K::iconPush:
        case K::progressWatch:
        case K::dockPatrol:
        case K::webPlay: return true;
        case K::arrivingPawLand:
        case K::arrivingClimb:
        case K::departingHopDown:
        case K::departingRunOff:
        case K::returnFailedClimb:
        case K::perchedTop:
        case K::perchedMid:
        case K::scratchingPost:
        case K::wandPouncePrep:
        case K::wandChasing:
        case K::scruffHeld:
        case K::sedentaryStretchPrep:
        case K::cursorPlay: return false;
    }
    return false;
}

// MARK: - Paw at the edge

void PlaygroundWorld::scheduleNextWindowPaw() {
    nextWindowPawAt_ =
        now() + kReachPawFirstSeconds + (kReachPawLastSeconds - kReachPawFirstSeconds) * services_.random.nextUnit();
}

void PlaygroundWorld::startWindowPaw() {
    if (activity_.value().kind != K::windowPerched || !activeWindowPerch_) return;
    if (isReduceMotion()) {
        director_->setPresence(PelkoPresence::awake);
        director_->send(CharacterEvent::simple(CharacterEvent::Kind::poke));
        scheduleNextWindowPaw();
        return;
    }
    if (petGaze_.value() != PetCursorGaze{}) setPetGaze({});
    director_->setPresence(PelkoPresence::awake);

    if (canPlayCatalogClips()) {
        if (const Diz77ClipInfo* clip = catalogClipInfo("act.pat", "wp")) {
            const double rate = clip->isV5 && clip->targetRate
                                    ? std::clamp(*clip->targetRate, kReachMinClipRate, kReachMaxClipRate)
                                    : 1.0;
            Diz77ClipStep step;
            step.clip = clip->id;
            step.startFrame = 0;
            step.endFrame = clip->frames;
            step.rate = static_cast<float>(rate);
            if (requestClip(Diz77ClipPlan::Kind::ambient, {step}, {},
                            ClipRequestStart::play(SeamlessInterruptPriority::ambient)) ||
                clipStage_->isPlayingOrPreparing()) {
                scheduleNextWindowPaw();
                return;
            }
        }
    }

    director_->send(CharacterEvent::simple(CharacterEvent::Kind::poke));
    windowPawGesture_ =
        WindowPawGesture{.anchor = *activeWindowPerch_, .elapsed = 0, .lastWindowRect = activeWindowPerch_->windowRect};
    scheduleNextWindowPaw();
    setActivity(K::windowPawingEdge);
    kickMotionLoop();
}

// MARK: - The panel's pointer test

bool PlaygroundWorld::isNearPerchedWindowTop(double x, double y, double at) const {
    const K kind = activity_.value().kind;
    if (kind == K::windowHanging || kind == K::windowClimbingUp || kind == K::jumpingToWindow) return true;
    if (!activeWindowPerch_) return false;
    if (at - lastPerchedWindowMoveAt_ <= kReachWindowMovedRecentlySeconds) return true;
    const Rect r = activeWindowPerch_->windowRect;
    return r.minX() - kReachPointerBandSidePt <= x && x <= r.maxX() + kReachPointerBandSidePt &&
           r.minY() - kReachPointerBandAbovePt <= y && y <= r.minY() + kReachPointerBandBelowPt;
}

void PlaygroundWorld::handleSpaceChanged() { typingSpaceLatch_.pendingSpaceSwitchAt = now(); }

void PlaygroundWorld::attachWindowList(WindowList& windows, WindowPerchTracker::WindowListFactory queryListFactory,
                                       std::int32_t ownPID) {
    perchTracker_.attachWindowList(windows, std::move(queryListFactory), ownPID);
    std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
    spaceChangedSubscription_ = windows.observeSpaceChanges([weak] {
        if (auto self = weak.lock()) self->handleSpaceChanged();
    });
}

Point PlaygroundWorld::renderedFootPoint() const {
    const Point p = petPos_.value();
    const double footY = p.y + kReachStandAboveBodies * petSize();
    const PlaygroundLocomotionState& loco = locomotion_;
    if (loco.leapGuidedFullClip) return {p.x + loco.leapGuidedRenderedOffset.x, footY + loco.leapGuidedRenderedOffset.y};
    double dx = 0;
    if (loco.leap) {
        switch (loco.leap->phase.kind) {
            case PetLeap::Phase::Kind::air: dx = loco.leap->airFootOffsetX; break;
            case PetLeap::Phase::Kind::land: dx = loco.leap->landContactOffsetX; break;
            case PetLeap::Phase::Kind::pause:
            case PetLeap::Phase::Kind::look:
            case PetLeap::Phase::Kind::settle:
            case PetLeap::Phase::Kind::crouch:
            case PetLeap::Phase::Kind::done: break;
        }
    }
    return {p.x + dx, footY};
}

}  // namespace nappaw
