// Down the host window over its elements, each hop a moderate drop and a diagonal step
// sideways, ending with a hop onto the target level inside the target band.
#include <algorithm>
#include <cmath>

#include "base/RandomSource.hpp"
#include "desktopplay/MacUiSteppingPlanner.hpp"

namespace nappaw {

namespace {

// Slack for rounding, so that a drop lying exactly on a limit isn't refused by the candidate
// filter or the check of the last hop.
constexpr double kDescentEpsilon = 1e-6;

// Repeats the test of landingCandidates, since surfaces arrive here unfiltered when the request
// has no exclusions.
bool descentFinite(const MacUiSurfaceRect& s) {
    return std::isfinite(s.left) && std::isfinite(s.top) && std::isfinite(s.right) && std::isfinite(s.bottom);
}

// One sideways step inside (lo, hi), toward the target band when outside it. Always draws.
double descentSideways(double lo, double hi, double x, MacUiBand target, double body, RandomSource& random) {
    // Drawn before the side is known, so the number of draws doesn't depend on which rule below
    // decides.
    const double r = random.nextUnit();
    const double right = std::max(lo, std::min(x + 0.85 * body, hi));
    const double left = std::max(lo, std::min(x - 0.85 * body, hi));
    if (x < target.lo) return right;
    if (x > target.hi) return left;
    const double dR = std::abs(right - x);
    const double dL = std::abs(left - x);
    // Inside the target band a side needs 0.6 bodies of room. With body 100, x 50 and limits
    // 0..200, right gains 85 and left only 50, so right wins. Two roomy sides are settled by the
    // draw, two cramped ones by the longer step.
    const double threshold = 0.6 * body;
    if (dR >= threshold && dL < threshold) return right;
    if (dL >= threshold && dR < threshold) return left;
    if (dR < threshold && dL < threshold) return dR >= dL ? right : left;
    return r >= 0.5 ? right : left;
}

}  // namespace

// Builds the descent one surface at a time without backtracking: a choice that leads nowhere isn't
// undone, and the plan is given up if the last hop then doesn't fit.
std::optional<std::vector<MacUiHopStep>> MacUiSteppingPlanner::planDescent(const MacUiDescentRequest& q,
                                                                           RandomSource& random) {
    const double body = q.body;
    if (q.surfaces.empty() || !std::isfinite(body) || !(body > 0)) return std::nullopt;
    if (!std::isfinite(q.hostMinX) || !std::isfinite(q.hostTopY) || !std::isfinite(q.hostMaxX) ||
        !std::isfinite(q.startX) || !std::isfinite(q.startFootY) || !std::isfinite(q.targetFootY) ||
        q.hostMaxX <= q.hostMinX) {
        return std::nullopt;
    }
    const double minDrop = kMinRiseBodies * body;
    // The target must lie more than one minimum drop below the start; with body 100 that is 42
    // points.
    if (q.targetFootY <= q.startFootY + minDrop) return std::nullopt;
    // std::max keeps its first argument when the second is not a number.
    const double dropLimit = std::max(minDrop, q.maxDropBodies * body);
    // Never less than half a body, however small the requested reach.
    const double reach = std::max(0.5 * body, q.reachBodies * body);

    std::vector<MacUiSurfaceRect> cut;
    std::span<const MacUiSurfaceRect> source = q.surfaces;
    // The view points either at the caller's list or at cut, which therefore has to live as long
    // as source.
    if (!q.exclusions.empty() || !q.moreExclusions.empty()) {
        cut = landingCandidates(q.surfaces, q.exclusions, q.moreExclusions, body);
        source = cut;
    }
    std::vector<MacUiSurfaceRect> picked;
    picked.reserve(source.size());
    // Taken by value because the clipping below changes left and right.
    for (MacUiSurfaceRect s : source) {
        if (isDesktopItem(s.kind) || !descentFinite(s)) continue;
        const double h = s.height();
        if (h < kMinSurfaceHeightPt || h > kMaxSurfaceHeightPt) continue;
        // Leaves room for a minimum drop both before and after the surface, so the final hop from
        // it is never too short.
        if (!(s.top > q.startFootY + minDrop - kDescentEpsilon && s.top <= q.targetFootY - minDrop + kDescentEpsilon)) {
            continue;
        }
        s.left = std::max(s.left, q.hostMinX);
        s.right = std::min(q.hostMaxX, s.right);
        // Clipping to the window can shrink a surface, so its width is checked again.
        if (s.width() < minimumWidthBodies(s.kind) * body) continue;
        picked.push_back(s);
    }
    if (picked.empty()) return std::nullopt;
    std::vector<MacUiSurfaceRect> candidates = mergeDuplicates(picked);
    if (candidates.empty()) return std::nullopt;
    // Highest first, so the front half favoured by chooseSurface holds the smaller drops.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const MacUiSurfaceRect& a, const MacUiSurfaceRect& b) { return a.top < b.top; });

    const MacUiBand band = hostBand(q.hostMinX, q.hostMaxX, kNearbyInsetBodies, body);
    MacUiBand target;
    // Each end falls back to the host band separately. A preferredLo of 900 without a usable
    // preferredHi, in a band ending at 800, gives the single point 900.
    target.lo = std::isfinite(q.preferredLo) ? q.preferredLo : band.lo;
    target.hi = std::isfinite(q.preferredHi) && q.preferredHi >= target.lo ? q.preferredHi
                                                                           : std::max(target.lo, band.hi);

    double x = q.startX;
    double footY = q.startFootY;
    auto remainingFits = [&](double remaining) {
        return remaining >= minDrop - kDescentEpsilon && remaining <= dropLimit + kDescentEpsilon;
    };
    std::vector<MacUiHopStep> steps;
    std::vector<MacUiSurfaceRect> pool;
    for (int i = 0; i < kMaxDescentSteps; ++i) {
        if (!steps.empty()) {
            const double remaining = q.targetFootY - footY;
            const bool bandInReach = std::max(target.lo, x - reach) <= std::min(x + reach, target.hi);
            // After only one step the closing drop may use just 85% of the limit: with a limit of
            // 220, a remaining 200 asks for another surface, while 187 or less ends the loop. From
            // the second step on the full limit counts.
            if (remainingFits(remaining) && bandInReach && (steps.size() >= 2 || remaining <= 0.85 * dropLimit)) {
                break;
            }
        }
        pool.clear();
        for (const MacUiSurfaceRect& s : candidates) {
            const double drop = s.top - footY;
            // Each step goes down by at least minDrop, so no surface can be chosen twice.
            if (!(drop >= minDrop && drop <= dropLimit)) continue;
            if (!withinReach(s, x, reach, band, body)) continue;
            pool.push_back(s);
        }
        // Running out of surfaces isn't a failure yet; the checks after the loop decide whether
        // the target can be reached from here.
        if (pool.empty()) break;
        const MacUiSurfaceRect chosen = chooseSurface(pool, target, x, random);
        const MacUiBand span = usableSpan(chosen, band, body);
        const double lo = std::max(span.lo, x - reach);
        const double hi = std::min(span.hi, x + reach);
        x = lo > hi ? std::max(chosen.left, std::min(x, chosen.right))
                    : descentSideways(lo, hi, x, target, body, random);
        steps.push_back(stepOn(chosen, x));
        footY = chosen.top;
    }
    if (steps.empty()) return std::nullopt;
    // The loop can also end through an empty pool or the step limit, so the last drop is verified
    // again.
    if (!remainingFits(q.targetFootY - footY)) return std::nullopt;
    const double lo = std::max(target.lo, x - reach);
    const double hi = std::min(x + reach, target.hi);
    if (lo > hi) return std::nullopt;
    // The closing step lands on the target level rather than on an element, so it carries no
    // surface, no sinking and no strip wave.
    steps.push_back({descentSideways(lo, hi, x, target, body, random), q.targetFootY, std::nullopt, 0, false});
    return steps;
}

}  // namespace nappaw
