// The pet comes to this desk: a short beat, then it walks in from the edge side, or lands on
// its paws beside the edge when its skin cannot walk, or is simply put on its tree with reduce
// motion on. A trip nobody answered brings it back sulking, with its time-out line.
#include <algorithm>
#include <cmath>
#include <limits>

#include "characters/CharacterDirector.hpp"
#include "characters/PetMarkLog.hpp"
#include "world/PlaygroundPresence.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/PlaygroundWorldPresenceFamily.hpp"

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

// The world's own names for these operations, used by its reactions and commands.
double PlaygroundWorld::arrivalTiming() const { return presenceFamily().incomingEntranceDelay(); }

void PlaygroundWorld::beginArrival(PetDeviceKind from, PetTravelReason reason, double timingSeconds) {
    presenceFamily().scheduleIncomingEntrance(from, reason, timingSeconds);
}

void PlaygroundWorld::walkInArrival(PetDeviceKind from, PetTravelReason reason) {
    presenceFamily().performEntrance(from, reason);
}

void PlaygroundWorld::returnAfterTravelTimeout(PetDeviceKind failedTarget) {
    presenceFamily().returnAfterTimeout(failedTarget);
}

// MARK: - Beat

double PlaygroundWorldPresenceFamily::incomingEntranceDelay() const {
    if (world_.touch_.incomingWasGated) return 0;
    const auto& travel = world_.presence_->sharedPresence.value().state.travel;
    if (!travel) return 0;
    double base = kEntranceBeatSeconds;
    if (travel->from == PetDeviceKind::mac) base += walkInDuration();
    const PresenceDate now = PresenceDate::fromMillis(world_.services_.runLoop.epochMillis());
    const double elapsed = std::max(0.0, secondsBetween(travel->startedAt, now));
    return std::min(base, std::max(0.0, base - elapsed));
}

double PlaygroundWorldPresenceFamily::walkInDuration() const {
    const double body = bodyLength();
    const double offscreenX =
        prefersLeftEdge() ? -kEntranceEstimateBeyondEdgeBodies * body
                          : world_.canvasSize_.value().width + kEntranceEstimateBeyondEdgeBodies * body;
    const auto walk = world_.walkSeconds(std::abs(offscreenX - nearEdgeStopPoint().x));
    if (!walk) return kEntranceWalkInWithoutGaitSeconds;
    return std::min(*walk + kEntranceWalkInExtraSeconds, kEntranceMaxWalkInSeconds);
}

void PlaygroundWorldPresenceFamily::scheduleIncomingEntrance(PetDeviceKind from, PetTravelReason reason,
                                                             double delaySeconds) {
    PlaygroundWorld& w = world_;
    ++w.sedentaryPrepGeneration_;
    w.sedentaryPrepTask_.cancel();
    w.incomingBeatTask_.cancel();
    w.closeTreeCard();
    clearPetSpeech();
    w.suppressDepartureVisualUntil_ = -std::numeric_limits<double>::infinity();

    if (w.isStretchWindowOpen && w.isStretchWindowOpen()) {
        // The stretch window shows the arrival itself.
        w.setWaitingIncomingBeat(false);
        w.needsVisibleArrival_ = false;
        return;
    }
    if (delaySeconds <= kEntranceBeatAtOnceSeconds) {
        w.setWaitingIncomingBeat(false);
        performEntrance(from, reason);
        return;
    }
    w.setWaitingIncomingBeat(true);
    w.refreshExecutionPowerState();
    w.incomingBeatTask_ =
        w.services_.runLoop.schedule(delaySeconds, w.weakly([from, reason](PlaygroundWorld& self) {
            self.setWaitingIncomingBeat(false);
            const LocalPetView view = self.presence_->localView();
            if (view.is<LocalPetView::Here>() || view.is<LocalPetView::Incoming>()) {
                self.presenceFamily().performEntrance(from, reason);
            } else {
                self.presenceFamily().leaveDesk();  // also stops the stretch window waiting
            }
        }));
}

// MARK: - Entrance

void PlaygroundWorldPresenceFamily::performEntrance(PetDeviceKind from, PetTravelReason reason) {
    PlaygroundWorld& w = world_;
    w.incomingBeatTask_.cancel();
    w.setWaitingIncomingBeat(false);
    w.suppressDepartureVisualUntil_ = -std::numeric_limits<double>::infinity();
    w.closeTreeCard();
    w.abortLocomotion(false);
    w.locomotion_.moveLeg.reset();
    w.needsVisibleArrival_ = false;
    dropWindowAndFallMotion();

    if (w.isReduceMotion()) {
        if (w.presence_->localView().is<LocalPetView::Incoming>()) {
            w.services_.runLoop.post(w.weakly([](PlaygroundWorld& self) { self.presence_->confirmArrivalHere(); }));
        }
        w.setShowPawLandingMarks(false);
        const Point home = w.homeSpotPoint();
        w.settleAtSpot(K::perchedTop, false, home.x, home.y);
        speakArrivalLine(reason);
        w.refreshExecutionPowerState();
        return;
    }

    const double body = bodyLength();
    const double width = w.canvasSize_.value().width;
    const bool left = prefersLeftEdge();
    if (w.canPlayCatalogClips() && w.currentWalkGait()) {
        w.setPetPos({left ? -kEntranceWalkInStartBodies * body : width + kEntranceWalkInStartBodies * body, standingY()});
        w.setFacingLeft(!left);
        w.setShowPawLandingMarks(false);
        w.director_->setPresence(PelkoPresence::awake);
        w.director_->send(CharacterEvent::simple(CharacterEvent::Kind::visitIn));
        w.setActivity(PlaygroundActivity::arrivingClimb(from, reason));
        w.eventLog_->append(std::string("入场：从") + (left ? "左" : "右") + "边走进来（来自 " +
                            std::string(rawValue(from)) + "）");
    } else {
        const double k = from == PetDeviceKind::mac ? kEntrancePawLandFromComputerBodies : kEntrancePawLandBodies;
        const Point pet{left ? k * body : width - k * body, standingY()};
        const Point paws{left ? kEntrancePawMarksFromEdgePt : width - kEntrancePawMarksFromEdgePt,
                         floorLine() - kEntrancePawMarksAboveFloorPt};
        w.setFacingLeft(!left);
        w.pawLandingPoint_.set(paws);
        w.pawLandingFromBottom_.set(false);
        w.setShowPawLandingMarks(true);
        w.setPetPos(pet);
        w.touch_.phaseRemaining = kEntrancePawLandPhaseSeconds;
        w.director_->setPresence(PelkoPresence::awake);
        w.director_->send(CharacterEvent::simple(CharacterEvent::Kind::visitIn));
        flashSettleSquash();
        w.setActivity(PlaygroundActivity::arrivingPawLand(from, reason));
        w.eventLog_->append(std::string("入场：在") + (left ? "左" : "右") + "边落地（来自 " +
                            std::string(rawValue(from)) + "）");
    }
    w.refreshExecutionPowerState();
    w.kickMotionLoop();
}

void PlaygroundWorldPresenceFamily::flashSettleSquash() { world_.pulseSettleSquash(); }

// MARK: - Return after a time-out

void PlaygroundWorldPresenceFamily::returnAfterTimeout(PetDeviceKind failedTarget) {
    PlaygroundWorld& w = world_;
    w.cancelStretchArrivalWait();
    cancelPresenceTasks();
    w.closeTreeCard();
    dropWindowAndFallMotion();
    w.abortLocomotion(false);
    w.locomotion_.moveLeg.reset();
    w.eventLog_->append("旅行超时：回到猫爬架（原去 " + std::string(rawValue(failedTarget)) + "）");

    const std::string line = timeoutLine(failedTarget);
    if (w.isReduceMotion()) {
        const Point home = w.homeSpotPoint();
        w.settleAtSpot(K::perchedTop, false, home.x, home.y);
        showPetSpeech(line);
        w.refreshExecutionPowerState();
        return;
    }

    w.director_->setPresence(PelkoPresence::awake);
    w.director_->send(CharacterEvent::mood(kEntranceSulkMoodLevel));
    if (w.currentWalkGait()) {
        const bool left = prefersLeftEdge();
        const double body = bodyLength();
        w.setPetPos({left ? -kEntranceReturnStartBodies * body : w.canvasSize_.value().width + kEntranceReturnStartBodies * body,
                     standingY()});
        w.setFacingLeft(!left);
    } else {
        const bool onMidPerch = w.activity_.value().kind == K::perchedMid;
        w.setPetPos(w.floorSpotBesideFurniture(onMidPerch, false, w.petPos_.value()));
        w.setFacingLeft(w.homeSpotPoint().x < w.petPos_.value().x);
    }
    w.setActivity(PlaygroundActivity::returnFailedClimb(failedTarget));
    w.refreshExecutionPowerState();
    w.kickMotionLoop();

    w.sulkRecoveryTask_.cancel();
    w.sulkRecoveryTask_ = w.services_.runLoop.schedule(kEntranceSulkSeconds, w.weakly([line](PlaygroundWorld& self) {
        self.director_->send(CharacterEvent::mood(std::nullopt));
        self.presenceFamily().showPetSpeech(line);
    }));
}

}  // namespace nappaw
