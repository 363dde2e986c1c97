#pragma once
// Scaled or turned pictures drawn on the painting thread. Qt's raster engine splits the
// fill of a picture that covers more than about a hundred device rows into parts for its
// global thread pool and waits for them: for the pet's small pictures the hand-over costs
// more than the split saves, and every such paint wakes a pool thread. Drawn in bands of
// device rows short enough to stay on this thread, a picture gives the same pixels. Under a
// turn the picture's edge is not antialiased (an antialiased turned fill is split whatever
// its height); the pictures drawn here end in transparent pixels, so that changes nothing.
#include <QImage>
#include <QRect>
#include <QRectF>

class QPainter;

namespace nappaw {

// Device rows of one band: below the raster engine's split point (about a hundred spans)
// even when an antialiased edge or a clip gives each row several spans.
inline constexpr int kImageBandRows = 16;

// As QPainter::drawImage(target, image, source): `source` (all of `image` when null) into
// `target`, in painter coordinates, through the painter's transform, clip and opacity.
void drawImageBanded(QPainter& painter, const QRectF& target, const QImage& image, const QRectF& source = QRectF());

// Where the painter can draw at all, in device pixels: its engine's system clip, else its
// whole device.
QRect drawableDeviceRect(QPainter& painter);

}  // namespace nappaw
