#pragma once
// The second act's picture: the pet's clip in a square, and over it a clear square that
// feels the pointer. Hovering or pressing over the head zone feeds the head-rub tracking;
// a press holds (the model purrs while the left button stays down) and its release counts
// as a click unless it purred.
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include "base/Published.hpp"
#include "onboarding/MacOnboardingRootModel.hpp"
#include "onboarding/view/OnboardingViewKit.hpp"
#include "world/HeadRubDetector.hpp"

namespace nappaw {

class OnboardingPetTestPicture final : public QWidget {
public:
    static constexpr double kSpaceBelow = 10;

    OnboardingPetTestPicture(OnboardingViewContext& context, QWidget* parent);
    ~OnboardingPetTestPicture() override;

    // The square's side for the window's size (310 pt in a window at least 640 pt high,
    // else 230 pt) and where it lies in this widget.
    double side() const { return side_; }
    QRectF square() const;
    OnboardingVideoLayerView* clipView() const { return clip_; }
    const HeadRubDetector& headRub() const { return headRub_; }
    bool pressed() const { return pressed_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void sync(const MacOnboardingRootModel::State& state);
    bool acceptsInput() const;
    void hoverAt(QPointF at);
    void hoverEnded();
    void pressMovedTo(QPointF at);
    void endPress();
    // Feeds the head-rub tracking a point of the square; true when a purr pulse is due.
    bool feedHeadRub(QPointF inSquare);

    OnboardingViewContext& context_;
    MacOnboardingRootModel& model_;
    double side_;
    Subscription stateWatch_;
    QPointer<OnboardingVideoLayerView> clip_;
    HeadRubDetector headRub_;
    bool hovering_ = false;
    bool pressed_ = false;
};

}  // namespace nappaw
