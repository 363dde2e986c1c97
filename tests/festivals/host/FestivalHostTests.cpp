// The festival decor as the playground's root view hosts it: inside a panel-like parent
// window, over the real overlay state and clock on the root view's virtual-time loop.
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <memory>

#include "base/Calendar.hpp"
#include "support/rootview/RootViewFixture.hpp"
#include "festivals/FestivalClock.hpp"
#include "festivals/MacFestivalOverlayState.hpp"
#include "platform/fake/FakeWindowList.hpp"

namespace nappaw::test {
namespace {

constexpr const char* kXmasEvent = "event.xmas2026";
const QColor kTreeGreen(20, 120, 40);
// The panel's place on the desktop: the second screen, below a 40-pt top bar.
constexpr QPoint kPanelOrigin(1920, 40);

QImage solid(QColor colour, QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

DesktopWindow otherWindow(Rect bounds) {
    DesktopWindow window;
    window.id = 77;
    window.ownerPID = 500;
    window.bounds = bounds;
    return window;
}

// Counts the repaints of a widget, and those of all of it (the pet's own repaints cover only
// its square, a snow frame only its flakes).
class WholeRepaints final : public QObject {
public:
    explicit WholeRepaints(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
    int count = 0;
    int any = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::Paint) {
            ++any;
            if (static_cast<QPaintEvent*>(event)->region() == QRegion(widget_->rect())) ++count;
        }
        return false;
    }

private:
    QWidget* widget_;
};

class FestivalHostTest : public RootViewTest {
protected:
    FestivalHostTest() {
        // A summer day: the calendar brings no season, only a card's preview does.
        loop.setEpochMillis(Calendar::fixed("UTC0").epochMillisOf({2026, 7, 14, 12, 0, 0, 3}));
        art.add("MacPropXmasTree", solid(kTreeGreen, QSize(96, 132)));
        images = std::make_shared<ArtImageLibrary>(folder);
    }

    ~FestivalHostTest() override {
        panel.reset();
        clock.reset();
        overlay.reset();
    }

    // The fixture's world, its view in a parent window at the panel's place with the decor.
    void host(QSize canvas = QSize(900, 600)) {
        build(canvas);
        view.reset();
        MacFestivalOverlayServices services;
        services.loop = &loop;
        services.calendar = Calendar::fixed("UTC0");
        services.windows = &windows;
        services.ownPID = 1;
        overlay = std::make_unique<MacFestivalOverlayState>(services);
        clock = std::make_unique<FestivalClock>(loop, *overlay, reduceMotion);
        // Undecorated, as the playground's panel.
        panel = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        panel->setGeometry(QRect(kPanelOrigin, canvas));
        root = new PlaygroundRootView(PlaygroundRootViewServices{.world = world,
                                                                 .runLoop = loop,
                                                                 .skins = *skins,
                                                                 .params = params,
                                                                 .reduceMotion = reduceMotion,
                                                                 .silhouettes = silhouettes,
                                                                 .images = images,
                                                                 .notifications = &notifications,
                                                                 .festivalOverlay = overlay.get(),
                                                                 .festivalClock = clock.get()},
                                      panel.get());
        root->setGeometry(QRect(QPoint(0, 0), canvas));
        panel->show();
        loop.advance(0.1);
    }

    // A second of frames, each painted as the event loop would.
    void runFrames(int frames = 30) {
        for (int i = 0; i < frames; ++i) {
            loop.advance(1.0 / 30);
            QCoreApplication::processEvents();
        }
    }

    QImage shot() { return root->grab().toImage().convertToFormat(QImage::Format_ARGB32); }

    // Where the Christmas tree stands on a 900×600 canvas: left, on the floor.
    static QPoint treeSpot() { return {92, 600 - 14 - 62}; }

    FakeWindowList windows;
    std::unique_ptr<MacFestivalOverlayState> overlay;
    std::unique_ptr<FestivalClock> clock;
    std::unique_ptr<QWidget> panel;
    PlaygroundRootView* root = nullptr;
};

TEST_F(FestivalHostTest, APreviewDrawsTheDecorAndASecondTapClearsIt) {
    host();
    EXPECT_FALSE(near(shot().pixelColor(treeSpot()), kTreeGreen, 6));
    const auto rectsBefore = root->interactiveRects();
    const bool hitBefore = root->hitTest(Point{double(treeSpot().x()), double(treeSpot().y())});

    overlay->togglePreview(kXmasEvent);
    loop.advance(0.2);
    const QImage decorated = shot();
    EXPECT_TRUE(near(decorated.pixelColor(treeSpot()), kTreeGreen, 6));
    // The decor takes no presses: the hit areas are those of the scene without it.
    EXPECT_EQ(root->interactiveRects(), rectsBefore);
    EXPECT_EQ(root->hitTest(Point{double(treeSpot().x()), double(treeSpot().y())}), hitBefore);

    overlay->togglePreview(kXmasEvent);
    loop.advance(0.2);
    EXPECT_FALSE(near(shot().pixelColor(treeSpot()), kTreeGreen, 6));
}

TEST_F(FestivalHostTest, TheClockRunsOnlyWhileThePlaygroundShowsWithMotion) {
    host();
    EXPECT_FALSE(clock->running()) << "nothing to show on a summer day";
    overlay->togglePreview(kXmasEvent);
    EXPECT_TRUE(clock->running());

    world->setManuallyHidden(true);
    loop.advance(0.1);
    EXPECT_FALSE(clock->running());
    world->setManuallyHidden(false);
    loop.advance(0.1);
    EXPECT_TRUE(clock->running());

    reduceMotion.set(true);
    EXPECT_FALSE(clock->running());
    reduceMotion.set(false);
    EXPECT_TRUE(clock->running());

    panel->hide();
    EXPECT_FALSE(clock->running());
    panel->show();
    loop.advance(0.1);
    EXPECT_TRUE(clock->running());

    // The view's end stops the clock it ran; the overlay and the clock stay the app's.
    panel.reset();
    EXPECT_FALSE(clock->running());
}

TEST_F(FestivalHostTest, TheBareTeaserTicksWithoutRepaintingTheCanvas) {
    // 5 December: Christmas shows, in its bare teaser, which draws nothing on the desktop.
    loop.setEpochMillis(Calendar::fixed("UTC0").epochMillisOf({2026, 12, 5, 12, 0, 0, 7}));
    host();
    ASSERT_TRUE(overlay->isVisible());
    ASSERT_EQ(overlay->effectivePhase(), FestivalWarmupPhase::bareTeaser);
    EXPECT_TRUE(clock->running());
    QCoreApplication::processEvents();
    WholeRepaints repaints(root);
    runFrames();
    EXPECT_EQ(repaints.count, 0);

    // A preview draws: each frame repaints where the snow is, the preview's start the whole
    // canvas; back to the teaser, one more clears it.
    overlay->togglePreview(kXmasEvent);
    const int before = repaints.any;
    runFrames();
    EXPECT_GE(repaints.any - before, 20);
    EXPECT_LE(repaints.count, 2);
    overlay->togglePreview(kXmasEvent);
    QCoreApplication::processEvents();
    const int cleared = repaints.count;
    runFrames();
    EXPECT_LE(repaints.count, cleared + 1);
}

TEST_F(FestivalHostTest, FramesSnowOverTheCanvasAndStopWithThePreview) {
    host();
    overlay->togglePreview(kXmasEvent);
    loop.advance(1.0);
    // The snow steps over the canvas the view reported.
    ASSERT_FALSE(overlay->simulator().flakes.empty());
    ASSERT_TRUE(overlay->lastTickMillis().has_value());
    const auto ticked = *overlay->lastTickMillis();
    loop.advance(0.5);
    EXPECT_GT(*overlay->lastTickMillis(), ticked);
    overlay->togglePreview(kXmasEvent);
    EXPECT_FALSE(clock->running());
}

TEST_F(FestivalHostTest, TheWindowScanReadsWindowsInTheCanvasOfThePanelAndFollowsItsMoves) {
    host();
    // A window 100 pt right and 150 pt below the panel's top left, in desktop coordinates.
    windows.stack = {otherWindow(Rect(kPanelOrigin.x() + 100, kPanelOrigin.y() + 150, 400, 300))};
    overlay->togglePreview(kXmasEvent);
    loop.advance(0.2);
    ASSERT_TRUE(overlay->activeWindowTopRect().value().has_value());
    EXPECT_EQ(*overlay->activeWindowTopRect().value(), Rect(100, 150, 400, 300));

    // The panel moves to the first screen: the same window now lies off its canvas, and one
    // there is converted from the new origin.
    panel->move(0, 0);
    windows.stack.push_back(otherWindow(Rect(300, 260, 420, 280)));
    windows.stack.back().id = 78;
    loop.advance(MacFestivalOverlayState::kScanIntervalSeconds + 0.1);
    ASSERT_TRUE(overlay->activeWindowTopRect().value().has_value());
    EXPECT_EQ(*overlay->activeWindowTopRect().value(), Rect(300, 260, 420, 280));
    EXPECT_EQ(overlay->canvasOrigin(), (Point{0, 0}));
}

}  // namespace
}  // namespace nappaw::test
