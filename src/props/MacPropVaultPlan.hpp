#pragma once
// One jump of the pet into or out of an enclosing prop (a box, a basket): the prop, the way,
// and the heights the leap flies by. Canvas points, y downward. Built here from the prop's
// definition and rectangle; the leap routine only reads it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/Geometry.hpp"

namespace nappaw {

struct MacPropAnchor;
struct MacPropDefinition;

enum class MacPropVaultDirection : std::uint8_t { enter, exit };

// "enter" or "exit".
std::string_view rawValue(MacPropVaultDirection direction);
std::optional<MacPropVaultDirection> macPropVaultDirectionFromRawValue(std::string_view text);
// The raw value as a C string, for log lines.
constexpr const char* caseName(MacPropVaultDirection direction) {
    switch (direction) {
        case MacPropVaultDirection::enter: return "enter";
        case MacPropVaultDirection::exit: return "exit";
    }
    return "enter";
}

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

    // The rim's height in U from the top: from the first edge (mean of y and y2), else the
    // occluder's y, else a top entrance's y (each within 0.05…0.95), else 1 − the front
    // cover (within 0.08…0.92). Not-a-number clamps to the lower bound.
    static double rimFraction(const MacPropAnchor* edge, const MacPropAnchor* occluder, const MacPropAnchor* entrance,
                              double frontCoverFraction);

    // None when the prop has neither a front cover nor an edge or top entrance, or when the
    // rectangle or the pet is 10 points or smaller.
    static std::optional<MacPropVaultPlan> make(std::string_view propID, const MacPropDefinition* definition,
                                                MacPropVaultDirection direction, const Rect& propRect,
                                                double frontCoverFraction, double petSize, double clearance);

    friend bool operator==(const MacPropVaultPlan&, const MacPropVaultPlan&) = default;
};

}  // namespace nappaw
