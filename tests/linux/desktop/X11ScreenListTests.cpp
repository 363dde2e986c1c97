// The screens through Qt's xcb platform on a private Xvfb with openbox: frame, RandR id,
// and a work area that follows a panel's reserved strip.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTimer>

#include "support/privatedesktop/PrivateDesktop.hpp"
#include "linux/X11ScreenList.hpp"

using namespace nappaw;
using nappaw::testing::PrivateDesktop;

TEST(X11ScreenList, ListsTheScreenAndFollowsItsWorkArea) {
    std::string why;
    auto desktop = PrivateDesktop::start(PrivateDesktop::Manager::openbox, &why);
    if (!desktop) GTEST_SKIP() << why;
    // This test needs Qt on the real X server, not the offscreen platform.
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", QByteArray::fromStdString(desktop->display()));
    int argc = 1;
    char name[] = "linux_desktop_tests";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);

    X11ScreenList screens(desktop->display());
    ASSERT_EQ(screens.screens().value().size(), 1u);
    const DesktopScreen first = screens.screens().value().front();
    EXPECT_EQ(first.frame, Rect(0, 0, 1280, 800));
    EXPECT_EQ(first.visibleFrame, Rect(0, 0, 1280, 800));
    EXPECT_TRUE(first.isPrimary);
    EXPECT_TRUE(first.displayID.has_value()) << "RandR output of " << first.name;

    // A dock reserving the top 40 pixels shrinks the work area.
    PrivateDesktop::WindowPlan dock;
    dock.frame = {0, 0, 1280, 40};
    dock.type = "_NET_WM_WINDOW_TYPE_DOCK";
    dock.map = false;
    const auto w = desktop->createWindow(dock);
    const std::uint32_t strut[12] = {0, 0, 40, 0, 0, 0, 0, 0, 0, 1279, 0, 0};
    desktop->setProperty(w, "_NET_WM_STRUT_PARTIAL", "CARDINAL", 32, strut, 12);
    xcb_map_window(desktop->connection(), w);
    desktop->sync();

    int changes = 0;
    auto subscription = screens.screens().subscribe([&](const auto&) { ++changes; });
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(10000);
    while (deadline.isActive() && screens.screens().value().front().visibleFrame != Rect(0, 40, 1280, 760))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(screens.screens().value().front().visibleFrame, Rect(0, 40, 1280, 760));
    EXPECT_EQ(screens.screens().value().front().frame, Rect(0, 0, 1280, 800));
    EXPECT_GE(changes, 1);
}
