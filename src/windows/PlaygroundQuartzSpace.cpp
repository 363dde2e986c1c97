/*
 * Takes a listed display's frame as it stands and flips the given y-up frame only when no usable
 * one is listed.
 */
#include "windows/PlaygroundQuartzSpace.hpp"

#include <algorithm>

namespace nappaw {

Rect quartzRect(const std::vector<DesktopScreen>& screens, std::optional<std::uint32_t> displayID,
                const Rect& appKitFrame, std::optional<double> primaryScreenHeight) {
    if (displayID) {
        const auto it = std::ranges::find(screens, displayID, &DesktopScreen::displayID);
        if (it != screens.end() && it->frame.width() > 0 && it->frame.height() > 0) return it->frame;
    }
    double referenceHeight = appKitFrame.height();
    if (primaryScreenHeight) referenceHeight = *primaryScreenHeight;
    else if (!screens.empty()) referenceHeight = screens.front().frame.height();
    // With a reference height of 1080, a frame reaching up to y 900 gets its top at 1080 - 900 =
    // 180.
    return Rect(appKitFrame.minX(), referenceHeight - appKitFrame.maxY(), appKitFrame.width(), appKitFrame.height());
}

}  // namespace nappaw
