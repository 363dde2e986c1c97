/*
 * Opens, places and closes the single onboarding window. show picks a screen, sizes the content
 * for it, builds the window around the root view, anchors it and brings it to the front. The
 * window passes its moves, resizes and closing back to the controller, where isApplyingAnchor_
 * masks the controller's own placements and userDidMoveWindow_ ends automatic anchoring once set.
 * Whether the window closes itself or the controller closes it, the controller first forgets it,
 * then leaves its deletion to the event loop and reports the closing.
 */
#include "onboarding/view/MacOnboardingWindowController.hpp"

#include <cmath>
#include <utility>

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "onboarding/OnboardingPlacement.hpp"
#include "onboarding/view/MacOnboardingRootView.hpp"
#include "platform/PointerState.hpp"

namespace nappaw {

namespace {

Rect rectOf(const QRect& r) { return Rect{{double(r.x()), double(r.y())}, {double(r.width()), double(r.height())}}; }

// One differing dimension is enough, and a difference equal to the tolerance does not count. The
// sizes compared here come from whole pixels, so with 0.5 a change of a single pixel counts.
bool sizeDiffers(Size a, Size b, double tolerance) {
    return std::fabs(a.width - b.width) > tolerance || std::fabs(a.height - b.height) > tolerance;
}

}  // namespace

// ---------------------------------------------------------------------------------------

OnboardingWindow::OnboardingWindow(MacOnboardingWindowController* controller)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), controller_(controller) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Closing must not delete the window by itself: the controller schedules that in
    // windowWillClose.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("Lumaro"));
}

void OnboardingWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (controller_) controller_->windowDidMove();
}

void OnboardingWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (controller_) controller_->windowDidResize();
}

void OnboardingWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // A refused close leaves the window open, so the controller hears nothing.
    if (!event->isAccepted()) return;
    if (auto controller = controller_) {
        // Cleared before the call, so that a further close event cannot report the closing again.
        controller_ = nullptr;
        controller->windowWillClose();
    }
}

void OnboardingWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    event->accept();
    // The window manager moves it where it can (the pointer's button is down meanwhile);
    // elsewhere it follows the pointer itself.
    if (QWindow* handle = windowHandle(); handle && handle->startSystemMove()) return;
    dragging_ = true;
    pressGlobal_ = event->globalPosition().toPoint();
    pressWindowPos_ = pos();
}

void OnboardingWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return QWidget::mouseMoveEvent(event);
    event->accept();
    // Measured from the press and not from the last event, so no error builds up: pressed at (500,
    // 300) with the window at (330, 146), a pointer at (520, 310) puts it at (350, 156).
    move(pressWindowPos_ + (event->globalPosition().toPoint() - pressGlobal_));
}

void OnboardingWindow::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing another button does not end the drag.
    if (!dragging_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    event->accept();
    dragging_ = false;
}

// ---------------------------------------------------------------------------------------

MacOnboardingWindowController::MacOnboardingWindowController(OnboardingWindowServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    if (services_.view.runLoop) metricsStartedAt_ = services_.view.runLoop->uptimeSeconds();
}

MacOnboardingWindowController::~MacOnboardingWindowController() {
    if (OnboardingWindow* window = window_) {
        // Detached first, so that events sent during the deletion do not reach a controller that
        // is itself being destroyed. The window has no parent, so it is deleted here.
        window->detach();
        delete window;
    }
}

std::vector<OnboardingScreen> MacOnboardingWindowController::screens() const {
    if (services_.screens) return services_.screens();
    std::vector<OnboardingScreen> list;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        list.push_back({rectOf(screen->geometry()), rectOf(screen->availableGeometry()), screen == primary});
    }
    return list;
}

std::optional<Point> MacOnboardingWindowController::pointerLocation() const {
    if (PointerState* pointer = services_.view.pointer) {
        // A pointer source without a snapshot means the place is unknown; the cursor is not asked
        // instead, and show goes on to the main screen.
        if (const auto snapshot = pointer->query()) return snapshot->location;
        return std::nullopt;
    }
    const QPoint at = QCursor::pos();
    return Point{double(at.x()), double(at.y())};
}

bool MacOnboardingWindowController::leftButtonDown() const {
    // A drag run by the window itself proves the button is down, whatever the pointer source
    // reports.
    if (window_ && window_->isDragging()) return true;
    if (PointerState* pointer = services_.view.pointer) {
        const auto snapshot = pointer->query();
        // No snapshot counts as not pressed.
        return snapshot && (snapshot->buttons & pointer::kLeftButton) != 0;
    }
    return (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0;
}

std::optional<OnboardingScreen> MacOnboardingWindowController::mainOrFirstScreen() const {
    const auto list = screens();
    for (const auto& screen : list) {
        if (screen.isMain) return screen;
    }
    if (!list.empty()) return list.front();
    return std::nullopt;
}

std::optional<OnboardingScreen> MacOnboardingWindowController::screenOfWindow() const {
    if (!window_) return std::nullopt;
    // A window across two screens belongs to the one that holds its centre; with the centre on no
    // screen there is no answer, and applyAnchor tries its next choice.
    const QRect frame = window_->frameGeometry();
    const Point centre{frame.x() + frame.width() / 2.0, frame.y() + frame.height() / 2.0};
    for (const auto& screen : screens()) {
        if (screen.frame.contains(centre)) return screen;
    }
    return std::nullopt;
}

void MacOnboardingWindowController::bringToFront() {
    if (!window_) return;
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void MacOnboardingWindowController::show(bool replay) {
    if (window_) {
        // The opening is announced again, but replay is ignored here: the timing and the replay
        // flag stay those of the first opening.
        if (services_.windowDidOpen) services_.windowDidOpen(kWindowID);
        bringToFront();
        return;
    }
    metricsIsReplay_ = replay;
    metricsStartedAt_ = services_.view.runLoop ? services_.view.runLoop->uptimeSeconds() : 0;

    // The screen under the pointer, else the main one, else the first.
    std::optional<OnboardingScreen> chosen;
    if (const auto at = pointerLocation()) {
        for (const auto& screen : screens()) {
            if (screen.frame.contains(*at)) {
                chosen = screen;
                break;
            }
        }
    }
    if (!chosen) chosen = mainOrFirstScreen();
    const Rect visible = chosen ? chosen->visibleFrame : kOnboardingFallbackVisibleFrame;
    const Size content = onboardingContentSize(visible);

    auto* window = new OnboardingWindow(this);
    // The root view is deleted after the current turn and may outlive the controller, so its
    // handlers hold a pointer that turns null by itself.
    QPointer<MacOnboardingWindowController> weak(this);
    MacOnboardingRootSetup setup{
        .forceReplay = replay,
        .windowSize = content,
        .onBreakoutLaunch = [weak] { if (weak) weak->completeWithBreakout(); },
        .onDismissSkip = [weak] { if (weak) weak->completeWithSkip(); },
    };
    // A child of the window, deleted with it.
    auto* root = new MacOnboardingRootView(services_.view, std::move(setup), services_.makers, window);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(root);
    window->setFixedSize(root->size());

    window_ = window;
    rootView_ = root;
    preferredScreen_ = chosen;
    userDidMoveWindow_ = false;
    // Anchored while still hidden, so the window first appears in its place.
    applyAnchor(chosen);
    if (services_.windowDidOpen) services_.windowDidOpen(kWindowID);
    // Showing a widget delivers the move and resize events held back while it was hidden; the flag
    // keeps them from being taken for the user's.
    isApplyingAnchor_ = true;
    bringToFront();
    isApplyingAnchor_ = false;
}

// The screen is the one given, else the one under the window's centre, else the one chosen at
// opening, else the main or first one. With no screen at all the fallback frame is used.
void MacOnboardingWindowController::applyAnchor(const std::optional<OnboardingScreen>& screen) {
    if (!window_) return;
    std::optional<OnboardingScreen> target = screen;
    if (!target) target = screenOfWindow();
    if (!target) target = preferredScreen_;
    if (!target) target = mainOrFirstScreen();
    const Rect visible = target ? target->visibleFrame : kOnboardingFallbackVisibleFrame;
    const QSize frame = window_->size();
    const Size size{double(frame.width()), double(frame.height())};
    const Point origin = onboardingWindowOrigin(size, visible, kOnboardingWindowMargin);

    isApplyingAnchor_ = true;
    // Both values are the reference for later notices: windowDidMove compares place and size with
    // them, windowDidResize the size.
    lastAnchoredSize_ = size;
    lastAnchoredOrigin_ = origin;
    window_->move(QPoint(static_cast<int>(std::lround(origin.x)), static_cast<int>(std::lround(origin.y))));
    isApplyingAnchor_ = false;
}

void MacOnboardingWindowController::windowDidMove() {
    if (!window_ || isApplyingAnchor_) return;
    const QPoint at = window_->pos();
    const Point where{double(at.x()), double(at.y())};
    const bool leftDown = leftButtonDown();
    // The window system confirming the controller's own placement later is no move.
    if (!leftDown && lastAnchoredOrigin_ && where == *lastAnchoredOrigin_) return;
    const Size size{double(window_->width()), double(window_->height())};
    const bool sizeChanged = sizeDiffers(size, lastAnchoredSize_, kSizeTolerance);
    // A move with the button down is the user's. Without it, a move that comes with a new size is
    // put down to the resize, and one at the same size counts as the user's. The flag then holds
    // until the window is forgotten or a new one is made.
    if (leftDown || !sizeChanged) userDidMoveWindow_ = true;
}

void MacOnboardingWindowController::windowDidResize() {
    if (!window_ || isApplyingAnchor_ || userDidMoveWindow_) return;
    const Size size{double(window_->width()), double(window_->height())};
    // With no screen named, the window stays on its own. applyAnchor records the new size, so a
    // repeated notice of the same size does nothing.
    if (sizeDiffers(size, lastAnchoredSize_, kSizeTolerance)) applyAnchor(std::nullopt);
}

void MacOnboardingWindowController::forgetWindow() {
    window_ = nullptr;
    rootView_ = nullptr;
    preferredScreen_.reset();
    userDidMoveWindow_ = false;
    lastAnchoredSize_ = {};
    lastAnchoredOrigin_.reset();
}

void MacOnboardingWindowController::windowWillClose() {
    OnboardingWindow* window = window_;
    if (!window) return;
    // Forgotten before windowDidClose is called, so a show from inside that callback makes a new
    // window and does not raise the one being closed.
    forgetWindow();
    // Nothing recorded: an unfinished onboarding comes back at the next start.
    window->deleteLater();
    if (services_.windowDidClose) services_.windowDidClose(kWindowID);
}

void MacOnboardingWindowController::closeWindow() {
    OnboardingWindow* window = window_;
    if (!window) return;
    forgetWindow();
    // After this the window sends no more notices, so the closing is reported once, by the call at
    // the end.
    window->detach();
    window->hide();
    // This may run inside one of the window's own buttons: it goes after this turn.
    window->deleteLater();
    if (services_.windowDidClose) services_.windowDidClose(kWindowID);
}

void MacOnboardingWindowController::completeWithBreakout() {
    // Without a run loop the reported duration is 0. Otherwise a start at 120 and a finish at
    // 165.5 give 45.5 seconds.
    const double now = services_.view.runLoop ? services_.view.runLoop->uptimeSeconds() : metricsStartedAt_;
    // A replay sends no event, but it still stores completion below.
    if (!metricsIsReplay_ && services_.trackAdoptCompleted) services_.trackAdoptCompleted(false, now - metricsStartedAt_);
    if (services_.markCompleted) services_.markCompleted();
    // The window is hidden and forgotten before the tip is asked for, so the callback finds no
    // onboarding window open.
    closeWindow();
    if (services_.showFirstOpenTip) services_.showFirstOpenTip();
}

void MacOnboardingWindowController::completeWithSkip() {
    const double now = services_.view.runLoop ? services_.view.runLoop->uptimeSeconds() : metricsStartedAt_;
    // The same steps as the finish button, with the event marked as skipped and a different call
    // once the window is gone.
    if (!metricsIsReplay_ && services_.trackAdoptCompleted) services_.trackAdoptCompleted(true, now - metricsStartedAt_);
    if (services_.markCompleted) services_.markCompleted();
    closeWindow();
    if (services_.revealPetWhereItIs) services_.revealPetWhereItIs();
}

}  // namespace nappaw
