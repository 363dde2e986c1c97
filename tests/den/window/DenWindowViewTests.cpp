/*
 * Checks the den's view and its window at two levels. The view tests put it over sections that
 * record requests, then change the router or the size and read back geometry, pages and pixels.
 * The window tests open a top-level window through the controller and watch which sizes reach the
 * defaults. Two clocks are in play: Qt's events move when the queue is pumped, the controller's
 * delays when the manual loop is advanced, so some tests have to drive both.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "den/MacDenRouter.hpp"
#include "den/MacDenWindowController.hpp"
#include "den/view/MacDenSectionFactory.hpp"
#include "den/view/MacDenWindow.hpp"
#include "den/view/MacDenWindowView.hpp"
#include "den/window/DenWindowFakes.hpp"
#include "paper/PaperInk.hpp"
#include "wellness/AppGroupSuite.hpp"

namespace nappaw {
namespace {

class DenQtEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        // QApplication keeps references to argc and argv, so they are static and outlive it.
        static int argc = 1;
        static char name[] = "denwindow_view_tests";
        static char* argv[] = {name, nullptr};
        // An application that already exists is reused and not owned: app_ stays empty and
        // TearDown then deletes nothing.
        if (QApplication::instance() == nullptr) app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};
// Registered during static initialisation, ahead of the test run. GoogleTest takes ownership of
// the pointer and deletes it.
const auto* const kDenQtEnvironment = ::testing::AddGlobalTestEnvironment(new DenQtEnvironment);

// Pumps the event queue until the condition holds; false when it never does.
bool denWaitFor(const std::function<bool()>& condition) {
    // Bounded by passes, not by time: at most 200 pumps with no sleep between them. The manual run
    // loop does not move here, so a delay scheduled on it will not run out during the wait.
    for (int i = 0; i < 200 && !condition(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
    return condition();
}

// Blank regions that remember what the view asked for.
class RecordingSections final : public MacDenSectionFactory {
public:
    QWidget* makePanoramaStrip(const MacDenSectionContext& den, QWidget* parent) override {
        return blank.makePanoramaStrip(den, parent);
    }
    QWidget* makeSidebar(const MacDenSectionContext& den, QWidget* parent) override { return blank.makeSidebar(den, parent); }
    QWidget* makeCategoryPage(const MacDenSectionContext& den, MacDenCategory category, double artHeight,
                              QWidget* parent) override {
        ++categoryPages;
        lastCategory = category;
        lastArtHeight = artHeight;
        return blank.makeCategoryPage(den, category, artHeight, parent);
    }
    QWidget* makeSettingsPage(const MacDenSectionContext& den, QWidget* parent) override {
        return blank.makeSettingsPage(den, parent);
    }
    QWidget* makeProfilePage(const MacDenSectionContext& den, const std::string& itemID, std::function<void()> onBack,
                             QWidget* parent) override {
        // Kept so that a test can go back without a button. The blank page gets a copy of the
        // member, as the parameter has been moved from.
        back = std::move(onBack);
        return blank.makeProfilePage(den, itemID, back, parent);
    }

    MacDenBlankSections blank;
    int categoryPages = 0;
    MacDenCategory lastCategory = MacDenCategory::today;
    double lastArtHeight = 0;
    std::function<void()> back;
};

struct DenViewRig {
    DenViewRig() : suites(standard, nullptr) {}
    // The view borrows the rig's router, sections and suites, so the rig has to outlive it:
    // declare the rig first in a test.
    std::unique_ptr<MacDenWindowView> makeView(int width, int height) {
        auto view = std::make_unique<MacDenWindowView>(
            MacDenWindowView::Services{.router = router, .sections = sections, .onAppear = {}, .onClose = {}},
            MacDenViewState::Inputs{.suites = suites, .nowMillis = 0, .launchAtLogin = false});
        view->resize(width, height);
        return view;
    }
    MemoryDefaults standard;
    AppGroupSuite suites;
    MacDenRouter router;
    RecordingSections sections;
};

// The regions tile the view with no gap. For 760 by 560 the strip's 174 and the sidebar's 386 make
// up the height, and 176 for the sidebar, 1 for the hairline and 583 for the content make up the
// width.
struct ViewLayoutCase {
    int width;
    int height;
    QRect strip;
    QRect sidebar;
    QRect hairline;
    QRect content;
    double artHeight;
};

class DenViewLayoutTest : public ::testing::TestWithParam<ViewLayoutCase> {};

TEST_P(DenViewLayoutTest, PlacesTheRegions) {
    const ViewLayoutCase& c = GetParam();
    DenViewRig rig;
    rig.router.category.set(MacDenCategory::mats);
    auto view = rig.makeView(c.width, c.height);
    view->show();
    ASSERT_NE(view->panoramaStrip(), nullptr);
    EXPECT_EQ(view->panoramaStrip()->geometry(), c.strip);
    ASSERT_NE(view->sidebarArea(), nullptr);
    EXPECT_EQ(view->sidebarArea()->geometry(), c.sidebar);
    EXPECT_EQ(view->hairline()->geometry(), c.hairline);
    ASSERT_NE(view->contentArea(), nullptr);
    EXPECT_EQ(view->contentArea()->geometry(), c.content);
    EXPECT_EQ(rig.sections.lastCategory, MacDenCategory::mats);
    EXPECT_EQ(rig.sections.lastArtHeight, c.artHeight);
}

// The den window's smallest and largest sizes, and between them the width at which the art height
// goes from 116 to 132.
INSTANTIATE_TEST_SUITE_P(Den, DenViewLayoutTest,
                         ::testing::Values(ViewLayoutCase{760, 560, {0, 0, 760, 174}, {0, 174, 176, 386},
                                                          {176, 174, 1, 386}, {177, 174, 583, 386}, 116},
                                           ViewLayoutCase{1040, 720, {0, 0, 1040, 216}, {0, 216, 218, 504},
                                                          {218, 216, 1, 504}, {219, 216, 821, 504}, 132},
                                           ViewLayoutCase{1360, 940, {0, 0, 1360, 244}, {0, 244, 220, 696},
                                                          {220, 244, 1, 696}, {221, 244, 1139, 696}, 132}));

TEST(DenView, WideningAcross1040SwitchesTheArtHeightAtOnce) {
    DenViewRig rig;
    rig.router.category.set(MacDenCategory::trees);
    auto view = rig.makeView(1000, 700);
    view->show();
    EXPECT_EQ(rig.sections.lastArtHeight, 116);
    // A baseline and not a fixed number: what counts is that crossing 1040 adds exactly one page
    // and a further widening to 1100 adds none.
    const int pages = rig.sections.categoryPages;
    view->resize(1040, 700);
    ASSERT_TRUE(denWaitFor([&] { return view->width() == 1040; }));
    EXPECT_EQ(rig.sections.lastArtHeight, 132);
    EXPECT_EQ(rig.sections.categoryPages, pages + 1);
    view->resize(1100, 760);  // still wide: the page stays
    ASSERT_TRUE(denWaitFor([&] { return view->width() == 1100; }));
    EXPECT_EQ(rig.sections.categoryPages, pages + 1);
}

TEST(DenView, SettingsShowTheSettingsPageAndTheProfilePageCoversEverything) {
    DenViewRig rig;
    auto view = rig.makeView(980, 720);
    view->show();
    rig.router.category.set(MacDenCategory::settings);
    ASSERT_NE(view->contentArea(), nullptr);
    EXPECT_EQ(view->contentArea()->objectName(), "denSettingsPage");

    rig.router.profileItemID.set("furn.mac.tree2");
    ASSERT_NE(view->profilePage(), nullptr);
    EXPECT_EQ(view->profilePage()->geometry(), QRect(0, 0, 980, 720));
    EXPECT_EQ(view->panoramaStrip(), nullptr);
    EXPECT_EQ(view->sidebarArea(), nullptr);
    EXPECT_EQ(view->contentArea(), nullptr);

    ASSERT_TRUE(rig.sections.back);
    // Calls the callback the view gave for the profile page. It clears profileItemID and the
    // category stays as it was, which is why the settings page is what returns.
    rig.sections.back();
    EXPECT_EQ(rig.router.profileItemID.value(), std::nullopt);
    EXPECT_EQ(view->profilePage(), nullptr);
    ASSERT_NE(view->contentArea(), nullptr);
    EXPECT_EQ(view->contentArea()->objectName(), "denSettingsPage");
    EXPECT_NE(view->panoramaStrip(), nullptr);
}

TEST(DenView, PaperToEveryEdgeWithTheHairlineBetweenSidebarAndContent) {
    DenViewRig rig;
    // A dark desktop scheme must not show through.
    const QPalette desktop = QApplication::palette();
    // The palette is application-wide and would leak into later tests, so it is put back at the
    // end. The checks in between are EXPECTs, which carry on after a failure, so the restoring
    // line is still reached.
    QApplication::setPalette(QPalette(Qt::black));
    auto view = rig.makeView(760, 560);
    view->show();
    QImage image(view->size(), QImage::Format_ARGB32);
    view->render(&image);
    const QColor paper(255, 244, 224);
    for (const QPoint p : {QPoint(0, 0), QPoint(759, 0), QPoint(0, 559), QPoint(759, 559), QPoint(400, 300)})
        EXPECT_EQ(QColor(image.pixel(p)), paper) << p.x() << "," << p.y();
    // The hairline is the single column at x 176, and y 300 is below the strip, which ends at 174.
    const QColor line(image.pixel(176, 300));
    EXPECT_LT(line.red(), paper.red());
    // Ink with a red of 28 laid at 16 percent over the paper's 255: 214.2 + 4.48 = 218.68, so with
    // the tolerance of 2 a red from 217 to 220 passes.
    EXPECT_NEAR(line.red(), 255 * 0.84 + 28 * 0.16, 2);
    QApplication::setPalette(desktop);
}

TEST(DenView, DisappearingCancelsTheViewsTasks) {
    DenViewRig rig;
    auto view = rig.makeView(760, 560);
    view->show();
    ManualRunLoop loop;
    bool fired = false;
    // Both tasks are due at 1 and the loop is advanced by 2, so either would have fired had hide()
    // not cancelled it.
    view->state().fishWiggleTask = loop.schedule(1, [&] { fired = true; });
    view->state().flashTodayTask = loop.schedule(1, [&] { fired = true; });
    view->hide();
    loop.advance(2);
    EXPECT_FALSE(fired);
}

// --- The top-level window over the controller ---

struct DenWindowRig {
    DenWindowRig() : suites(standard, nullptr) {
        pointer.moveTo({100, 100});
    }
    // Null when the controller has no window. The pointer does not keep the window alive, so ask
    // again after a close and reopen.
    MacDenWindow* window() const { return dynamic_cast<MacDenWindow*>(controller.window().get()); }

    ManualRunLoop loop;
    MemoryDefaults standard;
    AppGroupSuite suites;
    // One screen with its whole frame visible keeps positions simple to work out: a 980 by 720
    // window centred on 1920 by 1080 starts at 470, 180.
    FakeScreenList screens{{DesktopScreen{.displayID = 1, .name = "main", .frame = {0, 0, 1920, 1080},
                                          .visibleFrame = {0, 0, 1920, 1080}, .isPrimary = true}}};
    FakePointerState pointer;
    MacPropCatalog props;
    FakeAppPresence app;
    FakeAppWindowList appWindows;
    MacDockActivationCoordinator dock{{.runLoop = loop, .app = app, .windows = appWindows, .applyDockIcon = {}}};
    MacDenBlankSections sections;
    MacDenWindowFactory factory{{.sections = sections,
                                 .stateInputs = [this] { return MacDenViewState::Inputs{.suites = suites}; },
                                 .onAppear = {}}};
    MacDenWindowController controller{{.runLoop = loop,
                                       .standard = standard,
                                       .screens = screens,
                                       .pointer = pointer,
                                       .props = props,
                                       .dock = dock,
                                       .app = app,
                                       .windows = factory}};
};

// Lets the controller drop a closed window, and Qt delete it.
void denReleaseClosed(ManualRunLoop& loop) {
    // The controller's queued work goes first, so that a deletion it leads to is already waiting
    // when the flush comes.
    loop.runPending();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::optional<Size> storedWindowSize(const Defaults& defaults) {
    const auto w = defaults.number(MacDenWindowController::kWidthKey);
    const auto h = defaults.number(MacDenWindowController::kHeightKey);
    if (!w || !h) return std::nullopt;
    return Size{*w, *h};
}

TEST(DenWindow, AnOrdinaryWindowWithTheDensTitleAndLimits) {
    DenWindowRig rig;
    rig.controller.show(MacDenCategory::pets);
    MacDenWindow* window = rig.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Lumaro · 桌面小窝"));
    EXPECT_EQ(window->minimumSize(), QSize(760, 560));
    EXPECT_EQ(window->maximumSize(), QSize(1360, 940));
    EXPECT_EQ(window->geometry(), QRect(470, 180, 980, 720));
    EXPECT_EQ(window->windowType(), Qt::Window);
    ASSERT_NE(window->view(), nullptr);
    EXPECT_EQ(window->view()->geometry(), QRect(0, 0, 980, 720));

    // Delivers the events of the first showing and lets a full second pass, well over the quarter
    // second a resize waits to be saved. Had the opening frame been taken for a user's resize, it
    // would be stored by now.
    QCoreApplication::processEvents();
    rig.loop.advance(1);
    window->close();
    // The controller's window is gone as soon as close() returns, before denReleaseClosed has run
    // the loop.
    EXPECT_EQ(rig.controller.window(), nullptr);
    EXPECT_EQ(storedWindowSize(rig.standard), std::nullopt) << "the first frame is never saved";
    denReleaseClosed(rig.loop);
}

TEST(DenWindow, AMaximiseRequestTakesTheZoomFrameUnmaximised) {
    DenWindowRig rig;
    rig.controller.show();
    MacDenWindow* window = rig.window();
    ASSERT_NE(window, nullptr);
    window->setWindowState(Qt::WindowMaximized);
    // The manual loop is not advanced here, so the zoomed size reaches the defaults without the
    // quarter-second wait of an ordinary resize.
    ASSERT_TRUE(denWaitFor([&] { return storedWindowSize(rig.standard).has_value(); }));
    // The largest size centred on the screen: (1920 - 1360) / 2 = 280 and (1080 - 940) / 2 = 70.
    ASSERT_TRUE(denWaitFor([&] { return window->geometry() == QRect(280, 70, 1360, 940); }));
    EXPECT_FALSE(window->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(window->geometry(), QRect(280, 70, 1360, 940));
    EXPECT_EQ(storedWindowSize(rig.standard), (Size{1360, 940}));
    window->close();
    denReleaseClosed(rig.loop);
}

// Shrunk from the zoom straight to the least size, the den lays its regions out for that size.
TEST(DenWindow, AShrinkFromTheZoomToTheLeastSizeLaysTheRegionsOutAgain) {
    DenWindowRig rig;
    rig.controller.show(MacDenCategory::mats);
    MacDenWindow* window = rig.window();
    ASSERT_NE(window, nullptr);
    window->setWindowState(Qt::WindowMaximized);
    ASSERT_TRUE(denWaitFor([&] { return window->geometry().size() == QSize(1360, 940); }));
    MacDenWindowView* view = window->view();
    ASSERT_NE(view, nullptr);
    // The view may take its new size later than the window around it, so it is waited for
    // separately. Otherwise the shrink could start from a view that had not yet reached the zoom.
    ASSERT_TRUE(denWaitFor([&] { return view->size() == QSize(1360, 940); }));
    window->resize(760, 560);
    ASSERT_TRUE(denWaitFor([&] { return window->size() == QSize(760, 560); }));
    EXPECT_TRUE(denWaitFor([&] { return view->size() == QSize(760, 560); })) << view->width() << "x" << view->height();
    EXPECT_EQ(view->layoutMeasures(), MacDenLayout::measure({760, 560}));
    ASSERT_NE(view->panoramaStrip(), nullptr);
    EXPECT_EQ(view->panoramaStrip()->geometry(), QRect(0, 0, 760, 174));
    ASSERT_NE(view->contentArea(), nullptr);
    EXPECT_EQ(view->contentArea()->geometry(), QRect(177, 174, 583, 386));
    window->close();
    denReleaseClosed(rig.loop);
}

TEST(DenWindow, AFullScreenRequestIsRefusedWithoutZooming) {
    DenWindowRig rig;
    rig.controller.show();
    MacDenWindow* window = rig.window();
    ASSERT_NE(window, nullptr);
    window->setWindowState(Qt::WindowFullScreen);
    ASSERT_TRUE(denWaitFor([&] { return !(window->windowState() & Qt::WindowFullScreen); }));
    // A maximise request stores its size without the delay, so an empty store here shows that no
    // zoom took place.
    EXPECT_EQ(storedWindowSize(rig.standard), std::nullopt);
    window->close();
    denReleaseClosed(rig.loop);
}

TEST(DenWindow, AUserResizeIsSavedAQuarterSecondAfterItsLastChange) {
    DenWindowRig rig;
    rig.controller.show();
    MacDenWindow* window = rig.window();
    ASSERT_NE(window, nullptr);
    window->resize(1100, 800);
    ASSERT_TRUE(denWaitFor([&] { return window->size() == QSize(1100, 800); }));
    QCoreApplication::processEvents();
    // 0.2 is short of the quarter second; the 0.1 added below makes 0.3, which is past it.
    rig.loop.advance(0.2);
    EXPECT_EQ(storedWindowSize(rig.standard), std::nullopt);
    rig.loop.advance(0.1);
    EXPECT_EQ(storedWindowSize(rig.standard), (Size{1100, 800}));

    // The loop is not advanced after this resize, so the save that follows is the work of close()
    // and not of the delay.
    window->resize(1200, 850);
    ASSERT_TRUE(denWaitFor([&] { return window->size() == QSize(1200, 850); }));
    window->close();  // the close ends the resize
    EXPECT_EQ(storedWindowSize(rig.standard), (Size{1200, 850}));
    denReleaseClosed(rig.loop);

    // A new window opens at the stored size, not at the 980 by 720 used when nothing is saved.
    rig.controller.show();
    ASSERT_NE(rig.window(), nullptr);
    EXPECT_EQ(rig.window()->size(), QSize(1200, 850));
    rig.window()->close();
    denReleaseClosed(rig.loop);
}

}  // namespace
}  // namespace nappaw
