#pragma once
// The desktop panel's window-system calls on X11: hints and shapes through the panel
// window backend, the compositing manager through its selection watch.
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "desktop/view/PlaygroundPanelWindowSystem.hpp"
#include "linux/X11CompositorWatch.hpp"
#include "linux/X11PanelWindow.hpp"

namespace nappaw {

class X11PanelWindowSystem final : public PlaygroundPanelWindowSystem {
public:
    X11PanelWindowSystem(RunLoop& mainLoop, const std::string& displayName = {})
        : window_(displayName), compositor_(mainLoop, displayName) {}

    void applyPanelHints(std::uintptr_t window) override { window_.applyPanelHints(id(window)); }
    void setInputRegion(std::uintptr_t window, std::span<const Rect> rects) override {
        window_.setInputRegion(id(window), rects);
    }
    void setBoundingRegion(std::uintptr_t window, std::span<const Rect> rects) override {
        // The picture the cut follows went out on the toolkit's own connection: the server
        // draws it before it cuts the window, or the cut shows unpainted (black) pixels a moment.
        syncToolkitConnection();
        window_.setBoundingRegion(id(window), rects);
    }
    void clearBoundingRegion(std::uintptr_t window) override { window_.clearBoundingRegion(id(window)); }
    const Published<bool>& compositorRunning() const override { return compositor_.running(); }

private:
    static std::uint32_t id(std::uintptr_t window) { return static_cast<std::uint32_t>(window); }
    static void syncToolkitConnection() {
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        xcb_connection_t* c = x11 ? x11->connection() : nullptr;
        if (!c) return;
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }

    X11PanelWindow window_;
    X11CompositorWatch compositor_;
};

}  // namespace nappaw
