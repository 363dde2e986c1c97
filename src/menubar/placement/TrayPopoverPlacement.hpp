#pragma once
// Where the tray's popover opens: under the tray icon when the tray host tells where the icon
// is, else at the pointer; on the screen that holds that point, kept inside the part of it no
// panel covers, and opening upward when the icon sits in the screen's lower half (a bottom
// panel). Desktop pixels, y downward.
#include <optional>
#include <vector>

#include "base/Geometry.hpp"

namespace nappaw {

struct TrayScreen {
    Rect geometry;   // the whole screen
    Rect available;  // without the panels; empty: the whole screen
};

struct TrayPopoverRequest {
    std::optional<Rect> iconGeometry;  // from the tray host, when it tells
    Point pointer;                     // where the pointer was at the activation
    Size popover;
    std::vector<TrayScreen> screens;
};

// Between the icon and the popover.
inline constexpr double kTrayPopoverGap = 4;

// The popover's top-left corner.
Point placeTrayPopover(const TrayPopoverRequest& request);

}  // namespace nappaw
