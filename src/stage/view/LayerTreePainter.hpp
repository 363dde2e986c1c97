#pragma once
// Draws a retained layer tree with QPainter: contents stretched to bounds, transforms
// about the bounds' centre, group opacity, masks (alpha of the mask layer's drawing) and
// clipping to bounds. The painter is expected in the root layer's own coordinates.
//
// Opacity and masks apply to a layer and everything under it as one picture (as the
// layer model defines them), so such a layer is drawn into a scratch image the size of
// what it covers on the device, then composed.
#include <QRectF>
#include <QTransform>

#include "platform/Layer.hpp"

class QPainter;

namespace nappaw {

QTransform toQTransform(const LayerTransform& transform);
QRectF toQRectF(const Rect& rect);

// Draws `root` and its sublayers. The root's own position and transform are not applied
// (the caller already stands in its coordinates); its opacity and mask are.
void paintLayerTree(QPainter& painter, const Layer& root);

// What `layer` and its sublayers can cover, in its own coordinates: the bounds of layers
// with a picture or a filled shape, cut by clipping to bounds and by the mask's extent.
// Empty when nothing would be drawn (an invisible layer, no pictures).
QRectF paintedBounds(const Layer& layer);

}  // namespace nappaw
