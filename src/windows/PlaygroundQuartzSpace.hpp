#pragma once
// The pet's screen in the desktop's own coordinates. On this desktop "Quartz" coordinates
// are X root coordinates (origin at the top-left of the root window, y down); playground
// coordinates are the same shifted so that the visible frame's top-left is the origin.
#include <cstdint>
#include <optional>
#include <vector>

#include "base/Geometry.hpp"
#include "platform/ScreenList.hpp"

namespace nappaw {

struct PlaygroundQuartzSpace {
    Rect quartzFullFrame;     // the whole screen
    Rect quartzVisibleFrame;  // the work area (without panels and docks)
    friend bool operator==(const PlaygroundQuartzSpace&, const PlaygroundQuartzSpace&) = default;

    // A root-coordinate rectangle moved into the playground (visible frame's top-left at 0,0).
    Rect playgroundRect(const Rect& quartz) const {
        return quartz.offsetBy(-quartzVisibleFrame.minX(), -quartzVisibleFrame.minY());
    }
};

// quartzRect(displayID:appKitFrame:primaryScreenHeight:): the screen's rectangle in root
// coordinates: the display's own bounds when `screens` knows the display with a non-empty
// frame; otherwise the y-up (bottom-left origin) frame flipped against the primary height,
// else the first screen's height, else the frame's own height.
Rect quartzRect(const std::vector<DesktopScreen>& screens, std::optional<std::uint32_t> displayID,
                const Rect& appKitFrame, std::optional<double> primaryScreenHeight = std::nullopt);

}  // namespace nappaw
