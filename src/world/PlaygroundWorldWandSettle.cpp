// Where the pet stands while the wand plays with it, how a chase starts (a crouch, or a leap
// down to the floor) and how the pet comes to rest when the wand goes away: on its window,
// on its tree perch, on the floor walking home, or falling.
#include <algorithm>
#include <cmath>

#include "characters/CharacterDirector.hpp"
#include "characters/SkinCatalog.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/PlaygroundWorld.hpp"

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

std::optional<WindowPerchAnchor> PlaygroundWorld::wandRestAnchor() const {
    const K kind = activity_.value().kind;
    if (kind != K::windowPerched && kind != K::windowPawingEdge && kind != K::windowStrolling) return std::nullopt;
    return activeWindowPerch_;
}

std::optional<WindowPerchAnchor> PlaygroundWorld::reanchorWandWindow(const WindowPerchAnchor& anchor) const {
    const auto rect = wandWindowRect(anchor.windowID);
    if (!rect) return std::nullopt;
    WindowPerchAnchor fresh = anchor;
    fresh.windowRect = *rect;
    fresh.anchorOffsetX = petPos_.value().x - rect->minX();
    clampAnchorOffset(fresh, petSize());
    return fresh;
}

bool PlaygroundWorld::hasWandHeadroom(const WindowPerchAnchor& anchor) const {
    const Size canvas = canvasSize_.value();
    return isAnchorUsable(anchor, petSize(), canvas.width, canvas.height) &&
           anchor.windowRect.minY() >= kWandWindowHeadroomBodies * petSize();
}

PlaygroundWorld::WandSurface PlaygroundWorld::nearestLandingSpot(const Activity& activity,
                                                                 const std::optional<WindowPerchAnchor>& anchor) {
    if (anchor) {
        if (const auto fresh = reanchorWandWindow(*anchor); fresh && hasWandHeadroom(*fresh)) {
            return WandSurface::window(*fresh);
        }
    }
    const Point pos = petPos_.value();
    if (activity.kind == K::perchedTop || near(pos, homeSpotPoint(), kWandSpotRadiusPt)) return WandSurface::treeTop();
    if (treeHasDistinctMidPerch() &&
        (activity.kind == K::perchedMid || near(pos, treeMidPerchPoint(), kWandSpotRadiusPt))) {
        return WandSurface::treeMid();
    }
    return WandSurface::floor();
}

// MARK: - Start and end

void PlaygroundWorld::syncWandChase() {
    const K kind = activity_.value().kind;
    const bool chasing = kind == K::wandPouncePrep || kind == K::wandChasing;
    if (!isWandActive()) {
        if (chasing) settleAfterWandChase();
        return;
    }
    if (chasing) return;

    // 1. From where the pet is seen.
    const Point drawn = visibleFootPoint();
    if (!(drawn == petPos_.value())) setPetPos(drawn);
    // 2. An idle clip on screen makes way.
    const auto& plan = clipStage_->activePlan();
    if (clipStage_->phase().value() == StagePhase::playing && clipStage_->isVideoVisible().value() &&
        !locomotion_.groundWalk && !locomotion_.leap && plan && plan->kind == Diz77ClipPlan::Kind::ambient) {
        if (!conductorPlay(SeamlessInterruptPriority::user)) {
            clipStage_->interruptAtNextExit(SeamlessInterruptPriority::user, isAirborneForRequests(), nullptr);
        }
    }
    // 3. No window motion, fall or swing carries over (the window perch is read first: the
    // reset forgets it).
    const auto restAnchor = wandRestAnchor();
    locomotion_.isSettlingSitDown = false;
    resetWindowMotion(false);
    touch_.fallingIgnoredWindowID.reset();
    perchTracker_.dropFallCandidates();
    fall_.petVelocity = {};
    setSwingTilt(0);
    touch_.swingVelocity = 0;
    // 4. Awake; a skin other than the cat pokes its head up.
    director_->setPresence(PelkoPresence::awake);
    const std::string skin = services_.skins ? services_.skins->savedSkinID() : std::string(SkinCatalog::kDefaultSkinID);
    if (skin != SkinCatalog::kDefaultSkinID) director_->send(CharacterEvent::simple(CharacterEvent::Kind::poke));
    // 5, 6. The surface, and the pet on it.
    const WandSurface surface = nearestLandingSpot(activity_.value(), restAnchor);
    const double body = petSize();
    const Size canvas = canvasSize_.value();
    const double floor = std::max(canvas.height - kFloorInsetPt, kMinFloorLineY) - kStandBodies * body;
    switch (surface.kind) {
        case WandSurface::Kind::window: {
            activeWindowPerch_ = surface.anchor;
            const Point p{petPos_.value().x, surface.anchor.windowRect.minY() - kStandBodies * body};
            if (!(p == petPos_.value())) setPetPos(p);
            break;
        }
        case WandSurface::Kind::treeTop: setPetPos(homeSpotPoint()); break;
        case WandSurface::Kind::treeMid: setPetPos(treeMidPerchPoint()); break;
        case WandSurface::Kind::floor:
            if (std::abs(petPos_.value().y - floor) <= kWandFloorSnapPt) setPetPos({petPos_.value().x, floor});
            break;
    }
    // 7. A fresh session.
    WandChaseSession session = WandChaseSession::fresh(surface);
    session.action = WandAction::walking(false, 1.0f);
    lastWandHapticPoint_.reset();
    // 8. High above the floor with nothing under it: down first.
    if (surface.kind == WandSurface::Kind::floor && petPos_.value().y < floor - kWandFloorLeapPt) {
        setActivity(K::wandChasing);
        const double edge = kWandEdgeBodies * body;
        const Point target{std::clamp(petPos_.value().x, edge, std::max(edge, canvas.width - edge)), floor};
        if (startJump(false, std::nullopt, [target] { return std::optional<Point>(target); })) {
            session.action = WandAction::leaping(WandSurface::floor());
        } else {
            setPetPos({petPos_.value().x, floor});
        }
        wandChase_ = session;
        kickMotionLoop();
        return;
    }
    // 9. The crouch before the first pounce.
    touch_.pouncePrepRemaining = petProfile().settleSquash ? kPouncePrepSquashSeconds : kPouncePrepSeconds;
    setActivity(K::wandPouncePrep);
    wandChase_ = session;
    kickMotionLoop();
}

void PlaygroundWorld::settleAfterWandChase() {
    // 1.
    if (wandSwayAngle_.value() != 0) wandSwayAngle_.set(0);
    if (petGaze_.value() != PetCursorGaze{}) setPetGaze({});
    // 2.
    const std::optional<WandSurface> surface =
        wandChase_ ? std::optional<WandSurface>(wandChase_->surface) : std::nullopt;
    const bool leapInFlight = locomotion_.leap.has_value();
    const Point drawn = visibleFootPoint();
    if (!(drawn == petPos_.value())) setPetPos(drawn);
    wandChase_.reset();

    const auto onFloorOrInTheAir = [this] {
        const double body = petSize();
        const double standY = std::max(canvasSize_.value().height - kFloorInsetPt, kMinFloorLineY) -
                              kStandBodies * body;
        const Point pos = petPos_.value();
        fall_.petVelocity = {};
        if (std::abs(pos.y - standY) <= kWandGroundTolerancePt) {
            // 6. On the floor: walk back to the tree.
            if (pos.y != standY) setPetPos({pos.x, standY});
            setSwingTilt(0);
            touch_.swingVelocity = 0;
            setActivity(K::returningToTree);
        } else {
            // 7. In the air: fall, onto whatever window catches the pet.
            touch_.fallingIgnoredWindowID.reset();
            snapshotFallCandidates();
            setActivity(K::falling);
        }
        kickMotionLoop();
    };

    // 3.
    if (leapInFlight) {
        abortLocomotion(false);
        activeWindowPerch_.reset();
        fall_.petVelocity = {};
        setSwingTilt(0);
        touch_.swingVelocity = 0;
        onFloorOrInTheAir();
        return;
    }
    // 4.1 A walk under way ends with a sit-down.
    auto& walk = locomotion_.groundWalk;
    if (walk && canPlayCatalogClips() && !isReduceMotion()) {
        const GroundWalk ended = *walk;
        walk.reset();
        switch (ended.phase) {
            case WalkPhase::standingUp: {
                std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
                const bool leftward = ended.leftward;
                clipStage_->fastForwardToExit(false, true, true, [weak, leftward](bool endedAtStart) {
                    auto self = weak.lock();
                    if (!self || endedAtStart) return;
                    const K kind = self->activity_.value().kind;
                    if (kind == K::scruffHeld || kind == K::falling || self->isWandActive() ||
                        self->locomotion_.groundWalk) {
                        return;
                    }
                    self->playSitDown(leftward);
                });
                break;
            }
            case WalkPhase::sittingDown: {
                const StagePhase phase = clipStage_->phase().value();
                locomotion_.isSettlingSitDown = phase == StagePhase::preparing || phase == StagePhase::playing;
                break;
            }
            case WalkPhase::walking:
            case WalkPhase::holding: playSitDown(ended.leftward); break;
        }
    } else {
        // 4.2
        abortLocomotion(false);
        const auto& plan = clipStage_->activePlan();
        if (clipStage_->phase().value() == StagePhase::playing && clipStage_->isVideoVisible().value() && plan &&
            plan->kind == Diz77ClipPlan::Kind::ambient && !conductorPlay(SeamlessInterruptPriority::user)) {
            clipStage_->interruptAtNextExit(SeamlessInterruptPriority::user, false, nullptr);
        }
    }
    const Point pos = petPos_.value();
    const auto kindOf = [&](WandSurface::Kind k) { return surface && surface->kind == k; };
    // 4.3, 4.4 Tree spots.
    if (kindOf(WandSurface::Kind::treeTop) || near(pos, homeSpotPoint(), kWandSettleSpotRadiusPt)) {
        const Point home = homeSpotPoint();
        settleAtSpot(K::perchedTop, false, home.x, home.y);
        return;
    }
    if (treeHasDistinctMidPerch() &&
        (kindOf(WandSurface::Kind::treeMid) || near(pos, treeMidPerchPoint(), kWandSettleSpotRadiusPt))) {
        const Point mid = treeMidPerchPoint();
        settleAtSpot(K::perchedMid, false, mid.x, mid.y);
        return;
    }
    // 4.5 The window the pet stood on, if it is still there and has room.
    if (kindOf(WandSurface::Kind::window)) {
        if (auto fresh = reanchorWandWindow(surface->anchor)) {
            fresh->restPosture = WindowRestPosture::sitting;
            if (hasWandHeadroom(*fresh)) {
                commitWindowPerch(*fresh, false);
                return;
            }
            activeWindowPerch_.reset();
            fall_.petVelocity = {};
            touch_.fallingIgnoredWindowID.reset();
            snapshotFallCandidates();
            setActivity(K::falling);
            kickMotionLoop();
            return;
        }
    }
    // 5, 6, 7.
    activeWindowPerch_.reset();
    onFloorOrInTheAir();
}

}  // namespace nappaw
