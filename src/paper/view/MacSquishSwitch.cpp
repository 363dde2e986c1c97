#include "paper/view/MacSquishSwitch.hpp"

#include <algorithm>

#include <QEvent>
#include <QPainter>

#include "paper/PaperFeedback.hpp"
#include "paper/PaperInk.hpp"
#include "paper/PaperMetrics.hpp"
#include "paper/view/PaperStyle.hpp"

namespace nappaw {

namespace {
constexpr double kSquishSwitchFrameSeconds = 1.0 / 60;
}

MacSquishSwitch::MacSquishSwitch(PaperEnvironment environment, QWidget* parent)
    : QAbstractButton(parent), environment_(environment), knob_(PaperInk::squishSpring, 0) {
    setCheckable(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    paperFollowEnabledCursor(*this);
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        showValue(on, flipping_ && !environment_.reducesMotion());
        // Only the click's own flip reaches the owner: a row that puts the switch back
        // while the owner refuses is showing the owner's value, not flipping again.
        if (flipping_ && set_) {
            flipping_ = false;
            set_(on);
        }
    });
}

void MacSquishSwitch::bind(const Published<bool>& value, std::function<void(bool)> set) {
    set_ = nullptr;
    valueSub_ = value.observe([this](bool on) {
        if (on != isChecked()) setChecked(on);
    });
    set_ = std::move(set);
}

void MacSquishSwitch::nextCheckState() {
    // A click: flip (animated unless motion is reduced), then the tap, even when motion is
    // reduced and however fast the clicks come.
    flipping_ = true;
    setChecked(!isChecked());
    flipping_ = false;
    if (environment_.feedback) environment_.feedback->switchTapped();
}

void MacSquishSwitch::showValue(bool on, bool animated) {
    const double target = on ? 1 : 0;
    if (!animated || !environment_.runLoop) {
        knob_.snap(target);
        frames_.cancel();
    } else {
        knob_.setTarget(target, environment_.now());
        if (knob_.isMoving(environment_.now()) && !frames_.active()) {
            frames_ = environment_.runLoop->scheduleRepeating(kSquishSwitchFrameSeconds, [this] { tick(); });
        }
    }
    update();
}

void MacSquishSwitch::tick() {
    if (!knob_.isMoving(environment_.now())) frames_.cancel();
    update();
}

bool MacSquishSwitch::isMoving() const { return environment_.runLoop && knob_.isMoving(environment_.now()); }

double MacSquishSwitch::knobShare() const { return knob_.value(environment_.now()); }

QRectF MacSquishSwitch::trackRect() const {
    using namespace PaperSwitchMetrics;
    return {(width() - kTrackWidth) / 2, (height() - kTrackHeight) / 2, kTrackWidth, kTrackHeight};
}

QRectF MacSquishSwitch::knobRect() const {
    using namespace PaperSwitchMetrics;
    const QRectF track = trackRect();
    return {track.left() + knobX(knobShare()), track.top() + kKnobInset, kKnobSide, kKnobSide};
}

QSize MacSquishSwitch::sizeHint() const {
    return {static_cast<int>(PaperSwitchMetrics::kMinFrameWidth), static_cast<int>(PaperSwitchMetrics::kMinFrameHeight)};
}

void MacSquishSwitch::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) paperFollowEnabledCursor(*this);
}

void MacSquishSwitch::paintEvent(QPaintEvent*) {
    PaperControlPainter layer(*this);
    QPainter& painter = layer.painter();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The track's colour follows the knob, so it changes on the same spring.
    const double share = std::clamp(knobShare(), 0.0, 1.0);
    const QColor off = paperColor(PaperInk::inkHairline);
    const QColor on = paperColor(PaperInk::brown);
    const auto mix = [share](float a, float b) { return a + static_cast<float>(share) * (b - a); };
    const QColor track = QColor::fromRgbF(mix(off.redF(), on.redF()), mix(off.greenF(), on.greenF()),
                                          mix(off.blueF(), on.blueF()), mix(off.alphaF(), on.alphaF()));
    const QRectF trackBox = trackRect();
    painter.setBrush(track);
    painter.drawRoundedRect(trackBox, trackBox.height() / 2, trackBox.height() / 2);
    painter.setBrush(paperColor(PaperInk::onBrown));
    painter.drawEllipse(knobRect());
}

}  // namespace nappaw
