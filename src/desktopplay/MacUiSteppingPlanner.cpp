// The rules the three plans share: cutting around exclusions, merging duplicate scans of
// one element, usable spans, the reach test, the weighted choice and the landing x.
#include "desktopplay/MacUiSteppingPlanner.hpp"

#include <algorithm>
#include <cmath>

#include "base/RandomSource.hpp"

namespace nappaw {

namespace {

// A coordinate that is infinite or not a number would slip through some of the comparisons below,
// so such surfaces are dropped before any arithmetic on them.
bool planRulesFinite(const MacUiSurfaceRect& s) {
    return std::isfinite(s.left) && std::isfinite(s.top) && std::isfinite(s.right) && std::isfinite(s.bottom);
}

// Accepts an exclusion only with finite edges and a positive area. planRulesCut passes over a
// rejected one, so a degenerate rectangle never splits a surface.
bool planRulesUsableExclusion(const MacUiExclusionRect& e) {
    return std::isfinite(e.left) && std::isfinite(e.top) && std::isfinite(e.right) && std::isfinite(e.bottom) &&
           e.left < e.right && e.top < e.bottom;
}

// A horizontal range of one surface that no exclusion has covered so far; a surface starts as a
// single piece and may be split into several.
struct PlanRulesPiece {
    double a;
    double b;
};

// Cuts the exclusion's span out of every piece; false when no piece is left.
bool planRulesCut(std::vector<PlanRulesPiece>& pieces, std::vector<PlanRulesPiece>& scratch,
                  const MacUiSurfaceRect& s, const MacUiExclusionRect& e) {
    // An ignored exclusion must report true, because false means that the whole surface is used
    // up.
    if (!planRulesUsableExclusion(e)) return true;
    // Cutting is horizontal only: an exclusion that overlaps part of the height still removes its
    // x range from the full height, while edges that merely touch remove nothing.
    if (std::max(s.top, e.top) >= std::min(s.bottom, e.bottom)) return true;  // no vertical overlap
    // After an earlier swap scratch holds the previous pieces, so it is emptied before the new
    // list is built.
    scratch.clear();
    for (const PlanRulesPiece& p : pieces) {
        if (e.right <= p.a || e.left >= p.b) {
            scratch.push_back(p);
            continue;
        }
        // The two tests are independent, so a piece yields zero, one or two remainders: 0..100 cut
        // by 40..60 leaves 0..40 and 60..100, cut by -10..60 leaves 60..100, and cut by -10..110
        // leaves nothing.
        if (e.left > p.a) scratch.push_back({p.a, e.left});
        if (e.right < p.b) scratch.push_back({e.right, p.b});
    }
    pieces.swap(scratch);
    return !pieces.empty();
}

}  // namespace

// Takes a share of the height and holds it between a floor and a cap chosen by the kind's rule.
// Under the control rule a height of 24 gives 4.32, 10 gives the floor 3.5 and 40 gives the cap
// 6.5. A height that is negative or not finite counts as 0 and ends at the floor.
double MacUiSteppingPlanner::depressPt(MacUiSurfaceKind kind, double height) {
    const double h = std::isfinite(height) && height > 0 ? height : 0;
    double factor = 0.18, cap = 6.5, floor = 3.5;
    switch (depressRule(kind)) {
        case MacUiDepressRule::control: break;
        case MacUiDepressRule::panel: factor = 0.14, cap = 5.5, floor = 3.0; break;
        case MacUiDepressRule::line: factor = 0.3, cap = 11.0, floor = 4.0; break;
    }
    const double d = std::min(factor * h, cap);
    return d >= floor ? d : floor;  // the lower bound also stands in for a result that is not a number
}

// Works on each surface separately: size checks first, then the cuts of both exclusion lists, then
// the width check again for each remainder. The output keeps the input order, and one surface can
// appear as several neighbouring pieces with the same top, bottom and kind.
std::vector<MacUiSurfaceRect> MacUiSteppingPlanner::landingCandidates(
    std::span<const MacUiSurfaceRect> surfaces, std::span<const MacUiExclusionRect> exclusions,
    std::span<const MacUiExclusionRect> moreExclusions, double body) {
    std::vector<MacUiSurfaceRect> out;
    if (surfaces.empty() || !std::isfinite(body) || !(body > 0)) return out;
    out.reserve(surfaces.size());
    std::vector<PlanRulesPiece> pieces;
    std::vector<PlanRulesPiece> scratch;
    for (const MacUiSurfaceRect& s : surfaces) {
        if (!planRulesFinite(s)) continue;
        const double h = s.height();
        if (h < kMinSurfaceHeightPt || h > kMaxSurfaceHeightPt) continue;
        const double minWidth = minimumWidthBodies(s.kind) * body;
        if (s.width() < minWidth) continue;
        pieces.clear();
        pieces.push_back({s.left, s.right});
        bool alive = true;
        // The assignment inside the condition is intended: the loop ends as soon as no piece is
        // left, and alive then also skips the second list.
        for (const MacUiExclusionRect& e : exclusions) {
            if (!(alive = planRulesCut(pieces, scratch, s, e))) break;
        }
        if (alive) {
            for (const MacUiExclusionRect& e : moreExclusions) {
                if (!(alive = planRulesCut(pieces, scratch, s, e))) break;
            }
        }
        if (!alive) continue;
        for (const PlanRulesPiece& p : pieces) {
            // Every remainder must reach the kind's minimum width by itself; two narrow remainders
            // don't add up.
            if (p.b - p.a >= minWidth) out.push_back({p.a, s.top, p.b, s.bottom, s.kind});
        }
    }
    return out;
}

// Compares each surface with those already kept, in input order, and the first match settles it. A
// winner takes over the loser's slot and is not compared again with the other kept ones, so the
// result depends on the input order.
std::vector<MacUiSurfaceRect> MacUiSteppingPlanner::mergeDuplicates(std::span<const MacUiSurfaceRect> surfaces) {
    std::vector<MacUiSurfaceRect> kept;
    kept.reserve(surfaces.size());
    for (const MacUiSurfaceRect& s : surfaces) {
        bool matched = false;
        for (MacUiSurfaceRect& k : kept) {
            const double vOverlap = std::min(s.bottom, k.bottom) - std::max(s.top, k.top);
            const double hOverlap = std::min(s.right, k.right) - std::max(s.left, k.left);
            // Both overlaps are measured against the smaller of the two surfaces. With heights 20
            // and 30 a shared height of 10 is not enough, 11 is; the widths need to share more
            // than a quarter.
            if (!(vOverlap > 0.5 * std::min(s.height(), k.height()))) continue;
            if (!(hOverlap > 0.25 * std::min(s.width(), k.width()))) continue;
            matched = true;
            const int ps = duplicatePriority(s.kind);
            const int pk = duplicatePriority(k.kind);
            // On equal priority and equal width the earlier surface stays.
            if (ps > pk || (ps == pk && s.width() > k.width())) k = s;
            break;
        }
        if (!matched) kept.push_back(s);
    }
    return kept;
}

// With minX 0, maxX 100, factor 0.45 and body 120 the inset ends would cross at 54 and 46, so the
// full 0..100 is returned.
MacUiBand MacUiSteppingPlanner::hostBand(double minX, double maxX, double insetFactor, double body) {
    const double lo = minX + insetFactor * body;
    const double hi = maxX - insetFactor * body;
    if (lo > hi) return {minX, maxX};
    return {lo, hi};
}

// Keeps the foot off the edges by 0.22 bodies, or by a quarter of the width on narrow surfaces, so
// the inset can't consume the surface. Desktop items ignore the window band.
MacUiBand MacUiSteppingPlanner::usableSpan(const MacUiSurfaceRect& s, MacUiBand band, double body) {
    const double inset = std::min(0.25 * s.width(), 0.22 * body);
    const double a = s.left + inset;
    const double b = s.right - inset;
    if (isDesktopItem(s.kind)) {
        if (a <= b) return {a, b};
        return {s.left, s.right};
    }
    const double a2 = std::max(a, band.lo);
    const double b2 = std::min(band.hi, b);
    if (a2 <= b2) return {a2, b2};
    // When the band and the inset surface don't meet, the whole surface counts, so a landing may
    // then lie outside the band.
    return {s.left, s.right};
}

// Tests whether the range x - reach to x + reach meets the usable span; touching at one point is
// enough.
bool MacUiSteppingPlanner::withinReach(const MacUiSurfaceRect& s, double x, double reach, MacUiBand band,
                                       double body) {
    const MacUiBand span = usableSpan(s, band, body);
    return std::max(span.lo, x - reach) <= std::min(x + reach, span.hi);
}

MacUiSurfaceRect MacUiSteppingPlanner::chooseSurface(std::span<const MacUiSurfaceRect> pool,
                                                     std::optional<MacUiBand> preferred, double x,
                                                     RandomSource& random) {
    if (pool.empty()) return {};
    // A single candidate takes no random draw, while a larger pool takes exactly two. Changing
    // this shifts every later draw of a scripted source.
    if (pool.size() == 1) return pool.front();
    const double r1 = random.nextUnit();
    const std::size_t n = pool.size();
    // About two times in three only the front half, rounded up, takes part (3 of 5), so the order
    // in which callers sort the pool is a preference.
    const std::size_t taking = r1 < 0.65 ? (n + 1) / 2 : n;
    // Weights are computed twice (sum, then running sum) so no buffer is needed.
    auto weightOf = [&](const MacUiSurfaceRect& s) {
        double w = choiceWeight(s.kind);
        if (preferred && (preferred->lo > s.right || s.left > preferred->hi)) w *= 0.65;
        // Distance lowers the weight gently: a surface whose middle is 500 points away counts half
        // as much as one straight above or below.
        return w / (1 + 0.002 * std::abs(s.midX() - x));
    };
    double total = 0;
    for (std::size_t i = 0; i < taking; ++i) total += weightOf(pool[i]);
    const double threshold = random.nextUnit() * total;
    double running = 0;
    for (std::size_t i = 0; i < taking; ++i) {
        running += weightOf(pool[i]);
        if (running >= threshold) return pool[i];
    }
    return pool[taking - 1];
}

// Starts from the current x, drifts at most 0.45 bodies toward the preferred band, adds a random
// offset and clamps to the span. With body 100, x 200, a band starting at 300 and a draw of 0.5,
// the result is 245 if the span allows it.
double MacUiSteppingPlanner::landingX(const MacUiSurfaceRect& s, bool clampToReach,
                                      std::optional<MacUiBand> preferred, double x, double reach,
                                      MacUiBand band, double body, RandomSource& random) {
    MacUiBand span = usableSpan(s, band, body);
    if (clampToReach) span = {std::max(span.lo, x - reach), std::min(x + reach, span.hi)};
    // No usable x within reach: the nearest point of the surface is taken, without a draw.
    if (span.lo > span.hi) return std::max(s.left, std::min(x, s.right));
    double drift = 0;
    if (preferred) {
        if (x < preferred->lo) {
            drift = std::min(preferred->lo - x, 0.45 * body);
        } else if (x > preferred->hi) {
            drift = -std::min(x - preferred->hi, 0.45 * body);
        }
    }
    // Up to 0.425 bodies to either side.
    const double jitter = body * (random.nextUnit() - 0.5) * 0.85;
    return std::max(span.lo, std::min(x + drift + jitter, span.hi));
}

std::vector<MacUiSurfaceRect> MacUiSteppingPlanner::reachableSurfaces(std::span<const MacUiSurfaceRect> surfaces,
                                                                      bool checkReach, double x, double footY,
                                                                      double minRise, double maxRise,
                                                                      double reach, MacUiBand band,
                                                                      double body) {
    std::vector<MacUiSurfaceRect> out;
    for (const MacUiSurfaceRect& s : surfaces) {
        // Playground y grows downward, so a positive rise means that the surface is above the
        // foot.
        const double rise = footY - s.top;
        if (!(rise >= minRise && rise <= maxRise)) continue;
        if (checkReach && !withinReach(s, x, reach, band, body)) continue;
        out.push_back(s);
    }
    return out;
}

// The surface's top becomes the foot height of the step, which is why the planners continue from
// chosen.top.
MacUiHopStep MacUiSteppingPlanner::stepOn(const MacUiSurfaceRect& s, double x) {
    return {x, s.top, s, depressPt(s.kind, s.bottom - s.top), usesStripWave(s.kind)};
}

}  // namespace nappaw
