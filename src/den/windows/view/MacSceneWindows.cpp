/*
 * Adapts a plain Qt widget to the handle the scene registry drives. The widget deletes itself on
 * close, and its destroyed signal becomes the registry's close report; the handle tracks it
 * through a pointer that turns null by then. qtSceneMaker() packs this up as a maker.
 */
#include "den/windows/view/MacSceneWindows.hpp"

#include <utility>

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "paper/view/PaperStyle.hpp"

namespace nappaw {

// window must not be null; qtSceneMaker() filters that out.
QtSceneWindow::QtSceneWindow(QWidget* window, const std::string& title) : window_(window) {
    if (window->parentWidget() != nullptr) window->setParent(nullptr, window->windowFlags() | Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(paperText(title));
    // The connection shares the callback slot and not this, so setOnClosed() can fill it later and
    // the report survives the handle.
    std::shared_ptr<std::function<void()>> closed = onClosed_;
    destroyed_ = QObject::connect(window, &QObject::destroyed, [closed] {
        // A copy: the registry lets this handle go while it answers.
        const std::function<void()> report = *closed;
        if (report) report();
    });
}

QtSceneWindow::~QtSceneWindow() {
    // Disconnected first, so a close made from here isn't reported back.
    QObject::disconnect(destroyed_);
    if (window_) window_->close();
}

void QtSceneWindow::present() {
    if (!window_) return;
    // Sized before centring, which works from the current size.
    window_->adjustSize();
    centreOnPointerScreen(*window_);
    window_->show();
    front();
}

void QtSceneWindow::front() {
    if (!window_) return;
    if (window_->isMinimized()) window_->showNormal();
    window_->raise();
    window_->activateWindow();
}

void QtSceneWindow::setOnClosed(std::function<void()> closed) { *onClosed_ = std::move(closed); }

MacSceneRegistry::Maker qtSceneMaker(std::string title, std::function<QWidget*()> makeWindow) {
    return [title = std::move(title), makeWindow = std::move(makeWindow)]() -> std::unique_ptr<MacSceneWindow> {
        QWidget* window = makeWindow ? makeWindow() : nullptr;
        // A null handle makes the registry's open() return false.
        if (window == nullptr) return nullptr;
        return std::make_unique<QtSceneWindow>(window, title);
    };
}

void centreOnPointerScreen(QWidget& window) {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    const QSize size = window.size();
    // On a free area of 1920 × 1040 at the origin, a 380 × 320 window goes to (770, 360); area.x()
    // and area.y() carry it onto other screens.
    window.move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
}

}  // namespace nappaw
