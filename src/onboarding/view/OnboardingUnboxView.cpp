/*
 * Draws a box that can be dragged and, once the model says it is open, swaps it for a movie with a
 * badge. Mouse events go to the model as offsets and points; the model answers through its state,
 * which sync() turns into spring targets or clip segments. The drawn pose adds those springs to a
 * small knock computed from the redraw clock's last tick. The clock runs only while the box is
 * closed and the model allows it, so opening, dragging and reduced motion all pass through
 * syncClock().
 */
#include "onboarding/view/OnboardingUnboxView.hpp"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include "base/Text.hpp"
#include "onboarding/view/OnboardingActs.hpp"
#include "paper/view/PaperStyle.hpp"
#include "platform/ReduceMotionSetting.hpp"

namespace nappaw {

namespace {

constexpr double kUnboxContentSpacing = 12;
constexpr double kUnboxBottomPadding = 6;
constexpr double kUnboxShadowWidth = 220;
constexpr double kUnboxShadowHeight = 26;
constexpr double kUnboxImageFrameWidth = 280;
constexpr double kUnboxImageFrameHeight = 266;
constexpr double kUnboxClipCornerRadius = 22;
constexpr double kUnboxClipBottomSpace = 10;
constexpr double kUnboxBadgeAboveClipBottom = 12;
constexpr double kUnboxCapsulePadX = 14;
constexpr double kUnboxCapsulePadY = 6;

QFont unboxChipFont() { return paperQFont(paperFont(PaperTextStyle::footnote, PaperFontWeight::semibold)); }

// Both sides are rounded up before the padding goes on, so the text is never wider than the room
// left for it. A text of 40.3 by 15.2 gives 41 + 28 = 69 by 16 + 12 = 28.
QSizeF unboxCapsuleSize(const QString& text) {
    const QFontMetricsF metrics(unboxChipFont());
    return {std::ceil(metrics.horizontalAdvance(text)) + 2 * kUnboxCapsulePadX, std::ceil(metrics.height()) + 2 * kUnboxCapsulePadY};
}

void unboxPaintCapsule(QPainter& painter, const QRectF& rect, const QString& text) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(onboardingColor(OnboardingInk::paper));
    painter.drawRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    painter.setFont(unboxChipFont());
    painter.setPen(onboardingColor(OnboardingInk::ink));
    painter.drawText(rect, Qt::AlignCenter, text);
}

// The badge over the opened clip.
class UnboxBadge final : public QWidget {
public:
    explicit UnboxBadge(QWidget* parent)
        : QWidget(parent), text_(paperText(localized("封条震开了！77 正在钻出来…", "开箱引导幕1：封条震开后徽章"))) {
        setObjectName(QStringLiteral("unboxBadge"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        resize(unboxCapsuleSize(text_).toSize());
    }
    const QString& text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        unboxPaintCapsule(painter, QRectF(rect()), text_);
    }

private:
    QString text_;
};

}  // namespace

OnboardingUnboxPicture::OnboardingUnboxPicture(OnboardingViewContext& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      model_(context.model),
      clock_(context.runLoop, context.wallClockMillis,
             [this](std::int64_t millis, bool paused) {
                 // The springs are declared after the clock and so do not exist yet when it is
                 // built. That works because the clock's constructor only stores this callback;
                 // the first tick comes from setPaused().
                 clockMillis_ = millis;
                 clockPausedAtTick_ = paused;
                 // Most frames of the beat are still: repaint only when the box moved.
                 const SealedBoxKnock pose = drawnPose();
                 if (pose == tickedPose_) return;
                 tickedPose_ = pose;
                 update();
             }),
      poseX_(PaperInk::squishSpring),
      poseY_(PaperInk::squishSpring),
      poseAngle_(PaperInk::squishSpring) {
    setObjectName(QStringLiteral("unboxPicture"));
    setAccessibleName(QStringLiteral("有孔纸箱"));
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    boxPicture_ = context_.pictureNamed("MacPropBoxSealed");
    // With neither picture the box itself is not drawn, but the shadow, the chip and the drag area
    // stay.
    if (boxPicture_.isNull()) boxPicture_ = context_.pictureNamed("MacPropBox");
    if (context_.reduceMotion) {
        motionWatch_ = context_.reduceMotion->reduceMotion().subscribe([this](const bool&) {
            aimPose(model_.state().value());
            syncClock();
        });
    }
    // Observed last, since sync() uses the clock and the springs set up above.
    stateWatch_ = model_.state().observe([this](const MacOnboardingRootModel::State& state) { sync(state); });
}

OnboardingUnboxPicture::~OnboardingUnboxPicture() {
    // Both callbacks hold a bare this. Members die in reverse order of declaration, which would
    // leave the subscriptions alive after the clock and the springs, so they end here first.
    stateWatch_.reset();
    motionWatch_.reset();
}

// The font's height does not depend on the text, so any sample does and the layout stays put while
// the progress text changes.
double OnboardingUnboxPicture::chipHeight() const { return unboxCapsuleSize(QStringLiteral("0%")).height(); }

QSize OnboardingUnboxPicture::sizeHint() const {
    if (opened_) return QSize(static_cast<int>(kClipWidth), static_cast<int>(kClipHeight + kUnboxClipBottomSpace));
    const double height = kBoxAreaHeight + kUnboxContentSpacing + chipHeight() + kUnboxBottomPadding;
    return QSize(static_cast<int>(kBoxAreaWidth), static_cast<int>(std::ceil(height)));
}

// Centres the content vertically on a whole pixel. Opened, the content is 315 + 10 = 325 high, so
// a widget 400 high gives floor(37.5) = 37. A widget shorter than its content starts at 0 and
// loses the bottom, not the top.
double OnboardingUnboxPicture::contentTop() const {
    const double content = opened_ ? kClipHeight + kUnboxClipBottomSpace
                                   : kBoxAreaHeight + kUnboxContentSpacing + chipHeight() + kUnboxBottomPadding;
    return std::max(0.0, std::floor((height() - content) / 2));
}

QRectF OnboardingUnboxPicture::boxArea() const {
    return {std::round((width() - kBoxAreaWidth) / 2), contentTop(), kBoxAreaWidth, kBoxAreaHeight};
}

// The 280 by 266 frame stands on the bottom edge of the box area, centred, which leaves 60 at each
// side and 14 above. The picture is fitted whole into it: one of 1000 by 500 becomes 280 by 140,
// centred in the frame.
QRectF OnboardingUnboxPicture::boxImageRect() const {
    const QRectF area = boxArea();
    const QRectF frame(area.center().x() - kUnboxImageFrameWidth / 2, area.bottom() - kUnboxImageFrameHeight, kUnboxImageFrameWidth,
                       kUnboxImageFrameHeight);
    if (boxPicture_.isNull()) return frame;
    const QSizeF fitted = QSizeF(boxPicture_.size()).scaled(frame.size(), Qt::KeepAspectRatio);
    return {frame.center().x() - fitted.width() / 2, frame.center().y() - fitted.height() / 2, fitted.width(),
            fitted.height()};
}

QRectF OnboardingUnboxPicture::chipRect() const {
    const QSizeF size = unboxCapsuleSize(paperText(model_.unboxProgressText()));
    const QRectF area = boxArea();
    return {area.center().x() - size.width() / 2, area.bottom() + kUnboxContentSpacing, size.width(), size.height()};
}

QRectF OnboardingUnboxPicture::clipRect() const {
    return {std::round((width() - kClipWidth) / 2), contentTop(), kClipWidth, kClipHeight};
}

SealedBoxKnock OnboardingUnboxPicture::drawnPose() const {
    const double now = context_.runLoop.uptimeSeconds();
    SealedBoxKnock pose{poseX_.value(now), poseY_.value(now), poseAngle_.value(now)};
    // Uses the paused flag of the last tick, not the clock's own, so that flag and clockMillis_
    // belong to the same tick. The springs are read at the present time instead, so they go on
    // moving between ticks.
    if (!clockPausedAtTick_ && !opened_) {
        const SealedBoxKnock knock = sealedBoxKnock(clockMillis_);
        pose.dx += knock.dx;
        pose.dy += knock.dy;
        pose.angle += knock.angle;
    }
    return pose;
}

void OnboardingUnboxPicture::sync(const MacOnboardingRootModel::State& state) {
    if (state.unboxOpened != opened_) {
        opened_ = state.unboxOpened;
        setCursor(opened_ ? Qt::PointingHandCursor : Qt::OpenHandCursor);
        // Made at the first opening and kept from then on. Should the state go back to closed, the
        // two are hidden and later shown again.
        if (opened_ && !clip_) {
            clip_ = new OnboardingVideoLayerView(context_, this);
            clip_->setObjectName(QStringLiteral("unboxClip"));
            badge_ = new UnboxBadge(this);
        }
        if (clip_) clip_->setVisible(opened_);
        if (badge_) badge_->setVisible(opened_);
        // Clip and badge are siblings, so the stacking order alone keeps the badge on top.
        if (badge_) badge_->raise();
        updateGeometry();
        // Called directly because the new size hint may leave the widget's size as it was, and
        // then no resize event comes.
        layoutOpened();
    }
    if (!opened_) {
        aimPose(state);
    } else if (clip_) {
        QPointer<OnboardingUnboxPicture> self(this);
        // Runs for every state notice while open; the clip view ignores a repeated play token. A
        // segment of 3.1 s plays for 3.1 / 1.55 = 2 s before the callback.
        clip_->apply(OnboardingClipValue{
            .resourceName = "raz77_box_unbox",
            .fileExtension = "mp4",
            .loop = false,
            .playbackRate = 1.55f,
            .segmentStart = state.unboxStart,
            .segmentEnd = state.unboxEnd,
            .playToken = state.unboxPlayToken,
            .onSegmentDone =
                [self] {
                    if (self) self->model_.unboxClipSegmentEnded();
                },
        });
    }
    // Needs the new opened_. The repaint after it is not left to the clock, whose tick compares
    // poses only and would miss a changed progress text.
    syncClock();
    update();
}

void OnboardingUnboxPicture::aimPose(const MacOnboardingRootModel::State& state) {
    const SealedBoxKnock target{state.unboxBoxOffset.width, state.unboxBoxOffset.height, state.unboxBoxAngle};
    // Notices about other fields carry the same target; without this check each would set the
    // springs' targets anew in mid-flight.
    if (target == lastTarget_) return;
    lastTarget_ = target;
    // The box follows the pointer while held; kicks and returns spring (or jump, with
    // reduced motion).
    if (dragging_ || context_.reducesMotion()) {
        poseX_.snap(target.dx);
        poseY_.snap(target.dy);
        poseAngle_.snap(target.angle);
        return;
    }
    // One reading for all three, so offset and tilt start together.
    const double now = context_.runLoop.uptimeSeconds();
    poseX_.setTarget(target.dx, now);
    poseY_.setTarget(target.dy, now);
    poseAngle_.setTarget(target.angle, now);
}

void OnboardingUnboxPicture::syncClock() {
    const bool runs = !opened_ && model_.sealedBoxClockRuns(context_.reducesMotion(), dragging_);
    // Pausing makes the clock tick once more with paused set, which takes the knock out of the
    // drawn pose.
    clock_.setPaused(!runs);
}

void OnboardingUnboxPicture::setDragging(bool dragging) {
    if (dragging_ == dragging) return;
    dragging_ = dragging;
    setCursor(opened_ ? Qt::PointingHandCursor : dragging ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    // After dragging_ is set, since the model is asked whether the clock may run during a drag.
    syncClock();
}

// Ends a hold that will get no usable release. The model hears that dragging stopped but gets no
// unboxDragEnded(), so no final offset is reported. Clearing clipPressed_ also keeps a later
// release from counting as a click.
void OnboardingUnboxPicture::cancelDrag() {
    clipPressed_ = false;
    if (!dragging_) return;
    setDragging(false);
    model_.unboxDraggingChanged(false);
}

void OnboardingUnboxPicture::layoutOpened() {
    if (!clip_) return;
    const QRect clip = clipRect().toRect();
    clip_->setGeometry(clip);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, clip.width(), clip.height()), kUnboxClipCornerRadius, kUnboxClipCornerRadius);
    // A mask is in the clip's own coordinates, hence the path from 0, 0. It cuts the child widget
    // itself, so the corners show what lies behind.
    clip_->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
    if (badge_) {
        // QRect::bottom() is one less than top plus height, hence the + 1. For a clip at top 0 and
        // 315 high, the badge's lower edge is at 314 + 1 - 12 = 303.
        badge_->move(clip.center().x() - badge_->width() / 2,
                     static_cast<int>(clip.bottom() + 1 - kUnboxBadgeAboveClipBottom - badge_->height()));
    }
}

void OnboardingUnboxPicture::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutOpened();
}

void OnboardingUnboxPicture::paintEvent(QPaintEvent*) {
    if (opened_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area = boxArea();
    const SealedBoxKnock pose = drawnPose();

    QColor shadow = onboardingColor(OnboardingInk::ink);
    shadow.setAlphaF(0.14f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shadow);
    // The shadow follows less than half of the sideways move (20 gives 9) and none of the height
    // or tilt, so the box seems to lift off it. It reaches 4 below the box area, inside the 12
    // kept free above the chip.
    painter.drawEllipse(QRectF(area.center().x() - kUnboxShadowWidth / 2 + 0.45 * pose.dx,
                               area.bottom() - kUnboxShadowHeight + 4, kUnboxShadowWidth, kUnboxShadowHeight));

    if (!boxPicture_.isNull()) {
        const QRectF image = boxImageRect();
        painter.save();
        // Moves to the posed centre first, then turns, so the box tilts about its own middle and
        // the offset is not rotated.
        painter.translate(image.center() + QPointF(pose.dx, pose.dy));
        painter.rotate(pose.angle);
        painter.drawPixmap(QRectF(-image.width() / 2, -image.height() / 2, image.width(), image.height()),
                           boxPicture_, QRectF(boxPicture_.rect()));
        painter.restore();
    }

    unboxPaintCapsule(painter, chipRect(), paperText(model_.unboxProgressText()));
}

void OnboardingUnboxPicture::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPointF at = event->position();
    if (opened_) {
        clipPressed_ = clipRect().contains(at);
        // Beside the clip the press belongs to the window (which drags by its background).
        if (!clipPressed_) event->ignore();
        return;
    }
    if (!boxArea().contains(at)) {
        event->ignore();
        return;
    }
    event->accept();
    dragStart_ = at;
    // Before the model is told: a state change it makes in answer then finds dragging_ set, and
    // aimPose() snaps instead of springing.
    setDragging(true);
    const QPointF local = at - boxArea().topLeft();
    // The press counts as a drag of zero length, so the model learns where the box was taken hold
    // of even if no move follows. The point is relative to the box area.
    model_.unboxDragChanged(Size{0, 0}, Point{local.x(), local.y()});
}

void OnboardingUnboxPicture::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    const QPointF at = event->position();
    const QPointF local = at - boxArea().topLeft();
    // The offset is measured from the press, not from the last move, so a dropped move event loses
    // nothing.
    model_.unboxDragChanged(Size{at.x() - dragStart_.x(), at.y() - dragStart_.y()}, Point{local.x(), local.y()});
}

void OnboardingUnboxPicture::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPointF at = event->position();
    if (clipPressed_) {
        clipPressed_ = false;
        // The stage drops this picture once the next act starts; nothing may follow.
        if (opened_ && clipRect().contains(at)) model_.unboxClipClicked();
        return;
    }
    // A drag ended by cancelDrag() leaves its release to stop here, so the model is not told
    // twice.
    if (!dragging_) return;
    // Not held any more: the pose the end sets (a kick or the return to rest) springs.
    setDragging(false);
    model_.unboxDragEnded(Size{at.x() - dragStart_.x(), at.y() - dragStart_.y()});
    model_.unboxDraggingChanged(false);
}

void OnboardingUnboxPicture::hideEvent(QHideEvent* event) {
    cancelDrag();
    QWidget::hideEvent(event);
}

bool OnboardingUnboxPicture::event(QEvent* event) {
    // With the window inactive the release may go elsewhere, and the box would stay held.
    if (event->type() == QEvent::WindowDeactivate) cancelDrag();
    return QWidget::event(event);
}

QWidget* makeUnboxPicture(OnboardingViewContext& context, QWidget* parent) {
    return new OnboardingUnboxPicture(context, parent);
}

}  // namespace nappaw
