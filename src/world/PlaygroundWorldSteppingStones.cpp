// How far a leap reaches, the stepping stones beyond that, and the leap onto the cat tree.
#include <cmath>

#include "motion/MacMotionParamsStore.hpp"
#include "props/MacPropEntryStand.hpp"
#include "world/PlaygroundWorld.hpp"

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

PetLeapReach PlaygroundWorld::leapReach() const {
    const auto& p = services_.params;
    return PetLeapReach({.body = petSize(),
                         .maxRiseBodies = p.value("maxLeapRiseBodies"),
                         .maxUpDXBodies = p.value("maxLeapUpDXBodies"),
                         .maxDownDXBodies = p.value("maxLeapDownDXBodies")});
}

double PlaygroundWorld::maxLeapDX(double fromY, double toY) const { return leapReach().maxLeapDX(fromY, toY); }

double PlaygroundWorld::maxLeapUpDX() const { return leapReach().maxLeapUpDX(); }

std::optional<LeapTarget> PlaygroundWorld::steppingStone(double fromX, double fromY, double toX, double toY) {
    // The tree's top and middle perch. Window tops and desktop icons join the candidates with
    // the window list and the desktop-icon play; until then there are none.
    std::vector<PetLeapReach::Candidate> candidates{{homeSpotPoint(), kTreeStoneBonusBodies}};
    const bool withMid = treeHasDistinctMidPerch();
    if (withMid) candidates.push_back({treeMidPerchPoint(), kTreeStoneBonusBodies});
    const auto chosen = leapReach().steppingStone({fromX, fromY}, {toX, toY}, candidates);
    if (!chosen) return std::nullopt;
    std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
    if (*chosen == 0) {
        return LeapTarget([weak]() -> std::optional<Point> {
            if (auto self = weak.lock()) return self->homeSpotPoint();
            return std::nullopt;
        });
    }
    return LeapTarget([weak]() -> std::optional<Point> {
        auto self = weak.lock();
        if (!self || !self->treeHasDistinctMidPerch()) return std::nullopt;
        return self->treeMidPerchPoint();
    });
}

std::optional<LeapTarget> PlaygroundWorld::middleStoneForDrop(double fromX, double fromY, double toY) {
    if (furnitureKind() != MacFurnitureKind::catTree || !treeHasDistinctMidPerch()) return std::nullopt;
    if (!leapReach().middleStoneForDrop({fromX, fromY}, toY, treeMidPerchPoint())) return std::nullopt;
    std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
    return LeapTarget([weak]() -> std::optional<Point> {
        auto self = weak.lock();
        if (!self || !self->treeHasDistinctMidPerch()) return std::nullopt;
        return self->treeMidPerchPoint();
    });
}

bool PlaygroundWorld::canReachByLeaps(double fromX, double fromY, double toX, double toY) {
    const auto stoneFrom = [this](Point from, Point to) -> std::optional<Point> {
        const auto stone = steppingStone(from.x, from.y, to.x, to.y);
        return stone ? (*stone)() : std::nullopt;
    };
    return leapReach().canReachByLeaps({fromX, fromY}, {toX, toY}, stoneFrom);
}

std::optional<Point> PlaygroundWorld::windowLandingPoint(std::uint32_t /*windowID*/) const {
    // The tracker keeps no window frames until the window list comes: no frame, no point.
    return std::nullopt;
}

bool PlaygroundWorld::canLeapOntoTree(double x, double y, std::optional<double> reach) const {
    const bool onFloorBand = services_.params.motionLibrary() == MotionLibraryVersion::v5 && canPlayCatalogClips() &&
                             std::abs(y - floorY()) <= kFloorBandPt;
    PetLeapReach::TreeSpots tree{.home = homeSpotPoint(), .distinctMid = std::nullopt};
    if (treeHasDistinctMidPerch()) tree.distinctMid = treeMidPerchPoint();
    return leapReach().canLeapOntoTree({.pet = {x, y},
                                        .reach = reach,
                                        .onFloorBand = onFloorBand,
                                        .clearTakeoff = [&](double toX) { return hasClearTreeTakeoff(toX, x, y); }},
                                       tree);
}

bool PlaygroundWorld::hasClearTreeTakeoff(double toX, double fromX, double fromY) const {
    // A leap from a perch or a window needs no check.
    if (std::abs(fromY - floorY()) > kFloorBandPt) return true;
    // Only a tree style knows its trunk and a better stand in front of it; the placeholder
    // furniture has none, so any floor x will do.
    const auto tree = resolvedTreeFurniture();
    if (!tree) return true;
    return !macPropEntryStandX(*tree, fromX, toX, catTreeRect(), petSize(), canvasSize_.value().width);
}

bool PlaygroundWorld::isOnFloorNear(Point point, double tolerance, double referenceX) const {
    return std::abs(point.y - floorY()) <= tolerance &&
           std::abs(point.x - referenceX) <= services_.params.value("maxLeapUpDXBodies") * petSize();
}

bool PlaygroundWorld::isCatTreeLevelHop(Point from, Point to) const {
    if (furnitureKind() != MacFurnitureKind::catTree) return false;
    const auto& p = services_.params;
    const double body = petSize();
    const double d = std::abs(to.y - from.y);
    if (d > p.value("maxLeapRiseBodies") * body) return false;
    const double limit = to.y < from.y - kUpThresholdPt ? p.value("jumpSmallMaxRiseBodies")
                                                        : p.value("jumpStepDownMaxDropBodies");
    if ((body < 1 ? d : d / body) > limit) return false;

    const Point mid = treeMidPerchPoint();
    const Point home = homeSpotPoint();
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
