#pragma once
// A bouncing Dock icon as the world hands it to the shell: where the icon is on the desktop,
// its picture and how far the bounce has got. The shell draws it in a small overlay above
// the dock windows, which the playground's panel cannot draw over.
#include <optional>

#include "base/Geometry.hpp"
#include "platform/LayerImage.hpp"

namespace nappaw {

struct DirectDockBounceOverlaySnapshot {
    // Desktop coordinates: origin at the top left of the primary screen, y down.
    Rect quartzRect{};
    std::optional<LayerImage> image{};
    double phase = 0;      // the bounce's normalized age, 0 to 1
    double maxBounce = 0;  // points, the largest travel of the bounce
    friend bool operator==(const DirectDockBounceOverlaySnapshot&, const DirectDockBounceOverlaySnapshot&) = default;
};

}  // namespace nappaw
