#pragma once
// The first act's picture: the sealed box the user shakes open by dragging it (or clicking
// it), with its progress chip, and once open the unboxing clip with its badge. Gestures go
// to the model; the box's pose follows the model, springing back after kicks and drags.
#include <QPointer>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <cstdint>
#include <optional>

#include "base/Published.hpp"
#include "onboarding/OnboardingCurves.hpp"
#include "onboarding/MacOnboardingRootModel.hpp"
#include "onboarding/view/OnboardingViewKit.hpp"
#include "paper/PaperSpring.hpp"

namespace nappaw {

class OnboardingUnboxPicture final : public QWidget {
public:
    static constexpr double kBoxAreaWidth = 400;
    static constexpr double kBoxAreaHeight = 280;
    static constexpr double kClipWidth = 560;
    static constexpr double kClipHeight = 315;

    OnboardingUnboxPicture(OnboardingViewContext& context, QWidget* parent);
    ~OnboardingUnboxPicture() override;

    // Where things are, in this widget's coordinates (for the stage and tests).
    QRectF boxArea() const;
    QRectF boxImageRect() const;  // before the pose is applied
    QRectF chipRect() const;
    QRectF clipRect() const;
    // The box's pose as drawn now: offset and tilt.
    SealedBoxKnock drawnPose() const;
    bool isBoxDragging() const { return dragging_; }
    bool clockPaused() const { return clock_.paused(); }
    OnboardingVideoLayerView* clipView() const { return clip_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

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
    void aimPose(const MacOnboardingRootModel::State& state);
    void setDragging(bool dragging);
    void cancelDrag();
    void layoutOpened();
    double contentTop() const;
    double chipHeight() const;

    OnboardingViewContext& context_;
    MacOnboardingRootModel& model_;
    Subscription stateWatch_;
    Subscription motionWatch_;
    OnboardingRedrawClock clock_;
    std::int64_t clockMillis_ = 0;
    bool clockPausedAtTick_ = true;
    SealedBoxKnock tickedPose_;

    bool opened_ = false;
    bool dragging_ = false;
    QPointF dragStart_;
    bool clipPressed_ = false;

    // The pose shown: follows the model at once while dragged, springs otherwise.
    PaperSpringValue poseX_;
    PaperSpringValue poseY_;
    PaperSpringValue poseAngle_;
    SealedBoxKnock lastTarget_;

    QPointer<OnboardingVideoLayerView> clip_;
    QPointer<QWidget> badge_;
    QPixmap boxPicture_;
};

}  // namespace nappaw
