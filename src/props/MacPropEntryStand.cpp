#include "props/MacPropEntryStand.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "props/MacPropStyle.hpp"

namespace nappaw {

namespace {
// All in body lengths.
constexpr double kTargetGapBodies = 0.65;  // a leap needs this much run-up from its target
constexpr double kPostGapBodies = 0.36;    // standing closer scrapes the post
constexpr double kEdgeMarginBodies = 0.48; // the pet's half width and a little from the canvas edge
constexpr double kSideStepBodies = 0.4;    // how far beside the tree a side spot lies
constexpr double kReachBodies = 1.15;      // a comfortable leap's run-up
// The post only blocks when it stands this far (pt) inside the span on both sides.
constexpr double kPostBlockSlackPt = 12;
}  // namespace

std::optional<double> macPropEntryStandX(const MacTreeStyle& tree, double petX, double targetX, const Rect& treeRect,
                                         double bodyPt, double canvasWidth) {
    const double b = bodyPt;
    if (!(b > 1) || !(canvasWidth > b)) return std::nullopt;
    const double targetGap = kTargetGapBodies * b;
    const double postGap = kPostGapBodies * b;
    const double sideStep = kSideStepBodies * b;
    const double reach = kReachBodies * b;

    const double postX = treeRect.minX() + treeRect.width() * tree.postCenterU;
    const double lo = kEdgeMarginBodies * b;
    const double hi = std::max(canvasWidth - kEdgeMarginBodies * b, lo);
    const auto clamp = [&](double x) { return std::min(std::max(x, lo), hi); };
    const auto blocked = [&](double x) {
        return std::min(x, targetX) + kPostBlockSlackPt < postX && postX < std::max(x, targetX) - kPostBlockSlackPt;
    };
    const auto meetsGaps = [&](double x) {
        return std::abs(x - targetX) >= targetGap && std::abs(x - postX) >= postGap;
    };

    if (meetsGaps(petX) && !blocked(petX)) return std::nullopt;

    const double perchU = tree.perchMid ? tree.perchMid->x : tree.perchTop.x;
    const double right = treeRect.maxX() + sideStep;
    const double left = treeRect.minX() - sideStep;
    double preferred = 0;
    if (perchU >= tree.postCenterU) preferred = right <= hi ? right : left;
    else preferred = left >= lo ? left : right;

    const std::array<double, 5> candidates{clamp(preferred), clamp(targetX + reach), clamp(targetX - reach),
                                           clamp(right), clamp(left)};
    // The nearest to the pet among those that pass; the earlier on a tie.
    const auto nearest = [&](auto passes) -> std::optional<double> {
        std::optional<double> best;
        for (double x : candidates) {
            if (!passes(x)) continue;
            if (!best || std::abs(x - petX) < std::abs(*best - petX)) best = x;
        }
        return best;
    };
    if (auto spot = nearest([&](double x) { return meetsGaps(x) && !blocked(x); })) return spot;
    // Only the post is in the pet's way: leaping from here beats a spot that is worse.
    if (meetsGaps(petX)) return std::nullopt;
    return nearest(meetsGaps);
}

}  // namespace nappaw
