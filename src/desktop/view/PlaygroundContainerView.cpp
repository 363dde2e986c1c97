/*
 * Holds one view that fills the container and decides which presses reach it. An event filter on
 * that view checks a press against the hit providers and swallows it where nothing takes the
 * point; other events pass through untouched.
 */
#include "desktop/view/PlaygroundContainerView.hpp"

#include <QMouseEvent>

#include "desktop/shell/HitTestingHost.hpp"

namespace nappaw {

PlaygroundContainerView::PlaygroundContainerView(PlaygroundHitProviders providers, QWidget* parent)
    : QWidget(parent), providers_(std::move(providers)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
}

// The previous view loses its filter but stays where it is. Reparenting hides a widget, so the new
// one has to be shown again.
void PlaygroundContainerView::setHitTargetView(QWidget* view) {
    if (hitTarget_) hitTarget_->removeEventFilter(this);
    hitTarget_ = view;
    if (!view) return;
    view->setParent(this);
    view->setGeometry(rect());
    view->installEventFilter(this);
    view->show();
}

bool PlaygroundContainerView::takesPoint(QPointF point) const {
    if (!hitTarget_) return false;
    // The point is rounded first: in a container 100 wide, 99.4 becomes 99 and is inside, 99.6
    // becomes 100 and is outside.
    if (!rect().contains(point.toPoint())) return false;
    const QPointF inView = hitTarget_->mapFromParent(point);
    return HitTestingHost::takes(providers_, {inView.x(), inView.y()},
                                 {static_cast<double>(hitTarget_->width()), static_cast<double>(hitTarget_->height())});
}

bool PlaygroundContainerView::eventFilter(QObject* watched, QEvent* event) {
    if (watched != hitTarget_.data()) return false;
    switch (event->type()) {
        // Moves and releases of a press go to the view that took the press.
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // takesPoint() expects container coordinates, while the event carries the view's own.
            const QPointF inContainer = hitTarget_->mapToParent(mouse->position());
            // Nothing there: the press is the panel's, and no view takes it.
            return !takesPoint(inContainer);
        }
        default: return false;
    }
}

void PlaygroundContainerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (hitTarget_) hitTarget_->setGeometry(rect());
}

}  // namespace nappaw
