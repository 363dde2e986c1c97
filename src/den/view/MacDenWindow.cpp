/*
 * Carries the controller's orders to a Qt top-level window and sends the user's resizes, zoom
 * requests and closing back through the delegate. A size set from code is remembered first, so the
 * resize event it causes is not taken for the user's. Closing is reported once, and closing_ then
 * silences later resize reports. The factory builds a window, puts its view inside and hands both
 * over as one shared pointer.
 */
#include "den/view/MacDenWindow.hpp"

#include <QCloseEvent>
#include <QEvent>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

#include <cmath>

#include "base/Text.hpp"
#include "den/view/MacDenWindowView.hpp"
#include "paper/PaperInk.hpp"
#include "paper/view/PaperStyle.hpp"

namespace nappaw {

namespace {

// Rounds to the nearest pixel: 899.6 gives 900, where a plain cast would give 899.
QSize denWindowPixels(Size size) {
    return QSize(static_cast<int>(std::lround(size.width)), static_cast<int>(std::lround(size.height)));
}

}  // namespace

MacDenWindow::MacDenWindow(Size contentSize, DenWindowDelegate& delegate, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint),
      delegate_(delegate) {
    setObjectName(QString::fromLatin1(kObjectName));
    setWindowTitle(paperText(localized("Lumaro · 桌面小窝", "主窗口标题")));
    setMinimumSize(denWindowPixels(MacDenWindowController::kMinSize));
    setMaximumSize(denWindowPixels(MacDenWindowController::kMaxSize));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, paperColor(PaperInk::cream));
    setPalette(palette);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Stored before resize(), since the event may arrive during that call and is compared with
    // this value.
    programmaticSize_ = denWindowPixels(contentSize);
    resize(*programmaticSize_);
}

MacDenWindow::~MacDenWindow() = default;

void MacDenWindow::setView(MacDenWindowView* view) {
    view_ = view;
    layout()->addWidget(view);
}

Rect MacDenWindow::frame() const {
    const QRect g = geometry();
    return Rect(g.x(), g.y(), g.width(), g.height());
}

void MacDenWindow::setFrame(Rect frame) {
    const QSize size = denWindowPixels(frame.size);
    programmaticSize_ = size;
    setGeometry(static_cast<int>(std::lround(frame.minX())), static_cast<int>(std::lround(frame.minY())),
                size.width(), size.height());
}

void MacDenWindow::setSizeAndCentre(Size size) {
    // Without a screen to centre on, placing the window is left to the window manager.
    programmaticSize_ = denWindowPixels(size);
    resize(*programmaticSize_);
}

bool MacDenWindow::isMiniaturized() const { return isMinimized(); }

void MacDenWindow::deminiaturize() { setWindowState(windowState() & ~Qt::WindowMinimized); }

void MacDenWindow::makeKeyAndOrderFront() {
    // Qt counts a minimised window as visible, so this does not restore one; deminiaturize() does.
    if (!isVisible()) show();
    raise();
    activateWindow();
}

void MacDenWindow::performClose() { close(); }

void MacDenWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // After setFrame to 900 x 700, events of that size stay silent. A drag to 910 x 700 clears the
    // value and is reported, and so is a drag back to 900 x 700.
    if (programmaticSize_) {
        if (event->size() == *programmaticSize_) return;
        programmaticSize_.reset();
    }
    if (!closing_) delegate_.windowDidResize(*this);
}

void MacDenWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    const Qt::WindowStates states = windowState();
    if (!(states & (Qt::WindowMaximized | Qt::WindowFullScreen))) return;
    // The den is never maximised or full screen; a maximise request is the zoom button.
    setWindowState(states & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    // Tests the copy taken before the reset: setWindowState sends a nested change event, which
    // finds neither flag and returns. Full screen alone is dropped without a zoom request.
    if (states & Qt::WindowMaximized) delegate_.windowDidRequestZoom(*this);
}

void MacDenWindow::closeEvent(QCloseEvent* event) {
    if (!closing_) {
        // Set before the delegate runs, so a close() or resize that it causes is not reported
        // again.
        closing_ = true;
        delegate_.windowWillClose(*this);
    }
    event->accept();
}

std::shared_ptr<DenWindowHost> MacDenWindowFactory::makeDenWindow(Size contentSize, MacDenRouter& router,
                                                                  std::function<void()> closeAction,
                                                                  DenWindowDelegate& delegate) {
    auto* window = new MacDenWindow(contentSize, delegate);
    auto* view = new MacDenWindowView(
        MacDenWindowView::Services{
            .router = router, .sections = services_.sections, .onAppear = services_.onAppear,
            .onClose = std::move(closeAction),
            .makeInlineRedeemStrip = services_.makeInlineRedeemStrip},
        services_.stateInputs(), window);
    window->setView(view);
    // The controller lets the window go after its close has run through.
    return std::shared_ptr<MacDenWindow>(window, [](MacDenWindow* w) {
        // Hidden at once but deleted from the event loop, so handlers of the window still on the
        // stack can return first.
        w->hide();
        w->deleteLater();
    });
}

}  // namespace nappaw
