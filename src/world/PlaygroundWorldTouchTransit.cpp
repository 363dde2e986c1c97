// Grabs of a pet walking in or out: an arrival counts as done on the spot, a walk-out for a
// sedentary reminder pauses until the pet lands again, a walk-out to another device asks the
// server to call it off. Also the hold of a normal walk-out, the travel gates, an arrival
// decided while the pet is held or falls, and the end of a held fall on the floor.
#include "characters/PetMarkLog.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/PlaygroundWorldPresenceFamily.hpp"
#include "world/falls/Falls.hpp"
#include "world/reactions/Reactions.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;
using Transit = PlaygroundInterruptibleTransit;

// A normal walk-out tells the server it is still under way this often (seconds).
constexpr double kDepartureHoldSeconds = 3.0;

bool isNormalDeparture(const PlaygroundActivity& a) {
    return a.isDeparture() && a.mode == PlaygroundDepartureMode::normal;
}

}  // namespace

std::optional<PlaygroundInterruptibleTransit> PlaygroundWorld::interruptibleTransit() const {
    const Activity& a = activity_.value();
    if (a.isArrival()) return Transit::arriving(a.reason);
    if (!a.isDeparture()) return std::nullopt;
    switch (a.mode) {
        case PlaygroundDepartureMode::x2SedentaryDispatch: return Transit::sedentaryWalkOut(a.device, a.reason, a.mode);
        case PlaygroundDepartureMode::normal:
            if (presence_->isLeavingThisDevice()) return Transit::leavingWalkOut();
            return std::nullopt;
        case PlaygroundDepartureMode::visitingFriend: return std::nullopt;
    }
    return std::nullopt;
}

bool PlaygroundWorld::grabDuringTransit(const InterruptibleTransit& transit) {
    switch (transit.kind) {
        case Transit::Kind::arriving:
            if (presence_->localView().is<LocalPetView::Incoming>()) {
                services_.runLoop.post(weakly([](PlaygroundWorld& self) { self.presence_->bringPetHome(); }));
            }
            cancelStretchArrivalWait();
            touch_.pendingTransitArrivalReason = transit.reason;
            setShowPawLandingMarks(false);
            eventLog_->append("入场途中被捏住：当场到达");
            break;
        case Transit::Kind::sedentaryWalkOut:
            touch_.pendingDepartureResume = PlaygroundDepartureResume{transit.target, transit.reason, transit.mode};
            if (transit.mode == PlaygroundDepartureMode::x2SedentaryDispatch) reactions_->commitX2Remind(false);
            eventLog_->append("久坐走出途中被拎起：松手接着走");
            break;
        case Transit::Kind::leavingWalkOut:
            touch_.pendingStayRequest = true;
            touch_.collapseStayOnRelease = false;
            departureHoldTask_.cancel();
            touch_.walkOutSideways = false;
            touch_.x2UsesWalkClip = false;
            eventLog_->append("走出途中被捏住：请求留下");
            services_.runLoop.post(weakly([](PlaygroundWorld& self) {
                std::weak_ptr<PlaygroundWorld> weak = self.weak_from_this();
                self.presence_->requestStay([weak](bool stayed) {
                    if (auto world = weak.lock()) world->finishStayRequest(stayed);
                });
            }));
            break;
    }
    const Point visible = visibleFootPoint();
    if (!(visible == petPos_.value())) setPetPos(visible);
    abortLocomotion(false);
    locomotion_.moveLeg.reset();
    setCrouchPrep(false);
    return true;
}

void PlaygroundWorld::finishStayRequest(bool stayed) {
    if (!touch_.pendingStayRequest) return;
    touch_.pendingStayRequest = false;
    if (stayed) {
        eventLog_->append("走出途中被捏住：留下了");
        refreshExecutionPowerState();
        return;
    }
    eventLog_->append("走出途中被捏住：没留住（已出画 / 对方已到）");
    if (activity_.value().kind == K::scruffHeld) {
        touch_.collapseStayOnRelease = true;
    } else {
        beginDeparture();
    }
}

void PlaygroundWorld::holdDeparture() {
    departureHoldTask_ = services_.runLoop.scheduleRepeating(
        kDepartureHoldSeconds, weakly([](PlaygroundWorld& self) {
            // The walk-out is over: the hold ends by itself.
            if (!isNormalDeparture(self.activity_.value())) {
                self.departureHoldTask_.cancel();
                return;
            }
            if (self.presence_->isLeavingThisDevice()) {
                self.services_.runLoop.post(self.weakly([](PlaygroundWorld& s) { s.presence_->sendDepartureHold(); }));
            }
        }));
}

bool PlaygroundWorld::resumePendingArrival(PetTravelReason reason) {
    if (touch_.pendingTransitArrivalReason) return true;
    const K kind = activity_.value().kind;
    if (kind != K::scruffHeld && kind != K::falling) return false;
    if (touch_.pendingDepartureResume) {
        // The paused walk-out is dropped: the pet stays, and greets.
        touch_.pendingDepartureResume.reset();
        if (kind == K::scruffHeld) {
            touch_.pendingTransitArrivalReason = reason;
        } else {
            presenceFamily().speakArrivalLine(reason);
        }
    }
    if (presence_->localView().is<LocalPetView::Incoming>()) {
        services_.runLoop.post(weakly([](PlaygroundWorld& self) { self.presence_->bringPetHome(); }));
    }
    return true;
}

void PlaygroundWorld::syncTravelGates() {
    if (presence_->isLeavingThisDevice()) {
        touch_.localDepartureGateSeen = true;
    } else if (touch_.localDepartureGateSeen) {
        touch_.localDepartureGateSeen = false;
        const Activity& a = activity_.value();
        const bool released = presence_->location().value() == MacPetLocation::traveling ||
                              (a.reason != PetTravelReason::call && a.reason != PetTravelReason::deviceAway);
        if (isNormalDeparture(a) && released) {
            eventLog_->append("出画门被服务端放行：还在画面里，收起");
            beginDeparture();
        }
    }
    const bool gated = presence_->hasDepartureGatedTravelHere();
    if (gated != touch_.incomingWasGated) {
        touch_.incomingWasGated = gated;
        markHitGeometryDirty();
    }
}

void PlaygroundWorld::abortFall() {
    if (!touch_.pendingDepartureResume) return;
    const PlaygroundDepartureResume departure = *touch_.pendingDepartureResume;
    touch_.pendingDepartureResume.reset();
    abortLocomotion(false);
    locomotion_.moveLeg.reset();
    fall_.petVelocity = {};
    setSwingTilt(0);
    touch_.swingVelocity = 0;
    fall_.fallLandUntil.reset();
    fall_.fallLandPlayingFullClip = false;
    touch_.fallLandDestination.reset();
    touch_.fallingIgnoredWindowID.reset();
    falls_->dropFallCandidateCache();
    setPetPos({petPos_.value().x, floorY()});
    setFacingLeft(entersFromLeft());
    setActivity(Activity::departingRunOff(departure.target, departure.reason, departure.mode));
    refreshExecutionPowerState();
    kickMotionLoop();
}

// MARK: - The departure after a failed stay

void PlaygroundWorld::beginDeparture() {
    // A walk-out still on the screen is tucked away: the pet is gone from this desk.
    if (activity_.value().isDeparture()) {
        presenceFamily().leaveDesk();
        return;
    }
    // A pet let go after a stay that failed walks out for the travel that is under way.
    const auto& travel = presence_->sharedPresence.value().state.travel;
    if (!travel || !presence_->isLeavingThisDevice()) return;
    presenceFamily().startWalkOut(travel->to, travel->reason, PlaygroundDepartureMode::normal);
}

}  // namespace nappaw
