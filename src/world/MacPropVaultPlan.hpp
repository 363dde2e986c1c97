#pragma once
// One jump of the pet into or out of an enclosing prop (a box, a basket): the prop, the way,
// and the heights the leap flies by. Canvas points, y downward. The props family builds it;
// the leap routine only reads it.
#include <cstdint>
#include <string>

#include "base/Geometry.hpp"

namespace nappaw {

enum class MacPropVaultDirection : std::uint8_t { enter, exit };

struct MacPropVaultPlan {
    std::string propID;
    MacPropVaultDirection direction = MacPropVaultDirection::enter;
    Rect propRect;
    double rimCanvasY = 0;
    Point entranceCanvasPoint;
    double apexFootY = 0;
    double apexPetCenterY = 0;
    double effectiveJumpHeightPt = 0;
    double enterStagingOffsetX = 0;
    double exitLandingOffsetX = 0;

    friend bool operator==(const MacPropVaultPlan&, const MacPropVaultPlan&) = default;
};

// "enter" or "exit".
constexpr const char* caseName(MacPropVaultDirection direction) {
    switch (direction) {
        case MacPropVaultDirection::enter: return "enter";
        case MacPropVaultDirection::exit: return "exit";
    }
    return "enter";
}

}  // namespace nappaw
