// The geometry the pet's departures and arrivals share (the screen edge, the stop point beside
// the tree, the floor test) and the desk presence questions. The walk-out is in
// PlaygroundWorldPresenceDeparture.cpp, the arrival in PlaygroundWorldPresenceArrival.cpp.
#include "world/PlaygroundWorldPresenceFamily.hpp"

#include <algorithm>
#include <cmath>

#include "motion/MacMotionParamsStore.hpp"
#include "platform/ScreenList.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/PlaygroundWorld.hpp"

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

// Kinds that count as on the floor even when the pet's own y is outside the 44-point band.
// isPetOnFloor asks this after its narrower test; a kind not listed here, including one added
// later, falls to false. sedentaryStretchPrep is absent because its answer depends on the prep
// spot, which isPetOnFloor checks itself.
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

// Builds the family on first use and hands out the same object afterwards. The check and the
// creation are not locked, which the main-thread rule makes sufficient.
PlaygroundWorldPresenceFamily& PlaygroundWorld::presenceFamily() const {
    if (!presenceFamily_) {
        // The family only ever acts on the world through its public operations, which are not
        // const; the world hands out the family from const queries as well.
        presenceFamily_ = std::make_shared<PlaygroundWorldPresenceFamily>(const_cast<PlaygroundWorld&>(*this));
    }
    return *presenceFamily_;
}

bool PlaygroundWorld::entersFromLeft() const { return presenceFamily().prefersLeftEdge(); }

double PlaygroundWorld::nearEdgeStopX() const { return presenceFamily().nearEdgeStopPoint().x; }

// MARK: - Geometry

double PlaygroundWorldPresenceFamily::bodyLength() const { return world_.petSize(); }

double PlaygroundWorldPresenceFamily::floorLine() const {
    // y grows downwards, so max picks the lower line: a canvas 900 high gives 886, while one 100
    // high gives 120 rather than 86, a line below the canvas bottom.
    return std::max(world_.canvasSize_.value().height - kDeskFloorInsetPt, kDeskMinFloorLinePt);
}

double PlaygroundWorldPresenceFamily::standingY() const {
    // With a floor line of 886 and a body of 100, the centre stands at 886 - 44 = 842.
    return floorLine() - kDeskStandingCentreBodies * bodyLength();
}

// Compares the free room on both sides of the tree, then lets a neighbouring screen overturn the
// result. On a canvas 1440 wide with the tree from 1100 to 1300, the rooms are 1100 and 140, so
// the right edge is nearest. The walk-out facing, the stop point and entersFromLeft all ask here,
// so they agree on the side as long as tree and screens stay put.
bool PlaygroundWorldPresenceFamily::prefersLeftEdge() const {
    const Rect tree = world_.catTreeRect();
    const double leftRoom = tree.minX();
    const double rightRoom = world_.canvasSize_.value().width - tree.maxX();
    const bool nearestLeft = rightRoom >= leftRoom;
    if (!world_.screenList_) return nearestLeft;
    const auto& screens = world_.screenList_->screens().value();
    if (screens.size() < 2) return nearestLeft;

    const Rect full = world_.screenFullFrame_;
    bool leftBlocked = false;
    bool rightBlocked = false;
    for (const DesktopScreen& screen : screens) {
        const Rect other = screen.frame;
        // This desk's own screen is in the list too and is recognised by its equal frame.
        if (other == full) continue;
        // Shared vertical extent of the two screens; negative when one lies wholly above the
        // other. Frames spanning 0 to 900 and 860 to 1760 share 40 points, too little to count as
        // side by side.
        const double overlap = std::min(other.maxY(), full.maxY()) - std::max(other.minY(), full.minY());
        if (overlap <= kDeskAdjoiningOverlapPt) continue;
        if (std::abs(other.maxX() - full.minX()) <= kDeskAdjoiningGapPt) leftBlocked = true;
        if (std::abs(other.minX() - full.maxX()) <= kDeskAdjoiningGapPt) rightBlocked = true;
    }
    const bool nearestBlocked = nearestLeft ? leftBlocked : rightBlocked;
    const bool otherBlocked = nearestLeft ? rightBlocked : leftBlocked;
    // The far edge is taken only when it is free and the near one is not. With both edges
    // adjoined, the nearest stays the choice.
    if (nearestBlocked && !otherBlocked) return !nearestLeft;
    return nearestLeft;
}

bool PlaygroundWorldPresenceFamily::hasOuterGap() const {
    const Rect tree = world_.catTreeRect();
    // Measured on the chosen side, so when a neighbouring screen has turned the pet to the far
    // edge, this is the larger room.
    const double gap = prefersLeftEdge() ? tree.minX() : world_.canvasSize_.value().width - tree.maxX();
    return gap >= world_.services_.params.value("nearEdgeOuterGapBodies") * bodyLength();
}

Point PlaygroundWorldPresenceFamily::nearEdgeStopPoint() const {
    const double body = bodyLength();
    const double width = world_.canvasSize_.value().width;
    const Rect tree = world_.catTreeRect();
    const bool left = prefersLeftEdge();
    const double m = kDeskStopMarginBodies * body;
    double x = 0;
    if (hasOuterGap()) {
        const double beside = world_.services_.params.value("nearEdgeStopBesideBodies") * body;
        x = left ? tree.minX() - beside : tree.maxX() + beside;
    } else {
        x = left ? m : width - m;
    }
    // The upper bound is itself raised to m, so a canvas narrower than two margins still gives
    // ordered bounds. With a body of 100, m is 35; at width 50 both bounds become 35 and x ends at
    // 35.
    x = std::min(std::max(m, width - m), std::max(m, x));
    return {x, standingY()};
}

bool PlaygroundWorldPresenceFamily::isPetOnFloor(bool airborne) const {
    if (airborne) return false;
    const double c = standingY();
    const Point pet = world_.petPos_.value();
    // Inside this wide band the activity does not matter.
    if (std::abs(pet.y - c) <= kDeskOnFloorPt) return true;
    // The pet's own y has just failed the 44-point test, so it cannot pass the 14-point one
    // either. What follows can therefore yield true only when a pending handoff target lies near
    // the standing height.
    const double y = world_.locomotion_.pendingGuidedHandoffTarget.value_or(pet).y;
    if (std::abs(y - c) > kDeskFloorWalkBandPt) return false;
    const K kind = world_.activity_.value().kind;
    if (kind == K::sedentaryStretchPrep) return world_.sedentaryPrepSpot_.kind == K::scratchingPost;
    return presenceWalksTheFloor(kind);
}

// Sitting on a window counts as airborne, not just moving through the air. startWalkOut reads this
// before dropWindowAndFallMotion, which lets go of the window state tested here.
bool PlaygroundWorldPresenceFamily::isAirborne() const {
    const K kind = world_.activity_.value().kind;
    return world_.activeWindowPerch_.has_value() || world_.windowJumpArc_.has_value() ||
           world_.locomotion_.leap.has_value() || kind == K::falling || kind == K::hopping;
}

// MARK: - Desk presence queries

bool PlaygroundWorldPresenceFamily::isPetOnDesk() const {
    // Comes first: while the incoming beat waits, the pet is not on the desk, whatever the flags,
    // activity or location below say.
    if (world_.isWaitingIncomingBeat_.value()) return false;
    const auto& touch = world_.touch_;
    // An unfinished grab or stay request keeps the pet on the desk even if the location already
    // names another device. leaveDesk clears all four, otherwise the desk would go on counting the
    // pet as present.
    if (touch.pendingDepartureResume || touch.pendingTransitArrivalReason || touch.pendingStayRequest ||
        touch.collapseStayOnRelease) {
        return true;
    }
    const PlaygroundActivity& a = world_.activity_.value();
    if (a.isTransit() || a.kind == K::sedentaryStretchPrep) return true;
    return world_.presence_->location().value() == MacPetLocation::mac;
}

// Not the plain opposite of isPetOnDesk: during the incoming beat with the location already at
// mac, both answer false.
bool PlaygroundWorldPresenceFamily::isPetAwayFromDesk() const {
    if (world_.presence_->location().value() == MacPetLocation::mac) return false;
    return !isPetOnDesk();
}

bool PlaygroundWorldPresenceFamily::showsAwayNote() const {
    return !world_.isPlaygroundHidden() && isPetAwayFromDesk() && !world_.isShowingWandTutorial_.value() &&
           !world_.spokenLine_.value() && !world_.isShowingTreeCard_.value();
}

bool PlaygroundWorldPresenceFamily::isPetComingHere() const {
    return world_.isWaitingIncomingBeat_.value() || world_.presence_->isIncomingToThisDevice() ||
           world_.presence_->localView().is<LocalPetView::Incoming>() || world_.activity_.value().isArrival();
}

std::optional<PlaygroundPresenceMotion> PlaygroundWorldPresenceFamily::presenceMotionKind() const {
    using M = PlaygroundPresenceMotion;
    const PlaygroundActivity& a = world_.activity_.value();
    if (a.isArrival()) return M{M::Kind::arriving, a.device, a.reason};
    if (!a.isDeparture()) return std::nullopt;
    switch (a.mode) {
        case PlaygroundDepartureMode::x2SedentaryDispatch: return M{M::Kind::dispatch, a.device, a.reason};
        case PlaygroundDepartureMode::normal:
            // An ordinary walk-out is reported only while the coordinator also sees the pet
            // leaving; the dispatch above needs no such agreement.
            if (world_.presence_->isLeavingThisDevice()) return M{M::Kind::departing, a.device, a.reason};
            return std::nullopt;
        case PlaygroundDepartureMode::visitingFriend: return std::nullopt;
    }
    return std::nullopt;
}

double PlaygroundWorldPresenceFamily::followCooldownRemaining(PresenceDate now) const {
    const PlaygroundPresence& p = *world_.presence_;
    if (!p.followYouEnabled()) return 0;
    // The later-ending of two cool-downs wins. Arrived 100 s ago and departed 250 s ago leaves 200
    // and 50, so 200; starting from 0 keeps expired ones from going negative.
    double remaining = 0;
    if (const auto arrived = p.lastArrivedAt()) {
        remaining = std::max(remaining, kFollowCooldownSeconds - secondsBetween(*arrived, now));
    }
    if (const auto departed = p.lastDepartedMacAt()) {
        remaining = std::max(remaining, kFollowCooldownSeconds - secondsBetween(*departed, now));
    }
    return remaining;
}

double PlaygroundWorldPresenceFamily::settleSinkPoints() const {
    const bool squashed = world_.settleSquash_.value() || world_.crouchPrep_.value();
    return squashed && !world_.petProfile().settleSquash ? kDeskSettleSinkPt : 0;
}

PlaygroundAwaySummary::Inputs PlaygroundWorldPresenceFamily::treeCardPresenceStatus() const {
    const PlaygroundPresence& p = *world_.presence_;
    // Read once, so the cool-down and the time handed to the card belong to the same instant.
    const PresenceDate now = PresenceDate::fromMillis(world_.services_.runLoop.epochMillis());
    PlaygroundAwaySummary::Inputs in;
    // A borrowed pointer into the world's presence object, so the returned inputs must not outlive
    // it.
    in.presence = &p.sharedPresence.value();
    in.localView = p.localView();
    in.followYouEnabled = p.followYouEnabled();
    in.isIncomingToThisDevice = p.isIncomingToThisDevice();
    in.awayNoteText = p.awayNoteText();
    in.locationLabel = p.locationLabel();
    in.isWaitingIncoming = world_.isWaitingIncomingBeat_.value();
    in.continuousActiveSeconds = world_.idleMonitor_->continuousActiveSeconds().value();
    in.followCooldownSeconds = followCooldownRemaining(now);
    in.now = now;
    return in;
}

// startWalkOut calls this after its airborne and floor tests and before it places the pet, so
// those tests still see the old motion.
void PlaygroundWorldPresenceFamily::dropWindowAndFallMotion() {
    PlaygroundWorld& w = world_;
    w.resetWindowMotion(false);
    w.perchTracker_.dropFallCandidates();
    w.touch_.fallingIgnoredWindowID.reset();
    w.fall_.petVelocity = {};
    w.setSwingTilt(0);
    w.touch_.swingVelocity = 0;
}

}  // namespace nappaw
