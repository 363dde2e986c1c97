// Prop visits: the pet goes down to the floor, over to a mat or accessory, rests on or in it
// for a while and jumps back out. Every phase has a straight-glide fallback, so a leap or walk
// that cannot start or fails never strands the pet.
#include <algorithm>
#include <cmath>

#include "base/RandomSource.hpp"
#include "characters/CharacterDirector.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "props/MacPropEnclosureClip.hpp"
#include "props/MacPropPlacement.hpp"
#include "world/ClipSteps.hpp"
#include "world/PlaygroundGroundWalk.hpp"
#include "world/PlaygroundLocomotionState.hpp"
#include "world/locomotion/Leaps.hpp"
#include "world/locomotion/Walks.hpp"
#include "world/props/Props.hpp"
#include "world/props/TreeBall.hpp"

namespace nappaw {

namespace propvisit_rules {

using K = PlaygroundActivity::Kind;
using Phase = Props::PropVisitSession::Phase;
using Leg = PlaygroundMoveLeg;

constexpr double kOnFloorTolerancePt = 14;      // this close to the floor line counts as on it
constexpr double kNearSpotPt = 44;              // a pet this near a perch spot comes from it
constexpr double kBesideTreeBodies = 0.4;       // landing clear of the tree's side
constexpr double kFloorMarginBodies = 0.48;     // floor spots stay inside the canvas sides
constexpr double kFurnitureEdgeInsetPt = 8;     // just inside the furniture's edge
constexpr double kStandLiftBodies = 0.44;       // body centre above the surface
constexpr double kFlatPropRisePt = 22;          // a rest point this near the floor is walked onto
constexpr double kFlatArrivalPt = 12;           // a walk ending farther off tries again
constexpr double kDescentGlideSpeed = 360;      // pt/s
constexpr double kDescentGlideArrivalPt = 10;
constexpr double kFlatGlideSpeed = 150;         // pt/s
constexpr double kFlatGlideArrivalPt = 4;
constexpr double kPropGlideSpeed = 320;         // pt/s, onto a raised prop and out of any
constexpr double kPropGlideArrivalPt = 8;
constexpr double kGlideFacingDeadZonePt = 4;    // no turning for a nearly vertical glide
constexpr double kUnplacedPropWidthPt = 120;    // a prop gone from the canvas
constexpr double kApproachExtraBodies = 0.22;
constexpr double kApproachMinBodies = 0.68;
constexpr double kStagingWidthShare = 0.62;
constexpr double kStagingMinBodies = 0.94;
constexpr double kStagingSlackBodies = 0.45;
constexpr double kStagingFarBodies = 1.45;
constexpr double kStagingBesideBodies = 0.95;
constexpr double kVaultMarginBodies = 0.55;     // vault staging and landing points stay inside
constexpr double kGlideMarginBodies = 0.6;      // plan-less staging and exit points stay inside
constexpr double kExitStepBodies = 0.9;         // plan-less exit beside the rest point
constexpr double kRestMinSeconds = 18;
constexpr double kRestMaxSeconds = 32;
constexpr double kRestSquashSeconds = 0.11;
constexpr double kRestClipMinRate = 0.8;
constexpr double kRestClipMaxRate = 2.5;
constexpr double kScootedOffsetPt = 0.01;       // a wiggle shift below this is no shift
constexpr double kMaxVisitWalkSeconds = 8;      // a prop farther on foot is not chosen
constexpr double kSlowGaitSpeed = 1;            // pt/s: below it the distance alone decides
constexpr double kSlowGaitReachPt = 8;

// The first candidate inside lo…hi, else the mirrored one, else the first clamped.
double firstInside(double candidate, double mirrored, double lo, double hi) {
    // Callers pass hi as at least lo, which std::clamp requires. With lo 55 and hi 945, a
    // candidate of 26 mirrored at 214 gives 214; if the mirrored point were 980 as well, the
    // result would be 55.
    if (candidate >= lo && candidate <= hi) return candidate;
    if (mirrored >= lo && mirrored <= hi) return mirrored;
    return std::clamp(candidate, lo, hi);
}

}  // namespace propvisit_rules

namespace pv = propvisit_rules;

Props::Props(WorldHub& hub) : hub_(hub) {}

Props::~Props() = default;

// MARK: - Starting a visit

bool Props::maybeVisitProp() {
    // Up to the walkable-distance check the method just reads state, so a false return needs no
    // undoing. After that check the visit is committed and the result is true.
    if (!hub_.isPetHere() || hub_.isPlaygroundHidden()) return false;
    const PlaygroundActivity& activity = hub_.activity().value();
    if (activity.hasPayload() || activity.kind == pv::K::sedentaryStretchPrep) return false;
    // The visit is planned from the floor spot the pet comes down to, not from where it sits now:
    // both the choice of prop and the distance check measure from this x.
    const Point descent = descentFloorPoint();
    auto choice = pickPropToVisit(descent.x);
    if (!choice) return false;
    const double body = hub_.petSize();
    // y grows downward, so the rest point is found by going up from the prop's bottom edge. With a
    // body of 100, a bottom at 700 and a lift of 10, it lies at 700 - 44 - 10 = 646.
    const Rect rect = choice->placement.rect;
    const Point restPoint{rect.midX(), rect.maxY() - pv::kStandLiftBodies * body - choice->rest.lift};
    // Checked before anything changes, so a refused visit leaves the pet as it was.
    if (!hub_.walksFamily().isWalkableDistance(descent.x, restPoint.x)) return false;

    hub_.resetWindowMotion(true);
    // The step methods read an empty leg as "start the next movement". A leg left over from an
    // earlier activity would be stepped as if it belonged to this visit.
    hub_.locomotion().moveLeg.reset();
    if (!(hub_.petGaze().value() == PetCursorGaze{})) hub_.setPetGaze({});
    hub_.director().setPresence(PelkoPresence::awake);

    // While a hand-off point is pending, the pet's real place is that point and petPos has not
    // caught up, so its y decides whether a descent is needed. With the floor line at 800, a y of
    // 790 starts walking and one of 780 starts descending.
    const double y0 = hub_.locomotion().pendingGuidedHandoffTarget ? hub_.locomotion().pendingGuidedHandoffTarget->y
                                                                   : hub_.petPos().value().y;
    PropVisitSession session;
    session.phase =
        std::abs(y0 - hub_.floorY()) <= pv::kOnFloorTolerancePt ? pv::Phase::walking : pv::Phase::descending;
    session.propID = choice->placement.id;
    session.restPoint = restPoint;
    session.rest = choice->rest;
    session.descentFloorTarget = descent;
    // Store the session before switching the activity: a propVisit step that finds no session
    // gives up and sends the pet back to the tree.
    propVisitSession_ = std::move(session);
    hub_.setActivity(pv::K::propVisit);

    // With Reduce Motion there are no descending or walking frames: the pet is put on the rest
    // point and the rest, with its timer, begins at once.
    if (hub_.isReduceMotion()) {
        hub_.setPetPos(restPoint);
        beginPropRest(false, false);
    } else {
        hub_.kickMotionLoop();
    }
    return true;
}

// Picks with equal chance among the placed props that have a rest point and are near enough to
// fromX. Returns nothing when no prop qualifies, and the caller then starts no visit.
std::optional<Props::PropVisitChoice> Props::pickPropToVisit(double fromX) {
    const auto& catalog = hub_.clipStage().catalog();
    const auto gait = hub_.walksFamily().currentWalkGait();
    // Without clips, another skin's catalog, Reduce Motion or a gait, nothing walks: every prop is near.
    const bool anyDistance =
        catalog->manifest.clipsByID.empty() || catalog->skinID != hub_.clipSkinID() || hub_.isReduceMotion() || !gait;
    // A missing gait gives 0 here but also sets anyDistance, so the division below is never
    // reached with it. Speeds under 1 pt/s are compared by distance instead. At 60 pt/s the
    // eight-second limit reaches 480 pt.
    const double speed = gait ? gait->cycleSeconds(hub_.pointsPerClipPixel()).first : 0;
    std::vector<PropVisitChoice> candidates;
    for (auto& placement : propPlacements()) {
        if (!placement.rest) continue;
        const double distance = std::abs(placement.rect.midX() - fromX);
        const bool near = anyDistance || (speed < pv::kSlowGaitSpeed ? distance <= pv::kSlowGaitReachPt
                                                                 : distance / speed <= pv::kMaxVisitWalkSeconds);
        if (!near) continue;
        // Copy the rest before the placement is moved: the braces below are evaluated left to
        // right, so reading it from the placement there would read a moved-from object.
        MacPropRest rest = *placement.rest;
        candidates.push_back({std::move(placement), std::move(rest)});
    }
    // This check also protects the index clamp below, where size() - 1 would wrap around for an
    // empty list.
    if (candidates.empty()) return std::nullopt;
    const auto index = static_cast<std::size_t>(hub_.services().random.nextBelow(candidates.size()));
    return std::move(candidates[std::min(index, candidates.size() - 1)]);
}

// MARK: - Floor spots

Point Props::descentFloorPoint() const {
    // Finds where the pet comes down, from the pending hand-off point if there is one. A pet at
    // the top of a tree with its own middle perch counts as coming by way of that perch when the
    // floor is farther below than one leap allows. If the parameter were 2 and the body 100, that
    // would be more than 200 pt.
    const double body = hub_.petSize();
    const Point p = hub_.locomotion().pendingGuidedHandoffTarget.value_or(hub_.petPos().value());
    const pv::K kind = hub_.activity().value().kind;
    const Point home = hub_.homeSpotPoint();
    const bool viaMidPerch = hub_.treeHasDistinctMidPerch() &&
                             hub_.floorY() - p.y > hub_.services().params.value("maxLeapRiseBodies") * body &&
                             (kind == pv::K::perchedTop || std::hypot(p.x - home.x, p.y - home.y) <= pv::kNearSpotPt);
    return floorSpotBesideFurniture(kind == pv::K::perchedMid, viaMidPerch, p);
}

// Chooses the x at which a pet leaving the furniture stands on the floor. A pet on, near or
// passing the tree's middle perch lands clear of the tree's side; in other cases the spot is just
// inside the furniture's edge, on the side toward the canvas centre.
Point Props::floorSpotBesideFurniture(bool isPerchedMid, bool viaMidPerch, Point p) const {
    const double body = hub_.petSize();
    const double width = hub_.canvasSize().value().width;
    const double lo = pv::kFloorMarginBodies * body;
    // Keeps hi from dropping below lo on a narrow canvas. With a body of 100 and a width of 60,
    // both become 48, so every spot collapses to one x instead of an inverted range.
    const double hi = std::max(width - lo, lo);
    const double floor = hub_.floorY();
    if (hub_.furnitureKind() == MacFurnitureKind::catTree) {
        const auto style = hub_.resolvedTreeFurniture();
        if (style && style->perchMid) {
            const Point mid = hub_.treeMidPerchPoint();
            if (isPerchedMid || viaMidPerch || std::hypot(p.x - mid.x, p.y - mid.y) <= pv::kNearSpotPt) {
                const Rect tree = hub_.catTreeRect();
                const double right = tree.maxX() + pv::kBesideTreeBodies * body;
                const double left = tree.minX() - pv::kBesideTreeBodies * body;
                double x = 0;
                // The side the middle perch sticks out to is tried first; if it has no room, the
                // other side is used, clamped to the canvas. For a tree spanning 400 to 600, a
                // body of 100 and a canvas 1000 wide, a perch on the right gives 640, well under
                // the limit of 952.
                if (style->perchMid->x >= style->postCenterU) {
                    x = right <= hi ? right : std::min(std::max(left, lo), hi);
                } else {
                    x = left >= lo ? left : std::min(std::max(right, lo), hi);
                }
                return {x, floor};
            }
        }
    }
    // Example: on a canvas 1000 wide, furniture 200 wide centred at 800 has an inset of 100 - 8 =
    // 92, so the pet lands at 708, toward the middle. Centred at 200, it would land at 292.
    const double cx = hub_.furnitureCenterX();
    const double inset = hub_.catTreeSize().width / 2 - pv::kFurnitureEdgeInsetPt;
    const double x = cx >= width / 2 ? cx - inset : cx + inset;
    return {std::min(std::max(x, lo), hi), floor};
}

// Uses petPos even when a hand-off is pending, and passes no perch flags. A pet within reach of
// the middle perch is still recognised by distance in floorSpotBesideFurniture.
Point Props::floorPointBesideFurniture() const {
    return Point{floorSpotBesideFurniture(false, false, hub_.petPos().value()).x, hub_.floorY()};
}

// MARK: - Per-frame step

void Props::stepPropVisit(double dt) {
    // An activity of propVisit without a session has nothing to step, so the pet is sent home
    // rather than left standing.
    if (!propVisitSession_) {
        hub_.setActivity(pv::K::returningToTree);
        return;
    }
    switch (propVisitSession_->phase) {
        case pv::Phase::descending: stepPropVisitDescending(dt); return;
        case pv::Phase::walking: stepPropVisitWalking(dt); return;
        // Resting needs no frames. The timer set in beginPropRest ends it through leavePropVisit,
        // which restarts the motion loop.
        case pv::Phase::resting: hub_.stopMotionLoopIfIdle(); return;
        case pv::Phase::exiting: stepPropVisitExiting(dt); return;
    }
}

// Brings the pet down to the floor target by a leap, or by a glide if the leap cannot start or
// stops. An empty leg means a movement has yet to be chosen; each way down ends by clearing the
// leg and moving on to the walking phase.
void Props::stepPropVisitDescending(double dt) {
    auto& session = *propVisitSession_;
    // The target is fixed once and kept for the whole descent. Recomputing it each frame from the
    // moving pet could shift the landing spot, since the choice depends on how near the pet is to
    // the perches.
    if (!session.descentFloorTarget) session.descentFloorTarget = descentFloorPoint();
    const Point target = *session.descentFloorTarget;
    auto& L = hub_.locomotion();
    if (!L.moveLeg) {
        const Point at = L.pendingGuidedHandoffTarget.value_or(hub_.petPos().value());
        if (std::abs(at.y - hub_.floorY()) <= pv::kOnFloorTolerancePt) {
            // A pending hand-off point is already on the floor; it is applied with the next clip.
            if (!L.pendingGuidedHandoffTarget) hub_.setPetPos({at.x, hub_.floorY()});
            session.phase = pv::Phase::walking;
            return;
        }
        startPropVisitJump(target, std::nullopt);
        return;
    }
    switch (*L.moveLeg) {
        case pv::Leg::leap:
            switch (hub_.leapsFamily().stepLeap(dt)) {
                case LeapStepResult::flying: return;
                case LeapStepResult::arrived:
                    // The leg must be empty before the walking phase begins, or its first step
                    // would treat the finished leap as its own and put the pet straight on the
                    // rest point.
                    L.moveLeg.reset();
                    // With a hand-off pending, the position is left alone here; the pending point
                    // is applied later, together with the next clip.
                    if (!L.pendingGuidedHandoffTarget) hub_.setPetPos(target);
                    if (propVisitSession_) propVisitSession_->phase = pv::Phase::walking;
                    return;
                // The glide takes over on the next frame from wherever the pet is then, still
                // heading for the same target.
                case LeapStepResult::stopped: L.moveLeg = pv::Leg::fallback; return;
            }
            return;
        case pv::Leg::fallback:
            if (glidePropVisit(target, pv::kDescentGlideSpeed, pv::kDescentGlideArrivalPt,
                               pv::kGlideFacingDeadZonePt, dt)) {
                hub_.setPetPos(target);
                hub_.pulseSettleSquash();
                L.moveLeg.reset();
                session.phase = pv::Phase::walking;
            }
            return;
        case pv::Leg::walk:
            // No walk belongs to the descent: start over from where the pet is.
            hub_.abortLocomotion(false);
            L.moveLeg.reset();
            return;
    }
}

// Takes the pet from the floor onto the prop. A low prop without a vault is walked onto; any other
// is approached to a staging spot and then leapt onto. Works on a copy of the session because the
// calls below can end the visit, which would leave a reference dangling.
void Props::stepPropVisitWalking(double dt) {
    const PropVisitSession session = *propVisitSession_;
    const Point r = session.restPoint;
    const double body = hub_.petSize();
    const double width = hub_.canvasSize().value().width;
    const double floor = hub_.floorY();
    auto& L = hub_.locomotion();
    const auto enterPlan = [&]() -> std::optional<MacPropVaultPlan> {
        if (hub_.isReduceMotion()) return std::nullopt;
        return propVaultPlan(session.propID, MacPropVaultDirection::enter, session.rest);
    };
    // Planned anew each frame, so the choice between walking on and leaping in follows the prop as
    // it is now.
    const auto plan = enterPlan();

    // A leap in flight lands on the rest point, whatever the prop's height.
    if (L.moveLeg == pv::Leg::leap) {
        switch (hub_.leapsFamily().stepLeap(dt)) {
            case LeapStepResult::flying: return;
            case LeapStepResult::arrived:
                L.moveLeg.reset();
                if (!propVisitSession_) return;
                if (!L.pendingGuidedHandoffTarget) hub_.setPetPos(propVisitSession_->restPoint);
                // The leap's landing keeps its facing and starts a quiet rest, without the squash,
                // the recoil or the happy event.
                beginPropRest(true, true);
                return;
            case LeapStepResult::stopped: L.moveLeg = pv::Leg::fallback; return;
        }
        return;
    }

    // A flat prop without a vault: the pet walks on.
    if (std::abs(r.y - floor) <= pv::kFlatPropRisePt && !plan) {
        if (!L.moveLeg) {
            L.moveLeg = hub_.walksFamily().startGroundWalk({.targetX = r.x}) ? pv::Leg::walk : pv::Leg::fallback;
            return;
        }
        switch (*L.moveLeg) {
            case pv::Leg::walk:
                switch (hub_.walksFamily().stepGroundWalk(hub_.now())) {
                    case PlaygroundGroundWalkStep::running: return;
                    case PlaygroundGroundWalkStep::finished:
                        // The walk's standing hold ends here, so the rest's seated clip can play.
                        hub_.abortLocomotion(false);
                        // Clearing the leg also provides the retry: if the pet ended more than 12
                        // pt off, no rest begins and the next frame starts another walk. For a
                        // rest point at 500, stopping at 490 rests, while stopping at 485 walks
                        // again.
                        L.moveLeg.reset();
                        if (propVisitSession_ &&
                            std::abs(hub_.petPos().value().x - propVisitSession_->restPoint.x) <= pv::kFlatArrivalPt) {
                            beginPropRest(true, false);
                        }
                        return;
                    case PlaygroundGroundWalkStep::gone: L.moveLeg = pv::Leg::fallback; return;
                }
                return;
            case pv::Leg::fallback: {
                const Point p = hub_.petPos().value();
                // The glide runs level along the floor line, so the pet is first put on it. The
                // final jump in height to the rest point is at most 22 pt, the limit for a flat
                // prop.
                if (p.y != floor) hub_.setPetPos({p.x, floor});
                if (glidePropVisit({r.x, floor}, pv::kFlatGlideSpeed, pv::kFlatGlideArrivalPt, 0, dt)) {
                    hub_.setPetPos(r);
                    L.moveLeg.reset();
                    beginPropRest(false, false);
                }
                return;
            }
            case pv::Leg::leap: return;  // stepped above
        }
        return;
    }

    // A raised prop, or any prop with a vault: stage beside it, then leap on or in.
    double propWidth = pv::kUnplacedPropWidthPt;
    for (const auto& placement : propPlacements()) {
        if (placement.id == session.propID) propWidth = placement.rect.width();
    }
    // The least distance from which a vault may begin: half the prop plus some room for the body.
    // With a body of 100 and a prop 120 wide, it is max(22 + 60, 68) = 82.
    const double approach = std::max(pv::kApproachExtraBodies * body + propWidth / 2, pv::kApproachMinBodies * body);
    const double staging =
        plan ? plan->enterStagingOffsetX : std::max(pv::kStagingWidthShare * propWidth, pv::kStagingMinBodies * body);
    if (!L.moveLeg) {
        const double petX = hub_.petPos().value().x;
        const double dx = r.x - petX;
        const bool farOff =
            std::abs(dx) > std::max(staging + pv::kStagingSlackBodies * body, pv::kStagingFarBodies * body);
        // Leap at once when the pet is close enough and, for a vault, not too close to the
        // entrance. With a body of 100, a prop 120 wide and no plan, staging is 94 and the leap
        // begins from up to max(139, 145) = 145 pt away.
        if (!farOff && !(plan && std::abs(dx) < approach)) {
            startPropVisitJump(r, plan);
            return;
        }
        // The staging x lies on the side the pet comes from, so it need not cross the prop. A
        // vault measures from its entrance and may switch sides when that one is off the canvas;
        // without a plan the spot is measured from the rest point and just clamped.
        double x = 0;
        if (plan) {
            const double e = plan->entranceCanvasPoint.x;
            const double lo = pv::kVaultMarginBodies * body;
            const double hi = std::max(width - lo, lo);
            const bool fromLeft = petX <= e;
            x = pv::firstInside(fromLeft ? e - staging : e + staging, fromLeft ? e + staging : e - staging, lo, hi);
        } else {
            const double beside = std::max(approach, pv::kStagingBesideBodies * body);
            const double lo = pv::kGlideMarginBodies * body;
            x = std::clamp(dx > 0 ? r.x - beside : r.x + beside, lo, std::max(width - lo, lo));
        }
        // If no walk can start, the fallback does not visit the staging spot: it glides straight
        // to the rest point.
        L.moveLeg = hub_.walksFamily().startGroundWalk({.targetX = x}) ? pv::Leg::walk : pv::Leg::fallback;
        return;
    }
    switch (*L.moveLeg) {
        case pv::Leg::walk:
            // A finished walk and a failed one both go on to the leap. The distance is not checked
            // again, so a walk that ends short cannot loop into further walks.
            if (hub_.walksFamily().stepGroundWalk(hub_.now()) == PlaygroundGroundWalkStep::running) return;
            L.moveLeg.reset();
            if (!propVisitSession_) return;
            // The prop may have moved during the walk: plan the leap afresh.
            startPropVisitJump(propVisitSession_->restPoint, enterPlan());
            return;
        case pv::Leg::fallback:
            if (glidePropVisit(r, pv::kPropGlideSpeed, pv::kPropGlideArrivalPt, pv::kGlideFacingDeadZonePt, dt)) {
                hub_.setPetPos(r);
                L.moveLeg.reset();
                beginPropRest(false, false);
            }
            return;
        case pv::Leg::leap: return;  // stepped above
    }
}

// Moves the pet from the prop to the floor by a leap or a glide, then hands over to
// finishPropVisitExit. The copied session keeps its values after that call has cleared the stored
// one.
void Props::stepPropVisitExiting(double dt) {
    const PropVisitSession session = *propVisitSession_;
    const double body = hub_.petSize();
    const double width = hub_.canvasSize().value().width;
    const double lo = pv::kGlideMarginBodies * body;
    // A visit without a stored exit point steps 0.9 bodies to the right of the rest point, within
    // the canvas margins. With a body of 100 and a rest point at 500, that is 590.
    const Point target = session.exitTargetPoint.value_or(
        Point{std::min(std::max(lo, width - lo), std::max(lo, session.restPoint.x + pv::kExitStepBodies * body)),
              hub_.floorY()});
    // Out of the prop: the pet is drawn whole again.
    if (visitingPropID_.value() == session.propID && !propEnclosureClip(hub_.isReduceMotion(), true)) {
        visitingPropID_.set(std::nullopt);
    }
    auto& L = hub_.locomotion();
    if (!L.moveLeg) {
        // leavePropVisit normally starts the exit leap itself. This branch runs when the leg is
        // empty, as after the walk case below, and builds a new plan toward the same target.
        std::optional<MacPropVaultPlan> plan;
        if (!hub_.isReduceMotion()) plan = propVaultPlan(session.propID, MacPropVaultDirection::exit, session.rest);
        startPropVisitJump(target, plan);
        return;
    }
    switch (*L.moveLeg) {
        case pv::Leg::leap:
            switch (hub_.leapsFamily().stepLeap(dt)) {
                case LeapStepResult::flying: return;
                case LeapStepResult::arrived:
                    L.moveLeg.reset();
                    if (!L.pendingGuidedHandoffTarget) hub_.setPetPos(target);
                    finishPropVisitExit(session.stayOnFloorAfterExit);
                    return;
                case LeapStepResult::stopped: L.moveLeg = pv::Leg::fallback; return;
            }
            return;
        case pv::Leg::fallback:
            if (glidePropVisit(target, pv::kPropGlideSpeed, pv::kPropGlideArrivalPt, pv::kGlideFacingDeadZonePt, dt)) {
                hub_.setPetPos(target);
                L.moveLeg.reset();
                finishPropVisitExit(session.stayOnFloorAfterExit);
            }
            return;
        case pv::Leg::walk:
            hub_.abortLocomotion(false);
            L.moveLeg.reset();
            return;
    }
}

// Ends the visit first, which destroys the session; stayOnFloor therefore arrives by value. The
// pet then either pauses on the floor or heads back to the tree.
void Props::finishPropVisitExit(bool stayOnFloor) {
    auto& L = hub_.locomotion();
    endPropVisit();
    if (stayOnFloor) {
        // The caller (the typing companion) takes a pending hand-off point over.
        if (L.pendingGuidedHandoffTarget) L.pendingGuidedHandoffCallerTakeover = true;
        // The takeover flag is raised before this switch and lowered at the end of the method, so
        // it covers the activity change and the clip request but does not leak into later
        // hand-offs.
        hub_.setActivity(pv::K::groundPaused);
        if (L.pendingGuidedHandoffTarget) {
            const bool clips = hub_.canPlayCatalogClips() && !hub_.isReduceMotion();
            // The pending point must not stay unapplied: if clips cannot play or the rest clip is
            // refused, the pet is placed there directly.
            if (!clips || !requestPropRestClip()) hub_.leapsFamily().placeAtPendingHandoff();
        }
    } else {
        hub_.setActivity(pv::K::returningToTree);
    }
    hub_.kickMotionLoop();
    L.pendingGuidedHandoffCallerTakeover = false;
}

// Sets the leg in both outcomes, so the caller's next frame has either a leap to step or a glide
// to run. The callable holds its own copy of target and stays valid after this method returns.
void Props::startPropVisitJump(Point target, std::optional<MacPropVaultPlan> plan) {
    const bool started = hub_.leapsFamily().startJump(false, std::move(plan), [target]() -> std::optional<Point> { return target; });
    hub_.locomotion().moveLeg = started ? PlaygroundMoveLeg::leap : PlaygroundMoveLeg::fallback;
}

// Moves the pet one frame in a straight line and returns true once it is within arrivalRadius; the
// caller then sets the exact end point. At 320 pt/s and a dt of 0.05 s, a pet 100 pt away moves 16
// pt and has 84 left.
bool Props::glidePropVisit(Point target, double speed, double arrivalRadius, double facingDeadZone, double dt) {
    const Point p = hub_.petPos().value();
    const double dx = target.x - p.x;
    const double dy = target.y - p.y;
    const double distance = std::hypot(dx, dy);
    if (distance <= arrivalRadius) return true;
    if (std::abs(dx) > facingDeadZone) hub_.setFacingLeft(dx < 0);
    // Limiting the step to the distance prevents overshooting after a long frame, and a negative
    // dt counts as no time. The early return above has already excluded a zero distance, so the
    // division is defined.
    const double step = std::min(distance, speed * std::max(dt, 0.0));
    hub_.setPetPos({p.x + dx / distance * step, p.y + dy / distance * step});
    return distance - step <= arrivalRadius;
}

// MARK: - Resting

bool Props::requestPropRestClip() {
    // Returns false when the clip is missing or the stage cannot play it. Callers then place the
    // pet at its pending hand-off point themselves, as no clip will do it.
    const Diz77ClipInfo* clip = hub_.catalogClipInfo("idle.sit.a", "slowblink");
    if (!clip) return false;
    double rate = 1;
    if (clip->isV5 && clip->targetRate) {
        const double asked = *clip->targetRate;
        // std::clamp would pass NaN through, since every comparison with it is false, so NaN is
        // mapped to the lowest rate. A target of 3 becomes 2.5 and one of 0.5 becomes 0.8.
        rate = std::isnan(asked) ? pv::kRestClipMinRate : std::clamp(asked, pv::kRestClipMinRate, pv::kRestClipMaxRate);
    }
    const Diz77ClipStep step = clipStep(clip->id, 0, std::nullopt, static_cast<float>(rate));
    const ClipPlanOptions options{.underlay = CharacterState::idle,
                                  .holdState = std::nullopt,
                                  .endsInSit = true,
                                  .holdsLastFrame = false};
    // The plan exists to ask the stage before requesting. Its underlay and sit ending are taken
    // from the same options the request uses; keep the two in step, or the check would cover a
    // different plan.
    Diz77ClipPlan plan;
    plan.kind = Diz77ClipPlan::Kind::ambient;
    plan.steps = {step};
    plan.underlay = options.underlay;
    plan.endsInSit = options.endsInSit;
    if (!hub_.clipStage().canPlay(plan)) return false;
    return hub_.requestClip(plan.kind, plan.steps, options, ClipRequestStart::play(SeamlessInterruptPriority::ambient));
}

// Settles the pet on the rest point and starts the timer that ends the visit. keepFacing is for
// arrivals whose direction should stay, and quiet leaves out the happy event, the squash and the
// recoil. Does nothing if the visit has already ended.
void Props::beginPropRest(bool keepFacing, bool quiet) {
    if (!propVisitSession_) return;
    auto& L = hub_.locomotion();
    propVisitSession_->phase = pv::Phase::resting;
    const PropVisitSession session = *propVisitSession_;
    if (session.rest.frontCoverFraction > 0) visitingPropID_.set(session.propID);
    if (!L.pendingGuidedHandoffTarget) hub_.setPetPos(session.restPoint);
    // Turns the pet toward the middle of the canvas: left when it rests in the right half, right
    // otherwise.
    if (!keepFacing) hub_.setFacingLeft(session.restPoint.x > hub_.canvasSize().value().width / 2);

    // A lying rest requests no clip, so a pending hand-off has to be applied here before the pet
    // dozes off.
    if (session.rest.lies) {
        hub_.leapsFamily().placeAtPendingHandoff();
        hub_.director().setPresence(PelkoPresence::dozing);
    } else {
        hub_.director().setPresence(PelkoPresence::awake);
        if (!hub_.canPlayCatalogClips() || hub_.isReduceMotion()) {
            hub_.leapsFamily().placeAtPendingHandoff();
            if (!quiet) hub_.director().send(CharacterEvent::simple(CharacterEvent::Kind::happy));
        } else if (L.isSettlingSitDown) {
            // The pet is already sitting down, so no seated clip is requested over that movement;
            // just the position is brought up to date.
            hub_.leapsFamily().placeAtPendingHandoff();
        } else if (hub_.clipStage().phase().value() == Diz77ClipStage::Phase::idle || L.pendingGuidedHandoffTarget) {
            // Reached when the stage is idle or a hand-off waits for its next clip. If another
            // clip is playing and nothing is pending, that clip is left to run.
            if (!requestPropRestClip()) hub_.leapsFamily().placeAtPendingHandoff();
        }
    }

    if (!quiet) {
        hub_.setSettleSquash(true);
        // The callback locks the hub's lifetime first and does nothing if the hub is gone by the
        // time it runs.
        propVisitSquashTask_ = hub_.services().runLoop.schedule(pv::kRestSquashSeconds, [this, life = hub_.lifetime()] {
            auto alive = life.lock();
            if (alive) hub_.setSettleSquash(false);
        });
        hub_.treeBallFamily().applyPropRecoil(session.propID);
    }
    hub_.markHitGeometryDirty();
    // Cancel an earlier rest timer before setting a new one, or the old one could cut this rest
    // short.
    propVisitRestTask_.cancel();
    const double restSeconds = hub_.services().random.uniform(pv::kRestMinSeconds, pv::kRestMaxSeconds);
    propVisitRestTask_ = hub_.services().runLoop.schedule(restSeconds, [this, life = hub_.lifetime()] {
        auto alive = life.lock();
        if (alive) leavePropVisit(false, false);
    });
    hub_.stopMotionLoopIfIdle();
    hub_.refreshExecutionPowerState();
}

// MARK: - Leaving

void Props::leavePropVisit(bool immediate, bool stayOnFloor) {
    // A late timer or a repeated call has no effect once another activity has taken over.
    if (hub_.activity().value().kind != pv::K::propVisit) return;
    std::optional<MacPropVaultPlan> plan;
    // A planned leap out is for a pet that has settled. Interrupted approaches, immediate exits,
    // Reduce Motion and props without an exit plan take the plain ending below, where stayOnFloor
    // plays no part.
    if (!immediate && !hub_.isReduceMotion() && propVisitSession_ && propVisitSession_->phase == pv::Phase::resting) {
        plan = propVaultPlan(propVisitSession_->propID, MacPropVaultDirection::exit, propVisitSession_->rest);
    }
    if (plan) {
        // If the rest timer fired during the exit, it would call this method again, find the phase
        // no longer resting and break off the leap.
        propVisitRestTask_.cancel();
        hub_.abortLocomotion(true);
        hub_.locomotion().moveLeg.reset();
        if (!propVisitSession_) return;
        auto& session = *propVisitSession_;
        const double body = hub_.petSize();
        const double width = hub_.canvasSize().value().width;
        // The pet leaves from where the scooted box stands now.
        const auto& wiggles = hub_.treeBallFamily().propWiggleTransforms().value();
        // The wiggle shifts the drawn prop, not its rest point. A pet at x 500 in a box scooted by
        // 12 must start from 512, or it would appear to leap from beside the box.
        if (const auto found = wiggles.find(session.propID);
            found != wiggles.end() && std::abs(found->second.offsetX) > pv::kScootedOffsetPt) {
            const Point p = hub_.petPos().value();
            hub_.setPetPos({p.x + found->second.offsetX, p.y});
        }
        const double b = session.exitTargetPoint ? session.exitTargetPoint->x
                                                 : floorSpotBesideFurniture(false, false, hub_.petPos().value()).x;
        const double e = plan->entranceCanvasPoint.x;
        const double o = plan->exitLandingOffsetX;
        const double lo = pv::kVaultMarginBodies * body;
        const double hi = std::max(width - lo, lo);
        // Lands on the side of the entrance that faces b, the earlier exit point or the floor spot
        // by the furniture. With e at 400, b at 700 and an offset of 90, the pet lands at 490, or
        // at 310 if 490 is outside the margins.
        const double x = pv::firstInside(e > b ? e - o : e + o, e > b ? e + o : e - o, lo, hi);
        session.phase = pv::Phase::exiting;
        // Stored before the leap starts, because stepPropVisitExiting reads it every frame for the
        // landing and for the glide if the leap fails.
        session.exitTargetPoint = Point{x, hub_.floorY()};
        session.stayOnFloorAfterExit = stayOnFloor;
        if (session.rest.frontCoverFraction > 0) visitingPropID_.set(session.propID);
        startPropVisitJump(*session.exitTargetPoint, std::move(plan));
        hub_.director().setPresence(PelkoPresence::awake);
        hub_.kickMotionLoop();
        hub_.refreshExecutionPowerState();
        return;
    }
    endPropVisit();
    hub_.director().setPresence(PelkoPresence::awake);
    if (immediate || hub_.isReduceMotion()) {
        hub_.resetMotionForInterrupt();
    } else {
        hub_.setActivity(pv::K::returningToTree);
        hub_.kickMotionLoop();
    }
    hub_.refreshExecutionPowerState();
}

// Clears the timer, the session and the covered-prop mark together. References into the session
// are invalid afterwards, so callers must copy what they still need first.
void Props::endPropVisit() {
    propVisitRestTask_.cancel();
    propVisitSession_.reset();
    if (visitingPropID_.value()) visitingPropID_.set(std::nullopt);
}

}  // namespace nappaw
