// The Dock-bounce overlay's real window on a private Xvfb under openbox, through Qt's xcb
// platform: unmanaged, above a dock window, moved only for changes over half a point, and
// never taking a click. Snapshots are synthetic (no play makes them yet).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

#include "desktop/shell/PlaygroundDockBounceOverlay.hpp"
#include "desktop/view/PlaygroundDockBounceOverlayWindow.hpp"
#include "desktop/view/PlaygroundPanelWindowSystem.hpp"
#include "support/privatedesktop/PrivateDesktop.hpp"
#include "desktop/wand/QtOnOpenbox.hpp"
#include "linux/X11PanelWindow.hpp"
#include "desktop/shell/ShellFakes.hpp"

namespace nappaw::test {
namespace {

// The panel backend's shapes on the test display; a compositing manager is assumed.
class X11TestWindowSystem final : public PlaygroundPanelWindowSystem {
public:
    explicit X11TestWindowSystem(const std::string& display) : window(display) {}
    void applyPanelHints(std::uintptr_t w) override { window.applyPanelHints(static_cast<std::uint32_t>(w)); }
    void setInputRegion(std::uintptr_t w, std::span<const Rect> rects) override {
        window.setInputRegion(static_cast<std::uint32_t>(w), rects);
    }
    void setBoundingRegion(std::uintptr_t w, std::span<const Rect> rects) override {
        window.setBoundingRegion(static_cast<std::uint32_t>(w), rects);
    }
    void clearBoundingRegion(std::uintptr_t w) override { window.clearBoundingRegion(static_cast<std::uint32_t>(w)); }
    const Published<bool>& compositorRunning() const override { return compositor; }

    X11PanelWindow window;
    Published<bool> compositor{true};
};

class DockBounceOverlayX11 : public QtOnOpenbox {
protected:
    void SetUp() override {
        QtOnOpenbox::SetUp();
        if (IsSkipped()) return;
        system = std::make_unique<X11TestWindowSystem>(desktop->display());
        host = std::make_unique<PlaygroundDockBounceOverlayQtHost>(*system);
        overlay = std::make_unique<PlaygroundDockBounceOverlay>(world, *host);
    }
    void TearDown() override {
        overlay.reset();
        host.reset();
        system.reset();
        QtOnOpenbox::TearDown();
    }

    xcb_window_t overlayWindow() const {
        auto* w = dynamic_cast<PlaygroundDockBounceOverlayWindow*>(overlay->panel());
        return w ? static_cast<xcb_window_t>(w->winId()) : 0;
    }

    // The root's children, bottom to top.
    std::vector<xcb_window_t> stacking() {
        xcb_connection_t* c = desktop->connection();
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, desktop->root()), nullptr);
        std::vector<xcb_window_t> list;
        if (!tree) return list;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        list.assign(children, children + xcb_query_tree_children_length(tree));
        std::free(tree);
        return list;
    }
    bool isAbove(xcb_window_t upper, xcb_window_t lower) {
        const auto list = stacking();
        const auto u = std::ranges::find(list, upper);
        const auto l = std::ranges::find(list, lower);
        return u != list.end() && l != list.end() && u > l;
    }
    std::optional<Rect> geometry(xcb_window_t w) {
        xcb_connection_t* c = desktop->connection();
        auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
        if (!g) return std::nullopt;
        const Rect r(g->x, g->y, g->width, g->height);
        std::free(g);
        return r;
    }

    static DirectDockBounceOverlaySnapshot icon(Rect rect, double phase = 0.2) {
        return {.quartzRect = rect, .image = LayerImage::filled(48, 52, {0, 0, 255, 255}), .phase = phase,
                .maxBounce = 10};
    }

    FakeShellWorld world;
    std::unique_ptr<X11TestWindowSystem> system;
    std::unique_ptr<PlaygroundDockBounceOverlayQtHost> host;
    std::unique_ptr<PlaygroundDockBounceOverlay> overlay;
};

TEST_F(DockBounceOverlayX11, StaysAboveADockMovesOnlyOverHalfAPointAndNeverTakesAClick) {
    PrivateDesktop::WindowPlan dockPlan;
    dockPlan.frame = {400, 680, 480, 120};
    dockPlan.type = "_NET_WM_WINDOW_TYPE_DOCK";
    const xcb_window_t dock = desktop->createWindow(dockPlan);
    ASSERT_TRUE(dock);

    overlay->update(icon({600, 720, 48, 52}));
    const xcb_window_t w = overlayWindow();
    ASSERT_TRUE(w);
    ASSERT_TRUE(until([&] { return desktop->viewable(w); }));
    // Unmanaged: no frame, exactly where it was put, no click anywhere in it.
    xcb_connection_t* c = desktop->connection();
    auto* attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    ASSERT_NE(attributes, nullptr);
    EXPECT_TRUE(attributes->override_redirect);
    std::free(attributes);
    EXPECT_EQ(geometry(w), Rect(598, 706, 52, 80));
    EXPECT_EQ(system->window.inputRegion(w), std::vector<Rect>{});
    const xcb_window_t dockTop = desktop->topLevel(dock);
    EXPECT_TRUE(until([&] { return isAbove(w, dockTop); }));

    // A click on the icon reaches the dock below.
    desktop->click(620, 740);
    ASSERT_TRUE(until([&] { return !desktop->pressedWindows.empty(); }));
    EXPECT_EQ(desktop->pressedWindows, std::vector<xcb_window_t>{dock});

    // A second dock mapped later goes above the first; the next frame of the bounce puts the
    // overlay over it again.
    PrivateDesktop::WindowPlan laterPlan = dockPlan;
    laterPlan.frame = {560, 690, 200, 110};
    const xcb_window_t later = desktop->createWindow(laterPlan);
    ASSERT_TRUE(later);
    const xcb_window_t laterTop = desktop->topLevel(later);
    overlay->update(icon({600.4, 720, 48, 52}, 0.3));
    EXPECT_TRUE(until([&] { return isAbove(w, laterTop) && isAbove(w, dockTop); }));
    // 0.4 pt: not moved.
    EXPECT_EQ(geometry(w), Rect(598, 706, 52, 80));
    // 0.6 pt: moved (to the nearest pixel).
    overlay->update(icon({600.6, 720, 48, 52}, 0.4));
    EXPECT_TRUE(until([&] { return geometry(w) == Rect(599, 706, 52, 80); }));
    EXPECT_EQ(system->window.inputRegion(w), std::vector<Rect>{});

    // The bounce ends: the overlay goes; the next one brings the same window back.
    overlay->update(std::nullopt);
    EXPECT_TRUE(until([&] { return !desktop->viewable(w); }));
    overlay->update(icon({600, 720, 48, 52}, 0.1));
    EXPECT_TRUE(until([&] { return desktop->viewable(w); }));
    EXPECT_EQ(overlayWindow(), w);
    desktop->pressedWindows.clear();
    desktop->click(610, 712);
    ASSERT_TRUE(until([&] { return !desktop->pressedWindows.empty(); }));
    EXPECT_EQ(std::ranges::find(desktop->pressedWindows, w), desktop->pressedWindows.end());
}

}  // namespace
}  // namespace nappaw::test
