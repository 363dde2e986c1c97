#pragma once
// A 2-D affine transform of playground points (y downward): x' = a·x + c·y + tx,
// y' = b·x + d·y + ty. Steps are appended: each later step acts on the result of the
// earlier ones. A positive angle turns clockwise on screen.
#include <optional>

#include "base/Geometry.hpp"

namespace nappaw {

struct PlaygroundTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    double determinant() const { return a * d - b * c; }

    // This transform followed by `next`.
    PlaygroundTransform then(const PlaygroundTransform& next) const;
    PlaygroundTransform translated(double dx, double dy) const;
    PlaygroundTransform scaled(double sx, double sy) const;
    PlaygroundTransform rotated(double radians) const;
    // None when the determinant is too close to 0 to invert.
    std::optional<PlaygroundTransform> inverted(double minDeterminant) const;

    friend bool operator==(const PlaygroundTransform&, const PlaygroundTransform&) = default;
};

}  // namespace nappaw
