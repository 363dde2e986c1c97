/*
 * A repeating timer, a resize and the builder's update all lead to the same copy step, which looks
 * up the weakly held stage afresh. Taking the view down ends the timer and hands the layer back.
 */
#include "stage/view/Diz77ClipMirrorHostView.hpp"

#include "stage/Diz77ClipStage.hpp"

namespace nappaw {

Diz77ClipMirrorHostView::Diz77ClipMirrorHostView(RunLoop& runLoop, QWidget* parent) : LayerHostWidget(parent) {
    layer()->setMasksToBounds(false);
    // The timer lives in this view, so it cannot outlive it; with the stage gone a tick
    // does nothing.
    tick_ = runLoop.scheduleRepeating(kRefreshIntervalSeconds, [this] { sync(); });
}

Diz77ClipMirrorHostView::~Diz77ClipMirrorHostView() { takeDown(); }

void Diz77ClipMirrorHostView::sync() {
    if (auto s = stage.lock()) s->syncMirror(layer());
}

void Diz77ClipMirrorHostView::takeDown() {
    // Cancelled before detaching, since a later tick would register the layer again. A dismantled
    // view comes through here once more when it is deleted.
    tick_.cancel();
    if (auto s = stage.lock()) s->detachMirror(layer());
}

void Diz77ClipMirrorHostView::resizeEvent(QResizeEvent* event) {
    LayerHostWidget::resizeEvent(event);
    // Runs after the base class has given the layer its new frame.
    sync();
}

Diz77ClipMirrorHostView* Diz77ClipMirrorView::makeView(RunLoop& runLoop, QWidget* parent) const {
    auto* view = new Diz77ClipMirrorHostView(runLoop, parent);
    view->stage = stage;
    return view;
}

void Diz77ClipMirrorView::updateView(Diz77ClipMirrorHostView& view) const {
    view.stage = stage;
    view.sync();
}

void Diz77ClipMirrorView::dismantleView(Diz77ClipMirrorHostView& view) { view.takeDown(); }

}  // namespace nappaw
