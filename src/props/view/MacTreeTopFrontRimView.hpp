#pragma once
// A cat tree's top rim, drawn over a pet on the top perch so the pet sits behind it. Hidden
// from screen readers.
#include <QRectF>

#include <string>

#include "base/Geometry.hpp"

class QPainter;

namespace nappaw {

class MacPropPictures;

struct MacTreeTopFrontRimView {
    std::string assetName;
    Size size;

    // The rim picture fitted into `frame` (of `size`), centred.
    void paint(QPainter& painter, const QRectF& frame, const MacPropPictures& pictures) const;
};

}  // namespace nappaw
