#include "stretch/view/MacStretchWindows.hpp"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

#include "base/RunLoop.hpp"
#include "base/Text.hpp"
#include "platform/AppPresence.hpp"
#include "platform/PointerState.hpp"
#include "platform/ScreenList.hpp"
#include "stretch/MacHeadMotion.hpp"
#include "stretch/MacStretchSession.hpp"
#include "stretch/view/MacStretchView.hpp"
#include "stretch/view/MacStretchViewStyle.hpp"

namespace nappaw {

// The window itself: titled and closable, of one fixed size; its closing (title-bar button
// or the view's buttons) reaches the owner before the window goes.
class MacStretchWindows::Window final : public QWidget {
public:
    explicit Window(MacStretchWindows& owner)
        : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
          owner_(&owner) {}

    void detach() { owner_ = nullptr; }

protected:
    void closeEvent(QCloseEvent* event) override {
        event->accept();
        if (auto* owner = std::exchange(owner_, nullptr)) owner->windowWillClose(this);
    }

private:
    MacStretchWindows* owner_;
};

MacStretchWindows::MacStretchWindows(Services services) : services_(services) {}

MacStretchWindows::~MacStretchWindows() {
    if (Window* window = std::exchange(stretchWindow_, nullptr)) {
        window->detach();
        delete window;
    }
}

QWidget* MacStretchWindows::stretchWindow() const { return stretchWindow_; }

void MacStretchWindows::openStretch() {
    if (stretchWindow_) {
        presentStretchWindow();
        return;
    }
    // A pet at a friend's says so on screen and stays; no window opens.
    if (services_.world.isPetVisitingFriend()) {
        services_.world.callPetOver(true);
        return;
    }
    cancelArrivalWait();
    services_.world.summonForStretch();
    // The window opens at once; the pet's arrival on the desktop is not waited for.
    presentStretchWindow();
}

void MacStretchWindows::cancelArrivalWait() {
    isAwaitingArrivalForStretch_.set(false);
    services_.world.clearArrivalSettled();
}

void MacStretchWindows::presentStretchWindow() {
    cancelArrivalWait();
    if (stretchWindow_) {
        // Open already (perhaps minimised or behind others): the set in progress goes on.
        services_.dock.windowDidOpen(kWindowIdentifier);
        bringToFront(*stretchWindow_);
        return;
    }

    auto* window = new Window(*this);
    window->setWindowTitle(MacStretchStyle::text(localized("一起拉伸", "Mac 一起拉伸窗口标题")));
    window->setFixedSize(static_cast<int>(kWidthPt), static_cast<int>(kHeightPt));
    QPointer<QWidget> weak(window);
    auto* view = new MacStretchView(
        services_.session,
        [weak] {
            if (weak) weak->close();
        },
        kHeroSizePt, services_.bundle, window,
        PaperEnvironment{&services_.loop, services_.reduceMotion, services_.paperFeedback, services_.bundle});
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view);
    window->setFocusProxy(view);

    placeOnMouseScreen(*window, kWidthPt, kHeightPt);
    stretchWindow_ = window;

    if (!services_.world.isPlaygroundHidden() && !services_.world.isManuallyHidden()) {
        services_.world.interruptPlayForSession();
        hidPlayground_ = true;
    }
    startSession();

    services_.dock.windowDidOpen(kWindowIdentifier);
    bringToFront(*window);
}

void MacStretchWindows::startSession() {
    MacStretchSession& session = services_.session;
    session.setOpen(true);
    session.begin();
    session.head().start();
    session.startHeadPoll();
}

void MacStretchWindows::bringToFront(QWidget& window) {
    if (window.isMinimized()) window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
    // Once more after the current event: a window manager may refuse focus to a window
    // mapped in the same moment. The window may have closed in between.
    QPointer<QWidget> weak(&window);
    services_.loop.post([weak] {
        if (!weak || !weak->isVisible()) return;
        weak->raise();
        weak->activateWindow();
    });
}

std::optional<Point> MacStretchWindows::centredOrigin(const std::vector<DesktopScreen>& screens,
                                                       std::optional<Point> pointer, Size size) {
    if (screens.empty()) return std::nullopt;
    const DesktopScreen* target = nullptr;
    if (pointer) {
        for (const auto& screen : screens) {
            if (screen.frame.contains(*pointer)) {
                target = &screen;
                break;
            }
        }
    }
    if (!target) {
        for (const auto& screen : screens) {
            if (screen.isPrimary) {
                target = &screen;
                break;
            }
        }
    }
    if (!target) target = &screens.front();
    const Rect& visible = target->visibleFrame;
    // Whole points, halves away from zero.
    return Point{std::round(visible.midX() - size.width / 2), std::round(visible.midY() - size.height / 2)};
}

void MacStretchWindows::placeOnMouseScreen(QWidget& window, double width, double height) {
    std::optional<Point> pointer;
    if (services_.pointer.available()) {
        if (const auto snapshot = services_.pointer.query()) pointer = snapshot->location;
    }
    const QSize size(static_cast<int>(width), static_cast<int>(height));
    const auto origin = centredOrigin(services_.screens.screens().value(), pointer, {width, height});
    if (!origin) {
        // No screen known: the size alone, centred where the toolkit knows a screen.
        window.resize(size);
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(0, 0), size);
            frame.moveCenter(screen->availableGeometry().center());
            window.move(frame.topLeft());
        }
        return;
    }
    window.setGeometry(QRect(QPoint(static_cast<int>(origin->x), static_cast<int>(origin->y)), size));
}

void MacStretchWindows::windowWillClose(QWidget* window) {
    if (!window || window != stretchWindow_) return;
    Window* closing = std::exchange(stretchWindow_, nullptr);
    services_.dock.windowDidClose(kWindowIdentifier);
    services_.session.close();

    if (hidPlayground_) {
        hidPlayground_ = false;
        MacStretchWorld& world = services_.world;
        if (world.isManuallyHidden()) world.setManuallyHidden(false);
        if (!world.isPlaygroundHidden()) {
            // Back on the desktop: a full-screen window shown now must not hide it again.
            if (world.isFullscreenOrSharing()) world.setManualOverrideFullscreen(true);
            world.refreshSkinMotionState(false);
            world.refreshExecutionPowerState();
        }
    }
    // A later opening builds a new window and view.
    closing->deleteLater();
}

}  // namespace nappaw
