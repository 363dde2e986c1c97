// The tray icon as a status-notifier item, against a watcher and host the test plays on
// its private session bus: the item registers, shows the head (its pictures and the icon
// theme's name of the state) and the tool tip, and the host's Activate toggles the popover.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "linux/QtStatusItem.hpp"
#include "menubar/icon/MacMenuBarExtra.hpp"
#include "menubar/icon/view/QtMenuBarIconRenderer.hpp"
#include "platform/fake/FakeColorScheme.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "support/StatusNotifierProbe.hpp"
#include "support/TestTrayWatcher.hpp"
#include "linux/tray/TraySession.hpp"

namespace nappaw {
namespace {

bool traySpinUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(10000);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

class RecordingPopover final : public MenuBarPopover {
public:
    bool isShown() const override { return shown; }
    void show(const StatusItemActivation& where) override {
        shown = true;
        last = where;
    }
    void close() override { shown = false; }
    bool shown = false;
    StatusItemActivation last;
};

class TraySni : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(tray_testing::busAddress().empty());
        watcherBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            QString::fromStdString(tray_testing::busAddress()), QStringLiteral("test-watcher")));
        ASSERT_TRUE(watcherBus->isConnected());
        watcher = std::make_unique<testing::TestTrayWatcher>(*watcherBus);
        // Qt asks the watcher synchronously from the main thread: it answers from its own.
        watcher->moveToThread(&watcherThread);
        watcherThread.start();
        std::string why;
        ASSERT_TRUE(watcher->publish(&why)) << why;
    }
    void TearDown() override {
        watcher->withdraw();
        QDBusConnection::disconnectFromBus(QStringLiteral("test-watcher"));
        watcherThread.quit();
        watcherThread.wait();
    }

    testing::StatusNotifierProbe sniItem() const { return {*watcherBus, watcher->registered().value(0)}; }

    QThread watcherThread;
    std::unique_ptr<QDBusConnection> watcherBus;
    std::unique_ptr<testing::TestTrayWatcher> watcher;
};

TEST_F(TraySni, ItemRegistersWithTheHeadAndTitleAndActivationToggles) {
    QtStatusItem item;
    ASSERT_TRUE(item.available());
    EXPECT_EQ(item.unavailableReason(), "");
    QtMenuBarIconRenderer renderer;
    FakeColorScheme scheme;
    RecordingPopover popover;
    ManualRunLoop clock;
    MacMenuBarExtra extra(item, renderer, scheme, popover, clock);
    extra.show({"● 团子", true, false});
    ASSERT_TRUE(traySpinUntil([&] { return !watcher->registered().isEmpty(); }));
    // The watcher lists it to hosts too.
    EXPECT_EQ(testing::registeredStatusNotifierItems(*watcherBus), watcher->registered());

    const auto tip = sniItem().toolTip();
    ASSERT_TRUE(tip);
    EXPECT_TRUE(tip->title == QStringLiteral("● 团子") || tip->text == QStringLiteral("● 团子"))
        << tip->title.toStdString();

    // The filled head: solid face, clear eye holes, at 22 px (canvas at y 2).
    const auto pixmaps = sniItem().iconPixmaps();
    const auto at22 = std::find_if(pixmaps.begin(), pixmaps.end(),
                                   [](const testing::StatusNotifierPixmap& p) { return p.width == 22; });
    ASSERT_NE(at22, pixmaps.end());
    EXPECT_EQ(at22->alphaAt(11, 15), 255) << "face";
    EXPECT_EQ(at22->alphaAt(0, 0), 0);
    // Beside the drawn head, the name of the same head in the icon theme, for hosts that
    // show themed icons.
    EXPECT_EQ(sniItem().property(QStringLiteral("IconName")).toString().toStdString(), "lumaro-tray-here");

    EXPECT_TRUE(sniItem().activate(400, 300));
    ASSERT_TRUE(traySpinUntil([&] { return popover.shown; }));
    EXPECT_FALSE(popover.last.iconGeometry.has_value()) << "hosts do not tell where the icon is";
    EXPECT_TRUE(sniItem().activate(400, 300));
    EXPECT_TRUE(traySpinUntil([&] { return !popover.shown; }));

    // The pet leaves: the tool tip, the head and its name follow.
    extra.show({"○ 团子", false, false});
    EXPECT_TRUE(traySpinUntil([&] {
        const auto now = sniItem().toolTip();
        return now && (now->title == QStringLiteral("○ 团子") || now->text == QStringLiteral("○ 团子"));
    }));
    EXPECT_TRUE(traySpinUntil([&] {
        const auto now = sniItem().iconPixmaps();
        const auto small = std::find_if(now.begin(), now.end(),
                                        [](const testing::StatusNotifierPixmap& p) { return p.width == 22; });
        return small != now.end() && small->alphaAt(11, 15) == 0;  // the outline head is open
    }));
    EXPECT_EQ(sniItem().property(QStringLiteral("IconName")).toString().toStdString(), "lumaro-tray-away");

    // An update waits: the dot and its name, while away and back on this computer.
    const auto dotShown = [&] {
        const auto now = sniItem().iconPixmaps();
        const auto small = std::find_if(now.begin(), now.end(),
                                        [](const testing::StatusNotifierPixmap& p) { return p.width == 22; });
        return small != now.end() && small->alphaAt(19, 5) == 255;
    };
    extra.show({"○ 团子", false, true});
    EXPECT_TRUE(traySpinUntil(dotShown));
    EXPECT_EQ(sniItem().property(QStringLiteral("IconName")).toString().toStdString(), "lumaro-tray-away-update");
    extra.show({"● 团子", true, true});
    EXPECT_TRUE(traySpinUntil([&] {
        return sniItem().property(QStringLiteral("IconName")).toString() == QStringLiteral("lumaro-tray-here-update");
    }));
    EXPECT_TRUE(dotShown());
}

}  // namespace
}  // namespace nappaw
