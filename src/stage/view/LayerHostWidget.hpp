#pragma once
// A transparent widget that shows a layer tree: it owns the root layer (its bounds follow
// the widget's rect), repaints when anything in the tree changes, and then only the area
// the tree covered before and covers now. It never takes mouse events: clicks fall through
// to whatever lies below (the playground decides what is clickable).
#include <QRectF>
#include <QWidget>

#include <memory>

#include "base/Published.hpp"
#include "platform/Layer.hpp"

namespace nappaw {

class LayerHostWidget : public QWidget {
public:
    explicit LayerHostWidget(QWidget* parent = nullptr);
    ~LayerHostWidget() override;

    // The widget's own layer; its coordinates are the widget's (top-left origin).
    const std::shared_ptr<Layer>& layer() const { return layer_; }

    // Where the tree drew at the last change, in widget coordinates.
    QRectF paintedArea() const { return painted_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layerChanged();

    std::shared_ptr<Layer> layer_;
    Subscription changes_;
    QRectF painted_;
};

}  // namespace nappaw
