#pragma once
// What a live probe of a running web play captures when the phase tick starts it: the play
// it belongs to (by generation), the window and element to re-read, and what the answer is
// judged against. A value; the probe's completion carries it back to the main actor.
#include <cstdint>
#include <optional>

#include "platform/AccessibilityTree.hpp"
#include "webplay/WebPageModel.hpp"
#include "webplay/WebPlayKinds.hpp"
#include "windows/PlaygroundQuartzSpace.hpp"

namespace nappaw {

struct WebPlayProbeContext {
    std::uint64_t generation = 0;
    std::int32_t ownerPID = 0;
    std::uint32_t windowID = 0;
    // The element behind the plan's target; none: the play is judged on its plan rectangle.
    std::optional<AccessibleElement> targetElement;
    // Where that element was when the page was scanned; none: the plan's target rectangle.
    std::optional<WebElementRect> targetElementRect;
    // Only a pounce looks at the selection.
    bool checkSelection = false;
    PlaygroundQuartzSpace space;
    WebPlayPlan plan;
    // The top-left corner of the scanned window (playground points) and the pet's size.
    WebGeoPoint windowOrigin;
    double petSize = 104;
};

}  // namespace nappaw
