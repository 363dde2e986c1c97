/*
 * Answers geometric questions about leaps, using distances measured in body lengths and turned
 * into points through the limits. A search for stones supplies intermediate points, and the reach
 * test climbs over them until the target is within one rise. Since y grows downward, a rise is the
 * start's y minus the target's y. Nothing is changed by a query, so calls can come in any order.
 */
#include "world/PetLeapReach.hpp"

#include <algorithm>
#include <cmath>

namespace nappaw {

namespace {
// A stone must lift the pet at least this far (bodies), and stay this far below the target.
constexpr double kMinStoneRiseBodies = 0.5;
constexpr double kStoneBelowTargetBodies = 0.3;
// The middle perch serves a drop when it lies this far from both ends (bodies).
constexpr double kMidStoneGapBodies = 0.45;
// On the floor band the pet must stand between these distances (bodies) beside a tree spot.
constexpr double kFloorTakeoffMinBodies = 0.72;
constexpr double kFloorTakeoffMaxBodies = 1.22;
// The walk-along reach of the tree leap: never more than this many bodies.
constexpr double kMaxUpDXCapBodies = 1.5;
}  // namespace

double PetLeapReach::maxLeapDX(double fromY, double toY) const {
    // With the default limits, a target 5 points higher gets the rising reach of 187.2 points; one
    // 4 points higher still counts as level and gets 228.8.
    const double bodies = toY < fromY - kUpThresholdPt ? limits_.maxUpDXBodies : limits_.maxDownDXBodies;
    return bodies * limits_.body;
}

double PetLeapReach::maxLeapUpDX() const {
    return std::min(kMaxUpDXCapBodies * limits_.body, limits_.maxUpDXBodies * limits_.body);
}

std::optional<std::size_t> PetLeapReach::steppingStone(Point from, Point to,
                                                       std::span<const Candidate> candidates) const {
    const double b = limits_.body;
    std::optional<std::size_t> best;
    double bestScore = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const Point p = candidates[i].point;
        const double rise = from.y - p.y;
        // The last condition lets a stone lead away from the target by no more than one body
        // length.
        const bool qualifies = rise >= kMinStoneRiseBodies * b && rise <= maxRise() &&
                               p.y > to.y + kStoneBelowTargetBodies * b &&
                               std::abs(p.x - from.x) <= limits_.maxUpDXBodies * b &&
                               std::abs(to.x - p.x) <= b + std::abs(to.x - from.x);
        if (!qualifies) continue;
        // Lower is better. Height left to climb counts in full, sideways distance by a quarter:
        // 100 points aside and 120 below the target scores 145, and a bonus of half a body of 104
        // lowers that to 93.
        const double score = 0.25 * std::abs(to.x - p.x) + (p.y - to.y) - candidates[i].bonusBodies * b;
        if (!best || score < bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return best;
}

std::optional<Point> PetLeapReach::middleStoneForDrop(Point from, double toY, std::optional<Point> distinctMid) const {
    if (!distinctMid) return std::nullopt;
    const double b = limits_.body;
    const Point m = *distinctMid;
    if (m.y - from.y >= kMidStoneGapBodies * b && toY - m.y >= kMidStoneGapBodies * b &&
        std::abs(m.x - from.x) <= limits_.maxDownDXBodies * b) {
        return m;
    }
    return std::nullopt;
}

bool PetLeapReach::canReachByLeaps(Point from, Point to, const StoneSearch& stone) const {
    int leapsLeft = kMaxLeaps;
    Point c = from;
    bool usedStone = false;
    // Only height calls for stones here; the sideways distance is judged once the climb is done.
    while (c.y - to.y > maxRise()) {
        const auto next = stone ? stone(c, to) : std::nullopt;
        if (!next) return false;
        c = *next;
        usedStone = true;
        // Four stones leave one leap for the target. A fifth stone fails the path, which also ends
        // the loop if the search keeps returning the same point.
        if (--leapsLeft == 0) return false;
    }
    if (std::abs(to.x - c.x) <= maxLeapDX(c.y, to.y)) return true;
    // Without stones the distance is walked first.
    return !usedStone;
}

bool PetLeapReach::canLeapOntoTree(const TreeLeapAsk& ask, const TreeSpots& tree) const {
    const double b = limits_.body;
    const double reach = ask.reach.value_or(limits_.maxUpDXBodies * b);
    const double x = ask.pet.x;
    const double y = ask.pet.y;
    const auto horizontalOK = [&](double px) {
        const double d = std::abs(px - x);
        if (ask.onFloorBand) {
            // The unit is at least one point, so a tiny body can't shrink the band to nothing. A
            // body of 104 gives 74.88 to 126.88 points, cut further by a shorter reach.
            const double unit = std::max(b, 1.0);
            return d >= kFloorTakeoffMinBodies * unit && d <= std::min(kFloorTakeoffMaxBodies * unit, reach);
        }
        return d <= reach;
    };
    const auto clear = [&](double toX) { return !ask.clearTakeoff || ask.clearTakeoff(toX); };

    const Point home = tree.home;
    if (y - home.y <= maxRise() && horizontalOK(home.x) && clear(home.x)) return true;

    if (!tree.distinctMid) return false;
    const Point m = *tree.distinctMid;
    if (!(m.y < y - kMinStoneRiseBodies * b) || y - m.y > maxRise() || !horizontalOK(m.x)) return false;
    // The second leap starts from the perch, so neither the floor band nor the caller's reach
    // applies to it.
    if (m.y - home.y > maxRise() || std::abs(m.x - home.x) > limits_.maxUpDXBodies * b) return false;
    return clear(m.x);
}

}  // namespace nappaw
