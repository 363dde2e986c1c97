#pragma once
// Boxes a test page reports of itself (getBoundingClientRect: [left, top, width, height]
// in CSS pixels from the document's origin) against rectangles read from the screen.
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "base/Geometry.hpp"

namespace nappaw::testing {

// The page's box on the screen, the document's on-screen origin given.
inline Rect boxFrom(const nlohmann::json& b, Point origin) {
    return {origin.x + b.at(0).get<double>(), origin.y + b.at(1).get<double>(), b.at(2).get<double>(),
            b.at(3).get<double>()};
}

// Every edge within tolerance.
inline bool near(const Rect& a, const Rect& b, double tolerance) {
    return std::abs(a.minX() - b.minX()) <= tolerance && std::abs(a.minY() - b.minY()) <= tolerance &&
           std::abs(a.maxX() - b.maxX()) <= tolerance && std::abs(a.maxY() - b.maxY()) <= tolerance;
}

// "[x,y wxh]" for failure messages.
inline std::string show(const Rect& r) {
    return "[" + std::to_string(r.minX()) + "," + std::to_string(r.minY()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height()) + "]";
}

}  // namespace nappaw::testing
