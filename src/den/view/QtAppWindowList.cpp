/*
 * Wraps each of the application's windows in an entry that translates Qt's flags into the answers
 * AppWindow asks for. A call to windowsInOrder takes a fresh snapshot. The entries do not own
 * their windows, so a window may be destroyed while its entry is still held.
 */
#include "den/view/QtAppWindowList.hpp"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace nappaw {

namespace {

class QtAppWindowEntry final : public AppWindow {
public:
    explicit QtAppWindowEntry(QWidget* widget) : widget_(widget) {}

    bool isPanel() const override {
        // A destroyed window counts as a panel, and the other questions then answer false.
        if (!widget_) return true;
        const Qt::WindowType type = widget_->windowType();
        return type == Qt::Popup || type == Qt::Tool || type == Qt::ToolTip || type == Qt::SplashScreen ||
               type == Qt::Drawer || (widget_->windowFlags() & Qt::X11BypassWindowManagerHint);
    }
    bool canBecomeMain() const override {
        return widget_ && !(widget_->windowFlags() & Qt::WindowDoesNotAcceptFocus) &&
               !widget_->testAttribute(Qt::WA_ShowWithoutActivating);
    }
    // Qt calls a minimised window visible, so the last test keeps this apart from
    // isMiniaturized().
    bool isVisible() const override { return widget_ && widget_->isVisible() && !widget_->isMinimized(); }
    bool isMiniaturized() const override { return widget_ && widget_->isMinimized(); }
    void deminiaturize() override {
        if (widget_) widget_->setWindowState(widget_->windowState() & ~Qt::WindowMinimized);
    }
    void makeKeyAndOrderFront() override {
        if (!widget_) return;
        if (!widget_->isVisible()) widget_->show();
        widget_->raise();
        widget_->activateWindow();
    }

private:
    // Turns null by itself when the widget is deleted.
    QPointer<QWidget> widget_;
};

}  // namespace

std::vector<std::shared_ptr<AppWindow>> QtAppWindowList::windowsInOrder() const {
    std::vector<std::shared_ptr<AppWindow>> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isWindow()) windows.push_back(std::make_shared<QtAppWindowEntry>(widget));
    }
    return windows;
}

}  // namespace nappaw
