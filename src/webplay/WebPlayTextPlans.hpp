#pragma once
// The rules every web play builder shares (which elements count, the nearest choice,
// the draws over closed ranges) and the builders of the plays on running text: push,
// swat, surf and gap nap. A builder is a pure function of the snapshot, the configuration
// and the random source; it records its chosen variant in the picker only when it returns
// a plan. Reached through buildWebPlayPlan, which has already checked the privacy flags
// and the viewport and drawn the stare and the glance.
#include <optional>
#include <span>

#include "webplay/WebPageModel.hpp"
#include "webplay/WebPlayKinds.hpp"

namespace nappaw {

class RandomSource;
struct WebPlayConfig;
struct WebPlayVariantPicker;

// What buildWebPlayPlan drew before running a builder.
struct WebPlayPlanDraws {
    double stareSeconds = 0;
    bool glanceAtUserAfter = false;
};

namespace webplan {

// Visible enough to play with: the part inside the viewport is at least this big.
inline constexpr double kVisibleWidthPt = 12;
inline constexpr double kVisibleHeightPt = 8;

// Finite edges, a positive extent, and a visible part of at least 12 by 8 points.
bool isUsable(const WebElementRect& rect, const WebPageSnapshot& snapshot);
// The nearest of `candidates` by a reference point to `from`; ties keep the earlier one.
// The list must not be empty.
template <class RefPoint>
const WebElementRect& nearest(std::span<const WebElementRect> candidates, WebGeoPoint from, RefPoint ref);
// A uniform draw over the closed range between a and b (in either order); the top is
// reachable (53 random bits scaled onto the range).
double drawClosed(RandomSource& random, double a, double b);
// A uniform index below n (n > 0), one draw.
std::size_t drawIndex(RandomSource& random, std::size_t n);
// A rectangle the builders make up: no brightness, not animating.
WebElementRect madeUp(double left, double top, double right, double bottom, WebElementKind kind);

}  // namespace webplan

std::optional<WebPlayPlan> buildPushPlan(const WebPageSnapshot& snapshot, const WebPlayConfig& config,
                                         WebPlayVariantPicker& picker, RandomSource& random,
                                         WebPlayPlanDraws draws);
std::optional<WebPlayPlan> buildSwatPlan(const WebPageSnapshot& snapshot, const WebPlayConfig& config,
                                         WebPlayVariantPicker& picker, RandomSource& random,
                                         WebPlayPlanDraws draws);
std::optional<WebPlayPlan> buildSurfPlan(const WebPageSnapshot& snapshot, const WebPlayConfig& config,
                                         WebPlayVariantPicker& picker, RandomSource& random);
std::optional<WebPlayPlan> buildGapNapPlan(const WebPageSnapshot& snapshot, const WebPlayConfig& config,
                                           WebPlayVariantPicker& picker, RandomSource& random,
                                           WebPlayPlanDraws draws);

// ---- template definitions ----

template <class RefPoint>
const WebElementRect& webplan::nearest(std::span<const WebElementRect> candidates, WebGeoPoint from,
                                       RefPoint ref) {
    const WebElementRect* best = &candidates.front();
    double bestDistance = from.distance(ref(*best));
    for (const auto& candidate : candidates.subspan(1)) {
        const double d = from.distance(ref(candidate));
        if (d < bestDistance) {
            best = &candidate;
            bestDistance = d;
        }
    }
    return *best;
}

}  // namespace nappaw
