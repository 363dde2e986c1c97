// The desktop icon stroll, the world's side: down to the floor (a leap from up high), a walk
// to the approach point beside the window, then the session's rub or bump applied frame by
// frame to the pet; at the end the pet goes home.
#include <algorithm>
#include <cmath>

#include "characters/CharacterDirector.hpp"
#include "world/PlaygroundWorldStrollSteps.hpp"
#include "world/locomotion/Leaps.hpp"
#include "world/locomotion/Walks.hpp"
#include "world/props/Props.hpp"

namespace nappaw {

using K = PlaygroundActivity::Kind;

namespace {

// Within this of the floor line the pet already stands on the floor.
constexpr double kIconStrollOnFloorPt = 14;
// Kept from the canvas sides.
constexpr double kIconStrollMarginBodies = 0.46;
// Under Reduce Motion the pet shows the gesture in place this long, then is back home.
constexpr double kIconStrollReduceMotionReturnSeconds = 1.2;

}  // namespace

double PlaygroundWorldStrollSteps::iconStrollFloorY(const PlaygroundWorld& w) { return w.floorY(); }

// Inner max keeps the upper bound from falling below the lower one, which std::clamp requires.
// With a body of 100 and a canvas 800 wide, x is held to 46..754; on a canvas only 80 wide both
// bounds become 46.
double PlaygroundWorldStrollSteps::clampToMargin(const PlaygroundWorld& w, double x) {
    const double margin = kIconStrollMarginBodies * w.petSize();
    return std::clamp(x, margin, std::max(margin, w.canvasSize_.value().width - margin));
}

double PlaygroundWorldStrollSteps::iconStrollHopX(const PlaygroundWorld& w) {
    // The middle perch's own spot only matters to a pet still sitting there; during the
    // stroll the activity is the stroll.
    const bool onMidPerch = w.activity_.value().kind == K::perchedMid;
    return w.propsFamily().floorSpotBesideFurniture(onMidPerch, false, w.petPos_.value()).x;
}

// Clears the body transform before the activity change, so the tilt, offset and scale of the last
// gesture frame don't travel home with the pet. It leaves the session alone; a caller that still
// holds one must reset it.
void PlaygroundWorldStrollSteps::endIconStroll(PlaygroundWorld& w) {
    w.resetBodyTransform();
    w.setActivity(K::returningToTree);
}

void PlaygroundWorld::startDesktopIconStroll(const DesktopIconStrollTarget& target) {
    using Steps = PlaygroundWorldStrollSteps;
    const Activity& a = activity_.value();
    // Checked before anything is touched, so a refused start leaves motion, gaze and presence as
    // they were.
    if (!isPetHere() || isPlaygroundHidden() || a.hasPayload() || a.kind == K::sedentaryStretchPrep) return;

    resetWindowMotion(false);
    if (petGaze_.value() != PetCursorGaze{}) setPetGaze({});
    director_->setPresence(PelkoPresence::awake);
    const double floor = Steps::iconStrollFloorY(*this);
    // Measured both ways from the floor line: with the floor at 600, a pet at 590 counts as
    // standing on it and walks at once, while one at 580 has to hop down first.
    const bool onFloor = std::abs(petPos_.value().y - floor) <= kIconStrollOnFloorPt;

    // No session is created on this path. The pet is placed at the approach point, and
    // stepDesktopIconStroll waits for as long as the return task below is active.
    if (isReduceMotion()) {
        setPetPos({Steps::clampToMargin(*this, target.approachX), floor});
        setFacingLeft(target.iconSideIsLeft);
        setActivity(K::desktopIconStroll);
        switch (target.kind) {
            case DesktopIconInteractionKind::rub:
                director_->send(CharacterEvent::simple(CharacterEvent::Kind::happy));
                break;
            case DesktopIconInteractionKind::bumpAndBounce:
                director_->send(CharacterEvent::simple(CharacterEvent::Kind::glassBump));
                break;
        }
        scheduleNextIdleShift();
        refreshExecutionPowerState();
        strollReduceMotionReturnTask_.cancel();
        strollReduceMotionReturnTask_ =
            services_.runLoop.schedule(kIconStrollReduceMotionReturnSeconds, weakly([](PlaygroundWorld& self) {
                // Another activity may have taken over during the wait; sending the pet home then
                // would cut it short.
                if (self.activity_.value().kind != K::desktopIconStroll) return;
                const Point home = self.homeSpotPoint();
                // Settles the pet straight on its home spot, without the returningToTree travel
                // that ends the animated stroll.
                self.settleAtSpot(K::perchedTop, false, home.x, home.y);
                self.refreshExecutionPowerState();
            }));
        return;
    }

    DesktopIconStrollSession session;
    session.target = target;
    session.phase = onFloor ? DesktopIconStrollSession::Phase::walkToApproach()
                            : DesktopIconStrollSession::Phase::hopToFloor();
    // The session must be stored before frames start running: a frame that finds neither a session
    // nor an active return task ends the stroll.
    desktopIconSession_ = session;
    setActivity(K::desktopIconStroll);
    kickMotionLoop();
}

// Returns true when a leap or walk has handled this frame, and false when session.step should run
// on it. The move leg remembers the state: empty means nothing has been tried yet, leap or walk
// means that travel is running, and fallback means it was refused or has ended, so the session
// moves the pet itself.
bool PlaygroundWorld::advanceIconStrollTravel(DesktopIconStrollSession& session, double dt) {
    using Steps = PlaygroundWorldStrollSteps;
    auto& leg = locomotion_.moveLeg;
    if (isReduceMotion()) {
        // Reduce Motion can be switched on in the middle of a stroll; the running travel is
        // dropped and the session takes over from the pet's current position.
        if (locomotion_.groundWalk || locomotion_.leap) abortLocomotion(false);
        return false;
    }
    switch (session.phase.kind) {
        case DesktopIconStrollSession::Phase::Kind::hopToFloor: {
            if (!leg) {
                const Point landing{Steps::clampToMargin(*this, Steps::iconStrollHopX(*this)), Steps::iconStrollFloorY(*this)};
                // The landing point is captured by value because the leap may ask for it after
                // this function has returned.
                const bool started =
                    leaps_->startJump(false, std::nullopt, [landing] { return std::optional<Point>(landing); });
                // Recording a refusal as fallback keeps the start from being tried again on each
                // frame.
                leg = started ? PlaygroundMoveLeg::leap : PlaygroundMoveLeg::fallback;
                return started;
            }
            if (*leg != PlaygroundMoveLeg::leap) return false;
            switch (leaps_->stepLeap(dt)) {
                case LeapStepResult::flying: return true;
                case LeapStepResult::arrived:
                    // An empty leg lets the walk phase start its own travel. Returning false hands
                    // this same frame to the session, which sees the pet at its landing position,
                    // and the flag makes the session's next contact event skip its settle squash.
                    leg.reset();
                    suppressNextStrollSettle_ = true;
                    return false;
                // Nothing in this function clears fallback, so if it is still set when the walk
                // phase begins, the session moves the pet there as well.
                case LeapStepResult::stopped: leg = PlaygroundMoveLeg::fallback; return false;
            }
            return false;
        }
        case DesktopIconStrollSession::Phase::Kind::walkToApproach: {
            if (!leg) {
                const bool started = walks_->startGroundWalk(
                    {.targetX = Steps::clampToMargin(*this, session.target.approachX), .sitsAtEnd = true, .rateMultiplier = 1});
                leg = started ? PlaygroundMoveLeg::walk : PlaygroundMoveLeg::fallback;
                return started;
            }
            if (*leg != PlaygroundMoveLeg::walk) return false;
            // However the walk ended, the session continues from where it left the pet and decides
            // itself when the approach is complete.
            if (walks_->stepGroundWalk(now()) != GroundWalkStep::running) {
                leg = PlaygroundMoveLeg::fallback;
                return false;
            }
            // The walk carries the pet unscaled and upright, so any scale or tilt left by an
            // earlier session frame is removed.
            setPerchProceduralScale({1, 1});
            setPerchProceduralTilt(0);
            return true;
        }
        case DesktopIconStrollSession::Phase::Kind::rubGesture:
        case DesktopIconStrollSession::Phase::Kind::bumpRecoil:
        case DesktopIconStrollSession::Phase::Kind::bumpCharge: return false;
    }
    return false;
}

void PlaygroundWorld::stepDesktopIconStroll(double dt) {
    using Steps = PlaygroundWorldStrollSteps;
    if (!desktopIconSession_) {
        // Under Reduce Motion the stroll runs without a session until its return task.
        if (strollReduceMotionReturnTask_.active()) return;
        Steps::endIconStroll(*this);
        return;
    }
    // A working copy, written back only after session.step. On a travel frame the stored session
    // is left untouched, even if the travel has just reset it.
    DesktopIconStrollSession session = *desktopIconSession_;
    if (advanceIconStrollTravel(session, dt)) {
        // The travel may have reset the session (a reset of all motion); keep what is there.
        return;
    }
    const Point p = petPos_.value();
    const auto r = session.step(isReduceMotion(), dt, p.x, p.y, Steps::iconStrollFloorY(*this),
                                Steps::iconStrollHopX(*this), petSize(), canvasSize_.value().width);
    desktopIconSession_ = session;
    setPetPos({r.x, r.y});
    setFacingLeft(r.facingLeft);
    setPerchProceduralTilt(r.tilt);
    setPerchProceduralOffset(r.offset);
    setPerchProceduralScale(r.scale);
    // The suppress flag is used up by one contact event, so a later contact in the same stroll
    // squashes as usual.
    if (r.contactEvent) {
        if (suppressNextStrollSettle_) {
            suppressNextStrollSettle_ = false;
        } else {
            pulseSettleSquash();
        }
    }
    if (r.rubStarted) director_->send(CharacterEvent::simple(CharacterEvent::Kind::happy));
    if (r.bumpImpact) director_->send(CharacterEvent::simple(CharacterEvent::Kind::glassBump));
    // The pose of the last step has already been applied above; endIconStroll then clears it. The
    // session is reset first, so no later frame can step a finished stroll.
    if (r.finished) {
        desktopIconSession_.reset();
        Steps::endIconStroll(*this);
    }
}

// Also empty during a Reduce Motion stroll, so test the activity to learn whether a stroll is on.
const std::optional<DesktopIconStrollSession>& PlaygroundWorld::desktopIconSession() const { return desktopIconSession_; }

}  // namespace nappaw
