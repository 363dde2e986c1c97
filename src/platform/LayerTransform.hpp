#pragma once
// A 2-D affine transform of layer geometry (y grows downward):
//   x' = a·x + c·y + tx,   y' = b·x + d·y + ty
#include <cmath>

#include "base/Geometry.hpp"

namespace nappaw {

struct LayerTransform {
    double a = 1;
    double b = 0;
    double c = 0;
    double d = 1;
    double tx = 0;
    double ty = 0;

    static constexpr LayerTransform identity() { return {}; }
    static constexpr LayerTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static constexpr LayerTransform translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }

    constexpr bool isIdentity() const { return *this == LayerTransform{}; }
    constexpr Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // This transform first, then `next`.
    constexpr LayerTransform then(const LayerTransform& n) const {
        return {a * n.a + b * n.c,       a * n.b + b * n.d,       c * n.a + d * n.c,
                c * n.b + d * n.d,       tx * n.a + ty * n.c + n.tx, tx * n.b + ty * n.d + n.ty};
    }

    friend constexpr bool operator==(const LayerTransform&, const LayerTransform&) = default;
};

}  // namespace nappaw
