/*
 * Works out the den's measures once from the content size, then cuts the regions from those stored
 * numbers; the frame methods take the content size again only for its height.
 */
#include "den/MacDenLayout.hpp"

#include <algorithm>

namespace nappaw {

MacDenLayout MacDenLayout::measure(Size content) {
    MacDenLayout layout;
    layout.layoutWidth = std::max(kMinLayoutWidth, content.width);
    // A height of 500 gives 150, raised to 174; the strip grows only past 580 and stops at 244
    // from about 814.
    layout.stripHeight = content.height <= kStripFixedUpToHeight
                             ? kStripMinHeight
                             : std::clamp(kStripHeightShare * content.height, kStripMinHeight, kStripMaxHeight);
    layout.sidebarWidth = std::clamp(kSidebarShare * layout.layoutWidth, kSidebarMinWidth, kSidebarMaxWidth);
    layout.shelfArtHeight = layout.layoutWidth >= kWideLayoutWidth ? kShelfArtHeightWide : kShelfArtHeight;
    return layout;
}

Rect MacDenLayout::sidebarFrame(Size content) const {
    return {0, stripHeight, sidebarWidth, std::max(0.0, content.height - stripHeight)};
}

Rect MacDenLayout::hairlineFrame(Size content) const {
    return {sidebarWidth, stripHeight, kHairlineWidth, std::max(0.0, content.height - stripHeight)};
}

Rect MacDenLayout::contentFrame(Size content) const {
    const double x = sidebarWidth + kHairlineWidth;
    // Based on layoutWidth, so in a window narrower than 600 this region runs past the content's
    // right edge.
    return {x, stripHeight, std::max(0.0, layoutWidth - x), std::max(0.0, content.height - stripHeight)};
}

}  // namespace nappaw
