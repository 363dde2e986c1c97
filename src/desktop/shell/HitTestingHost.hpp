#pragma once
// Whether the playground's hosting view takes a click at a point: never outside its
// bounds; always inside them while a drag forces capture; otherwise only inside an
// interactive rectangle where the precise test (when there is one) agrees. The cheap
// tests run first, as this runs for every mouse event the panel receives.
#include "base/Geometry.hpp"
#include "desktop/shell/PlaygroundPanelPort.hpp"

namespace nappaw {

enum class ViewYAxis : std::uint8_t { downward, upward };

struct HitTestingHost {
    // point: in the view's own coordinates, along `axis`; bounds: the view's size.
    static bool takes(const PlaygroundHitProviders& providers, Point point, Size bounds,
                      ViewYAxis axis = ViewYAxis::downward);
};

}  // namespace nappaw
