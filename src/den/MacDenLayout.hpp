#pragma once
// The den's skeleton measures, worked out from the size of the window's content on every
// layout pass: the panorama strip on top, the sidebar on the left, the content on the right.
#include "base/Geometry.hpp"

namespace nappaw {

struct MacDenLayout {
    static constexpr double kMinLayoutWidth = 600;
    static constexpr double kStripMinHeight = 174;
    static constexpr double kStripMaxHeight = 244;
    static constexpr double kStripHeightShare = 0.3;
    // Up to this content height the strip keeps its least height.
    static constexpr double kStripFixedUpToHeight = 480;
    static constexpr double kSidebarShare = 0.21;
    static constexpr double kSidebarMinWidth = 176;
    static constexpr double kSidebarMaxWidth = 220;
    static constexpr double kWideLayoutWidth = 1040;
    static constexpr double kShelfArtHeightWide = 132;
    static constexpr double kShelfArtHeight = 116;
    static constexpr double kHairlineWidth = 1;
    // The strip's column of texts and controls sits this far inside the strip.
    static constexpr EdgeInsets kStripTextInsets{.top = 18, .left = 20, .bottom = 14, .right = 20};

    double layoutWidth = 0;
    double stripHeight = 0;
    double sidebarWidth = 0;
    double shelfArtHeight = 0;

    static MacDenLayout measure(Size content);

    // The regions for a content area of the given size, in its own coordinates.
    Rect stripFrame() const { return {0, 0, layoutWidth, stripHeight}; }
    Rect sidebarFrame(Size content) const;
    Rect hairlineFrame(Size content) const;
    Rect contentFrame(Size content) const;

    friend bool operator==(const MacDenLayout&, const MacDenLayout&) = default;
};

}  // namespace nappaw
