#pragma once
// The desktop panel's window-system calls on X11: hints and shapes through the panel
// window backend, the compositing manager through its selection watch.
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desktop/view/PlaygroundPanelWindowSystem.hpp"
#include "linux/X11CompositorWatch.hpp"
#include "linux/X11PanelWindow.hpp"

namespace nappaw {

class X11PanelWindowSystem final : public PlaygroundPanelWindowSystem {
public:
    X11PanelWindowSystem(RunLoop& mainLoop, const std::string& displayName = {})
        : loop_(mainLoop), window_(displayName), compositor_(mainLoop, displayName) {
        // The panel's pictures go over the toolkit's connection: its socket takes a frame of
        // the cat whole, so painting one never waits on the server to read.
        X11PanelWindow::widenDrawingSendBuffer(toolkitConnection());
    }

    bool bypassesWindowManager() const override { return window_.panelBypassesWindowManager(); }
    void applyPanelHints(std::uintptr_t window) override {
        window_.applyPanelHints(id(window));
        // Asked again once the window is mapped, when the window manager has framed it.
        const std::uint32_t w = id(window);
        std::erase_if(frames_, [w](const Framed& entry) { return entry.window == w; });
        if (frames_.size() >= kMostFramedWindows) frames_.erase(frames_.begin());
        frames_.push_back({w, window_.undecoratedFrame(w), 1, loop_.uptimeSeconds()});
    }
    void setInputRegion(std::uintptr_t window, std::span<const Rect> rects) override {
        window_.setInputRegion(id(window), rects);
    }
    void setBoundingRegion(std::uintptr_t window, std::span<const Rect> rects) override {
        // Asked while a repaint is drawn, before the toolkit sends it: on the toolkit's own
        // connection the cut goes out with that repaint, never long before it (the pixels it
        // adds would show the window's cleared, black state meanwhile) nor after it (the
        // pixels it drops would).
        if (!X11PanelWindow::sendBoundingRegion(toolkitConnection(), id(window), rects, frameOf(window)))
            window_.setBoundingRegion(id(window), rects);
    }
    void setBoundingRegion(std::uintptr_t window, std::span<const Rect> rects, const CutPixels& changed) override {
        xcb_connection_t* toolkit = toolkitConnection();
        const auto gc = toolkit ? pixelContext(toolkit, id(window)) : std::nullopt;
        if (!gc) {
            setBoundingRegion(window, rects);
            return;
        }
        std::vector<X11PanelWindow::PixelPatch> cleared, added;
        for (const Rect& r : changed.cleared)
            if (const auto inside = r.intersection(changed.picture); !inside.isEmpty()) cleared.push_back({inside});
        for (const Rect& r : changed.added) {
            const Rect inside = r.intersection(changed.picture);
            if (inside.isEmpty() || !changed.bits) continue;
            const auto column = static_cast<std::size_t>(std::lround(inside.minX() - changed.picture.minX()));
            const auto row = static_cast<std::size_t>(std::lround(inside.minY() - changed.picture.minY()));
            added.push_back({inside, changed.bits + row * changed.stride + column * 4, changed.stride});
        }
        const X11PanelWindow::CutPixels pixels{*gc, cleared, added};
        if (!X11PanelWindow::sendBoundingRegion(toolkit, id(window), rects, frameOf(window), &pixels))
            window_.setBoundingRegion(id(window), rects);
    }
    void clearBoundingRegion(std::uintptr_t window) override {
        // The same connection as the cuts, so it cannot overtake one still on its way.
        if (!X11PanelWindow::sendClearBoundingRegion(toolkitConnection(), id(window), frameOf(window)))
            window_.clearBoundingRegion(id(window));
    }
    const Published<bool>& compositorRunning() const override { return compositor_.running(); }
    void setKeptBelow(std::uintptr_t window, bool below) override { window_.setKeptBelow(id(window), below); }

private:
    static std::uint32_t id(std::uintptr_t window) { return static_cast<std::uint32_t>(window); }
    // The frame as last seen. One not seen yet is looked for again now and then: a busy
    // window manager may frame the window only after its hints were applied, or frame it
    // again, and a cut that misses the frame leaves the frame's own background showing until
    // the window manager copies the shape.
    std::optional<X11PanelWindow::Frame> frameOf(std::uintptr_t window) {
        for (Framed& entry : frames_) {
            if (entry.window != id(window)) continue;
            const double now = loop_.uptimeSeconds();
            if (!entry.frame && entry.lookups < kMostFrameLookups && now - entry.lookedAt >= kFrameLookupSeconds &&
                !window_.panelBypassesWindowManager()) {
                entry.frame = window_.undecoratedFrame(entry.window);
                ++entry.lookups;
                entry.lookedAt = now;
            }
            return entry.frame;
        }
        return std::nullopt;
    }
    // A graphics context for drawing into `window` on the toolkit's connection, when the
    // window is 32 bits deep (the pixels a cut changes come as premultiplied ARGB); the
    // window's depth is asked once.
    std::optional<std::uint32_t> pixelContext(xcb_connection_t* toolkit, std::uint32_t window) {
        auto known = std::ranges::find(depths_, window, &std::pair<std::uint32_t, int>::first);
        if (known == depths_.end()) {
            auto* geometry = xcb_get_geometry_reply(toolkit, xcb_get_geometry(toolkit, window), nullptr);
            const int depth = geometry ? geometry->depth : 0;
            std::free(geometry);
            if (depths_.size() >= kMostFramedWindows) depths_.erase(depths_.begin());
            depths_.emplace_back(window, depth);
            known = std::prev(depths_.end());
        }
        if (known->second != 32) return std::nullopt;
        if (!pixelContext_) {
            const std::uint32_t gc = xcb_generate_id(toolkit);
            xcb_create_gc(toolkit, gc, window, 0, nullptr);
            pixelContext_ = gc;
        }
        return pixelContext_;
    }
    static xcb_connection_t* toolkitConnection() {
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        return x11 ? x11->connection() : nullptr;
    }

    RunLoop& loop_;
    X11PanelWindow window_;
    X11CompositorWatch compositor_;
    // The window manager's undecorated frame around each window given hints (the panels and
    // the Dock-bounce overlay), as last seen; the oldest goes first past a handful. A frame
    // not found is looked for at a cut at most twenty times a second, forty times in all (a
    // window manager that frames nothing, or decorates the frame, is not asked for ever).
    static constexpr std::size_t kMostFramedWindows = 8;
    static constexpr int kMostFrameLookups = 40;
    static constexpr double kFrameLookupSeconds = 0.05;
    struct Framed {
        std::uint32_t window = 0;
        std::optional<X11PanelWindow::Frame> frame;
        int lookups = 0;
        double lookedAt = 0;
    };
    std::vector<Framed> frames_;
    // Each window's depth as asked, and the graphics context for 32-bit windows (made on
    // the toolkit's connection, which lives as long as the application).
    std::vector<std::pair<std::uint32_t, int>> depths_;
    std::optional<std::uint32_t> pixelContext_;
};

}  // namespace nappaw
