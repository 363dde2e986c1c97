// The geometry the pet's departures and arrivals share (the screen edge, the stop point beside
// the tree, the floor test) and the desk presence questions. The walk-out is in
// PresenceDeparture.cpp, the arrival in PresenceArrival.cpp, the lines in PresenceSpeech.cpp.
#include "world/presence/Presence.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/Published.hpp"
#include "characters/PetMotionProfile.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "platform/ScreenList.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "windows/WindowPerchTracker.hpp"
#include "world/PlaygroundPresence.hpp"
#include "world/PlaygroundTouchState.hpp"
#include "windows/WindowJumpArc.hpp"
#include "world/WorldHub.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/windows/WindowPlays.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;

// The floor line lies this far above the canvas bottom, and never above this y (points).
constexpr double kDeskFloorInsetPt = 14;
constexpr double kDeskMinFloorLinePt = 120;
// A standing pet's centre above the floor line (bodies).
constexpr double kDeskStandingCentreBodies = 0.44;
// Another screen adjoins an edge within this gap and overlaps it by more than this (points).
constexpr double kDeskAdjoiningGapPt = 2;
constexpr double kDeskAdjoiningOverlapPt = 80;
// The stop point keeps this far from the screen sides (bodies).
constexpr double kDeskStopMarginBodies = 0.35;
// On the floor: the centre within this of the standing y (points); or, for the activities that
// walk the floor, within the narrower band.
constexpr double kDeskOnFloorPt = 44;
constexpr double kDeskFloorWalkBandPt = 14;
// Extra sink of a squashed pet whose skin does not squash itself (points).
constexpr double kDeskSettleSinkPt = 1.5;

// sedentaryStretchPrep is absent because isPetOnFloor settles that kind by its prep spot before
// asking here. A kind that is not listed counts as not walking the floor.
bool presenceWalksTheFloor(K kind) {
    switch (kind) {
        case K::arrivingPawLand:
        case K::arrivingClimb:
        case K::returnFailedClimb:
        case K::scratchingPost:
        case K::desktopIconStroll:
        case K::returningToTree:
        case K::waitingForLift:
        case K::cursorPlay:
        case K::groundPaused: return true;
        default: return false;
    }
}

}  // namespace

// MARK: - Geometry

double Presence::bodyLength() const { return hub_.petSize(); }

// Canvas y grows downward, so the larger value is the lower line. A 900-point canvas gives 886; a
// 100-point one gives 120 rather than 86, which lies below its bottom edge.
double Presence::floorLine() const {
    return std::max(hub_.canvasSize().value().height - kDeskFloorInsetPt, kDeskMinFloorLinePt);
}

// This is the y of the pet's centre, not of its feet: with the floor line at 886 and a 100-point
// body it is 886 - 44 = 842. It moves with the pet's size, so compare positions against a fresh
// value.
double Presence::standingY() const {
    return floorLine() - kDeskStandingCentreBodies * bodyLength();
}

// Takes the edge nearer the tree, left on a tie, and switches only when a neighbouring screen
// adjoins that edge and the opposite one is free. On a 1440-point canvas with the tree from 1000
// to 1200, the room is 1000 on the left and 240 on the right, so the right edge is nearest; a
// screen adjoining only on the right turns the answer to left.
bool Presence::prefersLeftEdge() const {
    const Rect tree = hub_.catTreeRect();
    const double leftRoom = tree.minX();
    const double rightRoom = hub_.canvasSize().value().width - tree.maxX();
    const bool nearestLeft = rightRoom >= leftRoom;
    const ScreenList* screenList = hub_.screenList();
    if (!screenList) return nearestLeft;
    const auto& screens = screenList->screens().value();
    if (screens.size() < 2) return nearestLeft;

    const Rect full = hub_.screenFullFrame();
    bool leftBlocked = false;
    bool rightBlocked = false;
    for (const DesktopScreen& screen : screens) {
        const Rect other = screen.frame;
        // Screens are compared by frame, so this skips the pet's own screen and also any other
        // with an identical frame.
        if (other == full) continue;
        // The shared vertical extent; it is negative when one screen lies wholly above or below
        // the other, and the next test then drops it.
        const double overlap = std::min(other.maxY(), full.maxY()) - std::max(other.minY(), full.minY());
        if (overlap <= kDeskAdjoiningOverlapPt) continue;
        if (std::abs(other.maxX() - full.minX()) <= kDeskAdjoiningGapPt) leftBlocked = true;
        if (std::abs(other.minX() - full.maxX()) <= kDeskAdjoiningGapPt) rightBlocked = true;
    }
    const bool nearestBlocked = nearestLeft ? leftBlocked : rightBlocked;
    const bool otherBlocked = nearestLeft ? rightBlocked : leftBlocked;
    // With both sides blocked there is no better choice, so the nearest edge stands.
    if (nearestBlocked && !otherBlocked) return !nearestLeft;
    return nearestLeft;
}

// Measures the room on the preferred side only, between the tree and the canvas edge.
// nearEdgeStopPoint relies on this to decide whether the pet can stop beyond the tree.
bool Presence::hasOuterGap() const {
    const Rect tree = hub_.catTreeRect();
    const double gap = prefersLeftEdge() ? tree.minX() : hub_.canvasSize().value().width - tree.maxX();
    return gap >= hub_.services().params.value("nearEdgeOuterGapBodies") * bodyLength();
}

Point Presence::nearEdgeStopPoint() const {
    const double body = bodyLength();
    const double width = hub_.canvasSize().value().width;
    const Rect tree = hub_.catTreeRect();
    const bool left = prefersLeftEdge();
    const double m = kDeskStopMarginBodies * body;
    double x = 0;
    if (hasOuterGap()) {
        const double beside = hub_.services().params.value("nearEdgeStopBesideBodies") * body;
        x = left ? tree.minX() - beside : tree.maxX() + beside;
    } else {
        x = left ? m : width - m;
    }
    // The inner max keeps x off the left side, the outer min off the right. On a canvas narrower
    // than two margins, width - m falls below m, and the upper limit is raised to m so the range
    // never inverts: width 50 and m 35 give 35.
    x = std::min(std::max(m, width - m), std::max(m, x));
    return {x, standingY()};
}

// Two tests in turn: the pet's own centre within the wide band passes for any activity, otherwise
// a pending handoff target may vouch for it within the narrow band. The caller supplies the
// airborne answer, which overrides both.
bool Presence::isPetOnFloor(bool airborne) const {
    if (airborne) return false;
    const double c = standingY();
    const Point pet = hub_.petPos().value();
    if (std::abs(pet.y - c) <= kDeskOnFloorPt) return true;
    // Without a pending target this is the pet's own y, already more than 44 points off, so the
    // 14-point test below fails. Only a target near the floor gets as far as the activity check.
    const double y = hub_.locomotion().pendingGuidedHandoffTarget.value_or(pet).y;
    if (std::abs(y - c) > kDeskFloorWalkBandPt) return false;
    const K kind = hub_.activity().value().kind;
    if (kind == K::sedentaryStretchPrep) return hub_.sedentaryPrepSpot().kind == K::scratchingPost;
    return presenceWalksTheFloor(kind);
}

// A pet on a window perch counts as airborne too, even when it is at rest there. The activity kind
// alone is not enough, since a perch, a window jump or a leap is held in separate state.
bool Presence::isAirborne() const {
    const K kind = hub_.activity().value().kind;
    return hub_.activeWindowPerch().has_value() || hub_.windowPlaysFamily().windowJumpArc().has_value() ||
           hub_.locomotion().leap.has_value() || kind == K::falling || kind == K::hopping;
}

// MARK: - Desk presence queries

bool Presence::isPetOnDesk() const {
    // Checked first so that a pet still awaited is not on the desk, even if the location already
    // reads mac.
    if (hub_.isWaitingIncomingBeat().value()) return false;
    const PlaygroundTouchState& touch = hub_.touch();
    // Any of these pending matters keeps the pet on the desk whatever the shared location says.
    if (touch.pendingDepartureResume || touch.pendingTransitArrivalReason || touch.pendingStayRequest ||
        touch.collapseStayOnRelease) {
        return true;
    }
    const PlaygroundActivity& a = hub_.activity().value();
    if (a.isTransit() || a.kind == K::sedentaryStretchPrep) return true;
    return hub_.presence().location().value() == MacPetLocation::mac;
}

// Not the plain opposite of isPetOnDesk: while an incoming beat is waited for and the location is
// mac, both return false.
bool Presence::isPetAwayFromDesk() const {
    if (hub_.presence().location().value() == MacPetLocation::mac) return false;
    return !isPetOnDesk();
}

bool Presence::showsAwayNote() const {
    return !hub_.isPlaygroundHidden() && isPetAwayFromDesk() && !hub_.tutorialFamily().isShowingWandTutorial().value() &&
           !hub_.spokenLine().value() && !hub_.isShowingTreeCard().value();
}

bool Presence::isPetComingHere() const {
    return hub_.isWaitingIncomingBeat().value() || hub_.presence().isIncomingToThisDevice() ||
           hub_.presence().localView().is<LocalPetView::Incoming>() || hub_.activity().value().isArrival();
}

std::optional<PlaygroundPresenceMotion> Presence::presenceMotionKind() const {
    using M = PlaygroundPresenceMotion;
    const PlaygroundActivity& a = hub_.activity().value();
    if (a.isArrival()) return M{M::Kind::arriving, a.device, a.reason};
    if (!a.isDeparture()) return std::nullopt;
    switch (a.mode) {
        case PlaygroundDepartureMode::x2SedentaryDispatch: return M{M::Kind::dispatch, a.device, a.reason};
        case PlaygroundDepartureMode::normal:
            // A normal departure is reported only while the presence also says the pet is leaving
            // this device; a dispatch needs no such agreement.
            if (hub_.presence().isLeavingThisDevice()) return M{M::Kind::departing, a.device, a.reason};
            return std::nullopt;
        case PlaygroundDepartureMode::visitingFriend: return std::nullopt;
    }
    return std::nullopt;
}

// The later of the last arrival and last departure decides, as it leaves the longer wait. An
// arrival 100 seconds ago and a departure 30 seconds ago leave the cooldown minus 30. Starting
// from 0 keeps expired or absent events from giving a negative result.
double Presence::followCooldownRemaining(PresenceDate now) const {
    const PlaygroundPresence& p = hub_.presence();
    if (!p.followYouEnabled()) return 0;
    double remaining = 0;
    if (const auto arrived = p.lastArrivedAt()) {
        remaining = std::max(remaining, kFollowCooldownSeconds - secondsBetween(*arrived, now));
    }
    if (const auto departed = p.lastDepartedMacAt()) {
        remaining = std::max(remaining, kFollowCooldownSeconds - secondsBetween(*departed, now));
    }
    return remaining;
}

// A skin that squashes itself gets 0, so the sink is not added on top of its own squash.
double Presence::settleSinkPoints() const {
    const bool squashed = hub_.settleSquash().value() || hub_.crouchPrep().value();
    return squashed && !hub_.petProfile().settleSquash ? kDeskSettleSinkPt : 0;
}

PlaygroundAwaySummary::Inputs Presence::treeCardPresenceStatus() const {
    const PlaygroundPresence& p = hub_.presence();
    const PresenceDate now = PresenceDate::fromMillis(hub_.services().runLoop.epochMillis());
    PlaygroundAwaySummary::Inputs in;
    // A pointer into the live presence state, not a copy, so the returned inputs must not outlive
    // that state.
    in.presence = &p.sharedPresence.value();
    in.localView = p.localView();
    in.followYouEnabled = p.followYouEnabled();
    in.isIncomingToThisDevice = p.isIncomingToThisDevice();
    in.awayNoteText = p.awayNoteText();
    in.locationLabel = p.locationLabel();
    in.isWaitingIncoming = hub_.isWaitingIncomingBeat().value();
    in.continuousActiveSeconds = hub_.idleMonitor().continuousActiveSeconds().value();
    // Uses the same instant as in.now, so the cooldown and the other times on the card agree.
    in.followCooldownSeconds = followCooldownRemaining(now);
    in.now = now;
    return in;
}

void Presence::dropWindowAndFallMotion() {
    hub_.resetWindowMotion(false);
    hub_.perchTracker().dropFallCandidates();
    hub_.touch().fallingIgnoredWindowID.reset();
    // The fall velocity, the tilt and the swing velocity are zeroed together, so no speed from the
    // dropped motion carries into the next one.
    hub_.fall().petVelocity = {};
    hub_.setSwingTilt(0);
    hub_.touch().swingVelocity = 0;
}

}  // namespace nappaw
