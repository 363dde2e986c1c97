// Where the pet stands while the wand plays with it, how a chase starts (a crouch, or a leap
// down to the floor), the crouch itself, and how the pet comes to rest when the wand goes
// away: on its window, on its tree perch, on the floor walking home, or falling.
#include "world/wand/WandChase.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "characters/CharacterDirector.hpp"
#include "characters/PetMotionProfile.hpp"
#include "characters/SkinCatalog.hpp"
#include "motion/SeamlessMotionDirector.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "windows/WindowPerchTracker.hpp"
#include "world/PlaygroundLocomotionState.hpp"
#include "world/PlaygroundTouchState.hpp"
#include "world/WorldHub.hpp"
#include "world/locomotion/Leaps.hpp"
#include "world/locomotion/Walks.hpp"

namespace nappaw {

using K = PlaygroundActivity::Kind;

namespace {

using WalkPhase = PlaygroundGroundWalk::Phase;
using StagePhase = Diz77ClipStage::Phase;

// The pet counts as at a tree spot this close (points): when the chase starts, and when it ends.
constexpr double kWandSpotRadiusPt = 24;
constexpr double kWandSettleSpotRadiusPt = 20;
// A window top must lie at least this far (bodies) below the top of the playground.
constexpr double kWandWindowHeadroomBodies = 0.86;
// The floor line keeps this far above the canvas bottom, and never above this y.
constexpr double kFloorInsetPt = 14;
constexpr double kMinFloorLineY = 120;
constexpr double kStandBodies = 0.44;
// A pet this close to the standing height (points) counts as on the floor when the wand ends.
constexpr double kWandGroundTolerancePt = 28;
// A pet this close above the floor when the chase starts is put on it (points); higher, it leaps.
constexpr double kWandFloorSnapPt = 44;
constexpr double kWandFloorLeapPt = 14;
// A leap down keeps this far (bodies) from the canvas edges.
constexpr double kWandEdgeBodies = 0.48;
// The crouch before the first pounce (seconds): longer for skins that squash as they settle.
constexpr double kPouncePrepSquashSeconds = 0.16;
constexpr double kPouncePrepSeconds = 0.08;

bool near(Point a, Point b, double radius) { return std::hypot(a.x - b.x, a.y - b.y) <= radius; }

}  // namespace

// MARK: - Surfaces

std::optional<WindowPerchAnchor> WandChase::wandRestAnchor() const {
    const K kind = hub_.activity().value().kind;
    if (kind != K::windowPerched && kind != K::windowPawingEdge && kind != K::windowStrolling) return std::nullopt;
    return hub_.activeWindowPerch();
}

std::optional<WindowPerchAnchor> WandChase::reanchorWandWindow(const WindowPerchAnchor& anchor) const {
    const auto rect = wandWindowRect(anchor.windowID);
    if (!rect) return std::nullopt;
    WindowPerchAnchor fresh = anchor;
    fresh.windowRect = *rect;
    fresh.anchorOffsetX = hub_.petPos().value().x - rect->minX();
    clampAnchorOffset(fresh, hub_.petSize());
    return fresh;
}

bool WandChase::hasWandHeadroom(const WindowPerchAnchor& anchor) const {
    const Size canvas = hub_.canvasSize().value();
    return isAnchorUsable(anchor, hub_.petSize(), canvas.width, canvas.height) &&
           anchor.windowRect.minY() >= kWandWindowHeadroomBodies * hub_.petSize();
}

WandChase::Surface WandChase::nearestLandingSpot(const Activity& activity,
                                                 const std::optional<WindowPerchAnchor>& anchor) {
    if (anchor) {
        if (const auto fresh = reanchorWandWindow(*anchor); fresh && hasWandHeadroom(*fresh)) {
            return Surface::window(*fresh);
        }
    }
    const Point pos = hub_.petPos().value();
    if (activity.kind == K::perchedTop || near(pos, hub_.homeSpotPoint(), kWandSpotRadiusPt)) return Surface::treeTop();
    if (hub_.treeHasDistinctMidPerch() &&
        (activity.kind == K::perchedMid || near(pos, hub_.treeMidPerchPoint(), kWandSpotRadiusPt))) {
        return Surface::treeMid();
    }
    return Surface::floor();
}

// MARK: - Start and end

void WandChase::syncWandChase() {
    const K kind = hub_.activity().value().kind;
    const bool chasing = kind == K::wandPouncePrep || kind == K::wandChasing;
    if (!hub_.isWandActive()) {
        if (chasing) settleAfterWandChase();
        return;
    }
    if (chasing) return;

    // 1. From where the pet is seen.
    const Point drawn = hub_.visibleFootPoint();
    if (!(drawn == hub_.petPos().value())) hub_.setPetPos(drawn);
    // 2. An idle clip on screen makes way.
    const auto& plan = hub_.clipStage().activePlan();
    if (hub_.clipStage().phase().value() == StagePhase::playing && hub_.clipStage().isVideoVisible().value() &&
        !hub_.locomotion().groundWalk && !hub_.locomotion().leap && plan &&
        plan->kind == Diz77ClipPlan::Kind::ambient) {
        if (!conductorPlay(SeamlessInterruptPriority::user)) {
            hub_.clipStage().interruptAtNextExit(SeamlessInterruptPriority::user, hub_.isAirborneForRequests(),
                                                 nullptr);
        }
    }
    // 3. No window motion, fall or swing carries over (the window perch is read first: the
    // reset forgets it).
    const auto restAnchor = wandRestAnchor();
    hub_.locomotion().isSettlingSitDown = false;
    hub_.resetWindowMotion(false);
    hub_.touch().fallingIgnoredWindowID.reset();
    hub_.perchTracker().dropFallCandidates();
    hub_.fall().petVelocity = {};
    hub_.setSwingTilt(0);
    hub_.touch().swingVelocity = 0;
    // 4. Awake; a skin other than the cat pokes its head up.
    hub_.director().setPresence(PelkoPresence::awake);
    const auto& services = hub_.services();
    const std::string skin =
        services.skins ? services.skins->savedSkinID() : std::string(SkinCatalog::kDefaultSkinID);
    if (skin != SkinCatalog::kDefaultSkinID) hub_.director().send(CharacterEvent::simple(CharacterEvent::Kind::poke));
    // 5, 6. The surface, and the pet on it.
    const Surface surface = nearestLandingSpot(hub_.activity().value(), restAnchor);
    const double body = hub_.petSize();
    const Size canvas = hub_.canvasSize().value();
    const double floor = std::max(canvas.height - kFloorInsetPt, kMinFloorLineY) - kStandBodies * body;
    switch (surface.kind) {
        case Surface::Kind::window: {
            hub_.setActiveWindowPerch(surface.anchor);
            const Point p{hub_.petPos().value().x, surface.anchor.windowRect.minY() - kStandBodies * body};
            if (!(p == hub_.petPos().value())) hub_.setPetPos(p);
            break;
        }
        case Surface::Kind::treeTop: hub_.setPetPos(hub_.homeSpotPoint()); break;
        case Surface::Kind::treeMid: hub_.setPetPos(hub_.treeMidPerchPoint()); break;
        case Surface::Kind::floor:
            if (std::abs(hub_.petPos().value().y - floor) <= kWandFloorSnapPt) {
                hub_.setPetPos({hub_.petPos().value().x, floor});
            }
            break;
    }
    // 7. A fresh session.
    Session session = Session::fresh(surface);
    session.action = Action::walking(false, 1.0f);
    lastWandHapticPoint_.reset();
    // 8. High above the floor with nothing under it: down first.
    if (surface.kind == Surface::Kind::floor && hub_.petPos().value().y < floor - kWandFloorLeapPt) {
        hub_.setActivity(K::wandChasing);
        const double edge = kWandEdgeBodies * body;
        const Point target{std::clamp(hub_.petPos().value().x, edge, std::max(edge, canvas.width - edge)), floor};
        if (hub_.leapsFamily().startLeapTo(target)) {
            session.action = Action::leaping(Surface::floor());
        } else {
            hub_.setPetPos({hub_.petPos().value().x, floor});
        }
        session_ = session;
        hub_.kickMotionLoop();
        return;
    }
    // 9. The crouch before the first pounce.
    pouncePrepRemaining_ = hub_.petProfile().settleSquash ? kPouncePrepSquashSeconds : kPouncePrepSeconds;
    hub_.setActivity(K::wandPouncePrep);
    session_ = session;
    hub_.kickMotionLoop();
}

void WandChase::stepWandPouncePrep(double dt) {
    hub_.setSwingTilt(0);
    pouncePrepRemaining_ -= dt;
    hub_.setFacingLeft(hub_.petPos().value().x > hub_.wandWindowPoint().value().x);
    if (pouncePrepRemaining_ <= 0) hub_.setActivity(K::wandChasing);
}

void WandChase::settleAfterWandChase() {
    // 1.
    hub_.clearWandSwayAngle();
    hub_.clearPetGaze();
    // 2.
    const std::optional<Surface> surface =
        session_ ? std::optional<Surface>(session_->surface) : std::nullopt;
    const bool leapInFlight = hub_.locomotion().leap.has_value();
    const Point drawn = hub_.visibleFootPoint();
    if (!(drawn == hub_.petPos().value())) hub_.setPetPos(drawn);
    session_.reset();

    const auto onFloorOrInTheAir = [this] {
        const double body = hub_.petSize();
        const double standY = std::max(hub_.canvasSize().value().height - kFloorInsetPt, kMinFloorLineY) -
                              kStandBodies * body;
        const Point pos = hub_.petPos().value();
        hub_.fall().petVelocity = {};
        if (std::abs(pos.y - standY) <= kWandGroundTolerancePt) {
            // 6. On the floor: walk back to the tree.
            if (pos.y != standY) hub_.setPetPos({pos.x, standY});
            hub_.setSwingTilt(0);
            hub_.touch().swingVelocity = 0;
            hub_.setActivity(K::returningToTree);
        } else {
            // 7. In the air: fall, onto whatever window catches the pet.
            hub_.touch().fallingIgnoredWindowID.reset();
            hub_.perchTracker().snapshotFallCandidates();
            hub_.setActivity(K::falling);
        }
        hub_.kickMotionLoop();
    };

    // 3.
    if (leapInFlight) {
        hub_.abortLocomotion(false);
        hub_.setActiveWindowPerch(std::nullopt);
        hub_.fall().petVelocity = {};
        hub_.setSwingTilt(0);
        hub_.touch().swingVelocity = 0;
        onFloorOrInTheAir();
        return;
    }
    // 4.1 A walk under way ends with a sit-down.
    auto& walk = hub_.locomotion().groundWalk;
    if (walk && hub_.canPlayCatalogClips() && !hub_.isReduceMotion()) {
        const GroundWalk ended = *walk;
        walk.reset();
        switch (ended.phase) {
            case WalkPhase::standingUp: {
                std::weak_ptr<const void> world = hub_.lifetime();
                const bool leftward = ended.leftward;
                hub_.clipStage().fastForwardToExit(false, true, true, [this, world, leftward](bool endedAtStart) {
                    auto alive = world.lock();
                    if (!alive || endedAtStart) return;
                    const K kind = hub_.activity().value().kind;
                    if (kind == K::scruffHeld || kind == K::falling || hub_.isWandActive() ||
                        hub_.locomotion().groundWalk) {
                        return;
                    }
                    hub_.walksFamily().playSitDown(leftward);
                });
                break;
            }
            case WalkPhase::sittingDown: {
                const StagePhase phase = hub_.clipStage().phase().value();
                hub_.locomotion().isSettlingSitDown = phase == StagePhase::preparing || phase == StagePhase::playing;
                break;
            }
            case WalkPhase::walking:
            case WalkPhase::holding: hub_.walksFamily().playSitDown(ended.leftward); break;
        }
    } else {
        // 4.2
        hub_.abortLocomotion(false);
        const auto& plan = hub_.clipStage().activePlan();
        if (hub_.clipStage().phase().value() == StagePhase::playing && hub_.clipStage().isVideoVisible().value() &&
            plan && plan->kind == Diz77ClipPlan::Kind::ambient && !conductorPlay(SeamlessInterruptPriority::user)) {
            hub_.clipStage().interruptAtNextExit(SeamlessInterruptPriority::user, false, nullptr);
        }
    }
    const Point pos = hub_.petPos().value();
    const auto kindOf = [&](Surface::Kind k) { return surface && surface->kind == k; };
    // 4.3, 4.4 Tree spots.
    if (kindOf(Surface::Kind::treeTop) || near(pos, hub_.homeSpotPoint(), kWandSettleSpotRadiusPt)) {
        const Point home = hub_.homeSpotPoint();
        hub_.settleAtSpot(K::perchedTop, false, home.x, home.y);
        return;
    }
    if (hub_.treeHasDistinctMidPerch() &&
        (kindOf(Surface::Kind::treeMid) || near(pos, hub_.treeMidPerchPoint(), kWandSettleSpotRadiusPt))) {
        const Point mid = hub_.treeMidPerchPoint();
        hub_.settleAtSpot(K::perchedMid, false, mid.x, mid.y);
        return;
    }
    // 4.5 The window the pet stood on, if it is still there and has room.
    if (kindOf(Surface::Kind::window)) {
        if (auto fresh = reanchorWandWindow(surface->anchor)) {
            fresh->restPosture = WindowRestPosture::sitting;
            if (hasWandHeadroom(*fresh)) {
                hub_.commitWindowPerch(*fresh, false);
                return;
            }
            hub_.setActiveWindowPerch(std::nullopt);
            hub_.fall().petVelocity = {};
            hub_.touch().fallingIgnoredWindowID.reset();
            hub_.perchTracker().snapshotFallCandidates();
            hub_.setActivity(K::falling);
            hub_.kickMotionLoop();
            return;
        }
    }
    // 5, 6, 7.
    hub_.setActiveWindowPerch(std::nullopt);
    onFloorOrInTheAir();
}

}  // namespace nappaw
