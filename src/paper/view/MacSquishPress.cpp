#include "paper/view/MacSquishPress.hpp"

#include <QAbstractButton>

#include "paper/PaperFeedback.hpp"

namespace nappaw {

MacSquishPress::MacSquishPress(QAbstractButton& button, PaperEnvironment environment, bool sensoryFeedbackEnabled)
    : QObject(&button),
      button_(button),
      environment_(environment),
      sensoryFeedbackEnabled_(sensoryFeedbackEnabled),
      share_(PaperInk::squishSpring, 0) {
    QObject::connect(&button, &QAbstractButton::pressed, this, [this] { pressedChanged(true); });
    QObject::connect(&button, &QAbstractButton::released, this, [this] { pressedChanged(false); });
}

MacSquishPress::~MacSquishPress() = default;

void MacSquishPress::pressedChanged(bool pressed) {
    if (pressed && sensoryFeedbackEnabled_ && environment_.feedback) environment_.feedback->pressAlignment();
    const PaperScale target = PaperPress::targetScale(pressed, environment_.reducesMotion());
    const double share = target == PaperPress::kPressedScale ? 1 : 0;
    if (!environment_.runLoop) {
        share_.snap(share);
    } else {
        share_.setTarget(share, environment_.now());
        if (share_.isMoving(environment_.now()) && !frames_.active()) {
            frames_ = environment_.runLoop->scheduleRepeating(kFrameSeconds, [this] { tick(); });
        }
    }
    button_.update();
}

void MacSquishPress::tick() {
    if (!share_.isMoving(environment_.now())) frames_.cancel();
    button_.update();
}

bool MacSquishPress::isMoving() const { return environment_.runLoop && share_.isMoving(environment_.now()); }

PaperScale MacSquishPress::scale() const {
    const double share = share_.value(environment_.now());
    return {1 + share * (PaperPress::kPressedScale.x - 1), 1 + share * (PaperPress::kPressedScale.y - 1)};
}

QTransform MacSquishPress::transform(const QRectF& label, double pressedShare) {
    QTransform t;
    if (pressedShare == 0) return t;
    const QPointF anchor(label.center().x(), label.bottom());
    t.translate(anchor.x(), anchor.y());
    t.scale(1 + (kPressedScaleX - 1) * pressedShare, 1 + (kPressedScaleY - 1) * pressedShare);
    t.translate(-anchor.x(), -anchor.y());
    return t;
}

QTransform MacSquishPress::transform(const QRectF& frame) const {
    return transform(frame, share_.value(environment_.now()));
}

}  // namespace nappaw
