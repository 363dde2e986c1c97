/*
 * GoogleTest finds these PrintTo overloads by argument-dependent lookup, so they sit in nappaw
 * beside the types they print and must be visible wherever an assertion may print one.
 */
#pragma once
// Readable test failures for the page model's values.
#include <ostream>

#include "webplay/WebPageModel.hpp"

namespace nappaw {

inline void PrintTo(const WebElementRect& r, std::ostream* os) {
    *os << rawValue(r.kind) << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom;
    // Tests for presence, not value: a brightness of 0 is still printed.
    if (r.brightnessHint) *os << ", brightness " << *r.brightnessHint;
    if (r.isAnimatingHint) *os << ", animating";
    *os << ")";
}

inline void PrintTo(const WebGeoPoint& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

}  // namespace nappaw
