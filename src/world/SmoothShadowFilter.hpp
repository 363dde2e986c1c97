#pragma once
// The contact shadow's smoothing state: where the drawn shadow stands while it eases toward
// its target, so a step from one surface to the next slides instead of jumping.
namespace nappaw {

struct SmoothShadowFilter {
    double centerX = 0;
    double spanWidth = 0;
    double bottomY = 0;
    bool hasSample = false;
    friend bool operator==(const SmoothShadowFilter&, const SmoothShadowFilter&) = default;
};

}  // namespace nappaw
