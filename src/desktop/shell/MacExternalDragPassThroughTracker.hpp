#pragma once
// Where the current left-button press began, so a drag that starts in another application
// and crosses the playground is never caught by the panel.
#include <cstdint>

#include "base/Geometry.hpp"

namespace nappaw {

struct MacExternalDragPassThroughTracker {
    enum class PressOriginKind : std::uint8_t { outsideStage, none, ownInteraction, perchedWindow, insideStage };
    struct PressOrigin {
        PressOriginKind kind = PressOriginKind::none;
        Point start;  // outsideStage: the stage point where the press was first seen
        friend bool operator==(const PressOrigin&, const PressOrigin&) = default;
    };

    PressOrigin origin;

    friend bool operator==(const MacExternalDragPassThroughTracker&, const MacExternalDragPassThroughTracker&) = default;
};

}  // namespace nappaw
