// The pet comes to this desk: a short beat, then it walks in from the edge side, or lands on
// its paws beside the edge when its skin cannot walk, or is simply put on its tree with reduce
// motion on. A trip nobody answered brings it back sulking, with its time-out line.
#include <algorithm>
#include <cmath>
#include <limits>

#include <string>

#include "base/Published.hpp"
#include "characters/CharacterDirector.hpp"
#include "characters/PetMarkLog.hpp"
#include "world/PlaygroundPresence.hpp"
#include "world/PlaygroundTouchState.hpp"
#include "world/WorldHub.hpp"
#include "world/commands/Commands.hpp"
#include "world/locomotion/Walks.hpp"
#include "world/presence/Presence.hpp"
#include "world/props/Props.hpp"
#include "world/stretch/StretchCall.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;

// The beat before an entrance; a pet from another computer also walks across it (seconds).
constexpr double kEntranceBeatSeconds = 1.2;
// A beat this short enters at once (seconds).
constexpr double kEntranceBeatAtOnceSeconds = 0.03;
// The walk-in estimate: from this far beyond the edge (bodies), plus a second, at most 6 s;
// without a walk estimate 1.6 s.
constexpr double kEntranceEstimateBeyondEdgeBodies = 0.8;
constexpr double kEntranceWalkInExtraSeconds = 1.0;
constexpr double kEntranceMaxWalkInSeconds = 6.0;
constexpr double kEntranceWalkInWithoutGaitSeconds = 1.6;
// Where a walk-in starts, and the walk back after a time-out, beyond the edge (bodies).
constexpr double kEntranceWalkInStartBodies = 0.7;
constexpr double kEntranceReturnStartBodies = 0.6;
// The paw landing: the pet this far from the edge (bodies; a pet from another computer just
// off the screen), the paw marks this far from the edge and above the floor line (points),
// and the landing's own phase (seconds).
constexpr double kEntrancePawLandFromComputerBodies = -0.6;
constexpr double kEntrancePawLandBodies = 0.42;
constexpr double kEntrancePawMarksFromEdgePt = 28;
constexpr double kEntrancePawMarksAboveFloorPt = 26;
constexpr double kEntrancePawLandPhaseSeconds = 0.28;
// The sulk of a time-out return lasts this long before the line (seconds); its mood level.
constexpr double kEntranceSulkSeconds = 2.1;
constexpr int kEntranceSulkMoodLevel = 3;

}  // namespace

// MARK: - Beat

double Presence::incomingEntranceDelay() const {
    if (hub_.touch().incomingWasGated) return 0;
    const auto& travel = hub_.presence().sharedPresence.value().state.travel;
    if (!travel) return 0;
    double base = kEntranceBeatSeconds;
    if (travel->from == PetDeviceKind::mac) base += walkInDuration();
    const PresenceDate now = PresenceDate::fromMillis(hub_.services().runLoop.epochMillis());
    const double elapsed = std::max(0.0, secondsBetween(travel->startedAt, now));
    return std::min(base, std::max(0.0, base - elapsed));
}

double Presence::walkInDuration() const {
    const double body = bodyLength();
    const double offscreenX =
        prefersLeftEdge() ? -kEntranceEstimateBeyondEdgeBodies * body
                          : hub_.canvasSize().value().width + kEntranceEstimateBeyondEdgeBodies * body;
    const auto walk = hub_.walksFamily().walkSeconds(std::abs(offscreenX - nearEdgeStopPoint().x));
    if (!walk) return kEntranceWalkInWithoutGaitSeconds;
    return std::min(*walk + kEntranceWalkInExtraSeconds, kEntranceMaxWalkInSeconds);
}

void Presence::scheduleIncomingEntrance(PetDeviceKind from, PetTravelReason reason, double delaySeconds) {
    ++hub_.sedentaryPrepGeneration();
    hub_.sedentaryPrepTask().cancel();
    incomingBeatTask_.cancel();
    hub_.commandsFamily().closeTreeCard();
    clearPetSpeech();
    suppressDepartureVisualUntil_ = -std::numeric_limits<double>::infinity();

    if (hub_.stretchCallFamily().stretchWindowOpen()) {
        // The stretch window shows the arrival itself.
        hub_.setWaitingIncomingBeat(false);
        hub_.setNeedsVisibleArrival(false);
        return;
    }
    if (delaySeconds <= kEntranceBeatAtOnceSeconds) {
        hub_.setWaitingIncomingBeat(false);
        performEntrance(from, reason);
        return;
    }
    hub_.setWaitingIncomingBeat(true);
    hub_.refreshExecutionPowerState();
    incomingBeatTask_ =
        hub_.services().runLoop.schedule(delaySeconds, [this, life = hub_.lifetime(), from, reason] {
            const auto held = life.lock();
            if (!held) return;
            hub_.setWaitingIncomingBeat(false);
            const LocalPetView view = hub_.presence().localView();
            if (view.is<LocalPetView::Here>() || view.is<LocalPetView::Incoming>()) {
                performEntrance(from, reason);
            } else {
                leaveDesk();  // also stops the stretch window waiting
            }
        });
}

// MARK: - Entrance

void Presence::performEntrance(PetDeviceKind from, PetTravelReason reason) {
    incomingBeatTask_.cancel();
    hub_.setWaitingIncomingBeat(false);
    suppressDepartureVisualUntil_ = -std::numeric_limits<double>::infinity();
    hub_.commandsFamily().closeTreeCard();
    hub_.abortLocomotion(false);
    hub_.locomotion().moveLeg.reset();
    hub_.setNeedsVisibleArrival(false);
    dropWindowAndFallMotion();

    if (hub_.isReduceMotion()) {
        if (hub_.presence().localView().is<LocalPetView::Incoming>()) {
            hub_.services().runLoop.post([this, life = hub_.lifetime()] {
                if (const auto held = life.lock()) hub_.presence().confirmArrivalHere();
            });
        }
        hub_.setShowPawLandingMarks(false);
        const Point home = hub_.homeSpotPoint();
        hub_.settleAtSpot(K::perchedTop, false, home.x, home.y);
        speakArrivalLine(reason);
        hub_.refreshExecutionPowerState();
        return;
    }

    const double body = bodyLength();
    const double width = hub_.canvasSize().value().width;
    const bool left = prefersLeftEdge();
    if (hub_.canPlayCatalogClips() && hub_.walksFamily().currentWalkGait()) {
        hub_.setPetPos(
            {left ? -kEntranceWalkInStartBodies * body : width + kEntranceWalkInStartBodies * body, standingY()});
        hub_.setFacingLeft(!left);
        hub_.setShowPawLandingMarks(false);
        hub_.director().setPresence(PelkoPresence::awake);
        hub_.director().send(CharacterEvent::simple(CharacterEvent::Kind::visitIn));
        hub_.setActivity(PlaygroundActivity::arrivingClimb(from, reason));
        hub_.eventLog().append(std::string("入场：从") + (left ? "左" : "右") + "边走进来（来自 " +
                            std::string(rawValue(from)) + "）");
    } else {
        const double k = from == PetDeviceKind::mac ? kEntrancePawLandFromComputerBodies : kEntrancePawLandBodies;
        const Point pet{left ? k * body : width - k * body, standingY()};
        const Point paws{left ? kEntrancePawMarksFromEdgePt : width - kEntrancePawMarksFromEdgePt,
                         floorLine() - kEntrancePawMarksAboveFloorPt};
        hub_.setFacingLeft(!left);
        hub_.setPawLandingMarkPoint(paws, false);
        hub_.setShowPawLandingMarks(true);
        hub_.setPetPos(pet);
        hub_.touch().phaseRemaining = kEntrancePawLandPhaseSeconds;
        hub_.director().setPresence(PelkoPresence::awake);
        hub_.director().send(CharacterEvent::simple(CharacterEvent::Kind::visitIn));
        flashSettleSquash();
        hub_.setActivity(PlaygroundActivity::arrivingPawLand(from, reason));
        hub_.eventLog().append(std::string("入场：在") + (left ? "左" : "右") + "边落地（来自 " +
                            std::string(rawValue(from)) + "）");
    }
    hub_.refreshExecutionPowerState();
    hub_.kickMotionLoop();
}

void Presence::flashSettleSquash() { hub_.pulseSettleSquash(); }

// MARK: - Return after a time-out

void Presence::returnAfterTimeout(PetDeviceKind failedTarget) {
    hub_.stretchCallFamily().cancelStretchArrivalWait();
    cancelPresenceTasks();
    hub_.commandsFamily().closeTreeCard();
    dropWindowAndFallMotion();
    hub_.abortLocomotion(false);
    hub_.locomotion().moveLeg.reset();
    hub_.eventLog().append("旅行超时：回到猫爬架（原去 " + std::string(rawValue(failedTarget)) + "）");

    const std::string line = timeoutLine(failedTarget);
    if (hub_.isReduceMotion()) {
        const Point home = hub_.homeSpotPoint();
        hub_.settleAtSpot(K::perchedTop, false, home.x, home.y);
        showPetSpeech(line);
        hub_.refreshExecutionPowerState();
        return;
    }

    hub_.director().setPresence(PelkoPresence::awake);
    hub_.director().send(CharacterEvent::mood(kEntranceSulkMoodLevel));
    if (hub_.walksFamily().currentWalkGait()) {
        const bool left = prefersLeftEdge();
        const double body = bodyLength();
        const double width = hub_.canvasSize().value().width;
        hub_.setPetPos(
            {left ? -kEntranceReturnStartBodies * body : width + kEntranceReturnStartBodies * body, standingY()});
        hub_.setFacingLeft(!left);
    } else {
        const bool onMidPerch = hub_.activity().value().kind == K::perchedMid;
        hub_.setPetPos(hub_.propsFamily().floorSpotBesideFurniture(onMidPerch, false, hub_.petPos().value()));
        hub_.setFacingLeft(hub_.homeSpotPoint().x < hub_.petPos().value().x);
    }
    hub_.setActivity(PlaygroundActivity::returnFailedClimb(failedTarget));
    hub_.refreshExecutionPowerState();
    hub_.kickMotionLoop();

    hub_.sulkRecoveryTask().cancel();
    hub_.sulkRecoveryTask() =
        hub_.services().runLoop.schedule(kEntranceSulkSeconds, [this, life = hub_.lifetime(), line] {
            const auto held = life.lock();
            if (!held) return;
            hub_.director().send(CharacterEvent::mood(std::nullopt));
            showPetSpeech(line);
        });
}

}  // namespace nappaw
