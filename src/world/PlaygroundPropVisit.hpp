#pragma once
// A visit of the pet to one of the user's mats or accessories: down to the floor, over to the
// prop (a walk onto a flat one, a leap onto or into a raised or enclosing one), a rest there,
// and a jump back out. Plain values; the world runs the visit.
#include <cstdint>
#include <optional>
#include <string>

#include "base/Geometry.hpp"
#include "props/MacPropPlacement.hpp"
#include "props/MacPropStyle.hpp"

namespace nappaw {

struct PlaygroundPropVisitSession {
    enum class Phase : std::uint8_t { descending, walking, resting, exiting };

    Phase phase = Phase::descending;
    std::string propID;
    // Where the pet's centre is while it rests on or in the prop.
    Point restPoint;
    MacPropRest rest;
    std::optional<Point> descentFloorTarget;
    std::optional<Point> exitTargetPoint;
    // After the exit the pet pauses on the floor instead of going back to its tree.
    bool stayOnFloorAfterExit = false;

    friend bool operator==(const PlaygroundPropVisitSession&, const PlaygroundPropVisitSession&) = default;
};

// "descending", "walking", "resting", "exiting".
constexpr const char* caseName(PlaygroundPropVisitSession::Phase phase) {
    using P = PlaygroundPropVisitSession::Phase;
    switch (phase) {
        case P::descending: return "descending";
        case P::walking: return "walking";
        case P::resting: return "resting";
        case P::exiting: return "exiting";
    }
    return "descending";
}

// The prop a visit goes to, and how the pet rests there.
struct PlaygroundPropVisitChoice {
    MacPropPlacement placement;
    MacPropRest rest;
};

}  // namespace nappaw
