/*
 * Builds and inverts affine maps; every appended step goes through then, so the order of
 * composition is decided in one place.
 */
#include "desktop/PlaygroundTransform.hpp"

#include <cmath>

namespace nappaw {

// Multiplies n on the left, so order matters: scaled(2, 2) then translated(10, 0) sends x = 3 to
// 16, the reverse order to 26.
PlaygroundTransform PlaygroundTransform::then(const PlaygroundTransform& n) const {
    return {n.a * a + n.c * b,         n.b * a + n.d * b,         n.a * c + n.c * d,
            n.b * c + n.d * d,         n.a * tx + n.c * ty + n.tx, n.b * tx + n.d * ty + n.ty};
}

PlaygroundTransform PlaygroundTransform::translated(double dx, double dy) const {
    return then({1, 0, 0, 1, dx, dy});
}

PlaygroundTransform PlaygroundTransform::scaled(double sx, double sy) const { return then({sx, 0, 0, sy, 0, 0}); }

PlaygroundTransform PlaygroundTransform::rotated(double radians) const {
    const double cs = std::cos(radians);
    const double sn = std::sin(radians);
    return then({cs, sn, -sn, cs, 0, 0});
}

std::optional<PlaygroundTransform> PlaygroundTransform::inverted(double minDeterminant) const {
    const double det = determinant();
    // Written as a negated test so a NaN determinant is refused too.
    if (!(std::abs(det) > minDeterminant)) return std::nullopt;
    const double ia = d / det;
    const double ib = -b / det;
    const double ic = -c / det;
    const double id = a / det;
    return PlaygroundTransform{ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

}  // namespace nappaw
