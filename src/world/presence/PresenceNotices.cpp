// The shared pet's comings and goings as this computer sees them: the coordinator's one-shot
// notices and its local view become a walk-in from a screen edge, a hop or run off the screen,
// an instant vanish when nobody can watch, or a wait while the user holds the pet.
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "base/Published.hpp"
#include "characters/PetMarkLog.hpp"
#include "presence/LocalPetView.hpp"
#include "presence/PetPresence.hpp"
#include "presence/PresenceNotice.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/PlaygroundPresence.hpp"
#include "world/PlaygroundTouchState.hpp"
#include "world/WorldHub.hpp"
#include "world/commands/Commands.hpp"
#include "world/presence/Presence.hpp"
#include "world/touch/Touch.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;

// Minus infinity lies before any time from now(), so storing it in suppressDepartureVisualUntil_
// lifts the suppression at once, whatever the clock reads.
constexpr double kDistantPast = -std::numeric_limits<double>::infinity();
// A friend visit counts as begun here when it started at most this long ago (seconds).
constexpr double kVisitJustLeftSeconds = 3.0;

// Traveling and visiting name no device, so both fall to the iphone, as does a value outside the
// enumerators. The result is a walk-out target, which has to be some device kind.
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

bool Presence::userCanWatch() const {
    return hub_.idleMonitor().isScreenAvailable() && !hub_.isPlaygroundHidden() && !hub_.isReduceMotion();
}

// Returns a copy, so a caller can go on reading its mode after the hub's activity changes.
std::optional<PlaygroundActivity> Presence::isPetDeparting() const {
    const PlaygroundActivity& a = hub_.activity().value();
    if (a.isDeparture()) return a;
    return std::nullopt;
}

// MARK: - Notices

void Presence::handleNotices(const std::vector<PresenceNotice>& notices) {
    if (notices.empty()) return;
    // The argument serves only for the emptiness test. The posted task reads the published list
    // afresh, so of two posts queued together the first handles everything and the second finds
    // nothing left. The lifetime check keeps a task that outlives the hub from touching it.
    hub_.services().runLoop.post([this, life = hub_.lifetime()] {
        if (const auto held = life.lock()) consumeNotices();
    });
}

void Presence::consumeNotices() {
    // The list is copied and cleared before any notice is handled. Clearing it after the loop
    // would also wipe notices published by the handlers themselves.
    const std::vector<PresenceNotice> notices = hub_.presence().notices.value();
    hub_.presence().notices.set({});
    for (const auto& notice : notices) handleNotice(notice);
}

void Presence::handleNotice(const PresenceNotice& notice) {
    // Read anew for each notice, so a later notice in the same batch is judged by the activity the
    // earlier one left behind.
    const K kind = hub_.activity().value().kind;
    if (const auto* n = notice.as<PresenceNotice::IncomingHere>()) {
        suppressDepartureVisualUntil_ = kDistantPast;
        // The arrival of a held pet is already decided, so a second notice neither replaces its
        // reason nor schedules an entrance.
        if (hub_.touch().pendingTransitArrivalReason) return;
        if (kind == K::scruffHeld || kind == K::falling) {
            // The pet never left: held, it arrives when let go; falling, it is here already.
            if (hub_.touch().pendingDepartureResume) {
                // Dropping the paused walk-out keeps it from going on after release. Only a pet
                // that had one gets a greeting here; a pet merely held or falling passes on to the
                // view check without a line.
                hub_.touch().pendingDepartureResume.reset();
                if (kind == K::scruffHeld) {
                    hub_.touch().pendingTransitArrivalReason = n->reason;
                } else {
                    speakArrivalLine(n->reason);
                }
            }
            // No arrival under the user's hand; a pet on its way is only called here.
            if (hub_.presence().localView().is<LocalPetView::Incoming>()) {
                hub_.services().runLoop.post([this, life = hub_.lifetime()] {
                    if (const auto held = life.lock()) hub_.presence().callPetHere();
                });
            }
            return;
        }
        scheduleIncomingEntrance(n->from, n->reason, incomingEntranceDelay());
    } else if (const auto* n = notice.as<PresenceNotice::ArrivedHere>()) {
        suppressDepartureVisualUntil_ = kDistantPast;
        // A held, falling or already entering pet keeps its course; a second entrance would start
        // over on top of it.
        if (hub_.touch().pendingTransitArrivalReason || kind == K::scruffHeld || kind == K::falling ||
            hub_.activity().value().isArrival()) {
            return;
        }
        // Automatic hiding needs all three: with the setting on and a fullscreen app running, a
        // manual override still makes this false and the entrance may go on.
        const bool autoHidden = hub_.presence().autoHideInFullscreen() &&
                                hub_.idleMonitor().isFullscreenOrSharing().value() &&
                                !hub_.manualOverrideFullscreen().value();
        if (hub_.isManuallyHidden().value() || autoHidden || hub_.isReduceMotion()) return;
        // A pet that left this desk unseen comes back visibly, even when the store already
        // counts it here.
        if (isPetOnDesk() && !hub_.activity().value().isDeparture() && !hub_.needsVisibleArrival()) return;
        // The pet has already arrived, so this entrance starts without the delay that IncomingHere
        // passes on.
        performEntrance(n->from, n->reason);
    } else if (const auto* n = notice.as<PresenceNotice::LeftHere>()) {
        // Stored before leaveDeparting, which may return early. A later TravelTimedOut notice
        // hands this target to returnAfterTimeout.
        lastDepartedTarget_ = n->to;
        leaveDeparting(n->to, n->reason);
    } else if (const auto* n = notice.as<PresenceNotice::LostClaimWhileHere>()) {
        if (userCanWatch() && isPetOnDesk()) {
            const PetDeviceKind to = deviceKindOf(n->winner);
            lastDepartedTarget_ = to;
            startWalkOut(to, PetTravelReason::call, PlaygroundDepartureMode::normal);
        } else {
            leaveDesk();
        }
    } else if (notice.is<PresenceNotice::LostCallRace>()) {
        leaveDesk();
    } else if (const auto* n = notice.as<PresenceNotice::TravelTimedOut>()) {
        suppressDepartureVisualUntil_ = kDistantPast;
        // The walk back needs all three: a return to a mac, to the trip's origin, and a local view
        // that already says Here. Otherwise the desk is cleared.
        if (n->returnedTo == PetDeviceKind::mac && n->returnedToOrigin &&
            hub_.presence().localView().is<LocalPetView::Here>()) {
            returnAfterTimeout(lastDepartedTarget_);
        } else {
            leaveDesk();
        }
    } else if (notice.is<PresenceNotice::SkinSynced>()) {
        hub_.stopPlannedClips();
        snapPetToFurniture(false);
        hub_.markHitGeometryDirty();
    } else if (notice.is<PresenceNotice::VisitStarted>()) {
        lastDepartedTarget_ = PetDeviceKind::iphone;
        // The VisitingFriend view can report the same visit. Whichever comes second finds this
        // walk-out under way and leaves it running instead of starting it again.
        if (const auto departing = isPetDeparting();
            departing && departing->mode == PlaygroundDepartureMode::visitingFriend) {
            return;
        }
        if (didVisitJustLeaveHere(kVisitJustLeftSeconds) && hub_.now() >= suppressDepartureVisualUntil_ &&
            !hub_.isReduceMotion() && hub_.idleMonitor().isScreenAvailable()) {
            startWalkOut(PetDeviceKind::iphone, PetTravelReason::call, PlaygroundDepartureMode::visitingFriend);
        } else {
            leaveDesk();
        }
    } else if (notice.is<PresenceNotice::VisitEnded>()) {
        // The pet comes back through its own travel.
    } else if (notice.is<PresenceNotice::RecalledAfterRace>()) {
        suppressDepartureVisualUntil_ = kDistantPast;
        const auto& travel = hub_.presence().sharedPresence.value().state.travel;
        // The shared state may hold no travel by now; the entrance then assumes a call from the
        // iphone.
        scheduleIncomingEntrance(travel ? travel->from : PetDeviceKind::iphone,
                                 travel ? travel->reason : PetTravelReason::call, incomingEntranceDelay());
    }
}

// The notice `leftHere` and the view `leaving` from their second step.
void Presence::leaveDeparting(PetDeviceKind to, PetTravelReason reason) {
    // Notice and view both lead here for one departure, so the second call must change nothing.
    // This test comes before the visibility test: a walk-out that has begun is not cut short here
    // because the screen became unavailable.
    if (isPetDeparting() || hub_.activity().value().kind == K::sedentaryStretchPrep ||
        hub_.touch().pendingDepartureResume) {
        return;
    }
    // A pet leaving because its device is away gets no walk-out, even with the user watching. At
    // exactly the suppression time the walk-out is allowed again.
    if (hub_.now() < suppressDepartureVisualUntil_ || reason == PetTravelReason::deviceAway || !userCanWatch()) {
        leaveDesk();
        return;
    }
    startWalkOut(to, reason, PlaygroundDepartureMode::normal);
}

bool Presence::didVisitJustLeaveHere(double seconds) const {
    const PetPresence& shared = hub_.presence().sharedPresence.value();
    const auto& visit = shared.state.visit;
    if (!visit) return false;
    // Macs share one device kind, so the device id decides whenever it is present and not empty;
    // the kind is only the fallback.
    const bool fromHere = visit->fromDeviceId && !visit->fromDeviceId->empty()
                              ? *visit->fromDeviceId == shared.localDevice.deviceId
                              : visit->from == PetDeviceKind::mac;
    if (!fromHere) return false;
    // The visit's start is a calendar date from the shared state, so it is measured against epoch
    // time, not against hub_.now(), which times the suppression.
    const double since =
        secondsBetween(visit->startedAt, PresenceDate::fromMillis(hub_.services().runLoop.epochMillis()));
    // With a limit of 3 seconds, 2.5 passes and 3.2 does not. There is no lower bound, so a
    // negative result passes too.
    return since <= seconds;
}

// MARK: - Local view

void Presence::handleLocalViewChanged(const LocalPetView& view) {
    // The task carries its own copy of the view, so each change is applied as it was reported,
    // even if the coordinator's view has moved on since.
    hub_.services().runLoop.post([this, life = hub_.lifetime(), view] {
        if (const auto held = life.lock()) applyLocalView(view);
    });
}

void Presence::applyLocalView(const LocalPetView& view) {
    if (view.is<LocalPetView::Here>()) {
        // Replacing the whole gate also drops a rearm demanded by an earlier departure.
        hub_.computerFollowGate() = ComputerFollowGate{};
        hub_.computerFollowGate().wasHereOnThisComputer = true;
    } else if (hub_.computerFollowGate().wasHereOnThisComputer) {
        // Only the first view after Here gets in. With Here, Leaving, InTransitElsewhere, the
        // second view demands the rearm, and the third leaves the gate alone, so an away or idle
        // spell noted in between is kept.
        hub_.computerFollowGate().wasHereOnThisComputer = false;
        hub_.computerFollowGate().needsIdleRearm = true;
        hub_.computerFollowGate().sawAwayOrIdleSinceLock = false;
    }
    hub_.setHysteresisRemainingSeconds(
        followCooldownRemaining(PresenceDate::fromMillis(hub_.services().runLoop.epochMillis())));

    // A value copy: the tests below judge the activity from before cancelActiveDrag or any other
    // step here.
    const PlaygroundActivity a = hub_.activity().value();
    // Updated for every kind of view, so Here after Here reads as no change and an open card
    // stays.
    const bool wasHere = std::exchange(appliedViewWasHere_, view.is<LocalPetView::Here>());
    if (view.is<LocalPetView::Here>()) {
        // The card the user opened here stays when only the arrival's first moments end.
        if (!wasHere) hub_.commandsFamily().closeTreeCard();
        hub_.refreshExecutionPowerState();
        hub_.markHitGeometryDirty();
    } else if (const auto* leaving = view.as<LocalPetView::Leaving>()) {
        lastDepartedTarget_ = leaving->to;
        leaveDeparting(leaving->to, leaving->reason);
    } else if (const auto* incoming = view.as<LocalPetView::Incoming>()) {
        suppressDepartureVisualUntil_ = kDistantPast;
        // The order matters: resumePendingArrival can drop a paused walk-out and speak, so it must
        // not run while an entrance is already waiting its turn.
        if (hub_.isWaitingIncomingBeat().value() || resumePendingArrival(incoming->reason) || a.isArrival()) return;
        scheduleIncomingEntrance(incoming->from, incoming->reason, incomingEntranceDelay());
    } else if (view.is<LocalPetView::Window>() || view.is<LocalPetView::InTransitElsewhere>()) {
        // A paused walk-out belongs to a pet in the user's hand or still landing, so this return
        // has to come before the drag is cancelled.
        if (hub_.touch().pendingDepartureResume) return;
        hub_.touchFamily().cancelActiveDrag();
        if (hub_.isWaitingIncomingBeat().value()) {
            // If the pet is still bound for this device, only the wait is called off; otherwise
            // the desk is cleared as well.
            if (hub_.presence().isIncomingToThisDevice()) {
                cancelIncomingBeat();
                hub_.setWaitingIncomingBeat(false);
            } else {
                leaveDesk();
            }
            return;
        }
        if (a.isArrival()) {
            leaveDesk();
            return;
        }
        if (a.isDeparture()) {
            // Walk-outs for a call or an away device run on to their end; one for another reason
            // is cut off here. syncTravelGates draws the same line between reasons.
            if (a.reason != PetTravelReason::call && a.reason != PetTravelReason::deviceAway) leaveDesk();
            return;
        }
        if (a.isTransit() || a.kind == K::sedentaryStretchPrep) return;
        leaveDesk();
    } else if (view.is<LocalPetView::VisitingFriend>()) {
        hub_.touchFamily().cancelActiveDrag();
        if (hub_.isWaitingIncomingBeat().value() || a.isArrival()) {
            leaveDesk();
            return;
        }
        // The VisitStarted notice may have started this walk-out already; going on would restart
        // it or clear the desk in the middle of it.
        if (a.isDeparture() && a.mode == PlaygroundDepartureMode::visitingFriend) return;
        if (didVisitJustLeaveHere(kVisitJustLeftSeconds) && hub_.now() >= suppressDepartureVisualUntil_ &&
            userCanWatch()) {
            startWalkOut(PetDeviceKind::iphone, PetTravelReason::call, PlaygroundDepartureMode::visitingFriend);
            return;
        }
        leaveDesk();
    }
}

}  // namespace nappaw
