#include "desktopplay/MacDesktopIconSteppingPlanner.hpp"

#include <algorithm>
#include <cmath>

#include "base/RandomSource.hpp"

namespace nappaw {

namespace {

// An icon smaller than this either way is no foothold.
constexpr double kIconMinSidePt = 24;
// An icon may overhang the area's sides by this much, and its bottom the floor by this.
constexpr double kIconSideSlackPt = 6;
constexpr double kIconBottomSlackPt = 8;
// Room above an icon for the pet, in bodies.
constexpr double kIconHeadroomBodies = 0.85;
// The feet stand this far below the icon's top edge (on the label's picture, not above it).
constexpr double kIconFootBelowTopPt = 4;
// Landing x stays this far inside the area's sides, in bodies.
constexpr double kIconLandingInsetBodies = 0.52;
// The first leap rises at least this much: an icon almost on the floor is no climb.
constexpr double kIconFirstLeapMinRisePt = 12;
// The first leap picks among this many icons nearest the pet; an upward step among the
// two lowest.
constexpr std::size_t kIconFirstLeapChoices = 3;
constexpr std::size_t kIconUpwardChoices = 2;
// How far sideways any step may reach, in bodies.
constexpr double kIconStepReachBodies = 1.8;
// A sideways step stays this close to the current level, in bodies.
constexpr double kIconSideLevelBodies = 0.4;
// Without an upward step, a path of this many steps ends (no sideways fourth step).
constexpr std::size_t kIconNoSideStepAfter = 3;

double iconPlanSide(double lo, double hi) {
    const double d = hi - lo;
    return d > 0 ? d : 0;  // also 0 for a difference that is not a number
}

struct IconPlanCandidate {
    MacDesktopIconRect icon;
    double landingX = 0;
    double landingFootY = 0;
    bool used = false;
};

MacIconStepNode iconPlanNode(const IconPlanCandidate& c) {
    return {.icon = c.icon, .landingX = c.landingX, .landingFootY = c.landingFootY};
}

}  // namespace

double MacDesktopIconRect::width() const { return iconPlanSide(left, right); }
double MacDesktopIconRect::height() const { return iconPlanSide(top, bottom); }
bool MacDesktopIconRect::isFinite() const {
    return std::isfinite(left) && std::isfinite(top) && std::isfinite(right) && std::isfinite(bottom);
}

std::optional<std::vector<MacIconStepNode>> MacIconSteppingPlanner::planSteps(
    std::span<const MacDesktopIconRect> icons, const MacDesktopIconRect& area, double body, double startX,
    RandomSource& random) {
    if (icons.empty() || !std::isfinite(body) || !(body > 0)) return std::nullopt;
    if (!area.isFinite() || !std::isfinite(startX)) return std::nullopt;
    if (area.right - area.left < body || !(area.bottom > area.top)) return std::nullopt;

    // 1-2. The footholds, in scan order, each with its landing point.
    const double bandLo = area.left + kIconLandingInsetBodies * body;
    const double bandHi = area.right - kIconLandingInsetBodies * body;
    std::vector<IconPlanCandidate> candidates;
    for (const MacDesktopIconRect& icon : icons) {
        if (!icon.isFinite()) continue;
        if (icon.width() < kIconMinSidePt || icon.height() < kIconMinSidePt) continue;
        if (icon.left < area.left - kIconSideSlackPt || icon.right > area.right + kIconSideSlackPt) continue;
        if (icon.top < area.top + kIconHeadroomBodies * body) continue;
        if (icon.bottom > area.bottom + kIconBottomSlackPt) continue;
        // An empty band: its left end wins.
        const double x = std::max(bandLo, std::min(bandHi, icon.centerX()));
        candidates.push_back(
            {.icon = icon, .landingX = x, .landingFootY = icon.top + kIconFootBelowTopPt, .used = false});
    }

    // 3. The first leap: one of the three icons nearest the pet that a leap from the floor
    // reaches.
    std::vector<std::size_t> firstLeap;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const double rise = area.bottom - candidates[i].landingFootY;
        if (rise >= kIconFirstLeapMinRisePt && rise <= maxFirstLeapRiseFactor * body) firstLeap.push_back(i);
    }
    if (firstLeap.empty()) return std::nullopt;
    std::stable_sort(firstLeap.begin(), firstLeap.end(), [&](std::size_t a, std::size_t b) {
        return std::abs(candidates[a].icon.centerX() - startX) < std::abs(candidates[b].icon.centerX() - startX);
    });
    const std::size_t first = firstLeap[random.nextBelow(std::min(kIconFirstLeapChoices, firstLeap.size()))];
    candidates[first].used = true;
    std::vector<MacIconStepNode> path{iconPlanNode(candidates[first])};

    // 4. Up when possible, else sideways, until four steps.
    while (path.size() < static_cast<std::size_t>(maxIconSteps)) {
        const MacIconStepNode& at = path.back();
        std::vector<std::size_t> upward;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const IconPlanCandidate& c = candidates[i];
            if (c.used) continue;
            const double rise = at.landingFootY - c.landingFootY;
            if (rise < minStepRiseFactor * body || rise > maxStepRiseFactor * body) continue;
            if (std::abs(c.icon.centerX() - at.landingX) > kIconStepReachBodies * body) continue;
            upward.push_back(i);
        }
        if (!upward.empty()) {
            // The lowest first: small steps up.
            std::stable_sort(upward.begin(), upward.end(), [&](std::size_t a, std::size_t b) {
                return candidates[a].icon.top > candidates[b].icon.top;
            });
            const std::size_t next = upward[random.nextBelow(std::min(kIconUpwardChoices, upward.size()))];
            candidates[next].used = true;
            path.push_back(iconPlanNode(candidates[next]));
            continue;
        }
        if (path.size() >= kIconNoSideStepAfter) break;

        std::optional<std::size_t> side;
        double sideDistance = 0;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const IconPlanCandidate& c = candidates[i];
            if (c.used) continue;
            const double dx = std::abs(c.icon.centerX() - at.landingX);
            if (dx < minSideStepFactor * body || dx > kIconStepReachBodies * body) continue;
            if (std::abs(c.landingFootY - at.landingFootY) > kIconSideLevelBodies * body) continue;
            if (!side || dx < sideDistance) {
                side = i;
                sideDistance = dx;
            }
        }
        if (!side) break;
        candidates[*side].used = true;
        path.push_back(iconPlanNode(candidates[*side]));
    }
    return path;
}

}  // namespace nappaw
