#pragma once
// The press style of the kit's buttons and most others: while a button is held down its
// label squashes to 1.06 x 0.9 around its bottom centre and springs back on release (the
// squish spring, ticked on the run loop); under reduce motion it stays 1 x 1. Going down
// asks for the alignment feedback when enabled, whatever the motion setting; release never
// does. Attach one to any QAbstractButton and paint its label through transform().
#include <QObject>
#include <QRectF>
#include <QTransform>

#include "base/RunLoop.hpp"
#include "paper/PaperMetrics.hpp"
#include "paper/PaperSpring.hpp"
#include "paper/view/PaperEnvironment.hpp"

class QAbstractButton;

namespace nappaw {

class MacSquishPress final : public QObject {
public:
    // Repaint rate while the spring moves.
    static constexpr double kFrameSeconds = 1.0 / 60;
    static constexpr double kPressedScaleX = PaperPress::kPressedScale.x;
    static constexpr double kPressedScaleY = PaperPress::kPressedScale.y;

    // For surfaces that paint their own controls: the squash of `label` at a pressed share
    // (0 at rest, 1 fully pressed; a spring may overshoot), about its bottom centre.
    static QTransform transform(const QRectF& label, double pressedShare);

    MacSquishPress(QAbstractButton& button, PaperEnvironment environment, bool sensoryFeedbackEnabled = true);
    ~MacSquishPress() override;

    bool sensoryFeedbackEnabled() const { return sensoryFeedbackEnabled_; }
    void setSensoryFeedbackEnabled(bool enabled) { sensoryFeedbackEnabled_ = enabled; }

    // The label's scale now.
    PaperScale scale() const;
    // Maps the label's painting: the scale about the bottom centre of `frame`.
    QTransform transform(const QRectF& frame) const;
    bool isMoving() const;

private:
    void pressedChanged(bool pressed);
    void tick();

    QAbstractButton& button_;
    PaperEnvironment environment_;
    bool sensoryFeedbackEnabled_;
    PaperSpringValue share_;  // 0 at rest, 1 fully squashed
    TimerHandle frames_;
};

}  // namespace nappaw
