// The Qt panel on the offscreen platform with a recording window system: its input region
// follows capture and pass-through, it is cut to its painted pixels while no compositing
// manager runs, and its container drops presses where nothing takes them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QWidget>

#include <map>

#include "desktop/view/PlaygroundContainerView.hpp"
#include "desktop/view/PlaygroundPanel.hpp"
#include "desktop/view/PlaygroundPanelWindowSystem.hpp"

namespace nappaw::test {

namespace {

// The application lives from the first test that needs it until the tests end, and goes
// before the toolkit's own statics do.
class QtEnvironment : public ::testing::Environment {
public:
    void TearDown() override { app.reset(); }
    std::unique_ptr<QApplication> app;
};

QtEnvironment* const kQt = static_cast<QtEnvironment*>(::testing::AddGlobalTestEnvironment(new QtEnvironment));

QApplication& app() {
    static int argc = 1;
    static char name[] = "shell_tests";
    static char* argv[] = {name, nullptr};
    if (!kQt->app) kQt->app = std::make_unique<QApplication>(argc, argv);
    return *kQt->app;
}

class RecordingWindowSystem final : public PlaygroundPanelWindowSystem {
public:
    void applyPanelHints(std::uintptr_t) override { ++hints; }
    void setInputRegion(std::uintptr_t, std::span<const Rect> rects) override {
        input.assign(rects.begin(), rects.end());
        ++inputWrites;
    }
    void setBoundingRegion(std::uintptr_t, std::span<const Rect> rects) override {
        bounding = std::vector<Rect>(rects.begin(), rects.end());
    }
    void clearBoundingRegion(std::uintptr_t) override {
        bounding.reset();
        ++clears;
    }
    const Published<bool>& compositorRunning() const override { return compositor; }

    int hints = 0;
    int inputWrites = 0;
    int clears = 0;
    std::vector<Rect> input{{-1, -1, -1, -1}};
    std::optional<std::vector<Rect>> bounding;
    Published<bool> compositor{true};
};

// Paints one opaque block; records the presses it is given.
class BlockView final : public QWidget {
public:
    explicit BlockView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }
    QRect block{40, 30, 20, 10};
    QColor colour = Qt::red;
    int presses = 0;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(block, colour); }
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// The pixels the rectangles cover (bands of rows may split one block).
QRegion region(const std::vector<Rect>& rects) {
    QRegion r;
    for (const Rect& rect : rects)
        r += QRect(static_cast<int>(rect.minX()), static_cast<int>(rect.minY()), static_cast<int>(rect.width()),
                   static_cast<int>(rect.height()));
    return r;
}

// Runs the event loop until pred holds (events are waited for, never slept on).
bool until(const std::function<bool()>& pred) {
    QElapsedTimer clock;
    clock.start();
    while (!pred()) {
        if (clock.elapsed() > 5000) return false;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

}  // namespace

class PanelViewTest : public ::testing::Test {
protected:
    PanelViewTest() {
        app();
        providers.hitRects = [this] { return rects; };
        providers.preciseHitTester = [this](Point p) { return !precise || precise(p); };
        providers.forceCapture = [this] { return force; };
    }

    std::unique_ptr<PlaygroundPanel> makePanel() {
        auto panel = std::make_unique<PlaygroundPanel>(system, providers, Rect{10, 20, 200, 100});
        view = new BlockView(nullptr);
        panel->container()->setHitTargetView(view);
        return panel;
    }

    RecordingWindowSystem system;
    PlaygroundHitProviders providers;
    std::vector<Rect> rects{{40, 30, 20, 10}, {190, 90, 50, 50}};
    std::function<bool(Point)> precise;
    bool force = false;
    BlockView* view = nullptr;
};

TEST_F(PanelViewTest, StartsPassingEveryClickThroughAndCapturesOnlyTheInteractiveRectangles) {
    auto panel = makePanel();
    EXPECT_EQ(system.input, std::vector<Rect>{});
    EXPECT_GE(system.hints, 1);
    EXPECT_TRUE(panel->ignoresMouseEvents());
    EXPECT_EQ(panel->frame(), (Rect{10, 20, 200, 100}));

    panel->setIgnoresMouseEvents(false);
    // Clipped to the panel.
    EXPECT_EQ(system.input, (std::vector<Rect>{{40, 30, 20, 10}, {190, 90, 10, 10}}));
    const int writes = system.inputWrites;
    panel->refreshCaptureRegion();
    EXPECT_EQ(system.inputWrites, writes);  // unchanged: nothing sent
    force = true;
    panel->refreshCaptureRegion();
    EXPECT_EQ(system.input, (std::vector<Rect>{{0, 0, 200, 100}}));
    panel->setIgnoresMouseEvents(true);
    EXPECT_EQ(system.input, std::vector<Rect>{});
}

// The pointer backend may give the window the capture region itself: the panel then sends
// its next region, even one equal to the last it sent.
TEST_F(PanelViewTest, ARegionSetElsewhereIsReplacedByTheNextOneTheSameAsTheLast) {
    auto panel = makePanel();
    ASSERT_EQ(system.input, std::vector<Rect>{});
    EXPECT_EQ(panel->captureRegionPixels(), (std::vector<Rect>{{40, 30, 20, 10}, {190, 90, 10, 10}}));
    panel->captureRegionSetElsewhere();
    EXPECT_FALSE(panel->ignoresMouseEvents());
    const int writes = system.inputWrites;
    panel->setIgnoresMouseEvents(true);
    EXPECT_EQ(system.inputWrites, writes + 1);
    EXPECT_EQ(system.input, std::vector<Rect>{});
    // Known again: an equal region is not sent twice.
    panel->setIgnoresMouseEvents(true);
    EXPECT_EQ(system.inputWrites, writes + 1);
}

TEST_F(PanelViewTest, WithoutACompositorTheWindowIsCutToItsPaintedPixels) {
    system.compositor.set(false);
    auto panel = makePanel();
    // Nothing shows before the first repaint.
    ASSERT_TRUE(system.bounding.has_value());
    EXPECT_EQ(region(*system.bounding), QRegion());
    panel->show();
    ASSERT_TRUE(until([&] { return system.bounding && region(*system.bounding) == QRegion(40, 30, 20, 10); }));
    EXPECT_TRUE(panel->isShapedToPaint());

    // A repaint elsewhere follows.
    view->block = QRect(100, 50, 8, 8);
    view->update();
    ASSERT_TRUE(until([&] { return system.bounding && region(*system.bounding) == QRegion(100, 50, 8, 8); }));

    // A compositing manager arrives: the whole window exists again.
    system.compositor.set(true);
    EXPECT_FALSE(system.bounding.has_value());
    EXPECT_EQ(system.clears, 1);
    EXPECT_FALSE(panel->isShapedToPaint());
}

// The cut follows what was flushed: a change drawn in a repaint is cut to in that repaint,
// before a later change of state (not painted yet) can be read into the shape instead.
TEST_F(PanelViewTest, WithoutACompositorTheCutIsTakenFromTheRepaintItself) {
    system.compositor.set(false);
    auto panel = makePanel();
    panel->show();
    ASSERT_TRUE(until([&] { return system.bounding && !system.bounding->empty(); }));
    view->block = QRect(100, 50, 8, 8);
    view->update();
    QCoreApplication::sendPostedEvents(panel.get(), QEvent::UpdateRequest);
    // Moved again before any repaint shows it.
    view->block = QRect(150, 20, 8, 8);
    QApplication::processEvents();
    ASSERT_TRUE(system.bounding.has_value());
    EXPECT_EQ(region(*system.bounding), QRegion(100, 50, 8, 8));
}

// The X server shows an uncomposited window's pixels as stored: a half-covered pixel kept in
// the shape must be stored opaque in its own colour, not premultiplied (which shows dark).
TEST_F(PanelViewTest, WithoutACompositorHalfCoveredPixelsAreShownOpaqueInTheirOwnColour) {
    system.compositor.set(false);
    auto panel = makePanel();
    view->colour = QColor(255, 0, 0, 128);
    panel->show();
    ASSERT_TRUE(until([&] { return system.bounding && !system.bounding->empty(); }));
    const QRgb shown = panel->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied).pixel(45, 35);
    EXPECT_EQ(qAlpha(shown), 255);
    EXPECT_GE(qRed(shown), 250);
    EXPECT_EQ(qGreen(shown), 0);

    // With a compositing manager the pixels stay as painted, for it to blend.
    system.compositor.set(true);
    const QRgb blended = panel->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied).pixel(45, 35);
    EXPECT_EQ(qAlpha(blended), 128);
}

TEST_F(PanelViewTest, TheContainerDropsPressesWhereNothingTakesThem) {
    auto panel = makePanel();
    panel->show();
    QApplication::processEvents();
    auto press = [&](QPointF at) {
        QMouseEvent event(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    };
    press({45, 35});  // on the block's rectangle
    EXPECT_EQ(view->presses, 1);
    press({150, 20});  // empty
    EXPECT_EQ(view->presses, 1);
    precise = [](Point) { return false; };
    press({45, 35});  // the rectangle, but not its pixels
    EXPECT_EQ(view->presses, 1);
    force = true;  // a drag takes everything inside
    press({150, 20});
    EXPECT_EQ(view->presses, 2);
}

}  // namespace nappaw::test

// ---- the local monitor: the toolkit's events for this application's own windows ----

#include <QKeyEvent>
#include <QWindow>

#include "CoordinatorFixture.hpp"
#include "desktop/view/PointerMonitorEventFilter.hpp"

namespace nappaw::test {

class LocalMonitorTest : public CoordinatorTest {
protected:
    LocalMonitorTest() {
        other.resize(100, 80);
        other.winId();  // a native window: its events pass the application's filters
        QCoreApplication::instance()->installEventFilter(&filter);
    }
    ~LocalMonitorTest() override { QCoreApplication::instance()->removeEventFilter(&filter); }

    struct AppFirst {
        AppFirst() { app(); }
    } appFirst;     // the application before any widget
    QWidget other;  // another window of the application (its den or settings)
    PointerMonitorEventFilter filter{coordinator, [] { return static_cast<QWidget*>(nullptr); }};
};

TEST_F(LocalMonitorTest, EscapeToAnyOwnWindowEndsTheManualWandOnlyWhileTheMonitorsRun) {
    world.manualWand = true;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(other.windowHandle(), &escape);
    EXPECT_EQ(world.count("stopManualWand"), 0);  // no panel shown: no monitor
    show();
    QCoreApplication::sendEvent(other.windowHandle(), &escape);
    EXPECT_EQ(world.count("stopManualWand"), 1);
    EXPECT_FALSE(world.manualWand);
}

TEST_F(LocalMonitorTest, APressInAnotherOwnWindowClosesTheTreeCardAndRunsTheCheck) {
    show();
    world.treeCard = true;
    pointAt({1550, 650});
    const int queries = pointer.queries;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(other.windowHandle(), &press);
    EXPECT_EQ(world.count("closeTreeCard"), 1);
    EXPECT_GT(pointer.queries, queries);
    EXPECT_FALSE(panel().ignoresMouseEvents());  // the check ran: the pointer is over the pet
}

}  // namespace nappaw::test
