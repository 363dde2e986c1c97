#pragma once
// Fills drawn on the painting thread. Qt's raster engine splits a fill of more than about a
// hundred spans (a span: a run of pixels of one row) into parts for its global thread pool
// and waits for them: for the pet's small pictures and shapes the hand-over costs more than
// the split saves, and every such paint wakes a pool thread. Drawn in bands of device rows
// short enough to stay on this thread, a fill gives the same pixels. A repaint's region of
// several rectangles is drawn one rectangle at a time: under a clip of many rectangles the
// engine takes a slower path for every fill.
//
// Pictures: under a turn the picture's edge is not antialiased (an antialiased turned fill
// is split whatever its height); the pictures drawn here end in transparent pixels, so that
// changes nothing.
#include <QImage>
#include <QRect>
#include <QRectF>

#include <functional>

class QPainter;

namespace nappaw {

// Device rows of one band: below the raster engine's split point even when an antialiased
// edge or a clip gives each row several spans.
inline constexpr int kImageBandRows = 16;

// As QPainter::drawImage(target, image, source): `source` (all of `image` when null) into
// `target`, in painter coordinates, through the painter's transform, clip and opacity.
void drawImageBanded(QPainter& painter, const QRectF& target, const QImage& image, const QRectF& source = QRectF());

// Runs `paint` once for each band of the device pixels that `area` (painter coordinates)
// covers where the painter can draw, clipped to the band; `paint` draws within `area` and
// leaves the painter's state as it found it. Shapes whose fill ends in transparent pixels
// are best drawn without antialiasing here, which keeps each row one span.
void paintInBands(QPainter& painter, const QRectF& area, const std::function<void()>& paint);

// Where the painter can draw at all, in device pixels: its engine's system clip, else its
// whole device.
QRect drawableDeviceRect(QPainter& painter);

}  // namespace nappaw
