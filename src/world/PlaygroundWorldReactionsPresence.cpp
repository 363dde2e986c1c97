// The shared pet's comings and goings as this computer sees them: the coordinator's one-shot
// notices and its local view become a walk-in from a screen edge, a hop or run off the screen,
// an instant vanish when nobody can watch, or a wait while the user holds the pet. The walk-out
// and the entrance themselves are the presence family's.
#include <algorithm>
#include <cmath>
#include <limits>

#include "characters/CharacterDirector.hpp"
#include "characters/PetMarkLog.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/PlaygroundWorldPresenceFamily.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;

constexpr double kDistantPast = -std::numeric_limits<double>::infinity();
// A friend visit counts as begun here when it started at most this long ago (seconds).
constexpr double kVisitJustLeftSeconds = 3.0;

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
    PlaygroundWorldPresenceFamily& family = presenceFamily();
    const K kind = activity_.value().kind;
    if (const auto* n = notice.as<PresenceNotice::IncomingHere>()) {
        suppressDepartureVisualUntil_ = kDistantPast;
        if (touch_.pendingTransitArrivalReason) return;
        if (kind == K::scruffHeld || kind == K::falling) {
            // The pet never left: held, it arrives when let go; falling, it is here already.
            if (touch_.pendingDepartureResume) {
                touch_.pendingDepartureResume.reset();
                if (kind == K::scruffHeld) {
                    touch_.pendingTransitArrivalReason = n->reason;
                } else {
                    family.speakArrivalLine(n->reason);
                }
            }
            // No arrival under the user's hand; a pet on its way is only called here.
            if (presence_->localView().is<LocalPetView::Incoming>()) {
                services_.runLoop.post(weakly([](PlaygroundWorld& self) { self.presence_->callPetHere(); }));
            }
            return;
        }
        family.scheduleIncomingEntrance(n->from, n->reason, family.incomingEntranceDelay());
    } else if (const auto* n = notice.as<PresenceNotice::ArrivedHere>()) {
        suppressDepartureVisualUntil_ = kDistantPast;
        if (touch_.pendingTransitArrivalReason || kind == K::scruffHeld || kind == K::falling ||
            activity_.value().isArrival()) {
            return;
        }
        const bool autoHidden = presence_->autoHideInFullscreen() && idleMonitor_->isFullscreenOrSharing().value() &&
                                !manualOverrideFullscreen_.value();
        if (isManuallyHidden_.value() || autoHidden || isReduceMotion()) return;
        // A pet that left this desk unseen comes back visibly, even when the store already
        // counts it here.
        if (family.isPetOnDesk() && !activity_.value().isDeparture() && !needsVisibleArrival_) return;
        family.performEntrance(n->from, n->reason);
    } else if (const auto* n = notice.as<PresenceNotice::LeftHere>()) {
        lastDepartedTarget_ = n->to;
        leaveDeparting(n->to, n->reason);
    } else if (const auto* n = notice.as<PresenceNotice::LostClaimWhileHere>()) {
        if (userCanWatch() && family.isPetOnDesk()) {
            const PetDeviceKind to = deviceKindOf(n->winner);
            lastDepartedTarget_ = to;
            family.startWalkOut(to, PetTravelReason::call, PlaygroundDepartureMode::normal);
        } else {
            family.leaveDesk();
        }
    } else if (notice.is<PresenceNotice::LostCallRace>()) {
        family.leaveDesk();
    } else if (const auto* n = notice.as<PresenceNotice::TravelTimedOut>()) {
        suppressDepartureVisualUntil_ = kDistantPast;
        if (n->returnedTo == PetDeviceKind::mac && n->returnedToOrigin &&
            presence_->localView().is<LocalPetView::Here>()) {
            family.returnAfterTimeout(lastDepartedTarget_);
        } else {
            family.leaveDesk();
        }
    } else if (notice.is<PresenceNotice::SkinSynced>()) {
        stopPlannedClips();
        family.snapPetToFurniture(false);
        markHitGeometryDirty();
    } else if (notice.is<PresenceNotice::VisitStarted>()) {
        lastDepartedTarget_ = PetDeviceKind::iphone;
        if (const auto departing = isPetDeparting(); departing && departing->mode == PlaygroundDepartureMode::visitingFriend) {
            return;
        }
        if (didVisitJustLeaveHere(kVisitJustLeftSeconds) && now() >= suppressDepartureVisualUntil_ &&
            !isReduceMotion() && isScreenAvailable()) {
            family.startWalkOut(PetDeviceKind::iphone, PetTravelReason::call, PlaygroundDepartureMode::visitingFriend);
        } else {
            family.leaveDesk();
        }
    } else if (notice.is<PresenceNotice::VisitEnded>()) {
        // The pet comes back through its own travel.
    } else if (notice.is<PresenceNotice::RecalledAfterRace>()) {
        suppressDepartureVisualUntil_ = kDistantPast;
        const auto& travel = presence_->sharedPresence.value().state.travel;
        family.scheduleIncomingEntrance(travel ? travel->from : PetDeviceKind::iphone,
                                        travel ? travel->reason : PetTravelReason::call, family.incomingEntranceDelay());
    }
}

// The notice `leftHere` and the view `leaving` from their second step.
void PlaygroundWorld::leaveDeparting(PetDeviceKind to, PetTravelReason reason) {
    if (isPetDeparting() || activity_.value().kind == K::sedentaryStretchPrep || touch_.pendingDepartureResume) return;
    if (now() < suppressDepartureVisualUntil_ || reason == PetTravelReason::deviceAway || !userCanWatch()) {
        presenceFamily().leaveDesk();
        return;
    }
    presenceFamily().startWalkOut(to, reason, PlaygroundDepartureMode::normal);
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
    PlaygroundWorldPresenceFamily& family = presenceFamily();
    hysteresisRemainingSeconds_.set(
        family.followCooldownRemaining(PresenceDate::fromMillis(services_.runLoop.epochMillis())));

    const Activity a = activity_.value();
    const bool wasHere = std::exchange(appliedViewWasHere_, view.is<LocalPetView::Here>());
    if (view.is<LocalPetView::Here>()) {
        // The card the user opened here stays when only the arrival's first moments end.
        if (!wasHere) closeTreeCard();
        refreshExecutionPowerState();
        markHitGeometryDirty();
    } else if (const auto* leaving = view.as<LocalPetView::Leaving>()) {
        lastDepartedTarget_ = leaving->to;
        leaveDeparting(leaving->to, leaving->reason);
    } else if (const auto* incoming = view.as<LocalPetView::Incoming>()) {
        suppressDepartureVisualUntil_ = kDistantPast;
        if (isWaitingIncomingBeat_.value() || resumePendingArrival(incoming->reason) || a.isArrival()) return;
        family.scheduleIncomingEntrance(incoming->from, incoming->reason, family.incomingEntranceDelay());
    } else if (view.is<LocalPetView::Window>() || view.is<LocalPetView::InTransitElsewhere>()) {
        if (touch_.pendingDepartureResume) return;
        cancelActiveDrag();
        if (isWaitingIncomingBeat_.value()) {
            if (presence_->isIncomingToThisDevice()) {
                incomingBeatTask_.cancel();
                setWaitingIncomingBeat(false);
            } else {
                family.leaveDesk();
            }
            return;
        }
        if (a.isArrival()) {
            family.leaveDesk();
            return;
        }
        if (a.isDeparture()) {
            if (a.reason != PetTravelReason::call && a.reason != PetTravelReason::deviceAway) family.leaveDesk();
            return;
        }
        if (a.isTransit() || a.kind == K::sedentaryStretchPrep) return;
        family.leaveDesk();
    } else if (view.is<LocalPetView::VisitingFriend>()) {
        cancelActiveDrag();
        if (isWaitingIncomingBeat_.value() || a.isArrival()) {
            family.leaveDesk();
            return;
        }
        if (a.isDeparture() && a.mode == PlaygroundDepartureMode::visitingFriend) return;
        if (didVisitJustLeaveHere(kVisitJustLeftSeconds) && now() >= suppressDepartureVisualUntil_ && userCanWatch()) {
            family.startWalkOut(PetDeviceKind::iphone, PetTravelReason::call, PlaygroundDepartureMode::visitingFriend);
            return;
        }
        family.leaveDesk();
    }
}

}  // namespace nappaw
