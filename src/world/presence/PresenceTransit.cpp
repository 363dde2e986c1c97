// Grabs of a pet walking in or out: an arrival counts as done on the spot, a walk-out for a
// sedentary reminder pauses until the pet lands again, a walk-out to another device asks the
// server to call it off. Also the hold of a normal walk-out, the travel gates, and an arrival
// decided while the pet is held or falls.
#include "base/Published.hpp"
#include "characters/PetMarkLog.hpp"
#include "world/PlaygroundPresence.hpp"
#include "world/PlaygroundTouchState.hpp"
#include "world/WorldHub.hpp"
#include "world/presence/Presence.hpp"
#include "world/reactions/Reactions.hpp"
#include "world/stretch/StretchCall.hpp"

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

std::optional<PlaygroundInterruptibleTransit> Presence::interruptibleTransit() const {
    const PlaygroundActivity& a = hub_.activity().value();
    if (a.isArrival()) return Transit::arriving(a.reason);
    if (!a.isDeparture()) return std::nullopt;
    switch (a.mode) {
        case PlaygroundDepartureMode::x2SedentaryDispatch: return Transit::sedentaryWalkOut(a.device, a.reason, a.mode);
        case PlaygroundDepartureMode::normal:
            if (hub_.presence().isLeavingThisDevice()) return Transit::leavingWalkOut();
            return std::nullopt;
        case PlaygroundDepartureMode::visitingFriend: return std::nullopt;
    }
    return std::nullopt;
}

bool Presence::grabDuringTransit(const PlaygroundInterruptibleTransit& transit) {
    switch (transit.kind) {
        case Transit::Kind::arriving:
            if (hub_.presence().localView().is<LocalPetView::Incoming>()) {
                hub_.services().runLoop.post([this, life = hub_.lifetime()] {
                    if (const auto held = life.lock()) hub_.presence().bringPetHome();
                });
            }
            hub_.stretchCallFamily().cancelStretchArrivalWait();
            hub_.touch().pendingTransitArrivalReason = transit.reason;
            hub_.setShowPawLandingMarks(false);
            hub_.eventLog().append("入场途中被捏住：当场到达");
            break;
        case Transit::Kind::sedentaryWalkOut:
            hub_.touch().pendingDepartureResume =
                PlaygroundDepartureResume{transit.target, transit.reason, transit.mode};
            if (transit.mode == PlaygroundDepartureMode::x2SedentaryDispatch) {
                hub_.reactionsFamily().commitX2Remind(false);
            }
            hub_.eventLog().append("久坐走出途中被拎起：松手接着走");
            break;
        case Transit::Kind::leavingWalkOut:
            hub_.touch().pendingStayRequest = true;
            hub_.touch().collapseStayOnRelease = false;
            departureHoldTask_.cancel();
            hub_.touch().walkOutSideways = false;
            hub_.touch().x2UsesWalkClip = false;
            hub_.eventLog().append("走出途中被捏住：请求留下");
            hub_.services().runLoop.post([this, life = hub_.lifetime()] {
                if (!life.lock()) return;
                hub_.presence().requestStay([this, life](bool stayed) {
                    if (const auto held = life.lock()) finishStayRequest(stayed);
                });
            });
            break;
    }
    const Point visible = hub_.visibleFootPoint();
    if (!(visible == hub_.petPos().value())) hub_.setPetPos(visible);
    hub_.abortLocomotion(false);
    hub_.locomotion().moveLeg.reset();
    hub_.setCrouchPrep(false);
    return true;
}

void Presence::finishStayRequest(bool stayed) {
    if (!hub_.touch().pendingStayRequest) return;
    hub_.touch().pendingStayRequest = false;
    if (stayed) {
        hub_.eventLog().append("走出途中被捏住：留下了");
        hub_.refreshExecutionPowerState();
        return;
    }
    hub_.eventLog().append("走出途中被捏住：没留住（已出画 / 对方已到）");
    if (hub_.activity().value().kind == K::scruffHeld) {
        hub_.touch().collapseStayOnRelease = true;
    } else {
        beginDeparture();
    }
}

void Presence::holdDeparture() {
    departureHoldTask_ =
        hub_.services().runLoop.scheduleRepeating(kDepartureHoldSeconds, [this, life = hub_.lifetime()] {
            if (!life.lock()) return;
            // The walk-out is over: the hold ends by itself.
            if (!isNormalDeparture(hub_.activity().value())) {
                departureHoldTask_.cancel();
                return;
            }
            if (hub_.presence().isLeavingThisDevice()) {
                hub_.services().runLoop.post([this, life] {
                    if (const auto held = life.lock()) hub_.presence().sendDepartureHold();
                });
            }
        });
}

bool Presence::resumePendingArrival(PetTravelReason reason) {
    if (hub_.touch().pendingTransitArrivalReason) return true;
    const K kind = hub_.activity().value().kind;
    if (kind != K::scruffHeld && kind != K::falling) return false;
    if (hub_.touch().pendingDepartureResume) {
        // The paused walk-out is dropped: the pet stays, and greets.
        hub_.touch().pendingDepartureResume.reset();
        if (kind == K::scruffHeld) {
            hub_.touch().pendingTransitArrivalReason = reason;
        } else {
            speakArrivalLine(reason);
        }
    }
    if (hub_.presence().localView().is<LocalPetView::Incoming>()) {
        hub_.services().runLoop.post([this, life = hub_.lifetime()] {
            if (const auto held = life.lock()) hub_.presence().bringPetHome();
        });
    }
    return true;
}

void Presence::syncTravelGates() {
    if (hub_.presence().isLeavingThisDevice()) {
        hub_.touch().localDepartureGateSeen = true;
    } else if (hub_.touch().localDepartureGateSeen) {
        hub_.touch().localDepartureGateSeen = false;
        const PlaygroundActivity& a = hub_.activity().value();
        const bool released = hub_.presence().location().value() == MacPetLocation::traveling ||
                              (a.reason != PetTravelReason::call && a.reason != PetTravelReason::deviceAway);
        if (isNormalDeparture(a) && released) {
            hub_.eventLog().append("出画门被服务端放行：还在画面里，收起");
            beginDeparture();
        }
    }
    const bool gated = hub_.presence().hasDepartureGatedTravelHere();
    if (gated != hub_.touch().incomingWasGated) {
        hub_.touch().incomingWasGated = gated;
        hub_.markHitGeometryDirty();
    }
}

// MARK: - The departure after a failed stay

void Presence::beginDeparture() {
    // A walk-out still on the screen is tucked away: the pet is gone from this desk.
    if (hub_.activity().value().isDeparture()) {
        leaveDesk();
        return;
    }
    // A pet let go after a stay that failed walks out for the travel that is under way.
    const auto& travel = hub_.presence().sharedPresence.value().state.travel;
    if (!travel || !hub_.presence().isLeavingThisDevice()) return;
    startWalkOut(travel->to, travel->reason, PlaygroundDepartureMode::normal);
}

}  // namespace nappaw
