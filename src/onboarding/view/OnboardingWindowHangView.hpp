#pragma once
// The third act's scene: a small mock window floating in the stage and the cat. A click on
// the window makes the cat jump onto it; once it sits there, dragging the window makes it
// hang and climb back. Everything is placed around the scene's centre, as offsets the
// model gives (y down); the window sways idly while the stage's clock runs.
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QTransform>
#include <QWidget>

#include <cstdint>

#include "base/Published.hpp"
#include "onboarding/MacOnboardingRootModel.hpp"
#include "onboarding/view/OnboardingViewKit.hpp"

namespace nappaw {

class OnboardingWindowHangScene final : public QWidget {
public:
    static constexpr double kWindowWidth = 268;
    static constexpr double kWindowHeight = 112;
    static constexpr double kWindowCentreY = 84;
    static constexpr double kTitleBarHeight = 30;
    static constexpr double kDragThreshold = 2;

    OnboardingWindowHangScene(OnboardingViewContext& context, QWidget* parent);
    ~OnboardingWindowHangScene() override;

    // The scene's origin: the centre every offset is measured from.
    QPointF centre() const;
    // The mock window's transform (window-local coordinates, origin at its centre) and
    // its unrotated rectangle in scene coordinates.
    QTransform windowTransform() const;
    QRectF windowRect() const;
    bool windowContains(QPointF at) const;
    // Where the cat's clip is centred now.
    QPointF petCentre() const;
    MiniWindowShake drawnShake() const;
    bool isMiniDragging() const { return miniDragging_; }
    bool clockPaused() const { return clock_.paused(); }
    OnboardingVideoLayerView* clipView() const { return clip_; }

    QSize sizeHint() const override { return {560, 360}; }
    QSize minimumSizeHint() const override { return {320, 220}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void sync(const MacOnboardingRootModel::State& state);
    void syncClock();
    void placeClip();
    void setMiniDragging(bool dragging);
    void cancelDrag();
    void updateCursor(QPointF at);

    OnboardingViewContext& context_;
    MacOnboardingRootModel& model_;
    Subscription stateWatch_;
    Subscription motionWatch_;
    OnboardingRedrawClock clock_;
    std::int64_t clockMillis_ = 0;
    bool clockPausedAtTick_ = true;
    MiniWindowShake tickedShake_;

    bool pressed_ = false;     // a left press that began on the window
    bool dragActive_ = false;  // it has moved far enough to be a drag
    QPointF pressAt_;
    bool miniDragging_ = false;

    QPointer<OnboardingVideoLayerView> clip_;
};

}  // namespace nappaw
