#pragma once
// The panel's content: a plain transparent container holding one hosting view (the
// playground's root view) that fills it. A press reaches the hosting view only where it
// takes clicks: inside an interactive rectangle whose precise shape agrees, or anywhere
// inside it while a drag forces capture; elsewhere the press is dropped.
#include <QPointer>
#include <QWidget>

#include "desktop/shell/PlaygroundPanelPort.hpp"

namespace nappaw {

class PlaygroundContainerView final : public QWidget {
public:
    PlaygroundContainerView(PlaygroundHitProviders providers, QWidget* parent);

    // Takes the view as its one hit target (the container becomes its parent).
    void setHitTargetView(QWidget* view);
    QWidget* hitTargetView() const { return hitTarget_.data(); }
    // Whether a point in the container's coordinates reaches the hit target.
    bool takesPoint(QPointF point) const;
    const PlaygroundHitProviders& providers() const { return providers_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    PlaygroundHitProviders providers_;
    QPointer<QWidget> hitTarget_;
};

}  // namespace nappaw
