#pragma once
// The About window the den's about row shows: one per process, 380 × 320,
// titled "关于 Lumaro", closable but neither resizable nor minimisable, centred
// when it opens. Showing it again while it is open only fronts it. While it is
// open the Dock activation coordinator counts it under "mac-about"; closing it
// (its title-bar button or the page's close button) ends that, and the next
// show builds a fresh window. Main actor only.
#include <functional>

#include <QPointer>
#include <QWidget>

#include "den/windows/view/MacAboutWindowView.hpp"

namespace nappaw {

class AppWindowRegistry;

class MacAboutWindowController {
public:
    // The page's inputs without a close handler; a function so each opening reads
    // the store afresh. The coordinator outlives the controller.
    MacAboutWindowController(AppWindowRegistry& dock, std::function<MacAboutWindowView::Inputs()> makeInputs);
    // Closes the window when it is still open.
    ~MacAboutWindowController();
    MacAboutWindowController(const MacAboutWindowController&) = delete;
    MacAboutWindowController& operator=(const MacAboutWindowController&) = delete;

    void show();

    // The open window; null before the first show and after it closed.
    QWidget* window() const { return window_.data(); }
    MacAboutWindowView* view() const { return view_.data(); }

    // The window as the About window is built (also the "mac-about" scene's):
    // fixed size, closable, deleted when closed.
    static QWidget* makeWindow(MacAboutWindowView::Inputs inputs);

private:
    void windowWillClose();

    AppWindowRegistry& dock_;
    std::function<MacAboutWindowView::Inputs()> makeInputs_;
    QPointer<QWidget> window_;
    QPointer<MacAboutWindowView> view_;
    QMetaObject::Connection destroyed_;
};

}  // namespace nappaw
