// The den window under a real window manager (openbox on a private X server, when
// LUMARO_TEST_DISPLAY asks for X tests): the title bar's maximise request becomes the zoom,
// an interactive resize is saved once it has ended, and the den's regions follow every size
// the window manager gives the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <xcb/xcb.h>

#include "support/privatedesktop/PrivateDesktop.hpp"
#include "den/view/MacDenSectionFactory.hpp"
#include "den/view/MacDenWindow.hpp"
#include "den/view/MacDenWindowView.hpp"
#include "den/window/DenWindowFakes.hpp"
#include "wellness/AppGroupSuite.hpp"

namespace nappaw {
namespace {

// Starts the private desktop and the QApplication once for the whole program. The desktop and the
// skip reason are static so that the fixture and denX11Until can reach them without holding the
// environment object.
class DenX11Environment final : public ::testing::Environment {
public:
    void SetUp() override {
        const char* wanted = std::getenv("LUMARO_TEST_DISPLAY");
        if (wanted && *wanted) {
            std::string why;
            // When the start fails, the pointer stays null and why becomes the reason that each
            // test prints as it skips, so a failed start skips the tests and does not fail them.
            desktop = testing::PrivateDesktop::start(testing::PrivateDesktop::Manager::openbox, &why);
            if (!desktop) reason = why;
        } else {
            reason = "no test X server (LUMARO_TEST_DISPLAY unset)";
        }
        // Qt picks its platform plugin while QApplication is constructed, so both variables have
        // to be set before that. Without a desktop the offscreen plugin still lets the
        // application, and with it the fixture's members, be built.
        if (desktop) {
            qputenv("QT_QPA_PLATFORM", "xcb");
            qputenv("DISPLAY", QByteArray::fromStdString(desktop->display()));
        } else {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        // QApplication keeps a reference to argc and uses argv for as long as it lives, so these
        // are static and not locals of SetUp.
        static int argc = 1;
        static char name[] = "denwindow_x11_tests";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override {
        // The application goes first because its xcb connection leads to the private server, which
        // the next line stops.
        app.reset();
        desktop.reset();
    }

    static inline std::unique_ptr<testing::PrivateDesktop> desktop;
    static inline std::string reason;
    std::unique_ptr<QApplication> app;
};
// googletest takes ownership of the environment and runs its SetUp before the first test.
// Registering it from a static initialiser makes that happen before the tests start running.
const auto* const kDenX11Environment = ::testing::AddGlobalTestEnvironment(new DenX11Environment);

// Qt's and the X server's events until pred holds or ten seconds have passed.
bool denX11Until(const std::function<bool()>& pred) {
    // A steady clock keeps the limit at ten seconds even if the system time is changed meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pred() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        DenX11Environment::desktop->sync();
    }
    // Asks once more, so a condition that came true during the last pass still counts. A pred that
    // holds is therefore called twice and must have no side effects.
    return pred();
}

class DenWindowX11 : public ::testing::Test {
protected:
    DenWindowX11() : suites(standard, nullptr) { pointer.moveTo({100, 100}); }

    void SetUp() override {
        // Skipping in SetUp keeps the test body from running, so the bodies can use the desktop
        // without a null check. TearDown still runs and finds no window.
        if (!DenX11Environment::desktop) GTEST_SKIP() << DenX11Environment::reason;
    }
    void TearDown() override {
        // Closing comes first, then the steps it left on the manual loop, then the deferred
        // deletes, which sendPostedEvents carries out without an event loop running.
        if (MacDenWindow* w = window()) w->close();
        loop.runPending();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Null both when no den is open and when the controller's window is of another type. It asks
    // the controller anew because a reopened den is a different object.
    MacDenWindow* window() const { return dynamic_cast<MacDenWindow*>(controller.window().get()); }
    std::optional<Size> stored() const {
        const auto w = standard.number(MacDenWindowController::kWidthKey);
        const auto h = standard.number(MacDenWindowController::kHeightKey);
        // A size counts as stored only with both keys present, so a half-written pair reads as
        // nothing.
        if (!w || !h) return std::nullopt;
        return Size{*w, *h};
    }
    // A client message to the root window, as a pager or the title bar's buttons send it.
    void sendToRoot(xcb_window_t window, const std::string& type, std::uint32_t d0, std::uint32_t d1,
                    std::uint32_t d2, std::uint32_t d3, std::uint32_t d4) {
        testing::PrivateDesktop& desk = *DenX11Environment::desktop;
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        // Format 32 makes the receiver read the data as five 32-bit values.
        event.format = 32;
        event.window = window;
        event.type = desk.atom(type);
        event.data.data32[0] = d0;
        event.data.data32[1] = d1;
        event.data.data32[2] = d2;
        event.data.data32[3] = d3;
        event.data.data32[4] = d4;
        // The request goes to the root window with the substructure masks, since that is where a
        // window manager listens for it. Sent to the den itself, it would reach Qt and not
        // openbox.
        xcb_send_event(desk.connection(), 0, desk.root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        desk.sync();
    }
    void showDen() {
        controller.show(MacDenCategory::mats);
        loop.runPending();
        ASSERT_NE(window(), nullptr);
        const auto id = static_cast<xcb_window_t>(window()->winId());
        // Qt's own visible flag can turn true before the server has mapped the window, so both are
        // awaited before a test sends requests about this id.
        ASSERT_TRUE(denX11Until([&] { return window()->isVisible() && DenX11Environment::desktop->viewable(id); }));
    }

    // Members are declared in dependency order: dock, factory and controller are handed references
    // to those above them. Destruction runs in reverse, so the controller goes before the things
    // it refers to.
    ManualRunLoop loop;
    MemoryDefaults standard;
    AppGroupSuite suites;
    // The visible frame equals the whole screen, so the zoom is limited by the den's margin alone:
    // 1280 - 1232 = 48 and 800 - 752 = 48, in total per axis.
    FakeScreenList screens{{DesktopScreen{.displayID = 1, .name = "xvfb", .frame = {0, 0, 1280, 800},
                                          .visibleFrame = {0, 0, 1280, 800}, .isPrimary = true}}};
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

TEST_F(DenWindowX11, TheMaximiseRequestTakesTheZoomFrameAndStaysUnmaximised) {
    showDen();
    MacDenWindow* den = window();
    EXPECT_EQ(den->size(), QSize(980, 720));
    const auto id = static_cast<xcb_window_t>(den->winId());
    testing::PrivateDesktop& desk = *DenX11Environment::desktop;
    // In _NET_WM_STATE the first value is the action, and 1 adds the named states. The two atoms
    // maximise in both directions with one message, and the 1 after them marks the sender as an
    // ordinary application.
    constexpr std::uint32_t kAdd = 1;
    sendToRoot(id, "_NET_WM_STATE", kAdd, desk.atom("_NET_WM_STATE_MAXIMIZED_VERT"),
               desk.atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 1, 0);
    // The largest den that fits 1280 x 800 less the margin.
    ASSERT_TRUE(denX11Until([&] { return stored() == Size{1232, 752}; }));
    // The stored size alone does not prove that the window manager has dropped the maximised
    // state, which arrives in an event of its own, so the property is read back from the server
    // together with the widget's size.
    ASSERT_TRUE(denX11Until([&] {
        const auto states = desk.atomList(id, "_NET_WM_STATE");
        const bool maximised =
            std::find(states.begin(), states.end(), desk.atom("_NET_WM_STATE_MAXIMIZED_VERT")) != states.end();
        return !maximised && den->size() == QSize(1232, 752);
    }));
    EXPECT_FALSE(den->windowState() & Qt::WindowMaximized);
}

TEST_F(DenWindowX11, AResizeThroughTheWindowManagerIsSavedWhenItEnds) {
    showDen();
    MacDenWindow* den = window();
    const auto id = static_cast<xcb_window_t>(den->winId());
    // _NET_MOVERESIZE_WINDOW with width and height, from a pager (source 2).
    constexpr std::uint32_t kWidthHeightFromPager = (1U << 10) | (1U << 11) | (2U << 12);
    // Bits 10 and 11 say that width and height are given. The x and y flags are not set, so the
    // two zeros are ignored and the den stays where it is.
    sendToRoot(id, "_NET_MOVERESIZE_WINDOW", kWidthHeightFromPager, 0, 0, 1100, 700);
    ASSERT_TRUE(denX11Until([&] { return den->size() == QSize(1100, 700); }));
    // X events were processed above but the manual loop's time stood still, so the delay that ends
    // a resize cannot have run out yet.
    EXPECT_EQ(stored(), std::nullopt) << "saved only once the resize has ended";
    loop.advance(MacDenWindowController::kResizeEndDelaySeconds + 0.01);
    EXPECT_EQ(stored(), (Size{1100, 700}));

    // The second half closes the den completely and opens it again, so the new window can take
    // 1100 x 700 only from the stored values.
    den->close();
    loop.runPending();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    controller.show();
    loop.runPending();
    ASSERT_NE(window(), nullptr);
    ASSERT_TRUE(denX11Until([&] { return window()->isVisible(); }));
    EXPECT_EQ(window()->size(), QSize(1100, 700));
}

// The window manager shrinks the zoomed den straight to its least size: the regions are
// measured from that size, none is left at the zoom's and cut off by the window's edge.
TEST_F(DenWindowX11, TheRegionsFollowAShrinkFromTheZoomStraightToTheLeastSize) {
    showDen();
    MacDenWindow* den = window();
    const auto id = static_cast<xcb_window_t>(den->winId());
    testing::PrivateDesktop& desk = *DenX11Environment::desktop;
    constexpr std::uint32_t kAdd = 1;
    sendToRoot(id, "_NET_WM_STATE", kAdd, desk.atom("_NET_WM_STATE_MAXIMIZED_VERT"),
               desk.atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 1, 0);
    ASSERT_TRUE(denX11Until([&] { return den->size() == QSize(1232, 752); }));
    MacDenWindowView* view = den->view();
    ASSERT_NE(view, nullptr);
    // The view is waited for separately, because its resize may come later than the window's.
    // Starting from a settled zoom makes the following shrink one single step.
    ASSERT_TRUE(denX11Until([&] { return view->size() == QSize(1232, 752); }));

    constexpr std::uint32_t kWidthHeightFromPager = (1U << 10) | (1U << 11) | (2U << 12);
    sendToRoot(id, "_NET_MOVERESIZE_WINDOW", kWidthHeightFromPager, 0, 0, 760, 560);
    ASSERT_TRUE(denX11Until([&] { return den->size() == QSize(760, 560); }));
    EXPECT_TRUE(denX11Until([&] { return view->size() == QSize(760, 560); })) << view->width() << "x" << view->height();
    // Compares with measures computed afresh for 760 x 560, so values left over from 1232 x 752
    // would show up here.
    EXPECT_EQ(view->layoutMeasures(), MacDenLayout::measure({760, 560}));
    ASSERT_NE(view->panoramaStrip(), nullptr);
    EXPECT_EQ(view->panoramaStrip()->geometry(), QRect(0, 0, 760, 174));
    ASSERT_NE(view->contentArea(), nullptr);
    // The content fills what remains to the right and below: 760 - 177 = 583 wide and 560 - 174 =
    // 386 high, starting right under the strip.
    EXPECT_EQ(view->contentArea()->geometry(), QRect(177, 174, 583, 386));
}

}  // namespace
}  // namespace nappaw
