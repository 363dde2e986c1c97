// The wand chase's perches and leaps: which perch a high wand sends the pet to, whether one
// leap gets it there, the leap itself, and the way back down to the floor.
#include <algorithm>
#include <cmath>

#include "motion/MacMotionParamsStore.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/PlaygroundWorld.hpp"

namespace nappaw {

using SurfaceKind = PlaygroundWandSurface::Kind;

namespace {
// Height of the pet's position above the line it stands on, in body lengths. Y grows downwards, so
// standing on a surface means its y minus this lift: with a body of 100, a window top at y 300
// gives a stand y of 256.
constexpr double kPerchStandLiftBodies = 0.44;
// Margin in body lengths that a window perch keeps from the left and right canvas sides.
constexpr double kPerchStandEdgeBodies = 0.46;
// From a tree level the pet lands beside its tree when the wand is this close to that spot.
constexpr double kBesideTreeBodies = 2.2;
// A leap down reaches this share of the longest downward leap sideways.
constexpr double kLeaveReachShare = 0.65;
// Margin in body lengths to the canvas sides for a landing on the way down.
constexpr double kLeaveEdgeBodies = 0.48;
}  // namespace

bool PlaygroundWorld::wandSkinHasCatTree() const { return furnitureKind() == MacFurnitureKind::catTree; }

// The limit applies to the sideways distance and comes from the caller; the rise limit is read
// from the parameters. A home spot below the start gives a negative rise, which passes the first
// test.
bool PlaygroundWorld::canLeapToHomeSpot(double limit, Point from) const {
    const Point home = homeSpotPoint();
    if (from.y - home.y > services_.params.value("maxLeapRiseBodies") * petSize()) return false;
    return std::abs(home.x - from.x) <= limit;
}

// Offers the tree top, a distinct middle level and then the windows in their given order to one
// shared test, and keeps the lowest score. The result is empty when no candidate both qualifies
// and can be reached.
std::optional<WandPerchChoice> PlaygroundWorld::chooseWandPerch(const std::vector<WindowPerchAnchor>& anchors) {
    const double body = petSize();
    const Size canvas = canvasSize_.value();
    // Must match the floor height used in leaveWandSurface. With a canvas height of 800 and a body
    // of 100 this is 786 - 44 = 742; the 120 keeps the floor line from going higher on a very low
    // canvas.
    const double floorStandY = std::max(canvas.height - 14, 120.0) - kPerchStandLiftBodies * body;
    const Point wand = wandWindowPoint_.value();
    const Point pet = petPos_.value();
    std::optional<WandPerchChoice> best;
    double bestScore = 0;
    const auto consider = [&](const WandSurface& surface, double line, double dx, double takeoffX, Point stand) {
        // Positive when the wand is above the surface line.
        const double h = line - wand.y;
        if (!wandPerchQualifies(h, dx, body)) return;
        // Reachability is judged from the floor at the takeoff point, even if the pet is on a
        // perch now.
        if (!canReachByLeaps(takeoffX, floorStandY, stand.x, stand.y)) return;
        const double score = wandPerchScore(h, dx, takeoffX, pet.x, body);
        // On equal scores the earlier candidate stays.
        if (!best || score < bestScore) {
            best = WandPerchChoice{surface, takeoffX};
            bestScore = score;
        }
    };

    if (wandSkinHasCatTree()) {
        const bool fromMid = activity_.value().kind == PlaygroundActivity::Kind::perchedMid;
        const Point spot = floorSpotBesideFurniture(fromMid, false, pet);
        // Both tree levels share this takeoff point, so their scores differ only through the
        // wand's height and sideways distance.
        const double x0 = treeTakeoffX(spot.x, spot.y);
        const Point home = homeSpotPoint();
        consider(WandSurface::treeTop(), home.y + kPerchStandLiftBodies * body, std::abs(wand.x - home.x), x0, home);
        if (treeHasDistinctMidPerch()) {
            const Point mid = treeMidPerchPoint();
            consider(WandSurface::treeMid(), mid.y + kPerchStandLiftBodies * body, std::abs(wand.x - mid.x), x0, mid);
        }
    }
    const double lo = kPerchStandEdgeBodies * body;
    const double maxUpDX = services_.params.value("maxLeapUpDXBodies") * body;
    for (const auto& anchor : anchors) {
        const WandSurface surface = WandSurface::window(anchor);
        const WandSurfaceFrame g = wandSurfaceFrame(surface);
        const Rect r = anchor.windowRect;
        // The inner max keeps the upper bound from dropping below the lower one, which std::clamp
        // does not allow. With lo at 46 and a canvas 80 wide, both bounds become 46.
        const double standX = std::clamp(r.minX() + anchor.anchorOffsetX, lo, std::max(lo, canvas.width - lo));
        const double standY = r.minY() - kPerchStandLiftBodies * body;
        // The pet takes off from where it is if the stand point is within the sideways reach of an
        // upward leap; otherwise the anchor's own stand point is the takeoff.
        const double takeoffX = std::abs(standX - pet.x) <= maxUpDX ? pet.x : anchorStandPoint(anchor, body).x;
        // Zero while the wand is over the surface's span, else the distance to the nearer end: for
        // a span of 200 to 500, a wand at 530 gives 30.
        const double dx = std::abs(wand.x - std::clamp(wand.x, g.minX, g.maxX));
        consider(surface, g.lineY, dx, takeoffX, {standX, standY});
    }
    return best;
}

// Tests one leap from the given point, unlike chooseWandPerch, which asks canReachByLeaps. Both
// tree levels and windows get the same rise and sideways limits; a window without a landing point
// counts as out of reach.
bool PlaygroundWorld::canLeapToWandSurface(const WandSurface& surface, double fromX, double fromY) const {
    const auto& params = services_.params;
    const double body = petSize();
    const double maxRise = params.value("maxLeapRiseBodies") * body;
    const double maxUpDX = params.value("maxLeapUpDXBodies") * body;
    const auto oneLeap = [&](Point target) {
        if (fromY - target.y > maxRise) return false;
        return std::abs(target.x - fromX) <= maxUpDX;
    };
    switch (surface.kind) {
        case SurfaceKind::floor: return true;
        case SurfaceKind::treeTop: return canLeapToHomeSpot(maxUpDX, {fromX, fromY});
        case SurfaceKind::treeMid: return oneLeap(treeMidPerchPoint());
        case SurfaceKind::window: {
            const auto target = wandWindowLandingPoint(surface.anchor);
            return target && oneLeap(*target);
        }
    }
    return false;
}

// Hands startJump a function that supplies the landing point, and returns whether the jump
// started. The functions that need the world hold it weakly, so a flight does not keep it alive;
// once it is gone they return no point.
bool PlaygroundWorld::startWandLeap(const WandSurface& surface) {
    std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
    switch (surface.kind) {
        case SurfaceKind::floor: {
            // Straight down from the present x, fixed at the start, since the floor target does
            // not follow anything.
            const Point target{petPos_.value().x, floorY()};
            return startJump(false, std::nullopt, [target]() -> std::optional<Point> { return target; });
        }
        case SurfaceKind::treeTop:
            return startJump(false, std::nullopt, [weak]() -> std::optional<Point> {
                if (auto self = weak.lock()) return self->homeSpotPoint();
                return std::nullopt;
            });
        case SurfaceKind::treeMid:
            return startJump(false, std::nullopt, [weak]() -> std::optional<Point> {
                if (auto self = weak.lock()) return self->treeMidPerchPoint();
                return std::nullopt;
            });
        case SurfaceKind::window: {
            // The window may move or close while the pet flies: its top is read on every frame.
            const WindowPerchAnchor anchor = surface.anchor;
            return startJump(false, std::nullopt, [weak, anchor]() -> std::optional<Point> {
                if (auto self = weak.lock()) return self->wandWindowLandingPoint(anchor);
                return std::nullopt;
            });
        }
    }
    return false;
}

// Clears the walk, clip, gaze and window perch before going down. If the jump starts, only the
// session's action changes here and its surface stays the old one; otherwise the pet is put on the
// floor at once and both fields are set.
void PlaygroundWorld::leaveWandSurface(WandChaseSession& session, double towardX) {
    if (locomotion_.groundWalk) {
        // The visible position is stored before the walk is aborted, and the landing x below is
        // worked out from it.
        setPetPos(visibleFootPoint());
        abortLocomotion(false);
    }
    if (clipStage_->activePlan()) stopPlannedClips();
    if (petGaze_.value() != PetCursorGaze{}) setPetGaze({});
    activeWindowPerch_.reset();
    const double body = petSize();
    const double x = wandFloorLandingX(session.surface.isTreeLevel(), towardX, kLeaveEdgeBodies * body);
    const double y = std::max(canvasSize_.value().height - 14, 120.0) - kPerchStandLiftBodies * body;
    // With reduced motion the left side is false, so startJump is not called and the pet is placed
    // directly.
    if (!isReduceMotion() &&
        startJump(false, std::nullopt, [target = Point{x, y}]() -> std::optional<Point> { return target; })) {
        session.action = WandAction::leaping(WandSurface::floor());
        return;
    }
    setPetPos({x, y});
    session.surface = WandSurface::floor();
    session.action = WandAction::idleGaze();
}

double PlaygroundWorld::wandFloorLandingX(bool fromTree, double towardX, double edge) const {
    const double body = petSize();
    const Point pet = petPos_.value();
    if (fromTree) {
        const bool fromMid = activity_.value().kind == PlaygroundActivity::Kind::perchedMid;
        const Point spot = floorSpotBesideFurniture(fromMid, false, pet);
        if (std::abs(towardX - spot.x) <= kBesideTreeBodies * body) return spot.x;
    }
    // With a body of 100 and a downward limit of 4 bodies the reach is 260: a pet at 500 heading
    // for 900 lands at 760, one heading for 600 lands at 600. The edge margin is applied
    // afterwards.
    const double reach = kLeaveReachShare * services_.params.value("maxLeapDownDXBodies") * body;
    const double x = pet.x + std::clamp(towardX - pet.x, -reach, reach);
    return std::clamp(x, edge, std::max(edge, canvasSize_.value().width - edge));
}

}  // namespace nappaw
