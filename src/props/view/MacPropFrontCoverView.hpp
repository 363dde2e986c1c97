#pragma once
// The front of the prop the pet rests in, drawn over the pet so the pet is seen inside it:
// the prop's own front picture whole when it has one that shows, else only the bottom
// `fraction` of the prop's picture. Hidden from screen readers.
#include <QRectF>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "props/MacPropPlacement.hpp"

class QPainter;

namespace nappaw {

class MacPropPictures;

struct MacPropFrontCoverView {
    // The picture check (asset name, custom path); none: no front picture shows.
    using ImageCheck = std::function<bool(std::string_view, const std::optional<std::string>&)>;

    MacPropPlacement placement;
    double fraction = 0;  // share of the prop's height, from its bottom

    void paint(QPainter& painter, const QRectF& frame, const MacPropPictures& pictures,
               const ImageCheck& imageCheck) const;
    // The part of `frame` the cropped picture shows in (bottom aligned).
    QRectF coverRect(const QRectF& frame) const;
};

}  // namespace nappaw
