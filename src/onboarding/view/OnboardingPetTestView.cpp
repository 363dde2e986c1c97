/*
 * Plays the pet's clip in a square and turns pointer events over it into calls on the model.
 * Hovering and pressing are kept apart by two flags but feed one rub detector, and a press takes
 * over from the hover. The model's answer comes back through the observed state, from which sync
 * sets the clip. New input passes only during this act and while the pet isn't angry-locked, yet a
 * press already begun is still ended during the lock.
 */
#include "onboarding/view/OnboardingPetTestView.hpp"

#include <cmath>

#include <QMouseEvent>

#include "onboarding/view/OnboardingActs.hpp"

namespace nappaw {

OnboardingPetTestPicture::OnboardingPetTestPicture(OnboardingViewContext& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      model_(context.model),
      side_(MacOnboardingRootModel::petClipSide(context.model.windowSize())) {
    setObjectName(QStringLiteral("petTestPicture"));
    setAccessibleName(QStringLiteral("77"));
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Without tracking, Qt sends moves only while a button is down, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    clip_ = new OnboardingVideoLayerView(context_, this);
    clip_->setObjectName(QStringLiteral("petClip"));
    stateWatch_ = model_.state().observe([this](const MacOnboardingRootModel::State& state) { sync(state); });
}

OnboardingPetTestPicture::~OnboardingPetTestPicture() { stateWatch_.reset(); }

QSize OnboardingPetTestPicture::sizeHint() const {
    const int d = static_cast<int>(side_);
    return {d, d + static_cast<int>(kSpaceBelow)};
}

QRectF OnboardingPetTestPicture::square() const {
    // Centres the square together with the space below it, and keeps it at the top edge if the
    // widget is too short. Height 360 and side 310 give (360 - 310 - 10) / 2 = 20.
    const double top = std::max(0.0, std::floor((height() - side_ - kSpaceBelow) / 2));
    return {std::round((width() - side_) / 2), top, side_, side_};
}

void OnboardingPetTestPicture::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (clip_) clip_->setGeometry(square().toRect());
}

void OnboardingPetTestPicture::sync(const MacOnboardingRootModel::State& state) {
    if (state.act != OnboardingAct::petTest) {
        // Leaving the act drops the rub tracking with the rest of the act's pointer state.
        headRub_ = HeadRubDetector{};
        return;
    }
    if (clip_) {
        clip_->apply(OnboardingClipValue{
            .resourceName = state.petClip,
            .fileExtension = "mov",
            .loop = false,
            .playbackRate = 1.3f,
            .segmentStart = std::nullopt,
            .segmentEnd = std::nullopt,
            .playToken = state.petPlayToken,
            .onSegmentDone = nullptr,
        });
    }
}

bool OnboardingPetTestPicture::acceptsInput() const {
    const auto& state = model_.state().value();
    return state.act == OnboardingAct::petTest && !state.petAngryLocked;
}

// Points outside the head zone are passed on too, so the detector also learns when the pointer
// leaves it.
bool OnboardingPetTestPicture::feedHeadRub(QPointF inSquare) {
    const Point p{inSquare.x(), inSquare.y()};
    const bool inHead = MacOnboardingRootModel::petHeadZoneContains(p, side_);
    return headRub_.update(inHead, p, context_.runLoop.uptimeSeconds());
}

void OnboardingPetTestPicture::hoverAt(QPointF at) {
    if (!acceptsInput()) return;
    const QRectF sq = square();
    if (!sq.contains(at)) {
        // Leaving the square ends the hover though the pointer is still inside the widget, which
        // is wider or higher than the square.
        hoverEnded();
        return;
    }
    hovering_ = true;
    if (feedHeadRub(at - sq.topLeft())) model_.petRubFiredWhileHovering();
}

void OnboardingPetTestPicture::hoverEnded() {
    if (!hovering_) return;
    // Cleared before the input check, so the flag can't stay set when the hover ends during the
    // lock.
    hovering_ = false;
    if (!acceptsInput()) return;
    headRub_ = HeadRubDetector{};
}

// Also called for the press itself, so the model hears of a press before the pointer moves. The
// point may lie outside the square once a drag has left it.
void OnboardingPetTestPicture::pressMovedTo(QPointF at) {
    if (!acceptsInput()) return;
    model_.petDragChanged();
    if (feedHeadRub(at - square().topLeft())) model_.petRubFiredWhilePressing();
}

// Release and hiding both come here; the flag lets only the first of them report the end.
void OnboardingPetTestPicture::endPress() {
    if (!pressed_) return;
    pressed_ = false;
    headRub_ = HeadRubDetector{};
    // Leaving the act already ended the press; a late end must not count a click in
    // another act.
    if (model_.state()->act == OnboardingAct::petTest) model_.petDragEnded();
}

void OnboardingPetTestPicture::mousePressEvent(QMouseEvent* event) {
    // Presses outside the square are ignored and so go on to the parent widget. Qt's default
    // double-click handling calls this method as well, so the second of two quick clicks counts as
    // a press of its own.
    if (event->button() != Qt::LeftButton || pressed_ || !square().contains(event->position())) {
        event->ignore();
        return;
    }
    event->accept();
    // A press ends the hover; the press feeds the tracking from here on.
    hovering_ = false;
    pressed_ = true;
    pressMovedTo(event->position());
}

void OnboardingPetTestPicture::mouseMoveEvent(QMouseEvent* event) {
    if (pressed_) {
        // While pressed, moves go here wherever the pointer is; a move with only another button
        // down does nothing.
        pressMovedTo(event->position());
    } else if (event->buttons() == Qt::NoButton) {
        hoverAt(event->position());
    }
}

void OnboardingPetTestPicture::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    endPress();
}

void OnboardingPetTestPicture::leaveEvent(QEvent* event) {
    // A held press keeps its rub tracking when the pointer leaves; its end resets it.
    if (!pressed_) hoverEnded();
    QWidget::leaveEvent(event);
}

void OnboardingPetTestPicture::hideEvent(QHideEvent* event) {
    // A press the window loses still ends, as a cancelled gesture does.
    endPress();
    hovering_ = false;
    QWidget::hideEvent(event);
}

QWidget* makePetTestPicture(OnboardingViewContext& context, QWidget* parent) {
    return new OnboardingPetTestPicture(context, parent);
}

}  // namespace nappaw
