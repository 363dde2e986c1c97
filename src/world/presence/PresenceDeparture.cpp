// The pet leaves this desk: it hops down from wherever it is, runs off through the screen edge
// nearest its tree (the run-off is presence/DepartureRunOff), and the desk is cleared.
#include <algorithm>
#include <string>

#include "base/Published.hpp"
#include "characters/CharacterDirector.hpp"
#include "characters/PetMarkLog.hpp"
#include "world/PlaygroundPresence.hpp"
#include "world/PlaygroundTouchState.hpp"
#include "world/WorldHub.hpp"
#include "world/commands/Commands.hpp"
#include "world/locomotion/Walks.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/presence/Presence.hpp"
#include "world/stretch/StretchCall.hpp"
#include "world/touch/Touch.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;

// An airborne pet is brought down inside this much of the screen sides (bodies).
constexpr double kWalkOutLandingInsetBodies = 0.5;
// The tree counts this much wider on each side when the hop-down lands (bodies).
constexpr double kWalkOutTreeLandingWidenBodies = 0.25;

}  // namespace

// MARK: - Start

void Presence::startWalkOut(PetDeviceKind to, PetTravelReason reason, PlaygroundDepartureMode mode) {
    // The drag ends first, so the airborne and floor tests below judge the pet as it is once
    // nobody holds it.
    hub_.touchFamily().cancelActiveDrag();
    const bool airborne = isAirborne();
    const bool onFloor = isPetOnFloor(airborne);
    // A pet on the floor sets off from the point where it is drawn, so the run-off starts without
    // a sideways jump.
    if (onFloor) {
        const Point drawn = hub_.visibleFootPoint();
        if (!(drawn == hub_.petPos().value())) hub_.setPetPos(drawn);
    }

    // This stills the fall, so it has to come after airborne and onFloor are read; the branches
    // below still need the state from before.
    dropWindowAndFallMotion();

    const double body = bodyLength();
    const double width = hub_.canvasSize().value().width;
    const double standY = standingY();
    if (airborne) {
        const Point pet = hub_.petPos().value();
        const double inset = kWalkOutLandingInsetBodies * body;
        // With a body of 100 and a width of 1000, x stays within 50 to 950, so a pet at -30 comes
        // in to 50. On a canvas narrower than one body the upper bound rises to the inset, and x
        // is the inset.
        const double x = std::min(std::max(inset, width - inset), std::max(inset, pet.x));
        const double y = std::min(standY, std::max(inset, pet.y));
        hub_.setPetPos({x, y});
        const Rect tree = hub_.catTreeRect();
        const double widen = kWalkOutTreeLandingWidenBodies * body;
        // With a body of 100 and a tree from 600 to 800, any x from 575 to 825 counts as over the
        // tree and lands at the stop point beside it; a pet at 560 drops straight down.
        const bool overTree = x >= tree.minX() - widen && x <= tree.maxX() + widen;
        hub_.touch().departingHopLandingOverride = Point{overTree ? nearEdgeStopPoint().x : x, standY};
    } else {
        // Without the reset, a landing point kept from an earlier walk-out would steer this hop
        // through the value_or below.
        hub_.touch().departingHopLandingOverride.reset();
    }

    ++hub_.sedentaryPrepGeneration();
    hub_.sedentaryPrepTask().cancel();
    // A beat left running would start an entrance, or clear the desk, in the middle of this
    // walk-out. Its callback also lowers the waiting flag, so cancelling it means lowering the
    // flag here.
    incomingBeatTask_.cancel();
    hub_.setWaitingIncomingBeat(false);
    hub_.setShowPawLandingMarks(false);
    hub_.setCrouchPrep(false);
    clearPetSpeech();
    hub_.tutorialFamily().hideTutorialTip();
    hub_.commandsFamily().closeTreeCard();

    hub_.touch().walkOutSideways = mode == PlaygroundDepartureMode::normal;
    if (mode == PlaygroundDepartureMode::normal) holdDeparture();
    hub_.touch().x2UsesWalkClip = mode != PlaygroundDepartureMode::visitingFriend && hub_.canPlayCatalogClips() &&
                                  hub_.walksFamily().currentWalkGait().has_value();

    hub_.director().setPresence(PelkoPresence::awake);
    hub_.director().send(CharacterEvent::simple(CharacterEvent::Kind::visitOut));

    hub_.locomotion().moveLeg.reset();
    // From the floor the run-off starts at once, facing the exit edge. From anywhere else the pet
    // first hops to its landing point, facing that point, and stepDepartureHop leads on to the
    // run-off.
    if (onFloor) {
        hub_.abortLocomotion(false);
        hub_.setPetPos({hub_.petPos().value().x, standY});
        hub_.setFacingLeft(prefersLeftEdge());
        hub_.setActivity(PlaygroundActivity::departingRunOff(to, reason, mode));
    } else {
        const Point target = hub_.touch().departingHopLandingOverride.value_or(nearEdgeStopPoint());
        hub_.setFacingLeft(hub_.petPos().value().x > target.x);
        hub_.setActivity(PlaygroundActivity::departingHopDown(to, reason, mode));
    }
    hub_.eventLog().append("出发去 " + std::string(rawValue(to)) + "（" + std::string(rawValue(reason)) + "）");
    hub_.refreshExecutionPowerState();
    hub_.kickMotionLoop();
}

// MARK: - Gone

void Presence::leaveDesk() {
    // Stays raised until performEntrance runs, or until scheduleIncomingEntrance finds the stretch
    // window open.
    hub_.setNeedsVisibleArrival(true);
    hub_.stretchCallFamily().cancelStretchArrivalWait();
    hub_.touch().pendingDepartureResume.reset();
    hub_.touch().pendingTransitArrivalReason.reset();
    hub_.touch().pendingStayRequest = false;
    hub_.touch().collapseStayOnRelease = false;
    // cancelPresenceTasks leaves this timer alone, so it is stopped here.
    departureHoldTask_.cancel();
    if (hub_.activity().value().kind == K::scruffHeld) hub_.touchFamily().cancelActiveDrag();
    // The check is made now but the intent goes out from the run loop, after this call has
    // returned; if the world is gone by then, nothing is sent.
    if (hub_.presence().isLeavingThisDevice()) {
        hub_.services().runLoop.post([this, life = hub_.lifetime()] {
            if (const auto held = life.lock()) hub_.presence().sendDepartIntent();
        });
    }
    cancelPresenceTasks();
    hub_.setCrouchPrep(false);
    hub_.setShowPawLandingMarks(false);
    clearPetSpeech();
    hub_.tutorialFamily().hideTutorialTip();
    // Off the desk the pet waits at its home spot for its next arrival, with no walk-out or
    // arrival under way, so nothing draws it meanwhile.
    hub_.resetMotionForInterrupt();
    hub_.locomotion().moveLeg.reset();
    hub_.resetBodyTransform();
    hub_.eventLog().append("离开桌面");
    hub_.refreshExecutionPowerState();
}

// Shared by leaveDesk and returnAfterTimeout. The speech and snack timers are not touched, so a
// caller that wants the bubble gone also calls clearPetSpeech.
void Presence::cancelPresenceTasks() {
    incomingBeatTask_.cancel();
    ++hub_.sedentaryPrepGeneration();
    hub_.sedentaryPrepTask().cancel();
    hub_.x2RemindTask().cancel();
    // Otherwise the time-out line could still be spoken after the pet has left.
    hub_.sulkRecoveryTask().cancel();
    hub_.setWaitingIncomingBeat(false);
}

}  // namespace nappaw
