#include "stage/view/LayerHostWidget.hpp"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include "stage/view/LayerTreePainter.hpp"

namespace nappaw {

LayerHostWidget::LayerHostWidget(QWidget* parent) : QWidget(parent), layer_(Layer::make()) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    layer_->setFrame(Rect(0, 0, width(), height()));
    changes_ = layer_->observeChanges([this] { layerChanged(); });
}

LayerHostWidget::~LayerHostWidget() = default;

void LayerHostWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    paintLayerTree(painter, *layer_);
}

void LayerHostWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layer_->setFrame(Rect(0, 0, width(), height()));
}

void LayerHostWidget::layerChanged() {
    // Old and new extent together cover every pixel that may differ; a margin of a couple
    // of pixels takes in smoothing at the edges.
    const QRectF now = paintedBounds(*layer_);
    const QRectF dirty = painted_.isEmpty() ? now : (now.isEmpty() ? painted_ : painted_.united(now));
    painted_ = now;
    if (!dirty.isEmpty()) update(dirty.toAlignedRect().adjusted(-2, -2, 2, 2));
}

}  // namespace nappaw
