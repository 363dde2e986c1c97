#pragma once
// The scene registry's windows in Qt terms: a top-level widget that deletes
// itself when closed, titled, sized to its content, and reported closed to the
// registry however it closed (its close button, a close() call, the application
// quitting).
#include <functional>
#include <memory>
#include <string>

#include <QPointer>
#include <QWidget>

#include "den/windows/MacSceneRegistry.hpp"

namespace nappaw {

class QtSceneWindow final : public MacSceneWindow {
public:
    // Takes the widget over as a top-level window.
    QtSceneWindow(QWidget* window, const std::string& title);
    // Closes the window when it is still there.
    ~QtSceneWindow() override;

    void present() override;
    void front() override;
    void setOnClosed(std::function<void()> closed) override;

    QWidget* window() const { return window_.data(); }

private:
    QPointer<QWidget> window_;
    std::shared_ptr<std::function<void()>> onClosed_ = std::make_shared<std::function<void()>>();
    QMetaObject::Connection destroyed_;
};

// A registry maker over a function that builds the window's widget (made
// without a parent).
MacSceneRegistry::Maker qtSceneMaker(std::string title, std::function<QWidget*()> makeWindow);

// Centres a window on the screen under the mouse (the primary one without a
// pointer).
void centreOnPointerScreen(QWidget& window);

}  // namespace nappaw
