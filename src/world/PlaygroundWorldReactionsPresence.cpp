// The shared pet's comings and goings as this computer sees them: the coordinator's one-shot
// notices and its local view become a walk-in from a screen edge, a hop or run off the screen,
// an instant vanish when nobody can watch, or a wait while the user holds the pet. Also the
// walk-out and walk-in themselves and the end of any pointer drag.
#include <algorithm>
#include <cmath>

#include "characters/CharacterDirector.hpp"
#include "characters/PetMarkLog.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/PlaygroundWorld.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;

constexpr double kDistantPast = -std::numeric_limits<double>::infinity();
// A friend visit counts as begun here when it started at most this long ago (seconds).
constexpr double kVisitJustLeftSeconds = 3.0;
// The arrival beat: this lead, plus the walk-in from the edge (at most 6 s) for a pet
// coming from another computer (seconds).
constexpr double kArrivalLeadSeconds = 1.2;
constexpr double kMaxArrivalWalkInSeconds = 6.0;
// The walk-in starts this far beyond the screen edge (bodies).
constexpr double kWalkInBeyondEdgeBodies = 0.6;
// A pet higher than this above the floor hops down before running off (points).
constexpr double kOnFloorTolerancePt = 2.0;

PetDeviceKind deviceKindOf(PetLocation location) {
    switch (location) {
        case PetLocation::watch: return PetDeviceKind::watch;
        case PetLocation::iphone: return PetDeviceKind::iphone;
        case PetLocation::mac: return PetDeviceKind::mac;
        case PetLocation::windows: return PetDeviceKind::windows;
        case PetLocation::traveling:
        case PetLocation::visiting: return PetDeviceKind::iphone;
    }
    return PetDeviceKind::iphone;
}

}  // namespace

bool PlaygroundWorld::userCanWatch() const {
    return idleMonitor_->isScreenAvailable() && !isPlaygroundHidden() && !isReduceMotion();
}

std::optional<PlaygroundActivity> PlaygroundWorld::isPetDeparting() const {
    const Activity& a = activity_.value();
    if (a.isDeparture()) return a;
    return std::nullopt;
}

// MARK: - Notices

void PlaygroundWorld::handleNotices(const std::vector<PresenceNotice>& notices) {
    if (notices.empty()) return;
    services_.runLoop.post(weakly([](PlaygroundWorld& self) { self.consumeNotices(); }));
}

void PlaygroundWorld::consumeNotices() {
    const std::vector<PresenceNotice> notices = presence_->notices.value();
    presence_->notices.set({});
    for (const auto& notice : notices) handleNotice(notice);
}

void PlaygroundWorld::handleNotice(const PresenceNotice& notice) {
    const K kind = activity_.value().kind;
    if (const auto* n = notice.as<PresenceNotice::IncomingHere>()) {
        suppressDepartureVisualUntil_ = kDistantPast;
        if (touch_.pendingTransitArrivalReason) return;
        if (kind != K::scruffHeld && kind != K::falling) {
            beginArrival(n->from, n->reason, arrivalTiming());
            return;
        }
        if (touch_.pendingDepartureResume) {
            touch_.pendingDepartureResume.reset();
            if (kind == K::scruffHeld) {
                touch_.pendingTransitArrivalReason = n->reason;
            } else {
                speakArrivalLine(n->reason);
            }
        }
        if (presence_->publishedLocalView.value().is<LocalPetView::Incoming>()) {
            services_.runLoop.post(weakly([](PlaygroundWorld& self) { self.presence_->callPetHere(); }));
        }
    } else if (const auto* n = notice.as<PresenceNotice::ArrivedHere>()) {
        suppressDepartureVisualUntil_ = kDistantPast;
        if (touch_.pendingTransitArrivalReason || kind == K::scruffHeld || kind == K::falling ||
            activity_.value().isArrival()) {
            return;
        }
        const bool autoHidden = presence_->autoHideInFullscreen() && idleMonitor_->isFullscreenOrSharing().value() &&
                                !manualOverrideFullscreen_.value();
        if (isManuallyHidden_.value() || autoHidden || isReduceMotion()) return;
        if (isPetBodilyHere() && !activity_.value().isDeparture() && !needsVisibleArrival_) return;
        walkInArrival(n->from, n->reason);
    } else if (const auto* n = notice.as<PresenceNotice::LeftHere>()) {
        lastDepartedTarget_ = n->to;
        leaveDeparting(n->to, n->reason);
    } else if (const auto* n = notice.as<PresenceNotice::LostClaimWhileHere>()) {
        if (userCanWatch() && isPetBodilyHere()) {
            const PetDeviceKind to = deviceKindOf(n->winner);
            lastDepartedTarget_ = to;
            startDeparture(to, PetTravelReason::call, PlaygroundDepartureMode::normal);
        } else {
            departAtOnce();
        }
    } else if (notice.is<PresenceNotice::LostCallRace>()) {
        departAtOnce();
    } else if (const auto* n = notice.as<PresenceNotice::TravelTimedOut>()) {
        suppressDepartureVisualUntil_ = kDistantPast;
        if (n->returnedTo == PetDeviceKind::mac && n->returnedToOrigin &&
            presence_->publishedLocalView.value().is<LocalPetView::Here>()) {
            returnAfterTravelTimeout(lastDepartedTarget_);
        } else {
            departAtOnce();
        }
    } else if (notice.is<PresenceNotice::SkinSynced>()) {
        stopPlannedClips();
        reseatPetOnFurniture(false);
        markHitGeometryDirty();
    } else if (notice.is<PresenceNotice::VisitStarted>()) {
        lastDepartedTarget_ = PetDeviceKind::iphone;
        if (const auto departing = isPetDeparting(); departing && departing->mode == PlaygroundDepartureMode::visitingFriend) {
            return;
        }
        if (didVisitJustLeaveHere(kVisitJustLeftSeconds) && now() >= suppressDepartureVisualUntil_ && userCanWatch()) {
            startDeparture(PetDeviceKind::iphone, PetTravelReason::call, PlaygroundDepartureMode::visitingFriend);
        } else {
            departAtOnce();
        }
    } else if (notice.is<PresenceNotice::VisitEnded>()) {
        // The pet comes back through its own travel.
    } else if (notice.is<PresenceNotice::RecalledAfterRace>()) {
        suppressDepartureVisualUntil_ = kDistantPast;
        const auto& travel = presence_->sharedPresence.value().state.travel;
        beginArrival(travel ? travel->from : PetDeviceKind::iphone, PetTravelReason::call, arrivalTiming());
    }
}

// The notice `leftHere` and the view `leaving` from their second step.
void PlaygroundWorld::leaveDeparting(PetDeviceKind to, PetTravelReason reason) {
    if (isPetDeparting() || activity_.value().kind == K::sedentaryStretchPrep || touch_.pendingDepartureResume) return;
    if (now() < suppressDepartureVisualUntil_ || reason == PetTravelReason::deviceAway || !userCanWatch()) {
        departAtOnce();
        return;
    }
    startDeparture(to, reason, PlaygroundDepartureMode::normal);
}

bool PlaygroundWorld::didVisitJustLeaveHere(double seconds) const {
    const PetPresence& shared = presence_->sharedPresence.value();
    const auto& visit = shared.state.visit;
    if (!visit) return false;
    const bool fromHere = visit->fromDeviceId && !visit->fromDeviceId->empty()
                              ? *visit->fromDeviceId == shared.localDevice.deviceId
                              : visit->from == PetDeviceKind::mac;
    if (!fromHere) return false;
    const double since = secondsBetween(visit->startedAt, PresenceDate::fromMillis(services_.runLoop.epochMillis()));
    return since <= seconds;
}

// MARK: - Local view

void PlaygroundWorld::handleLocalViewChanged(const LocalPetView& view) {
    services_.runLoop.post(weakly([view](PlaygroundWorld& self) { self.applyLocalView(view); }));
}

void PlaygroundWorld::applyLocalView(const LocalPetView& view) {
    if (view.is<LocalPetView::Here>()) {
        computerFollowGate_ = ComputerFollowGate{};
        computerFollowGate_.wasHereOnThisComputer = true;
    } else if (computerFollowGate_.wasHereOnThisComputer) {
        computerFollowGate_.wasHereOnThisComputer = false;
        computerFollowGate_.needsIdleRearm = true;
        computerFollowGate_.sawAwayOrIdleSinceLock = false;
    }
    hysteresisRemainingSeconds_.set(remainingFollowHysteresis(PresenceDate::fromMillis(services_.runLoop.epochMillis())));

    const Activity a = activity_.value();
    if (view.is<LocalPetView::Here>()) {
        closeTreeCard();
        refreshExecutionPowerState();
        markHitGeometryDirty();
    } else if (const auto* leaving = view.as<LocalPetView::Leaving>()) {
        lastDepartedTarget_ = leaving->to;
        leaveDeparting(leaving->to, leaving->reason);
    } else if (const auto* incoming = view.as<LocalPetView::Incoming>()) {
        suppressDepartureVisualUntil_ = kDistantPast;
        if (isWaitingIncomingBeat_.value() || resumePendingArrival(incoming->reason) || a.isArrival()) return;
        beginArrival(incoming->from, incoming->reason, arrivalTiming());
    } else if (view.is<LocalPetView::Window>() || view.is<LocalPetView::InTransitElsewhere>()) {
        if (touch_.pendingDepartureResume) return;
        cancelActiveDrag();
        if (isWaitingIncomingBeat_.value()) {
            if (presence_->isIncomingToThisDevice()) {
                incomingBeatTask_.cancel();
                setWaitingIncomingBeat(false);
            } else {
                departAtOnce();
            }
            return;
        }
        if (a.isArrival()) {
            departAtOnce();
            return;
        }
        if (a.isDeparture()) {
            if (a.reason != PetTravelReason::call && a.reason != PetTravelReason::deviceAway) departAtOnce();
            return;
        }
        if (a.isTransit() || a.kind == K::sedentaryStretchPrep) return;
        showAway();
    } else if (view.is<LocalPetView::VisitingFriend>()) {
        cancelActiveDrag();
        if (isWaitingIncomingBeat_.value() || a.isArrival()) {
            departAtOnce();
            return;
        }
        if (a.isDeparture() && a.mode == PlaygroundDepartureMode::visitingFriend) return;
        if (didVisitJustLeaveHere(kVisitJustLeftSeconds) && now() >= suppressDepartureVisualUntil_ && userCanWatch()) {
            startDeparture(PetDeviceKind::iphone, PetTravelReason::call, PlaygroundDepartureMode::visitingFriend);
            return;
        }
        if (a.isTransit() || a.kind == K::sedentaryStretchPrep) {
            departAtOnce();
            return;
        }
        showAway();
    }
}

void PlaygroundWorld::showAway() {
    if (isWindowMotionActive()) resetMotionForInterrupt();
    hideTutorialTip();
    stopMotionLoopIfIdle();
    refreshExecutionPowerState();
    markHitGeometryDirty();
}

// MARK: - Leaving and coming

void PlaygroundWorld::departAtOnce() {
    needsVisibleArrival_ = true;
    cancelStretchArrivalWait();
    touch_.pendingDepartureResume.reset();
    touch_.pendingTransitArrivalReason.reset();
    touch_.pendingStayRequest = false;
    touch_.collapseStayOnRelease = false;
    departureHoldTask_.cancel();
    ++sedentaryPrepGeneration_;
    sedentaryPrepTask_.cancel();
    if (activity_.value().kind == K::scruffHeld) {
        isPetPointerDown_ = false;
        touch_.heldVelocity = {};
        dragResetToken_.set(dragResetToken_.value() + 1);
    }
    setCrouchPrep(false);
    setShowPawLandingMarks(false);
    speechDismissTask_.cancel();
    setSpokenLine(std::nullopt);
    hideTutorialTip();
    abortLocomotion(false);
    locomotion_.moveLeg.reset();
    resetWindowMotion(false);
    resetBodyTransform();
    setSwingTilt(0);
    // Off the screen the pet waits at its home spot for its next arrival.
    const Point home = homeSpotPoint();
    setPetPos(home);
    setActivity(K::perchedTop);
    eventLog_->append("当场离开");
    stopMotionLoopIfIdle();
    refreshExecutionPowerState();
}

void PlaygroundWorld::startDeparture(PetDeviceKind to, PetTravelReason reason, DepartureMode mode) {
    abortLocomotion(false);
    locomotion_.moveLeg.reset();
    resetWindowMotion(false);
    setCrouchPrep(false);
    const bool onFloor = petPos_.value().y >= floorY() - kOnFloorTolerancePt;
    if (onFloor) {
        setFacingLeft(entersFromLeft());
        setActivity(Activity::departingRunOff(to, reason, mode));
    } else {
        setActivity(Activity::departingHopDown(to, reason, mode));
    }
    eventLog_->append("出发去 " + std::string(rawValue(to)) + "（" + std::string(rawValue(reason)) + "）");
    refreshExecutionPowerState();
    kickMotionLoop();
}

double PlaygroundWorld::arrivalTiming() const {
    const auto& travel = presence_->sharedPresence.value().state.travel;
    if (touch_.incomingWasGated || !travel) return 0;
    double total = kArrivalLeadSeconds;
    if (travel->from == PetDeviceKind::mac) total += std::min(walkInSeconds(), kMaxArrivalWalkInSeconds);
    const double elapsed =
        std::max(0.0, secondsBetween(travel->startedAt, PresenceDate::fromMillis(services_.runLoop.epochMillis())));
    return std::clamp(total - elapsed, 0.0, total);
}

void PlaygroundWorld::beginArrival(PetDeviceKind from, PetTravelReason reason, double timingSeconds) {
    ++sedentaryPrepGeneration_;
    sedentaryPrepTask_.cancel();
    cancelPresenceTasks();
    closeTreeCard();
    speechDismissTask_.cancel();
    setSpokenLine(std::nullopt);
    suppressDepartureVisualUntil_ = kDistantPast;
    setWaitingIncomingBeat(true);
    incomingBeatTask_ = services_.runLoop.schedule(
        std::max(timingSeconds, 0.0), weakly([from, reason](PlaygroundWorld& self) { self.walkInArrival(from, reason); }));
}

void PlaygroundWorld::walkInArrival(PetDeviceKind from, PetTravelReason reason) {
    incomingBeatTask_.cancel();
    setWaitingIncomingBeat(false);
    needsVisibleArrival_ = false;
    suppressDepartureVisualUntil_ = kDistantPast;
    abortLocomotion(false);
    locomotion_.moveLeg.reset();
    resetWindowMotion(false);
    const bool left = entersFromLeft();
    const double beyond = kWalkInBeyondEdgeBodies * petSize();
    setPetPos({left ? -beyond : canvasSize_.value().width + beyond, floorY()});
    setFacingLeft(!left);
    director_->setPresence(PelkoPresence::awake);
    setActivity(Activity::arrivingClimb(from, reason));
    eventLog_->append("边走进来（来自 " + std::string(rawValue(from)) + "，" + std::string(rawValue(reason)) + "）");
    refreshExecutionPowerState();
    kickMotionLoop();
}

void PlaygroundWorld::returnAfterTravelTimeout(PetDeviceKind from) {
    cancelStretchArrivalWait();
    eventLog_->append("旅行超时：回到猫爬架（原去 " + std::string(rawValue(from)) + "）");
    abortLocomotion(false);
    locomotion_.moveLeg.reset();
    resetWindowMotion(false);
    const Point home = homeSpotPoint();
    settleAtSpot(K::perchedTop, true, home.x, home.y);
    speakArrivalLine(PetTravelReason::timeoutFallback);
    refreshExecutionPowerState();
}

}  // namespace nappaw
