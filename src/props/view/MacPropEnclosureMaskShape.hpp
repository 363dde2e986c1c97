#pragma once
// The mask of a pet inside an enclosing prop: the pet layer's clip path, cutting away what
// the prop's front hides. Without a clip, nothing is cut.
#include <QPainterPath>
#include <QRectF>

#include <optional>

#include "props/MacPropEnclosureClip.hpp"

namespace nappaw {

struct MacPropEnclosureMaskShape {
    // How far the mask reaches past the prop beyond the area's own size, pt.
    static constexpr double kExtraMarginPt = 400;

    std::optional<MacPropEnclosureClip> clip;

    // The margin the mask polygon is asked for in `rect`: its longer side plus 400.
    static double margin(const QRectF& rect);
    QPainterPath path(const QRectF& rect) const;
};

}  // namespace nappaw
