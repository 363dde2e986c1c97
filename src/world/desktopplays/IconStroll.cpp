// The desktop icon stroll: down to the floor (a leap from up high), a walk to the approach
// point beside the window, then the session's rub or bump applied frame by frame to the pet;
// at the end the pet goes home.
#include "world/desktopplays/IconStroll.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "characters/CharacterDirector.hpp"
#include "world/PlaygroundGroundWalk.hpp"
#include "world/PlaygroundLocomotionState.hpp"
#include "world/WorldHub.hpp"
#include "world/ambient/IdleShift.hpp"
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

IconStroll::IconStroll(WorldHub& hub) : hub_(hub) {}

IconStroll::~IconStroll() = default;

double IconStroll::iconStrollFloorY() const { return hub_.floorY(); }

double IconStroll::clampToMargin(double x) const {
    const double margin = kIconStrollMarginBodies * hub_.petSize();
    return std::clamp(x, margin, std::max(margin, hub_.canvasSize().value().width - margin));
}

double IconStroll::iconStrollHopX() const {
    // The middle perch's own spot only matters to a pet still sitting there; during the
    // stroll the activity is the stroll.
    const bool onMidPerch = hub_.activity().value().kind == K::perchedMid;
    return hub_.propsFamily().floorSpotBesideFurniture(onMidPerch, false, hub_.petPos().value()).x;
}

void IconStroll::endIconStroll() {
    hub_.resetBodyTransform();
    hub_.setActivity(K::returningToTree);
}

void IconStroll::startDesktopIconStroll(const DesktopIconStrollTarget& target) {
    const PlaygroundActivity& a = hub_.activity().value();
    if (!hub_.isPetHere() || hub_.isPlaygroundHidden() || a.hasPayload() || a.kind == K::sedentaryStretchPrep) return;

    hub_.resetWindowMotion(false);
    if (hub_.petGaze().value() != PetCursorGaze{}) hub_.setPetGaze({});
    hub_.director().setPresence(PelkoPresence::awake);
    const double floor = iconStrollFloorY();
    const bool onFloor = std::abs(hub_.petPos().value().y - floor) <= kIconStrollOnFloorPt;

    if (hub_.isReduceMotion()) {
        hub_.setPetPos({clampToMargin(target.approachX), floor});
        hub_.setFacingLeft(target.iconSideIsLeft);
        hub_.setActivity(K::desktopIconStroll);
        switch (target.kind) {
            case DesktopIconInteractionKind::rub:
                hub_.director().send(CharacterEvent::simple(CharacterEvent::Kind::happy));
                break;
            case DesktopIconInteractionKind::bumpAndBounce:
                hub_.director().send(CharacterEvent::simple(CharacterEvent::Kind::glassBump));
                break;
        }
        hub_.idleShiftFamily().scheduleNextIdleShift();
        hub_.refreshExecutionPowerState();
        strollReduceMotionReturnTask_.cancel();
        strollReduceMotionReturnTask_ =
            hub_.services().runLoop.schedule(kIconStrollReduceMotionReturnSeconds, [this, world = hub_.lifetime()] {
                // The world owns this family: while the world lives, so does the family.
                if (!world.lock()) return;
                if (hub_.activity().value().kind != K::desktopIconStroll) return;
                const Point home = hub_.homeSpotPoint();
                hub_.settleAtSpot(K::perchedTop, false, home.x, home.y);
                hub_.refreshExecutionPowerState();
            });
        return;
    }

    DesktopIconStrollSession session;
    session.target = target;
    session.phase = onFloor ? DesktopIconStrollSession::Phase::walkToApproach()
                            : DesktopIconStrollSession::Phase::hopToFloor();
    desktopIconSession_ = session;
    hub_.setActivity(K::desktopIconStroll);
    hub_.kickMotionLoop();
}

bool IconStroll::advanceIconStrollTravel(DesktopIconStrollSession& session, double dt) {
    auto& leg = hub_.locomotion().moveLeg;
    if (hub_.isReduceMotion()) {
        if (hub_.locomotion().groundWalk || hub_.locomotion().leap) hub_.abortLocomotion(false);
        return false;
    }
    switch (session.phase.kind) {
        case DesktopIconStrollSession::Phase::Kind::hopToFloor: {
            if (!leg) {
                const Point landing{clampToMargin(iconStrollHopX()), iconStrollFloorY()};
                const bool started =
                    hub_.leapsFamily().startLeapTo(landing);
                leg = started ? PlaygroundMoveLeg::leap : PlaygroundMoveLeg::fallback;
                return started;
            }
            if (*leg != PlaygroundMoveLeg::leap) return false;
            switch (hub_.leapsFamily().stepLeap(dt)) {
                case LeapStepResult::flying: return true;
                case LeapStepResult::arrived:
                    leg.reset();
                    suppressNextStrollSettle_ = true;
                    return false;
                case LeapStepResult::stopped: leg = PlaygroundMoveLeg::fallback; return false;
            }
            return false;
        }
        case DesktopIconStrollSession::Phase::Kind::walkToApproach: {
            if (!leg) {
                const bool started = hub_.walksFamily().startGroundWalk(
                    {.targetX = clampToMargin(session.target.approachX), .sitsAtEnd = true, .rateMultiplier = 1});
                leg = started ? PlaygroundMoveLeg::walk : PlaygroundMoveLeg::fallback;
                return started;
            }
            if (*leg != PlaygroundMoveLeg::walk) return false;
            if (hub_.walksFamily().stepGroundWalk(hub_.now()) != PlaygroundGroundWalkStep::running) {
                leg = PlaygroundMoveLeg::fallback;
                return false;
            }
            hub_.setPerchProceduralScale({1, 1});
            hub_.setPerchProceduralTilt(0);
            return true;
        }
        case DesktopIconStrollSession::Phase::Kind::rubGesture:
        case DesktopIconStrollSession::Phase::Kind::bumpRecoil:
        case DesktopIconStrollSession::Phase::Kind::bumpCharge: return false;
    }
    return false;
}

void IconStroll::stepDesktopIconStroll(double dt) {
    if (!desktopIconSession_) {
        // Under Reduce Motion the stroll runs without a session until its return task.
        if (strollReduceMotionReturnTask_.active()) return;
        endIconStroll();
        return;
    }
    DesktopIconStrollSession session = *desktopIconSession_;
    if (advanceIconStrollTravel(session, dt)) {
        // The travel may have reset the session (a reset of all motion); keep what is there.
        return;
    }
    const Point p = hub_.petPos().value();
    const auto r = session.step(hub_.isReduceMotion(), dt, p.x, p.y, iconStrollFloorY(),
                                iconStrollHopX(), hub_.petSize(), hub_.canvasSize().value().width);
    desktopIconSession_ = session;
    hub_.setPetPos({r.x, r.y});
    hub_.setFacingLeft(r.facingLeft);
    hub_.setPerchProceduralTilt(r.tilt);
    hub_.setPerchProceduralOffset(r.offset);
    hub_.setPerchProceduralScale(r.scale);
    if (r.contactEvent) {
        if (suppressNextStrollSettle_) {
            suppressNextStrollSettle_ = false;
        } else {
            hub_.pulseSettleSquash();
        }
    }
    if (r.rubStarted) hub_.director().send(CharacterEvent::simple(CharacterEvent::Kind::happy));
    if (r.bumpImpact) hub_.director().send(CharacterEvent::simple(CharacterEvent::Kind::glassBump));
    if (r.finished) {
        desktopIconSession_.reset();
        endIconStroll();
    }
}

}  // namespace nappaw
