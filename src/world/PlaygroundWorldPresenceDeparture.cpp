// The pet leaves this desk: it hops down from wherever it is, runs off through the screen edge
// nearest its tree (the run-off is presence/DepartureRunOff), and the desk is cleared.
#include <algorithm>

#include "characters/CharacterDirector.hpp"
#include "characters/PetMarkLog.hpp"
#include "world/PlaygroundPresence.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/PlaygroundWorldPresenceFamily.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;

// An airborne pet is brought down inside this much of the screen sides (bodies).
constexpr double kWalkOutLandingInsetBodies = 0.5;
// The tree counts this much wider on each side when the hop-down lands (bodies).
constexpr double kWalkOutTreeLandingWidenBodies = 0.25;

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
