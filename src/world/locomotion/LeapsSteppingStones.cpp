// How far a leap reaches, the stepping stones beyond that, and the leap onto the cat tree.
#include <cmath>

#include "motion/MacMotionParamsStore.hpp"
#include "props/MacPropEntryStand.hpp"
#include "props/MacPropStyle.hpp"
#include "world/WorldHub.hpp"
#include "world/locomotion/Leaps.hpp"

namespace nappaw {

namespace {
// Tree spots are preferred stones over windows and icons (bodies off the score).
constexpr double kTreeStoneBonusBodies = 1.5;
// A pet this close to the floor line stands on the floor (points).
constexpr double kFloorBandPt = 44;
// Tree levels count as "near" a point within this distance (points).
constexpr double kNearSpotPt = 44;
// The middle perch is a level of its own when it lies this far from the top (points).
constexpr double kDistinctLevelPt = 20;
constexpr double kUpThresholdPt = 4;
}  // namespace

PetLeapReach Leaps::leapReach() const {
    const auto& p = hub_.services().params;
    return PetLeapReach({.body = hub_.petSize(),
                         .maxRiseBodies = p.value("maxLeapRiseBodies"),
                         .maxUpDXBodies = p.value("maxLeapUpDXBodies"),
                         .maxDownDXBodies = p.value("maxLeapDownDXBodies")});
}

double Leaps::maxLeapDX(double fromY, double toY) const { return leapReach().maxLeapDX(fromY, toY); }

double Leaps::maxLeapUpDX() const { return leapReach().maxLeapUpDX(); }

std::optional<LeapTarget> Leaps::steppingStone(double fromX, double fromY, double toX, double toY) {
    // The tree's top and middle perch. Window tops and desktop icons join the candidates with
    // the window list and the desktop-icon play; until then there are none.
    std::vector<PetLeapReach::Candidate> candidates{{hub_.homeSpotPoint(), kTreeStoneBonusBodies}};
    const bool withMid = hub_.treeHasDistinctMidPerch();
    if (withMid) candidates.push_back({hub_.treeMidPerchPoint(), kTreeStoneBonusBodies});
    const auto chosen = leapReach().steppingStone({fromX, fromY}, {toX, toY}, candidates);
    if (!chosen) return std::nullopt;
    std::weak_ptr<const void> world = hub_.lifetime();
    if (*chosen == 0) {
        return LeapTarget([this, world]() -> std::optional<Point> {
            if (auto alive = world.lock()) return hub_.homeSpotPoint();
            return std::nullopt;
        });
    }
    return LeapTarget([this, world]() -> std::optional<Point> {
        auto alive = world.lock();
        if (!alive || !hub_.treeHasDistinctMidPerch()) return std::nullopt;
        return hub_.treeMidPerchPoint();
    });
}

std::optional<LeapTarget> Leaps::middleStoneForDrop(double fromX, double fromY, double toY) {
    if (hub_.furnitureKind() != MacFurnitureKind::catTree || !hub_.treeHasDistinctMidPerch()) return std::nullopt;
    if (!leapReach().middleStoneForDrop({fromX, fromY}, toY, hub_.treeMidPerchPoint())) return std::nullopt;
    std::weak_ptr<const void> world = hub_.lifetime();
    return LeapTarget([this, world]() -> std::optional<Point> {
        auto alive = world.lock();
        if (!alive || !hub_.treeHasDistinctMidPerch()) return std::nullopt;
        return hub_.treeMidPerchPoint();
    });
}

bool Leaps::canReachByLeaps(double fromX, double fromY, double toX, double toY) {
    const auto stoneFrom = [this](Point from, Point to) -> std::optional<Point> {
        const auto stone = steppingStone(from.x, from.y, to.x, to.y);
        return stone ? (*stone)() : std::nullopt;
    };
    return leapReach().canReachByLeaps({fromX, fromY}, {toX, toY}, stoneFrom);
}

std::optional<Point> Leaps::windowLandingPoint(std::uint32_t /*windowID*/) const {
    // The tracker keeps no window frames until the window list comes: no frame, no point.
    return std::nullopt;
}

bool Leaps::canLeapOntoTree(double x, double y, std::optional<double> reach) const {
    const bool onFloorBand = hub_.services().params.motionLibrary() == MotionLibraryVersion::v5 && hub_.canPlayCatalogClips() &&
                             std::abs(y - hub_.floorY()) <= kFloorBandPt;
    PetLeapReach::TreeSpots tree{.home = hub_.homeSpotPoint(), .distinctMid = std::nullopt};
    if (hub_.treeHasDistinctMidPerch()) tree.distinctMid = hub_.treeMidPerchPoint();
    return leapReach().canLeapOntoTree({.pet = {x, y},
                                        .reach = reach,
                                        .onFloorBand = onFloorBand,
                                        .clearTakeoff = [&](double toX) { return hasClearTreeTakeoff(toX, x, y); }},
                                       tree);
}

bool Leaps::hasClearTreeTakeoff(double toX, double fromX, double fromY) const {
    // A leap from a perch or a window needs no check.
    if (std::abs(fromY - hub_.floorY()) > kFloorBandPt) return true;
    // Only a tree style knows its trunk and a better stand in front of it; the placeholder
    // furniture has none, so any floor x will do.
    const auto tree = hub_.resolvedTreeFurniture();
    if (!tree) return true;
    return !macPropEntryStandX(*tree, fromX, toX, hub_.catTreeRect(), hub_.petSize(), hub_.canvasSize().value().width);
}

bool Leaps::isOnFloorNear(Point point, double tolerance, double referenceX) const {
    return std::abs(point.y - hub_.floorY()) <= tolerance &&
           std::abs(point.x - referenceX) <= hub_.services().params.value("maxLeapUpDXBodies") * hub_.petSize();
}

bool Leaps::isCatTreeLevelHop(Point from, Point to) const {
    if (hub_.furnitureKind() != MacFurnitureKind::catTree) return false;
    const auto& p = hub_.services().params;
    const double body = hub_.petSize();
    const double d = std::abs(to.y - from.y);
    if (d > p.value("maxLeapRiseBodies") * body) return false;
    const double limit = to.y < from.y - kUpThresholdPt ? p.value("jumpSmallMaxRiseBodies")
                                                        : p.value("jumpStepDownMaxDropBodies");
    if ((body < 1 ? d : d / body) > limit) return false;

    const Point mid = hub_.treeMidPerchPoint();
    const Point home = hub_.homeSpotPoint();
    const auto near = [](Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y) <= kNearSpotPt; };
    const auto floorNear = [&](Point q) { return isOnFloorNear(q, kNearSpotPt, home.x); };
    if (std::abs(mid.y - home.y) > kDistinctLevelPt) {
        if (floorNear(from) && near(to, mid)) return true;
        if (near(from, mid)) return floorNear(to) || near(to, home);
        if (near(from, home)) return near(to, mid);
        return false;
    }
    return floorNear(from) && near(to, home);
}

}  // namespace nappaw
