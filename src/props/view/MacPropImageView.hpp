#pragma once
// A placed prop's picture, fitted with its aspect into the frame it is given and centred.
// Position, rotation and offsets are the container's.
#include <QRectF>
#include <QString>

#include "props/MacPropPlacement.hpp"

class QImage;
class QPainter;

namespace nappaw {

class MacPropPictures;

struct MacPropImageView {
    MacPropPlacement placement;

    void paint(QPainter& painter, const QRectF& frame, const MacPropPictures& pictures) const;
    // One element for screen readers; a mat's label differs from every other prop's.
    QString accessibilityLabel() const;

    // A picture of `image`'s aspect, as large as fits in `frame`, centred in it.
    static QRectF fitted(const QImage& image, const QRectF& frame);
    // Draws `image` fitted into `frame` (nothing for a null or empty picture).
    static void drawFitted(QPainter& painter, const QImage* image, const QRectF& frame);
};

}  // namespace nappaw
