#pragma once
// What the window list says about the tops the pet may sit on: the candidates with their
// free stretches, and the reading of one known window.
#include <cstdint>
#include <vector>

#include "base/Geometry.hpp"

namespace nappaw {

// A stretch of a window's top edge where the pet's centre may stand (playground x).
struct PerchSpan {
    double lower = 0;
    double upper = 0;
    double width() const { return upper - lower; }
    friend bool operator==(const PerchSpan&, const PerchSpan&) = default;
};

struct PerchWindowCandidate {
    std::uint32_t windowID = 0;
    Rect playgroundRect;
    // Each at least kMinPerchSpanWidthPt wide, disjoint, left to right.
    std::vector<PerchSpan> unoccludedCenterSpans;
    int zOrderRank = 0;  // index in the filtered front-to-back list; 0 is frontmost
    friend bool operator==(const PerchWindowCandidate&, const PerchWindowCandidate&) = default;
};

// The reading of one window.
struct PerchWindowSnapshot {
    enum class Kind : std::uint8_t {
        visible,         // usable; rect is its playground rectangle
        occluded,        // part of the type; the reading never produces it
        minimized,       // geometry fine, but listed as not on screen
        closedOrHidden,  // gone, too small, transparent, covering the screen or off it
    };
    Kind kind = Kind::closedOrHidden;
    Rect rect;  // visible only

    static PerchWindowSnapshot visible(Rect r) { return {Kind::visible, r}; }
    static PerchWindowSnapshot occluded() { return {Kind::occluded, {}}; }
    static PerchWindowSnapshot minimized() { return {Kind::minimized, {}}; }
    static PerchWindowSnapshot closedOrHidden() { return {Kind::closedOrHidden, {}}; }
    friend bool operator==(const PerchWindowSnapshot&, const PerchWindowSnapshot&) = default;
};

}  // namespace nappaw
