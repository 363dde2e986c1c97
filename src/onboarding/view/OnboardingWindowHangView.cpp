/*
 * Draws a small window that sways and can be clicked or dragged, and keeps a cat clip placed
 * against it. Mouse input goes to the shared model, whose state changes return through sync, which
 * updates the clip, the clock and the picture. The clock's ticks feed drawnShake, and painting,
 * hit testing and clip placement all derive from that one value, so they agree within a frame. The
 * drag flag is held here and also decides whether the clock runs.
 */
#include "onboarding/view/OnboardingWindowHangView.hpp"

#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "onboarding/view/OnboardingActs.hpp"
#include "paper/view/PaperStyle.hpp"
#include "platform/ReduceMotionSetting.hpp"

namespace nappaw {

namespace {

constexpr double kHangWindowCornerRadius = 14;
constexpr double kHangTitlePadX = 12;
constexpr double kHangTitleSpacing = 6;
constexpr double kHangDotSide = 8;
constexpr double kHangBodyPadding = 14;
constexpr double kHangBarSpacing = 8;
constexpr double kHangBarCornerRadius = 4;
constexpr PaperColor kHangLightAmber{255, 213, 140};
constexpr PaperColor kHangPaperCream{255, 244, 224};

// Ink at 16 % opacity, shared by the title dots and the body bars, so they tint whatever fill lies
// beneath.
QColor hangFaintInk() {
    QColor colour = onboardingColor(OnboardingInk::ink);
    colour.setAlphaF(0.16f);
    return colour;
}

}  // namespace

OnboardingWindowHangScene::OnboardingWindowHangScene(OnboardingViewContext& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      model_(context.model),
      clock_(context.runLoop, context.wallClockMillis, [this](std::int64_t millis, bool paused) {
          // Both tick values must be stored before drawnShake runs, because it reads them.
          clockMillis_ = millis;
          clockPausedAtTick_ = paused;
          // Most frames of the beat are still: repaint only when the window moved.
          const MiniWindowShake shake = drawnShake();
          if (shake == tickedShake_) return;
          tickedShake_ = shake;
          placeClip();
          update();
      }) {
    setObjectName(QStringLiteral("windowHangScene"));
    setAccessibleName(QStringLiteral("迷你窗口"));
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMouseTracking(true);
    clip_ = new OnboardingVideoLayerView(context_, this);
    clip_->setObjectName(QStringLiteral("hangClip"));
    // The setting's pointer may be null; then no watch is made and the clock is re-evaluated only
    // on state and drag changes.
    if (context_.reduceMotion) {
        motionWatch_ = context_.reduceMotion->reduceMotion().subscribe([this](const bool&) { syncClock(); });
    }
    stateWatch_ = model_.state().observe([this](const MacOnboardingRootModel::State& state) { sync(state); });
}

OnboardingWindowHangScene::~OnboardingWindowHangScene() {
    // The watches end before any member goes. clock_ is declared after them and so destroyed
    // first; a late callback would otherwise reach syncClock with a dead clock.
    stateWatch_.reset();
    motionWatch_.reset();
}

// Rounded to whole pixels so an odd size gives no half-pixel origin: a width of 561 gives 281, not
// 280.5.
QPointF OnboardingWindowHangScene::centre() const { return {std::round(width() / 2.0), std::round(height() / 2.0)}; }

MiniWindowShake OnboardingWindowHangScene::drawnShake() const {
    // Paused means no offset and no tilt. The flag starts true, so the window is drawn at rest
    // until a running tick arrives.
    if (clockPausedAtTick_) return {};
    return model_.displayedMiniShake(clockMillis_, context_.reducesMotion(), miniDragging_);
}

// Includes the sway's sideways shift but not its tilt. In a 560 by 360 scene with no offset or
// sway, the centre is (280, 264) and the top left corner (146, 208).
QRectF OnboardingWindowHangScene::windowRect() const {
    const auto& state = model_.state().value();
    const QPointF c = centre() + QPointF(state.miniOffset.width + drawnShake().dx, kWindowCentreY + state.miniOffset.height);
    return {c.x() - kWindowWidth / 2, c.y() - kWindowHeight / 2, kWindowWidth, kWindowHeight};
}

QTransform OnboardingWindowHangScene::windowTransform() const {
    QTransform transform;
    // Qt applies the later call to a point first, so the window turns about its own centre and is
    // then moved into place. Swapping the two would swing it around the widget's corner.
    transform.translate(windowRect().center().x(), windowRect().center().y());
    transform.rotate(drawnShake().angle);
    return transform;
}

bool OnboardingWindowHangScene::windowContains(QPointF at) const {
    // Undoing the transform lets a tilted window be tested as a plain rectangle. Edges count as
    // inside, and so do the corners that the rounding cuts off.
    const QPointF local = windowTransform().inverted().map(at);
    return std::abs(local.x()) <= kWindowWidth / 2 && std::abs(local.y()) <= kWindowHeight / 2;
}

QPointF OnboardingWindowHangScene::petCentre() const {
    const auto& state = model_.state().value();
    // A perched cat shares the window's offset and sway, so the two move together; otherwise x
    // comes from the jump. The height is the model's in both cases.
    const double x = state.miniPerched ? state.miniOffset.width + drawnShake().dx : state.miniJumpPos.x;
    return centre() + QPointF(x, model_.miniPetY());
}

void OnboardingWindowHangScene::sync(const MacOnboardingRootModel::State& state) {
    // Outside this act the clip keeps its last value, while the clock, placement and repaint below
    // still follow the state.
    if (clip_ && state.act == OnboardingAct::windowHang) {
        const auto pet = model_.miniPetClip();
        clip_->apply(OnboardingClipValue{
            .resourceName = std::string(pet.name),
            .fileExtension = "mov",
            .loop = pet.loops,
            .playbackRate = static_cast<float>(pet.rate),
            .segmentStart = pet.segmentStart,
            .segmentEnd = pet.segmentEnd,
            .playToken = state.hangPlayToken,
            .onSegmentDone = nullptr,
        });
    }
    syncClock();
    placeClip();
    update();
}

// Must run after a change to any of its inputs: model state, reduced motion or the drag flag.
void OnboardingWindowHangScene::syncClock() {
    clock_.setPaused(!model_.miniWindowClockRuns(context_.reducesMotion(), miniDragging_));
}

void OnboardingWindowHangScene::placeClip() {
    if (!clip_) return;
    const Size frame = model_.miniPetClip().frame;
    const QPointF c = petCentre();
    // Rounds the top left corner rather than the centre: a 100-wide frame centred at 280.6 starts
    // at 231.
    const QRect geometry(static_cast<int>(std::round(c.x() - frame.width / 2)),
                         static_cast<int>(std::round(c.y() - frame.height / 2)), static_cast<int>(frame.width),
                         static_cast<int>(frame.height));
    if (clip_->geometry() != geometry) clip_->setGeometry(geometry);
}

void OnboardingWindowHangScene::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeClip();
}

void OnboardingWindowHangScene::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(windowTransform());
    const QRectF window(-kWindowWidth / 2, -kWindowHeight / 2, kWindowWidth, kWindowHeight);
    QPainterPath shape;
    shape.addRoundedRect(window, kHangWindowCornerRadius, kHangWindowCornerRadius);
    // Set after the transform, so the rounded outline tilts with the window and trims the square
    // fills that follow.
    painter.setClipPath(shape);

    const bool perched = model_.state()->miniPerched;
    painter.fillRect(window, onboardingColor(kHangPaperCream));
    const QRectF title(window.left(), window.top(), window.width(), kTitleBarHeight);
    painter.fillRect(title, onboardingColor(perched ? OnboardingInk::paper : kHangLightAmber));

    painter.setPen(Qt::NoPen);
    painter.setBrush(hangFaintInk());
    // Each dot advances x by 14, from -122 to -80 after three, which is where the hint's room
    // begins.
    double x = title.left() + kHangTitlePadX;
    for (int i = 0; i < 3; ++i) {
        painter.drawEllipse(QRectF(x, title.center().y() - kHangDotSide / 2, kHangDotSide, kHangDotSide));
        x += kHangDotSide + kHangTitleSpacing;
    }
    // The hint is centred in the room right of the dots.
    const QRectF hintRoom(x, title.top(), title.right() - kHangTitlePadX - x, title.height());
    painter.setFont(paperQFont(paperFont(PaperTextStyle::footnote, PaperFontWeight::semibold)));
    painter.setPen(onboardingColor(OnboardingInk::ink));
    painter.drawText(hintRoom, Qt::AlignCenter, paperText(model_.miniTitleHint()));

    painter.setPen(Qt::NoPen);
    painter.setBrush(hangFaintInk());
    // The bars start at y -12, 8 and 25 from the window's centre; the last ends at 34, inside the
    // bottom edge at 56.
    double y = title.bottom() + kHangBodyPadding;
    for (const QSizeF bar : {QSizeF(120, 12), QSizeF(210, 9), QSizeF(170, 9)}) {
        painter.drawRoundedRect(QRectF(window.left() + kHangBodyPadding, y, bar.width(), bar.height()), kHangBarCornerRadius,
                                kHangBarCornerRadius);
        y += bar.height() + kHangBarSpacing;
    }
}

// Does nothing when the flag is unchanged, so it can be called on every move. The model is told
// only when a drag stops.
void OnboardingWindowHangScene::setMiniDragging(bool dragging) {
    if (miniDragging_ == dragging) return;
    miniDragging_ = dragging;
    syncClock();
    if (!dragging) model_.miniDraggingChanged(false);
}

// Drops the press without treating it as a release: later moves are plain hovering, and the
// eventual button release is ignored.
void OnboardingWindowHangScene::cancelDrag() {
    pressed_ = false;
    dragActive_ = false;
    setMiniDragging(false);
}

void OnboardingWindowHangScene::updateCursor(QPointF at) {
    if (!windowContains(at)) {
        unsetCursor();
        return;
    }
    const auto& state = model_.state().value();
    if (state.miniPerched) {
        setCursor(dragActive_ ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    } else if (state.miniJumpPhase == MiniJumpPhase::ground) {
        setCursor(Qt::PointingHandCursor);
    } else {
        unsetCursor();
    }
}

void OnboardingWindowHangScene::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !windowContains(event->position())) {
        event->ignore();
        return;
    }
    event->accept();
    pressed_ = true;
    dragActive_ = false;
    pressAt_ = event->position();
}

void OnboardingWindowHangScene::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    if (!pressed_) {
        updateCursor(at);
        return;
    }
    // Measured from the press, not from the last move, so the model receives the total offset each
    // time.
    const QPointF moved = at - pressAt_;
    // A move of (1, 1) is about 1.4 pixels and still a click; (2, 0) starts a drag. Once started,
    // it stays a drag even if the pointer returns.
    if (!dragActive_ && std::hypot(moved.x(), moved.y()) < kDragThreshold) return;
    dragActive_ = true;
    // The drag counts as one on the window only while the cat sits on it.
    setMiniDragging(model_.state()->miniPerched);
    model_.miniDragChanged(Size{moved.x(), moved.y()});
    updateCursor(at);
}

void OnboardingWindowHangScene::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    if (dragActive_) {
        dragActive_ = false;
        model_.miniDragEnded();
        // Comes after miniDragEnded, so the model handles the end of the drag before hearing that
        // the flag fell.
        setMiniDragging(false);
    } else if (windowContains(event->position()) && model_.state()->miniJumpPhase == MiniJumpPhase::ground) {
        model_.startMiniJump();
    }
    updateCursor(event->position());
}

void OnboardingWindowHangScene::hideEvent(QHideEvent* event) {
    // The release may never reach a hidden or inactive window, so the press is ended here and on
    // deactivation.
    cancelDrag();
    QWidget::hideEvent(event);
}

bool OnboardingWindowHangScene::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate) cancelDrag();
    return QWidget::event(event);
}

QWidget* makeWindowHangScene(OnboardingViewContext& context, QWidget* parent) {
    return new OnboardingWindowHangScene(context, parent);
}

}  // namespace nappaw
