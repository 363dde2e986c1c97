// The desktop panel's real window on a private Xvfb with no compositing manager, through
// Qt's xcb platform and the application's window system: the window is cut to the pixels it
// paints, each cut together with the repaint it follows, so the screen never shows the
// window's own cleared (black) pixels where the painting was or where it goes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QPainter>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <memory>
#include <span>

#include <csignal>

#include <QtGui/qguiapplication_platform.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include "app/X11PanelWindowSystem.hpp"
#include "desktop/view/PlaygroundContainerView.hpp"
#include "desktop/view/PlaygroundPanel.hpp"
#include "desktop/view/PlaygroundPanelWindowSystem.hpp"
#include "desktop_x11/PrivateDesktop.hpp"
#include "wandviews/QtOnOpenbox.hpp"
#include "platform/fake/ManualRunLoop.hpp"

namespace nappaw::test {
namespace {

// The application's window system for the panel, with a look at the screen just before and
// just after each cut is asked for (the toolkit is drawing the repaint the cut follows).
class WatchedWindowSystem final : public PlaygroundPanelWindowSystem {
public:
    explicit WatchedWindowSystem(RunLoop& loop, const std::string& display) : inner(loop, display) {}
    void applyPanelHints(std::uintptr_t w) override { inner.applyPanelHints(w); }
    void setInputRegion(std::uintptr_t w, std::span<const Rect> rects) override { inner.setInputRegion(w, rects); }
    void setBoundingRegion(std::uintptr_t w, std::span<const Rect> rects) override {
        if (aroundCut) aroundCut();
        inner.setBoundingRegion(w, rects);
        if (aroundCut) aroundCut();
    }
    void clearBoundingRegion(std::uintptr_t w) override { inner.clearBoundingRegion(w); }
    const Published<bool>& compositorRunning() const override { return inner.compositorRunning(); }

    X11PanelWindowSystem inner;
    std::function<void()> aroundCut;
};

// Paints one opaque red block.
class BlockView final : public QWidget {
public:
    explicit BlockView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }
    QRect block{40, 30, 30, 20};

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(block, Qt::red); }
};

class PanelX11 : public QtOnOpenbox {
protected:
    // Under a window manager: it frames the panel, as on the user's desktop.
    void SetUp() override {
        QtOnOpenbox::SetUp();
        if (IsSkipped()) return;
        system = std::make_unique<WatchedWindowSystem>(loop, desktop->display());
    }
    void TearDown() override {
        panel.reset();
        system.reset();
        QtOnOpenbox::TearDown();
    }

    // The screen's pixels of `r` (root of depth 24: blue, green, red, unused).
    struct Pixels {
        int black = 0;
        int red = 0;
        int white = 0;
    };
    Pixels screen(QRect r) {
        xcb_connection_t* c = desktop->connection();
        auto* image = xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, desktop->root(), static_cast<std::int16_t>(r.x()),
                          static_cast<std::int16_t>(r.y()), static_cast<std::uint16_t>(r.width()),
                          static_cast<std::uint16_t>(r.height()), ~0u),
            nullptr);
        Pixels p;
        if (!image) return p;
        const std::uint8_t* data = xcb_get_image_data(image);
        const int n = xcb_get_image_data_length(image) / 4;
        for (int i = 0; i < n; ++i) {
            const int b = data[4 * i], g = data[4 * i + 1], red = data[4 * i + 2];
            p.black += red < 24 && g < 24 && b < 24;
            p.red += red > 230 && g < 24 && b < 24;
            p.white += red > 230 && g > 230 && b > 230;
        }
        std::free(image);
        return p;
    }

    // A white window (its background painted by the server at once) under the panel, which
    // shows its block.
    BlockView* showPanel() {
        PrivateDesktop::WindowPlan below;
        below.frame = {0, 0, 600, 400};
        EXPECT_TRUE(desktop->createWindow(below));
        PlaygroundHitProviders providers;
        panel = std::make_unique<PlaygroundPanel>(*system, providers, Rect{0, 0, 400, 300});
        auto* view = new BlockView(nullptr);
        panel->container()->setHitTargetView(view);
        panel->show();
        EXPECT_TRUE(until([&] { return shows(view->block); })) << "the block never showed";
        return view;
    }
    bool shows(QRect block) { return screen(block).red == block.width() * block.height(); }

    ManualRunLoop loop;
    std::unique_ptr<WatchedWindowSystem> system;
    std::unique_ptr<PlaygroundPanel> panel;
};

TEST_F(PanelX11, ARepaintIsCutToBeforeItShowsSoTheBlockLeavesNoBlackBehind) {
    BlockView* view = showPanel();
    if (HasFailure()) return;

    // The block moves across the panel. Around each cut the screen shows the block where
    // it was or where it goes, never the window's cleared (black) pixels: not where the
    // block was (the repaint reached the screen before the cut took that place away), nor
    // where it goes (the cut added that place before the repaint reached the screen).
    int blackAroundCut = 0;
    int looks = 0;
    QRect left, next;
    system->aroundCut = [&] {
        ++looks;
        blackAroundCut += screen(left).black + screen(next).black;
    };
    for (const QRect to : {QRect(120, 60, 30, 20), QRect(200, 150, 30, 20), QRect(60, 200, 30, 20)}) {
        left = view->block;
        next = to;
        view->block = to;
        view->update();
        ASSERT_TRUE(until([&] { return shows(to) && screen(left).white == left.width() * left.height(); }))
            << "the block did not move to " << to.x() << "," << to.y();
    }
    system->aroundCut = nullptr;
    EXPECT_GE(looks, 6);
    EXPECT_EQ(blackAroundCut, 0) << "black pixels showed on the screen around a cut";
}

// The window manager's frame holds the panel and copies the panel's shape only once it hears
// of a change: meanwhile the frame's own (black) background would show where the block has
// just been. Looked at all the time while the block moves a frame's step at a time.
TEST_F(PanelX11, AMovingBlockLeavesNoBlackBehindInTheWindowManagersFrame) {
    BlockView* view = showPanel();
    if (HasFailure()) return;
    // Another window of the app given its hints meanwhile (as the Dock-bounce overlay is).
    PrivateDesktop::WindowPlan other;
    other.map = false;
    const xcb_window_t second = desktop->createWindow(other);
    ASSERT_TRUE(second);
    system->applyPanelHints(second);
    constexpr int kFrames = 60;
    QTimer frames;
    int moves = 0;
    QObject::connect(&frames, &QTimer::timeout, [&] {
        if (moves == kFrames) return;
        ++moves;
        view->block.translate(moves % 20 < 10 ? 6 : -6, moves % 30 < 15 ? 3 : -3);
        view->update();
    });
    frames.start(16);
    int black = 0, looks = 0;
    QElapsedTimer clock;
    clock.start();
    while (moves < kFrames && clock.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        black += screen(view->block.adjusted(-24, -24, 24, 24) & QRect(0, 0, 400, 300)).black;
        ++looks;
    }
    EXPECT_EQ(moves, kFrames);
    EXPECT_GE(looks, kFrames);
    EXPECT_EQ(black, 0) << "black pixels showed beside the moving block in " << looks << " looks";
}

// The hints came before the window manager framed the window (a busy window manager frames
// it late, or frames it again): a later cut still shapes the frame itself, so the frame's
// background never waits on the window manager. The window manager is stopped while the
// cut goes out, so only the cut can have shaped the frame.
TEST_F(PanelX11, ACutShapesAFrameMadeAfterTheHints) {
    PrivateDesktop::WindowPlan plan;
    plan.frame = {0, 0, 300, 200};
    plan.map = false;
    const xcb_window_t w = desktop->createWindow(plan);
    ASSERT_TRUE(w);
    system->applyPanelHints(w);  // no frame yet
    xcb_connection_t* c = desktop->connection();
    xcb_map_window(c, w);
    xcb_flush(c);
    ASSERT_TRUE(until([&] { return desktop->topLevel(w) != w && desktop->viewable(w); })) << "never framed";
    const xcb_window_t frame = desktop->topLevel(w);
    loop.advance(1.0);

    ASSERT_GT(desktop->windowManager(), 0);
    desktop->kill(desktop->windowManager(), SIGSTOP);
    const std::vector<Rect> cut{{10, 10, 40, 30}};
    system->setBoundingRegion(w, cut);
    auto* toolkit = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    std::free(xcb_get_input_focus_reply(toolkit, xcb_get_input_focus(toolkit), nullptr));
    auto* shape = xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, frame, XCB_SHAPE_SK_BOUNDING), nullptr);
    desktop->kill(desktop->windowManager(), SIGCONT);
    ASSERT_TRUE(shape);
    const std::span<const xcb_rectangle_t> rects(xcb_shape_get_rectangles_rectangles(shape),
                                                 static_cast<std::size_t>(xcb_shape_get_rectangles_rectangles_length(shape)));
    int covered = 0;
    for (const auto& r : rects) covered += r.width * r.height;
    std::free(shape);
    EXPECT_EQ(covered, 40 * 30) << "the frame kept the window manager's shape";
}

}  // namespace
}  // namespace nappaw::test
