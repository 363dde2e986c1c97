#pragma once
// The soft shadow under the pet: picks the surface below its feet and derives the shadow's
// place, size, opacity and blur from the height above it. Pure functions over values.
#include <optional>
#include <string>
#include <vector>

#include "base/Geometry.hpp"

namespace nappaw {

struct InteractionSurface {
    std::string id;
    double minX = 0;
    double maxX = 0;
    double surfaceY = 0;  // y grows downward
    bool isLedge = false;  // a bounded ledge; other surfaces count at every x

    friend bool operator==(const InteractionSurface&, const InteractionSurface&) = default;
};

namespace DynamicContactShadow {

struct Sample {
    Point center;
    double width = 0;
    double height = 0;
    double opacity = 0;     // 0.015 … 0.22
    double blurRadius = 0;  // 2 … 10
    std::string surfaceID;

    friend bool operator==(const Sample&, const Sample&) = default;
};

// Surfaces at most this far above the feet still count as under them.
inline constexpr double kAboveFeetSlackPt = 8;
// Height ratio (gap ÷ size) above which there is no shadow.
inline constexpr double kMaxHeightRatio = 2.2;
inline constexpr double kMinOpacity = 0.015;

// None when disabled, for a size of 1 pt or less, without a surface under the feet, or when
// the pet is too high above it.
std::optional<Sample> sample(const std::vector<InteractionSurface>& surfaces, bool enabled, double x, double footY,
                             double size);

}  // namespace DynamicContactShadow

}  // namespace nappaw
