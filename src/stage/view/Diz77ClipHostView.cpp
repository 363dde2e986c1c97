#include "stage/view/Diz77ClipHostView.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QPointF>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "stage/Diz77ClipStage.hpp"

namespace nappaw {

namespace {

// The root view's probe points, converted into the host view's coordinates, catch a move
// of the view inside its window that leaves its own bounds alone.
constexpr Point kProbeXInRoot{100, 0};
constexpr double kProbeTolerancePt = 0.01;
// Below this the window has not been laid out yet; a mask built from it would be wrong.
constexpr double kMinRootSidePt = 10;
// The mask band reaches this far beyond the larger side of the window.
constexpr double kMaskMarginExtraPt = 400;
constexpr double kPetSizeTolerancePt = 0.01;

bool near(Point a, Point b) {
    return std::abs(a.x - b.x) <= kProbeTolerancePt && std::abs(a.y - b.y) <= kProbeTolerancePt;
}

}  // namespace

Diz77ClipHostView::Diz77ClipHostView(QWidget* parent) : LayerHostWidget(parent) {
    // The pet may reach beyond the view (a leap, a long stretch).
    layer()->setMasksToBounds(false);
}

Diz77ClipHostView::~Diz77ClipHostView() = default;

Rect Diz77ClipHostView::ownBounds() const { return Rect(0, 0, width(), height()); }

bool Diz77ClipHostView::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::LayoutRequest:
            if (layoutPending_) layoutNow();
            return LayerHostWidget::event(event);
        case QEvent::ParentChange: {
            const bool handled = LayerHostWidget::event(event);
            didMoveToWindow();
            return handled;
        }
        default:
            return LayerHostWidget::event(event);
    }
}

void Diz77ClipHostView::resizeEvent(QResizeEvent* event) {
    LayerHostWidget::resizeEvent(event);
    layoutNow();
}

void Diz77ClipHostView::moveEvent(QMoveEvent* event) {
    LayerHostWidget::moveEvent(event);
    applyEnclosureClip();
}

void Diz77ClipHostView::setNeedsLayout() {
    if (layoutPending_) return;
    layoutPending_ = true;
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

void Diz77ClipHostView::layoutNow() {
    layoutPending_ = false;
    if (onLayout) onLayout(layer(), ownBounds());
    applyEnclosureClip();
}

void Diz77ClipHostView::didMoveToWindow() {
    lastAppliedSyncKey_.reset();
    lastAppliedBounds_ = {};
    lastAppliedRootBounds_ = {};
    applyEnclosureClip();
}

void Diz77ClipHostView::attachStageIfNeeded(Diz77ClipStage& stage, double petSize) {
    const Rect bounds = ownBounds();
    if (bounds == lastAttachedBounds_ && std::abs(petSize - lastAttachedPetSize_) <= kPetSizeTolerancePt) return;
    lastAttachedBounds_ = bounds;
    lastAttachedPetSize_ = petSize;
    stage.attachHostLayer(layer(), bounds, petSize);
}

void Diz77ClipHostView::applyEnclosureClip() {
    const auto& hostLayer = layer();
    // The window's content: the top-level widget this view lives in. A view on its own (no
    // parent) is in no window yet.
    QWidget* root = parentWidget() ? window() : nullptr;
    Rect rootBounds;
    Point probe0, probeX;
    if (root) {
        rootBounds = Rect(0, 0, root->width(), root->height());
        const QPointF p0 = mapFrom(root, QPointF(0, 0));
        const QPointF px = mapFrom(root, QPointF(kProbeXInRoot.x, kProbeXInRoot.y));
        probe0 = {p0.x(), p0.y()};
        probeX = {px.x(), px.y()};
    }
    const Rect bounds = ownBounds();

    if (lastAppliedSyncKey_ == enclosureSyncKey && lastAppliedEnclosureClip_ == enclosureClip &&
        bounds == lastAppliedBounds_ && rootBounds == lastAppliedRootBounds_ && near(probe0, lastAppliedProbe0_) &&
        near(probeX, lastAppliedProbeX_))
        return;

    if (enclosureClip) {
        if (!root || !(rootBounds.width() > kMinRootSidePt) || !(rootBounds.height() > kMinRootSidePt)) return;
        const double extent = std::max(rootBounds.width(), rootBounds.height()) + kMaskMarginExtraPt;
        const auto polygon = enclosureClip->maskPolygon(extent);
        // Widgets are flipped like the polygon (y down), so points only change coordinate space.
        std::vector<Point> path;
        path.reserve(polygon.size());
        for (const Point& p : polygon) {
            const QPointF own = mapFrom(root, QPointF(p.x, p.y));
            path.push_back({own.x(), own.y()});
        }
        auto shape = std::dynamic_pointer_cast<ShapeLayer>(hostLayer->mask());
        if (!shape) shape = ShapeLayer::make();
        shape->setFillColor(LayerColor::white());
        shape->setPath(std::move(path));
        if (hostLayer->mask() != shape) hostLayer->setMask(shape);
        lastAppliedEnclosureClip_ = enclosureClip;
        lastAppliedSyncKey_ = enclosureSyncKey;
        lastAppliedBounds_ = bounds;
        lastAppliedRootBounds_ = rootBounds;
        lastAppliedProbe0_ = probe0;
        lastAppliedProbeX_ = probeX;
        return;
    }

    lastAppliedEnclosureClip_.reset();
    lastAppliedSyncKey_ = enclosureSyncKey;
    lastAppliedBounds_ = bounds;
    lastAppliedRootBounds_ = rootBounds;
    if (hostLayer->mask()) hostLayer->setMask(nullptr);
}

namespace {

// Every layout places the stage's layers again; movies are decoded for the screen's pixels.
std::function<void(const std::shared_ptr<Layer>&, Rect)> layoutClosure(std::shared_ptr<Diz77ClipStage> stage,
                                                                      double petSize, Diz77ClipHostView* view) {
    return [stage = std::move(stage), petSize, view](const std::shared_ptr<Layer>& layer, Rect bounds) {
        if (!stage) return;
        stage->setPixelsPerPoint(view->devicePixelRatioF());
        stage->attachHostLayer(layer, bounds, petSize);
    };
}

}  // namespace

Diz77ClipHostView* Diz77ClipStageView::makeView(QWidget* parent) const {
    auto* view = new Diz77ClipHostView(parent);
    view->enclosureClip = enclosureClip;
    view->enclosureSyncKey = enclosureSyncKey;
    // The closure lives in the view, so the view outlives every call of it.
    view->onLayout = layoutClosure(stage, petSize, view);
    view->onDismantle = [weak = std::weak_ptr<Diz77ClipStage>(stage)](const std::shared_ptr<Layer>& layer) {
        if (auto s = weak.lock()) s->detachHostLayer(layer);
    };
    return view;
}

void Diz77ClipStageView::updateView(Diz77ClipHostView& view) const {
    const bool changed = view.enclosureSyncKey != enclosureSyncKey || view.enclosureClip != enclosureClip;
    view.enclosureClip = enclosureClip;
    view.enclosureSyncKey = enclosureSyncKey;
    view.onLayout = layoutClosure(stage, petSize, &view);
    if (stage) {
        stage->setPixelsPerPoint(view.devicePixelRatioF());
        view.attachStageIfNeeded(*stage, petSize);
    }
    view.applyEnclosureClip();
    // The root view may still be placing the view: apply the mask again once it is placed.
    if (changed && enclosureClip) view.setNeedsLayout();
}

void Diz77ClipStageView::dismantleView(Diz77ClipHostView& view) {
    view.enclosureClip.reset();
    view.onLayout = nullptr;
    if (auto dismantle = std::exchange(view.onDismantle, nullptr)) dismantle(view.layer());
}

}  // namespace nappaw
