#pragma once
// Two questions about other applications' windows that decide whether the pointer belongs
// to the pet's panel: is an ordinary window of another program behind the pointer, and is
// the point covered by a window above the panel. Pure functions over the window list.
// Bounds are in the window list's global coordinates (y downward).
#include <cstdint>
#include <string>
#include <vector>

#include "base/Geometry.hpp"

namespace nappaw {

struct MacBehindWindow {
    std::string ownerName;
    std::string windowName;
    std::int32_t ownerPID = 0;
    int layer = 0;
    bool isOnscreen = true;
    double alpha = 1.0;
    Rect bounds;

    // Smallest side of a window that counts as behind the pointer.
    static constexpr double kMinSidePt = 40;
    static constexpr double kMinAlpha = 0.05;

    // Some window of another process, at the normal layer, on screen, visible, at least
    // 40 × 40, not one of the desktop's own, contains the point.
    static bool anyContains(Point point, const std::vector<MacBehindWindow>& windows, std::int32_t ownPID);

    friend bool operator==(const MacBehindWindow&, const MacBehindWindow&) = default;
};

struct MacHoverOcclusionWindow {
    std::string ownerName;
    std::string windowName;
    int layer = 0;
    bool isOnscreen = true;
    double alpha = 1.0;
    Rect bounds;

    static constexpr double kMinSidePt = 20;
    static constexpr double kMinAlpha = 0.05;  // strictly above
    // A desktop owner's untitled window this much of the screen is a backdrop, not a cover.
    static constexpr double kScreenCoverFraction = 0.9;

    // Some window above the panel covers the point; a screen-sized untitled window of the
    // desktop's own owners does not count. Any layer counts.
    static bool anyCovers(Point point, const std::vector<MacHoverOcclusionWindow>& windows, Size screenSize);

    friend bool operator==(const MacHoverOcclusionWindow&, const MacHoverOcclusionWindow&) = default;
};

}  // namespace nappaw
