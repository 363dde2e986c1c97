// The wand chase's perches and leaps: which perch a high wand sends the pet to, whether one
// leap gets it there, the leap itself, and the way back down to the floor.
#include "world/wand/WandChase.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "motion/MacMotionParamsStore.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/WorldHub.hpp"
#include "world/locomotion/Leaps.hpp"
#include "world/props/Props.hpp"

namespace nappaw {

using SurfaceKind = PlaygroundWandSurface::Kind;

namespace {
// Canvas y grows downward, so a standing pet's position is its surface line minus this share of a
// body. With a body of 100 and a window top at y 300, the pet stands at y 256. Tree spots are
// stored as pet positions, so their line is found by adding the same amount back.
constexpr double kPerchStandLiftBodies = 0.44;
constexpr double kPerchStandEdgeBodies = 0.46;
// From a tree level the pet lands beside its tree when the wand is this close to that spot.
constexpr double kBesideTreeBodies = 2.2;
// A leap down reaches this share of the longest downward leap sideways.
constexpr double kLeaveReachShare = 0.65;
constexpr double kLeaveEdgeBodies = 0.48;
}  // namespace

bool WandChase::wandSkinHasCatTree() const { return hub_.furnitureKind() == MacFurnitureKind::catTree; }

// The rise is positive only when the home spot is higher than the start. A home spot level with or
// below it passes the first test, and only the sideways limit decides.
bool WandChase::canLeapToHomeSpot(double limit, Point from) const {
    const Point home = hub_.homeSpotPoint();
    if (from.y - home.y > hub_.services().params.value("maxLeapRiseBodies") * hub_.petSize()) return false;
    return std::abs(home.x - from.x) <= limit;
}

// Scores each tree level and window top against the wand and keeps the lowest score, together with
// the x to take off from. The result is empty when no candidate passes both gates, and nothing is
// moved here.
std::optional<WandPerchChoice> WandChase::chooseWandPerch(const std::vector<WindowPerchAnchor>& anchors) {
    const double body = hub_.petSize();
    const Size canvas = hub_.canvasSize().value();
    // Reach is measured from the floor stand, not from the pet's present height. On a canvas 900
    // high with a body of 100 this gives 886 - 44 = 842.
    const double floorStandY = std::max(canvas.height - 14, 120.0) - kPerchStandLiftBodies * body;
    const Point wand = hub_.wandWindowPoint().value();
    const Point pet = hub_.petPos().value();
    std::optional<WandPerchChoice> best;
    double bestScore = 0;
    const auto consider = [&](const Surface& surface, double line, double dx, double takeoffX, Point stand) {
        // Positive when the wand hangs above the surface line, negative when it is below.
        const double h = line - wand.y;
        if (!wandPerchQualifies(h, dx, body)) return;
        if (!hub_.leapsFamily().canReachByLeaps(takeoffX, floorStandY, stand.x, stand.y)) return;
        const double score = wandPerchScore(h, dx, takeoffX, pet.x, body);
        // On equal scores the earlier candidate stays.
        if (!best || score < bestScore) {
            best = WandPerchChoice{surface, takeoffX};
            bestScore = score;
        }
    };

    // The tree levels go before the windows, and order breaks ties: top before middle, middle
    // before any window, then the windows in the order given.
    if (wandSkinHasCatTree()) {
        const bool fromMid = hub_.activity().value().kind == PlaygroundActivity::Kind::perchedMid;
        const Point spot = hub_.propsFamily().floorSpotBesideFurniture(fromMid, false, pet);
        const double x0 = hub_.leapsFamily().treeTakeoffX(spot.x, spot.y);
        const Point home = hub_.homeSpotPoint();
        consider(Surface::treeTop(), home.y + kPerchStandLiftBodies * body, std::abs(wand.x - home.x), x0, home);
        if (hub_.treeHasDistinctMidPerch()) {
            const Point mid = hub_.treeMidPerchPoint();
            consider(Surface::treeMid(), mid.y + kPerchStandLiftBodies * body, std::abs(wand.x - mid.x), x0, mid);
        }
    }
    // Keeps the stand point this far from both canvas sides.
    const double lo = kPerchStandEdgeBodies * body;
    const double maxUpDX = hub_.services().params.value("maxLeapUpDXBodies") * body;
    for (const auto& anchor : anchors) {
        const Surface surface = Surface::window(anchor);
        const WandSurfaceFrame g = wandSurfaceFrame(surface);
        const Rect r = anchor.windowRect;
        // The inner max keeps the upper bound from dropping below the lower one on a very narrow
        // canvas, where std::clamp would be undefined.
        const double standX = std::clamp(r.minX() + anchor.anchorOffsetX, lo, std::max(lo, canvas.width - lo));
        const double standY = r.minY() - kPerchStandLiftBodies * body;
        // Within one upward leap's sideways limit the pet takes off from where it is; otherwise
        // from the anchor's stand point.
        const double takeoffX = std::abs(standX - pet.x) <= maxUpDX ? pet.x : anchorStandPoint(anchor, body).x;
        // Zero while the wand is over the surface's span, otherwise the distance to its nearer
        // end. For a span of 200 to 500 and a wand at 560, it is 60.
        const double dx = std::abs(wand.x - std::clamp(wand.x, g.minX, g.maxX));
        consider(surface, g.lineY, dx, takeoffX, {standX, standY});
    }
    return best;
}

// Tests a single leap from the given point, while the perch choice also asks about reach by
// several leaps. The floor always passes, and a window with no landing point fails.
bool WandChase::canLeapToWandSurface(const Surface& surface, double fromX, double fromY) const {
    const auto& params = hub_.services().params;
    const double body = hub_.petSize();
    const double maxRise = params.value("maxLeapRiseBodies") * body;
    const double maxUpDX = params.value("maxLeapUpDXBodies") * body;
    const auto oneLeap = [&](Point target) {
        if (fromY - target.y > maxRise) return false;
        return std::abs(target.x - fromX) <= maxUpDX;
    };
    switch (surface.kind) {
        case SurfaceKind::floor: return true;
        case SurfaceKind::treeTop: return canLeapToHomeSpot(maxUpDX, {fromX, fromY});
        case SurfaceKind::treeMid: return oneLeap(hub_.treeMidPerchPoint());
        case SurfaceKind::window: {
            const auto target = wandWindowLandingPoint(surface.anchor);
            return target && oneLeap(*target);
        }
    }
    return false;
}

// Returns whether the leap was taken up and leaves the session alone, so the caller must record
// the new action itself. The jump targets are callbacks that may run later; each locks the world's
// lifetime before using this object and gives no target once the world is gone.
bool WandChase::startWandLeap(const Surface& surface) {
    std::weak_ptr<const void> world = hub_.lifetime();
    switch (surface.kind) {
        case SurfaceKind::floor: {
            const Point target{hub_.petPos().value().x, hub_.floorY()};
            return hub_.leapsFamily().startLeapTo(target);
        }
        case SurfaceKind::treeTop:
            return hub_.leapsFamily().startJump(false, std::nullopt, [this, world]() -> std::optional<Point> {
                if (auto alive = world.lock()) return hub_.homeSpotPoint();
                return std::nullopt;
            });
        case SurfaceKind::treeMid:
            return hub_.leapsFamily().startJump(false, std::nullopt, [this, world]() -> std::optional<Point> {
                if (auto alive = world.lock()) return hub_.treeMidPerchPoint();
                return std::nullopt;
            });
        case SurfaceKind::window: {
            // The window may move or close while the pet flies: its top is read on every frame.
            const WindowPerchAnchor anchor = surface.anchor;
            return hub_.leapsFamily().startJump(false, std::nullopt, [this, world, anchor]() -> std::optional<Point> {
                if (auto alive = world.lock()) return wandWindowLandingPoint(anchor);
                return std::nullopt;
            });
        }
    }
    return false;
}

// Sends the pet down to the floor near towardX, by a leap if possible and otherwise by placing it
// there at once.
void WandChase::leaveWandSurface(Session& session, double towardX) {
    if (hub_.locomotion().groundWalk) {
        // The position takes over the spot where the pet is drawn before the walk is dropped, so
        // the leap starts from where it is seen.
        hub_.setPetPos(hub_.visibleFootPoint());
        hub_.abortLocomotion(false);
    }
    if (hub_.clipStage().activePlan()) hub_.stopPlannedClips();
    hub_.clearPetGaze();
    hub_.setActiveWindowPerch(std::nullopt);
    const double body = hub_.petSize();
    // The session still names the old surface here, which decides whether landing beside the tree
    // is considered.
    const double x = wandFloorLandingX(session.surface.isTreeLevel(), towardX, kLeaveEdgeBodies * body);
    const double y = std::max(hub_.canvasSize().value().height - 14, 120.0) - kPerchStandLiftBodies * body;
    if (!hub_.isReduceMotion() &&
        hub_.leapsFamily().startJump(false, std::nullopt, [target = Point{x, y}]() -> std::optional<Point> { return target; })) {
        // Only the action changes while the pet is in the air; the session keeps its old surface.
        session.action = Action::leaping(Surface::floor());
        return;
    }
    // With reduced motion, or when the leap is refused, the pet is on the floor immediately, so
    // surface and action change together.
    hub_.setPetPos({x, y});
    session.surface = Surface::floor();
    session.action = Action::idleGaze();
}

double WandChase::wandFloorLandingX(bool fromTree, double towardX, double edge) const {
    const double body = hub_.petSize();
    const Point pet = hub_.petPos().value();
    if (fromTree) {
        const bool fromMid = hub_.activity().value().kind == PlaygroundActivity::Kind::perchedMid;
        const Point spot = hub_.propsFamily().floorSpotBesideFurniture(fromMid, false, pet);
        if (std::abs(towardX - spot.x) <= kBesideTreeBodies * body) return spot.x;
    }
    const double reach = kLeaveReachShare * hub_.services().params.value("maxLeapDownDXBodies") * body;
    // Moves toward the target by no more than the reach. If the reach is 260, a pet at 500 with a
    // target at 900 lands at 760, and one with a target at 600 lands at 600.
    const double x = pet.x + std::clamp(towardX - pet.x, -reach, reach);
    return std::clamp(x, edge, std::max(edge, hub_.canvasSize().value().width - edge));
}

}  // namespace nappaw
