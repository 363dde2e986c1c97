// The tray icon as a status-notifier item, against a watcher and host the test plays on
// its private session bus: the item registers, shows the head and the tool tip, and the
// host's Activate toggles the popover.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QMutex>
#include <QThread>

#include <functional>
#include <map>

#include "linux/QtStatusItem.hpp"
#include "menubar/icon/MacMenuBarExtra.hpp"
#include "menubar/icon/view/QtMenuBarIconRenderer.hpp"
#include "platform/fake/FakeColorScheme.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "tray_x11/TraySession.hpp"

namespace nappaw {
namespace {

// Tests the condition before the deadline, so one that already holds returns true without handling
// events. It is asked again after each round of events, which also catches changes made on the
// watcher's thread.
bool traySpinUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(10000);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

const char* const kWatcherXml =
    "<node><interface name=\"org.kde.StatusNotifierWatcher\">"
    "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
    "<method name=\"RegisterStatusNotifierHost\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
    "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
    "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
    "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
    "</interface></node>";

// The watcher, with a host registered: what a desktop panel puts on the bus. It answers on
// a thread of its own, since Qt asks it synchronously from the main thread.
class TestWatcher : public QDBusVirtualObject {
public:
    // QtDBus wants the bare interface element from a virtual object. The 6 characters of the
    // opening node tag and the 7 of the closing one make up the 13 taken off.
    QString introspect(const QString&) const override {
        QString xml = QString::fromLatin1(kWatcherXml);
        return xml.mid(6, xml.size() - 13);  // the interface without <node>
    }

    // Runs on the watcher's thread. Each branch that returns true has sent its own reply;
    // returning false makes QtDBus answer the caller with an error, as for an unknown property or
    // method.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString member = message.member();
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Introspectable")) {
            connection.send(message.createReply(QString::fromLatin1(kWatcherXml)));
            return true;
        }
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties")) {
            const auto args = message.arguments();
            if (member == QLatin1String("GetAll")) {
                connection.send(message.createReply(QVariant::fromValue(properties())));
                return true;
            }
            if (member == QLatin1String("Get") && args.size() == 2) {
                const auto all = properties();
                const auto it = all.find(args[1].toString());
                if (it == all.end()) return false;
                // Get is declared to return a variant, so the value is wrapped once more;
                // itemProperty takes the same layer off on the item's side.
                connection.send(message.createReply(QVariant::fromValue(QDBusVariant(*it))));
                return true;
            }
            return false;
        }
        if (member == QLatin1String("RegisterStatusNotifierItem") && message.arguments().size() == 1) {
            QString service = message.arguments()[0].toString();
            // A path says nothing about who owns it, so the sender's bus name is kept:
            // "/StatusNotifierItem" sent by ":1.7" is stored as ":1.7".
            if (service.startsWith(QLatin1Char('/'))) service = message.service();  // registered by path
            QMutexLocker lock(&mutex);
            // Stored before the reply goes out, so a caller that has its answer is already in the
            // list. A service that registers twice is listed twice.
            items << service;
            connection.send(message.createReply());
            return true;
        }
        if (member == QLatin1String("RegisterStatusNotifierHost")) {
            connection.send(message.createReply());
            return true;
        }
        return false;
    }

    // Returns a copy taken under the lock, so the main thread can look through it while the
    // watcher's thread adds to the list.
    QStringList registered() const {
        QMutexLocker lock(&mutex);
        return items;
    }

    // Takes the mutex through registered(). The mutex is not recursive, so calling this with it
    // held would deadlock.
    QVariantMap properties() const {
        return {{QStringLiteral("RegisteredStatusNotifierItems"), registered()},
                {QStringLiteral("IsStatusNotifierHostRegistered"), true},
                {QStringLiteral("ProtocolVersion"), 0}};
    }

private:
    mutable QMutex mutex;
    // Written on the watcher's thread and read from the main thread; touch it with the mutex held.
    QStringList items;
};

// Stands in for the popover by keeping a flag and the latest activation. close() leaves that
// activation in place, so it can still be examined afterwards.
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

// One size of the icon as it travels on the bus: four bytes a pixel, row after row, alpha first.
struct ItemPixmap {
    int width = 0;
    int height = 0;
    QByteArray argbBigEndian;
};

// Reads an array of (width, height, bytes) structures; an empty array gives an empty vector.
// Reading moves the argument's position on although it is const, so the caller continues with the
// field after the array.
std::vector<ItemPixmap> readPixmaps(const QDBusArgument& argument) {
    std::vector<ItemPixmap> pixmaps;
    argument.beginArray();
    while (!argument.atEnd()) {
        ItemPixmap p;
        argument.beginStructure();
        argument >> p.width >> p.height >> p.argbBigEndian;
        argument.endStructure();
        pixmaps.push_back(p);
    }
    argument.endArray();
    return pixmaps;
}

// The pixel must lie inside the pixmap. At 22 px wide, (11, 15) is pixel 15 * 22 + 11 = 341, so
// its alpha is byte 1364. The cast to unsigned char makes a full alpha 255 rather than -1 where
// char is signed.
int alphaAt(const ItemPixmap& p, int x, int y) {
    return static_cast<unsigned char>(p.argbBigEndian.at((y * p.width + x) * 4));
}

// Plays the panel's side of the bus. The watcher has a connection and a thread of its own, so it
// can answer while the main thread is blocked in a call from the item.
class TraySni : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(tray_testing::busAddress().empty());
        watcherBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            QString::fromStdString(tray_testing::busAddress()), QStringLiteral("test-watcher")));
        ASSERT_TRUE(watcherBus->isConnected());
        // The watcher moves before it is registered, so its messages are handled on the other
        // thread from the first one on.
        watcher.moveToThread(&watcherThread);
        watcherThread.start();
        ASSERT_TRUE(watcherBus->registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), &watcher));
        // The name is claimed last: whoever sees it appear finds the object already answering.
        ASSERT_TRUE(watcherBus->registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    }
    void TearDown() override {
        // The object leaves the bus before its thread ends, so no new message is directed at a
        // watcher whose event loop has stopped.
        watcherBus->unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
        QDBusConnection::disconnectFromBus(QStringLiteral("test-watcher"));
        watcherThread.quit();
        // A QThread must not be destroyed while it still runs.
        watcherThread.wait();
    }

    // Empty until something has registered, so wait for a registration before calling the item.
    QString itemService() const { return watcher.registered().value(0); }

    // Asks the item as a host would, over the watcher's connection. Gives an invalid QVariant on
    // an error, an empty reply or after 5 s.
    QVariant itemProperty(const QString& name) {
        QDBusMessage get = QDBusMessage::createMethodCall(itemService(), QStringLiteral("/StatusNotifierItem"),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierItem") << name;
        // The item lives in this process, on the thread that makes the call. BlockWithGui keeps
        // events running during the wait, so the item can answer.
        const QDBusMessage reply = watcherBus->call(get, QDBus::BlockWithGui, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant();
    }

    void activate(int x, int y) {
        QDBusMessage call = QDBusMessage::createMethodCall(itemService(), QStringLiteral("/StatusNotifierItem"),
                                                           QStringLiteral("org.kde.StatusNotifierItem"),
                                                           QStringLiteral("Activate"));
        call << x << y;
        // The reply is not examined; the test watches the popover for the effect.
        watcherBus->call(call, QDBus::BlockWithGui, 5000);
    }

    QThread watcherThread;
    TestWatcher watcher;
    std::unique_ptr<QDBusConnection> watcherBus;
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
    // Registration goes over the bus and takes a while. Without this wait the calls below would
    // have no service name to go to.
    ASSERT_TRUE(traySpinUntil([&] { return !watcher.registered().isEmpty(); }));

    // Tool tip: (icon name, icon pixmaps, title, text).
    const QVariant toolTip = itemProperty(QStringLiteral("ToolTip"));
    ASSERT_TRUE(toolTip.isValid());
    const auto tipArgument = qvariant_cast<QDBusArgument>(toolTip);
    QString iconName, title, text;
    tipArgument.beginStructure();
    tipArgument >> iconName;
    // The fields of a structure can only be read in order, so the pixmaps are read and dropped to
    // reach the title.
    readPixmaps(tipArgument);
    tipArgument >> title >> text;
    tipArgument.endStructure();
    // The label may be in either field, so both places are accepted.
    EXPECT_TRUE(title == QStringLiteral("● 团子") || text == QStringLiteral("● 团子")) << title.toStdString();

    // The filled head: solid face, clear eye holes, at 22 px (canvas at y 2).
    const auto pixmaps = readPixmaps(qvariant_cast<QDBusArgument>(itemProperty(QStringLiteral("IconPixmap"))));
    const auto at22 = std::find_if(pixmaps.begin(), pixmaps.end(), [](const ItemPixmap& p) { return p.width == 22; });
    // Fatal, because the lines below dereference the iterator.
    ASSERT_NE(at22, pixmaps.end());
    EXPECT_EQ(alphaAt(*at22, 11, 15), 255) << "face";
    EXPECT_EQ(alphaAt(*at22, 0, 0), 0);

    activate(400, 300);
    ASSERT_TRUE(traySpinUntil([&] { return popover.shown; }));
    EXPECT_FALSE(popover.last.iconGeometry.has_value()) << "hosts do not tell where the icon is";
    activate(400, 300);
    // The same activation again must close the popover, which shows that it toggles and does not
    // just show.
    EXPECT_TRUE(traySpinUntil([&] { return !popover.shown; }));

    // The pet leaves: the tool tip follows.
    extra.show({"○ 团子", false, false});
    // Each round fetches the property anew, since a reply already received does not change when
    // the tool tip does.
    EXPECT_TRUE(traySpinUntil([&] {
        const auto tip = qvariant_cast<QDBusArgument>(itemProperty(QStringLiteral("ToolTip")));
        QString i, t, x;
        tip.beginStructure();
        tip >> i;
        readPixmaps(tip);
        tip >> t >> x;
        tip.endStructure();
        return t == QStringLiteral("○ 团子") || x == QStringLiteral("○ 团子");
    }));
}

}  // namespace
}  // namespace nappaw
