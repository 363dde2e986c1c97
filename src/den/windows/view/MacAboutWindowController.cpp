/*
 * Runs the single About window from show() to its close and keeps the Dock coordinator's count in
 * step. A close can be noticed in two ways, by the window's closeEvent or by its destroyed signal,
 * and both lead to windowWillClose(), which reports the first and drops the other. window_ is set
 * only while a window is open, so show() uses it to choose between fronting and building.
 */
#include "den/windows/view/MacAboutWindowController.hpp"

#include <utility>

#include <QCloseEvent>
#include <QVBoxLayout>

#include "den/windows/MacSceneRegistry.hpp"
#include "den/windows/view/MacSceneWindows.hpp"
#include "paper/view/PaperStyle.hpp"
#include "platform/AppPresence.hpp"

namespace nappaw {

namespace {

// Reports its close as it happens (the widget itself goes on a later turn).
class MacAboutWindow final : public QWidget {
public:
    // CustomizeWindowHint drops the default title-bar buttons, leaving just the title and the
    // close button named here.
    MacAboutWindow()
        : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {}
    std::function<void()> onClosed;

protected:
    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        // A refused close leaves the window open and is not reported. The exchange empties
        // onClosed before the call, so it runs at most once and windowWillClose() can reset the
        // member without destroying the function being run.
        if (event->isAccepted() && onClosed) std::exchange(onClosed, nullptr)();
    }
};

}  // namespace

MacAboutWindowController::MacAboutWindowController(AppWindowRegistry& dock,
                                                   std::function<MacAboutWindowView::Inputs()> makeInputs)
    : dock_(dock), makeInputs_(std::move(makeInputs)) {}

MacAboutWindowController::~MacAboutWindowController() {
    // Disconnected first, so the delete below can't call back into a controller that is being
    // destroyed. delete sends no closeEvent either, which is why the close is reported by hand.
    QObject::disconnect(destroyed_);
    if (window_) {
        delete window_.data();
        dock_.windowDidClose(MacSceneRegistry::kAboutSceneID);
    }
}

QWidget* MacAboutWindowController::makeWindow(MacAboutWindowView::Inputs inputs) {
    // Has to stay a MacAboutWindow: show() and windowWillClose() cast the returned QWidget back to
    // it.
    auto* window = new MacAboutWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(paperText(MacSceneRegistry::defaultTitle(MacSceneRegistry::kAboutSceneID)));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new MacAboutWindowView(std::move(inputs), window);
    layout->addWidget(view);
    window->setFixedSize(view->size());
    return window;
}

void MacAboutWindowController::show() {
    if (window_) {
        dock_.windowDidOpen(MacSceneRegistry::kAboutSceneID);
        if (window_->isMinimized()) window_->showNormal();
        window_->raise();
        window_->activateWindow();
        return;
    }
    MacAboutWindowView::Inputs inputs = makeInputs_();
    // The page's close button closes the window as its title-bar button would;
    // nothing when the window has gone already.
    auto target = std::make_shared<QPointer<QWidget>>();
    // The handler must be in the inputs before the window exists, so it shares a pointer that is
    // filled in once makeWindow() returns.
    inputs.onClose = [target] {
        if (*target) (*target)->close();
    };
    QWidget* window = makeWindow(std::move(inputs));
    *target = window;
    window_ = window;
    view_ = window->findChild<MacAboutWindowView*>();
    static_cast<MacAboutWindow*>(window)->onClosed = [this] { windowWillClose(); };
    // Deleted without a close (the application going): reported all the same.
    destroyed_ = QObject::connect(window, &QObject::destroyed, [this] { windowWillClose(); });
    centreOnPointerScreen(*window);
    dock_.windowDidOpen(MacSceneRegistry::kAboutSceneID);
    window->show();
    window->raise();
    window->activateWindow();
}

void MacAboutWindowController::windowWillClose() {
    // In the destroyed signal window_ is already null but the connection still stands, so that
    // route passes. Both gone means the close was reported before.
    if (window_.isNull() && !destroyed_) return;
    if (window_) static_cast<MacAboutWindow*>(window_.data())->onClosed = nullptr;
    window_ = nullptr;
    view_ = nullptr;
    // The closed widget is deleted on a later turn; without this its destroyed signal could clear
    // a newer window that show() has opened meanwhile.
    QObject::disconnect(destroyed_);
    dock_.windowDidClose(MacSceneRegistry::kAboutSceneID);
}

}  // namespace nappaw
