/*
 * Feeds a child view with a clock-driven input: a tick builds a fresh input from the current state
 * and the run loop's time and hands it over, and the child repaints only when it differs from the
 * last one.
 */
#include "characters/view/AnimatedCharacterView.hpp"

#include <QVBoxLayout>

#include "characters/view/CharacterView.hpp"

namespace nappaw {

AnimatedCharacterView::AnimatedCharacterView(const SkinCatalog& catalog, NotificationCenter& notifications,
                                             RunLoop& loop, QWidget* parent)
    : QWidget(parent), loop_(loop), view_(new CharacterView(catalog, notifications, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    tick();
}

void AnimatedCharacterView::setState(CharacterState state) {
    state_ = state;
    tick();
}

void AnimatedCharacterView::setSizePt(double sizePt) { view_->setSizePt(sizePt); }

void AnimatedCharacterView::setSkinID(std::optional<std::string> skinID) { view_->setSkinID(std::move(skinID)); }

void AnimatedCharacterView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt sends a show event again after a hide, so this check keeps a second show from scheduling
    // another timer.
    if (!tick_.active()) {
        tick();
        tick_ = loop_.scheduleRepeating(kTickSeconds, [this] { tick(); });
    }
}

void AnimatedCharacterView::tick() {
    CharacterInput input;  // neutral frame, no hit, no glass, not dimmed, seed 0, not live
    input.state = state_;
    // An epoch time of 978307201500 ms gives t = 1.5; dividing as double keeps the milliseconds.
    input.t = static_cast<double>(loop_.epochMillis()) / 1000.0 - kReferenceDateEpochSeconds;
    view_->setInput(input);
}

}  // namespace nappaw
