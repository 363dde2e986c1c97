// The upward staircase: from the pet's foot, hop after hop onto higher elements of the
// host window, optionally ending on the window's top edge.
#include <algorithm>
#include <cmath>

#include "base/RandomSource.hpp"
#include "desktopplay/MacUiSteppingPlanner.hpp"

namespace nappaw {

namespace {

// One non-finite edge disqualifies the whole rectangle. NaN compares false with everything, so the
// later top test would not reject it.
bool staircaseFinite(const MacUiSurfaceRect& s) {
    return std::isfinite(s.left) && std::isfinite(s.top) && std::isfinite(s.right) && std::isfinite(s.bottom);
}

}  // namespace

// Filters and merges the surfaces into candidates, then climbs greedily: each landing's x and top
// become the start of the next search. Since y grows downward, going up means a smaller footY.
// Without includeWindowTop a short staircase is a valid answer; with it, a climb that ends too far
// below the top yields nothing.
std::optional<std::vector<MacUiHopStep>> MacUiSteppingPlanner::planSteps(const MacUiStaircaseRequest& q,
                                                                         RandomSource& random) {
    const double body = q.body;
    if (q.surfaces.empty() || !std::isfinite(body) || !(body > 0)) return std::nullopt;
    if (!std::isfinite(q.hostMinX) || !std::isfinite(q.hostTopY) || !std::isfinite(q.hostMaxX) ||
        !std::isfinite(q.startX) || !std::isfinite(q.startFootY) || q.hostMaxX <= q.hostMinX) {
        return std::nullopt;
    }
    const double minRise = kMinRiseBodies * body;
    const double maxRise = kMaxRiseBodies * body;
    const double fallbackRise = kFallbackRiseBodies * body;
    const double reach = kReachBodies * body;
    // With the window top as goal, surfaces close under it are left out: for a body of 100, a top
    // must lie at least 30 below hostTopY. Otherwise tops up to 2 points above the edge still
    // count.
    const double margin = q.includeWindowTop ? 0.3 * body : -2.0;

    // Declared outside the if because source may be a view into it and is read by the loop below.
    std::vector<MacUiSurfaceRect> cut;
    std::span<const MacUiSurfaceRect> source = q.surfaces;
    if (!q.exclusions.empty() || !q.moreExclusions.empty()) {
        cut = landingCandidates(q.surfaces, q.exclusions, q.moreExclusions, body);
        source = cut;
    }

    std::vector<MacUiSurfaceRect> picked;
    picked.reserve(source.size());
    for (MacUiSurfaceRect s : source) {
        if (!staircaseFinite(s)) continue;
        const double h = s.height();
        if (h < kMinSurfaceHeightPt || h > kMaxSurfaceHeightPt) continue;
        if (s.top < q.hostTopY + margin) continue;
        if (isDesktopItem(s.kind)) {
            // Desktop items are not clipped, so those more than one reach beside the host are
            // dropped here instead.
            if (q.includeWindowTop && (s.right < q.hostMinX - reach || s.left > q.hostMaxX + reach)) continue;
        } else {
            // s is a copy, so the request stays untouched. A surface wholly outside ends up with
            // its edges crossed: 600 to 700 in a host ending at 500 becomes 600 to 500, width()
            // gives 0 and the width test drops it.
            s.left = std::max(s.left, q.hostMinX);
            s.right = std::min(q.hostMaxX, s.right);
        }
        if (s.width() < minimumWidthBodies(s.kind) * body) continue;
        picked.push_back(s);
    }
    if (picked.empty()) return std::nullopt;
    std::vector<MacUiSurfaceRect> candidates = mergeDuplicates(picked);
    if (candidates.empty()) return std::nullopt;
    // Lowest surface first; equal tops keep the order the merge gave them.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const MacUiSurfaceRect& a, const MacUiSurfaceRect& b) { return a.top > b.top; });

    const MacUiBand band = hostBand(q.hostMinX, q.hostMaxX, kStaircaseInsetBodies, body);
    const bool anyDesktopItem = std::any_of(candidates.begin(), candidates.end(),
                                            [](const MacUiSurfaceRect& s) { return isDesktopItem(s.kind); });
    double x = q.startX;
    double footY = q.startFootY;
    // With a desktop item among the candidates the real start is kept, since the first hop may
    // then begin and land outside the band.
    if (!anyDesktopItem) x = std::max(band.lo, std::min(x, band.hi));

    std::optional<MacUiBand> preferred;
    if (std::isfinite(q.preferredLo) && std::isfinite(q.preferredHi) && q.preferredHi >= q.preferredLo) {
        preferred = MacUiBand{q.preferredLo, q.preferredHi};
    }
    const MacUiBand effective = preferred.value_or(band);

    std::vector<MacUiHopStep> steps;
    for (int i = 0; i < kMaxStaircaseSteps; ++i) {
        const bool first = steps.empty();
        // The top is within one rise, so the closing hop below takes over. Not tested before the
        // first hop, so at least one surface is always used.
        if (q.includeWindowTop && !first && footY - q.hostTopY <= maxRise) break;
        std::vector<MacUiSurfaceRect> pool =
            reachableSurfaces(candidates, !first, x, footY, minRise, maxRise, reach, band, body);
        // Only the first hop gets further tries, with the larger rise limit and the flag first on,
        // then off. For later hops an empty pool ends the climb.
        if (first && pool.empty()) {
            pool = reachableSurfaces(candidates, true, x, footY, minRise, fallbackRise, reach, band, body);
            if (pool.empty()) {
                pool = reachableSurfaces(candidates, false, x, footY, minRise, fallbackRise, reach, band, body);
            }
        }
        if (pool.empty()) break;
        // A desktop item is a useful first step only if the climb can go on from it: straight to
        // the window top, or to another candidate reachable from the middle of its usable span.
        if (first && q.includeWindowTop &&
            std::any_of(pool.begin(), pool.end(), [](const MacUiSurfaceRect& s) { return isDesktopItem(s.kind); })) {
            std::vector<MacUiSurfaceRect> kept;
            for (const MacUiSurfaceRect& s : pool) {
                if (!isDesktopItem(s.kind)) {
                    kept.push_back(s);
                    continue;
                }
                const MacUiBand span = usableSpan(s, band, body);
                // The same limit as the final gap test, so an item kept for this reason is not
                // refused there for its height.
                const bool nearTop = s.top - q.hostTopY <= 20 + reach;
                const bool meetsBand =
                    std::max(effective.lo, span.lo - reach) <= std::min(span.hi + reach, effective.hi);
                if ((nearTop && meetsBand) ||
                    !reachableSurfaces(candidates, true, (span.lo + span.hi) / 2, s.top, minRise, maxRise, reach,
                                       band, body)
                         .empty()) {
                    kept.push_back(s);
                }
            }
            // If no surface passes, the unfiltered pool stays and the climb still starts.
            if (!kept.empty()) pool = std::move(kept);
        }
        const MacUiSurfaceRect chosen = chooseSurface(pool, preferred, x, random);
        x = landingX(chosen, !first, preferred, x, reach, band, body, random);
        steps.push_back(stepOn(chosen, x));
        footY = chosen.top;
        // These returns skip the closing hop, so even a plan with includeWindowTop may end on an
        // element. A chance of 1 or more stops without drawing a number.
        if (!isDesktopItem(chosen.kind) && q.stopChance > 0) {
            if (q.stopChance >= 1) return steps;
            if (random.nextUnit() < q.stopChance) return steps;
        }
    }
    if (steps.empty()) return std::nullopt;
    if (!q.includeWindowTop) return steps;

    double gap = footY - q.hostTopY;
    if (gap > reach) {
        // Only after the step limit can a higher surface still be in reach: one more hop.
        const std::vector<MacUiSurfaceRect> pool =
            reachableSurfaces(candidates, true, x, footY, minRise, maxRise, reach, band, body);
        if (!pool.empty()) {
            const MacUiSurfaceRect* highest = &pool.front();
            for (const MacUiSurfaceRect& s : pool) {
                // The smallest top is the highest surface; no random choice here, as this hop has
                // to close the gap.
                if (s.top < highest->top) highest = &s;
            }
            const MacUiSurfaceRect bridge = *highest;
            x = landingX(bridge, true, preferred, x, reach, band, body, random);
            steps.push_back(stepOn(bridge, x));
            footY = bridge.top;
            gap = footY - q.hostTopY;
        }
    }
    // With a reach of 100, a gap of 115 is accepted and one of 121 discards the whole plan.
    if (gap > 20 + reach) return std::nullopt;
    // The closing hop moves x as little as possible into the part of the effective range within
    // reach. From x 50 with reach 100 and a range of 120 to 400, lo is 120 and hi 150, so it lands
    // at 120; a range starting at 200 gives no plan.
    const double lo = std::max(effective.lo, x - reach);
    const double hi = std::min(x + reach, effective.hi);
    if (lo > hi) return std::nullopt;
    steps.push_back({std::max(lo, std::min(x, hi)), q.hostTopY, std::nullopt, 0, false});
    return steps;
}

}  // namespace nappaw
