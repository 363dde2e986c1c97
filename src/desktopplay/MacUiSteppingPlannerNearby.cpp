// A short spontaneous hop to an element near the pet: up within leap range, else along to
// one at about the same level, else down; an upward hop may go on for a few more steps.
#include <algorithm>
#include <cmath>

#include "base/RandomSource.hpp"
#include "desktopplay/MacUiSteppingPlanner.hpp"

namespace nappaw {

// Fills one pool from the first direction that offers anything and draws the first hop from it.
// Only a hop from the upward pool can be extended; level and downward hops are always a single
// step.
std::optional<std::vector<MacUiHopStep>> MacUiSteppingPlanner::planNearbyHop(const MacUiNearbyHopRequest& q,
                                                                             RandomSource& random) {
    const double body = q.body;
    if (q.surfaces.empty() || !std::isfinite(body) || !(body > 0)) return std::nullopt;
    if (!std::isfinite(q.hostMinX) || !std::isfinite(q.hostTopY) || !std::isfinite(q.hostMaxX) ||
        !std::isfinite(q.x) || !std::isfinite(q.footY) || q.hostMaxX <= q.hostMinX) {
        return std::nullopt;
    }
    const double minRise = kMinRiseBodies * body;
    const double upRiseLimit = q.maxRiseBodies * body;
    const double upReach = q.upReachBodies * body;
    const double downReach = q.downReachBodies * body;
    const double dropLimit = q.downMaxDropBodies * body;

    // Called even without exclusions, because it also removes non-finite surfaces and those of
    // unsuitable height.
    const std::vector<MacUiSurfaceRect> cut = landingCandidates(q.surfaces, q.exclusions, q.moreExclusions, body);
    std::vector<MacUiSurfaceRect> picked;
    picked.reserve(cut.size());
    for (MacUiSurfaceRect s : cut) {
        if (isDesktopItem(s.kind)) continue;
        // Tolerates tops up to 2 points above the window's top edge.
        if (s.top < q.hostTopY - 2) continue;
        s.left = std::max(s.left, q.hostMinX);
        s.right = std::min(q.hostMaxX, s.right);
        if (s.width() < minimumWidthBodies(s.kind) * body) continue;
        picked.push_back(s);
    }
    if (picked.empty()) return std::nullopt;
    std::vector<MacUiSurfaceRect> candidates = mergeDuplicates(picked);
    if (candidates.empty()) return std::nullopt;
    // Lowest first, so that for upward hops the front half favoured by chooseSurface holds the
    // smaller rises.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const MacUiSurfaceRect& a, const MacUiSurfaceRect& b) { return a.top > b.top; });

    const MacUiBand band = hostBand(q.hostMinX, q.hostMaxX, kNearbyInsetBodies, body);
    double x = q.x;
    double footY = q.footY;

    bool upward = true;
    // Follows the direction chosen below, so the first landing is clamped with the same reach that
    // admitted its surface.
    double reach = upReach;
    std::vector<MacUiSurfaceRect> pool =
        reachableSurfaces(candidates, true, x, footY, minRise, upRiseLimit, upReach, band, body);
    if (pool.empty()) {
        upward = false;
        reach = downReach;
        for (const MacUiSurfaceRect& s : candidates) {
            // Level means less than a minimum rise up or down, under 42 points with body 100.
            if (!(std::abs(s.top - footY) < minRise)) continue;
            const MacUiBand span = usableSpan(s, band, body);
            const double lo = std::max(span.lo, x - downReach);
            const double hi = std::min(span.hi, x + downReach);
            if (lo > hi) continue;
            // Skips a surface on which the pet could hardly move: with body 100, x 300 and a span
            // of 280..330, the farthest landing is 30 points away, short of the required 45.
            if (std::max(std::abs(lo - x), std::abs(hi - x)) < 0.45 * body) continue;
            pool.push_back(s);
        }
        std::stable_sort(pool.begin(), pool.end(), [footY](const MacUiSurfaceRect& a, const MacUiSurfaceRect& b) {
            return std::abs(a.top - footY) < std::abs(b.top - footY);
        });
        // Only the three closest in height stay; the stable sort keeps the earlier order among
        // equals.
        if (pool.size() > 3) pool.resize(3);
    }
    if (pool.empty()) {
        std::vector<MacUiSurfaceRect> shallow;
        std::vector<MacUiSurfaceRect> deep;
        // Drops no larger than the upward limit are preferred. With body 100 and the default
        // limits, 42 to 180 points is shallow, and deeper drops up to 220 count only when no
        // shallow one exists.
        const double shallowLimit = std::min(upRiseLimit, dropLimit);
        for (const MacUiSurfaceRect& s : candidates) {
            const double drop = s.top - footY;
            if (!(drop >= minRise && drop <= dropLimit)) continue;
            if (!withinReach(s, x, downReach, band, body)) continue;
            (drop <= shallowLimit ? shallow : deep).push_back(s);
        }
        pool = shallow.empty() ? std::move(deep) : std::move(shallow);
    }
    if (pool.empty()) return std::nullopt;

    std::vector<MacUiHopStep> steps;
    MacUiSurfaceRect chosen = chooseSurface(pool, std::nullopt, x, random);
    x = landingX(chosen, true, std::nullopt, x, reach, band, body, random);
    steps.push_back(stepOn(chosen, x));
    footY = chosen.top;
    // A certain stop returns before any further draw.
    if (!upward || q.stopChance >= 1) return steps;

    // A negative chance, or one that is not a number, becomes 0, which no draw can fall below.
    const double p = q.stopChance > 0 ? q.stopChance : 0;
    if (p > random.nextUnit()) return steps;
    for (int i = 0; i < 3; ++i) {
        // Further steps start from the new x and footY and use the fixed limit of 1.6 bodies, not
        // the request's maxRiseBodies. An empty pool simply ends the plan with the steps made so
        // far.
        pool = reachableSurfaces(candidates, true, x, footY, minRise, kMaxRiseBodies * body, upReach, band, body);
        if (pool.empty()) return steps;
        chosen = chooseSurface(pool, std::nullopt, x, random);
        x = landingX(chosen, true, std::nullopt, x, upReach, band, body, random);
        steps.push_back(stepOn(chosen, x));
        footY = chosen.top;
        if (p > random.nextUnit()) return steps;
    }
    return steps;
}

}  // namespace nappaw
