#pragma once
// The kit's on/off switch: a 42 x 24 capsule track (brown when on, hairline ink when off)
// with an 18-point cream knob inset by 3, in a frame of at least 44 x 34 that takes the
// clicks. A click flips the value (the knob slides on the squish spring, or at once under
// reduce motion), then plays the forced body tap. No squash and no label of its own: the
// setting's text sits beside it, usually in a MacCalmRow. A value set from outside (the
// owner of the setting published a change) moves the knob at once.
#include <functional>

#include <QAbstractButton>

#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "paper/PaperSpring.hpp"
#include "paper/view/PaperEnvironment.hpp"

namespace nappaw {

class MacSquishSwitch final : public QAbstractButton {
public:
    MacSquishSwitch(PaperEnvironment environment, QWidget* parent = nullptr);

    // Shows `value` and hands each flip to `set`; the switch owns no setting.
    void bind(const Published<bool>& value, std::function<void(bool)> set);

    // The knob's travel now, 0 off … 1 on.
    double knobShare() const;
    QRectF trackRect() const;
    QRectF knobRect() const;
    bool isMoving() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void nextCheckState() override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showValue(bool on, bool animated);
    void tick();

    PaperEnvironment environment_;
    PaperSpringValue knob_;
    TimerHandle frames_;
    bool flipping_ = false;
    std::function<void(bool)> set_;
    Subscription valueSub_;
};

}  // namespace nappaw
