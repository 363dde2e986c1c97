// The session's lock, activity and sleep signals against private D-Bus daemons: one plays
// the session bus with a screen locker, the other the system bus with logind. The idle
// monitor reads them through the X11 probes (no display needed for these signals).
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QVariantMap>
#include <poll.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "linux/LinuxSessionWatch.hpp"
#include "linux/QtRunLoop.hpp"
#include "linux/X11ScreenProbes.hpp"
#include "platform/fake/FakeScreenList.hpp"
#include "platform/fake/FakeSystemIdle.hpp"
#include "platform/fake/FakeWindowList.hpp"
#include "linux/probes/PrivateBus.hpp"
#include "wellness/MacIdleMonitor.hpp"

namespace nappaw {
namespace {

using testing::PrivateBus;
using testing::spinUntil;

constexpr const char* kNoBus = "unix:path=/nonexistent/lumaro-no-bus";
constexpr const char* kNoDisplay = ":65000";  // no server there: the X readings are absent

QString latin(const char* text) { return QString::fromLatin1(text); }

// A connection of its own that owns a name and serves one object tree.
class FakeService {
public:
    FakeService(const std::string& address, const char* service, const char* path, QDBusVirtualObject* object)
        : name_(QStringLiteral("fake-%1").arg(serial_++)),
          connection_(QDBusConnection::connectToBus(QString::fromStdString(address), name_)) {
        ok_ = connection_.isConnected() &&
              connection_.registerVirtualObject(latin(path), object, QDBusConnection::SubPath) &&
              connection_.registerService(latin(service));
    }
    ~FakeService() { QDBusConnection::disconnectFromBus(name_); }
    bool ok() const { return ok_; }
    QDBusConnection& connection() { return connection_; }
    void signal(const char* path, const char* interface, const char* member, const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createSignal(latin(path), latin(interface), latin(member));
        message.setArguments(arguments);
        connection_.send(message);
    }

private:
    static inline int serial_ = 0;
    QString name_;
    QDBusConnection connection_;
    bool ok_ = false;
};

class FakeScreenSaver : public QDBusVirtualObject {
public:
    bool active = false;
    int asked = 0;
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QLatin1String("GetActive")) return false;
        ++asked;
        connection.send(message.createReply(QVariant(active)));
        return true;
    }
};

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kSessionPath = "/org/freedesktop/login1/session/_31";

class FakeLogind : public QDBusVirtualObject {
public:
    bool preparingForSleep = false;
    QVariant active = true;
    QVariant lockedHint = false;
    QString sessionPath = latin(kSessionPath);
    int getAllAnswered = 0;
    // Each Inhibit call: what it asked for, and logind's end of the lock it was handed.
    struct Lock {
        QStringList arguments;
        int readEnd = -1;
    };
    std::vector<Lock> locks;

    ~FakeLogind() override {
        for (const Lock& lock : locks) ::close(lock.readEnd);
    }
    // A lock is released once every copy of the holder's end is closed.
    bool released(std::size_t index) const {
        pollfd p{locks.at(index).readEnd, POLLIN, 0};
        if (::poll(&p, 1, 0) != 1) return false;
        char byte = 0;
        return ::read(p.fd, &byte, 1) == 0;
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString member = message.member();
        if (member == QLatin1String("Inhibit")) {
            int ends[2];
            if (::pipe(ends) != 0) return false;
            QStringList arguments;
            for (const QVariant& a : message.arguments()) arguments << a.toString();
            locks.push_back({arguments, ends[0]});
            // The reply carries its own copy of the holder's end.
            connection.send(message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(ends[1]))));
            ::close(ends[1]);
        } else if (member == QLatin1String("GetSessionByPID")) {
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(sessionPath))));
        } else if (member == QLatin1String("Get") && message.path() == latin(kLogindPath)) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(preparingForSleep))));
        } else if (member == QLatin1String("GetAll") && message.path() == sessionPath) {
            ++getAllAnswered;
            connection.send(message.createReply(
                QVariant::fromValue(QVariantMap{{QStringLiteral("Active"), active},
                                                {QStringLiteral("LockedHint"), lockedHint}})));
        } else {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                                     member));
        }
        return true;
    }
};

class SessionSignals : public ::testing::Test {
protected:
    void SetUp() override {
        testing::probesApp();
        if (session.address().empty() || system.address().empty()) GTEST_SKIP() << "dbus-daemon cannot run here";
        loop = std::make_unique<QtRunLoop>();
    }
    void TearDown() override {
        monitor.reset();
        probes.reset();
        watch.reset();
        screenSaverService.reset();
        logindService.reset();
    }

    void startScreenSaver(bool active) {
        screenSaver.active = active;
        screenSaverService = std::make_unique<FakeService>(session.address(), "org.freedesktop.ScreenSaver",
                                                           "/org/freedesktop/ScreenSaver", &screenSaver);
        ASSERT_TRUE(screenSaverService->ok());
    }
    void screenSaverSays(bool active) {
        screenSaver.active = active;
        screenSaverService->signal("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged",
                                   {active});
    }
    void startLogind() {
        logindService = std::make_unique<FakeService>(system.address(), kLogind, kLogindPath, &logind);
        ASSERT_TRUE(logindService->ok());
    }
    void sessionPropertiesChange(const QVariantMap& changed) {
        logindService->signal(kSessionPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                              {QStringLiteral("org.freedesktop.login1.Session"), changed, QStringList{}});
    }

    // The watch, the probes over it and a started monitor reading them.
    void startMonitor(std::string sessionAddress, std::string systemAddress) {
        watch = std::make_unique<LinuxSessionWatch>(
            LinuxSessionWatch::Buses{.session = std::move(sessionAddress), .system = std::move(systemAddress)});
        probes = std::make_unique<X11ScreenProbes>(*loop, screens, windows, watch.get(), kNoDisplay);
        monitor = std::make_unique<MacIdleMonitor>(MacIdleMonitor::Services{*loop, idle, probes.get()});
        monitor->start();
    }
    void startMonitor() { startMonitor(session.address(), system.address()); }
    // The watch subscribes to the session's signals before it reads its properties.
    bool sessionWatched() {
        return spinUntil([&] { return logind.getAllAnswered > 0 && watch->sessionPath() == kSessionPath; });
    }
    bool locked() const { return monitor->isScreenLocked().value(); }
    bool asleep() const { return monitor->isScreenAsleep().value(); }

    PrivateBus session;
    PrivateBus system;
    std::unique_ptr<QtRunLoop> loop;
    FakeScreenSaver screenSaver;
    FakeLogind logind;
    std::unique_ptr<FakeService> screenSaverService;
    std::unique_ptr<FakeService> logindService;
    FakeSystemIdle idle;
    FakeScreenList screens;
    FakeWindowList windows;
    std::unique_ptr<LinuxSessionWatch> watch;
    std::unique_ptr<X11ScreenProbes> probes;
    std::unique_ptr<MacIdleMonitor> monitor;
};

TEST_F(SessionSignals, TheScreenLockerLocksAndUnlocks) {
    startScreenSaver(false);
    startMonitor();
    // The watch subscribes before it asks: once asked, the locker's signals reach it.
    ASSERT_TRUE(spinUntil([&] { return screenSaver.asked > 0; }));
    EXPECT_FALSE(locked());

    screenSaverSays(true);
    ASSERT_TRUE(spinUntil([&] { return locked(); }));
    EXPECT_TRUE(watch->state()->screenSaverActive);
    EXPECT_FALSE(asleep());

    screenSaverSays(false);
    EXPECT_TRUE(spinUntil([&] { return !locked(); }));
}

TEST_F(SessionSignals, ALockerAlreadyActiveAtStartLocksAndItsLeavingUnlocks) {
    startScreenSaver(true);
    startMonitor();
    ASSERT_TRUE(spinUntil([&] { return locked(); }));
    // A locker that quits (or crashes) leaves no lock behind: a missing service is never locked.
    screenSaverService.reset();
    EXPECT_TRUE(spinUntil([&] { return !locked(); }));
    EXPECT_FALSE(watch->state()->screenSaverActive);
}

TEST_F(SessionSignals, ALockerThatAppearsLaterIsRead) {
    startMonitor();
    startScreenSaver(true);
    EXPECT_TRUE(spinUntil([&] { return locked(); }));
}

TEST_F(SessionSignals, SleepFromLogindDarkensTheScreenUntilTheWake) {
    startLogind();
    startMonitor();
    ASSERT_TRUE(sessionWatched());
    EXPECT_FALSE(asleep());

    logindService->signal(kLogindPath, "org.freedesktop.login1.Manager", "PrepareForSleep", {true});
    ASSERT_TRUE(spinUntil([&] { return asleep(); }));
    EXPECT_FALSE(locked());
    logindService->signal(kLogindPath, "org.freedesktop.login1.Manager", "PrepareForSleep", {false});
    EXPECT_TRUE(spinUntil([&] { return !asleep(); }));
}

// The machine waits for the watch before it sleeps: a delay lock, released once the sleep
// was handed on, and taken again on waking.
TEST_F(SessionSignals, SleepWaitsUntilTheWatchHandedItOn) {
    startLogind();
    startMonitor();
    ASSERT_TRUE(sessionWatched());
    ASSERT_TRUE(spinUntil([&] { return logind.locks.size() == 1; }));
    EXPECT_EQ(logind.locks[0].arguments.value(0), QStringLiteral("sleep"));
    EXPECT_EQ(logind.locks[0].arguments.value(3), QStringLiteral("delay"));
    EXPECT_FALSE(logind.released(0));

    logindService->signal(kLogindPath, "org.freedesktop.login1.Manager", "PrepareForSleep", {true});
    ASSERT_TRUE(spinUntil([&] { return logind.released(0); }));
    EXPECT_TRUE(asleep()) << "released before the monitor heard of the sleep";
    logindService->signal(kLogindPath, "org.freedesktop.login1.Manager", "PrepareForSleep", {false});
    ASSERT_TRUE(spinUntil([&] { return logind.locks.size() == 2 && !asleep(); }));
    EXPECT_FALSE(logind.released(1));
}

TEST_F(SessionSignals, LogindLockUnlockHintAndActivityOfThisSession) {
    startLogind();
    startMonitor();
    ASSERT_TRUE(sessionWatched());

    logindService->signal(kSessionPath, "org.freedesktop.login1.Session", "Lock", {});
    ASSERT_TRUE(spinUntil([&] { return locked(); }));
    // The locker was dismissed: it clears the hint, and no Unlock comes.
    sessionPropertiesChange({{QStringLiteral("LockedHint"), false}});
    ASSERT_TRUE(spinUntil([&] { return !locked(); }));

    // Another user's session in front: this one is inactive, which counts as locked.
    sessionPropertiesChange({{QStringLiteral("Active"), false}});
    ASSERT_TRUE(spinUntil([&] { return locked(); }));
    // Locked meanwhile, then back: still locked until the lock ends too.
    logindService->signal(kSessionPath, "org.freedesktop.login1.Session", "Lock", {});
    sessionPropertiesChange({{QStringLiteral("Active"), true}});
    ASSERT_TRUE(spinUntil([&] { return !watch->state()->sessionInactive; }));
    EXPECT_TRUE(locked());
    logindService->signal(kSessionPath, "org.freedesktop.login1.Session", "Unlock", {});
    EXPECT_TRUE(spinUntil([&] { return !locked(); }));
}

TEST_F(SessionSignals, AnInactiveSessionAtStartIsLocked) {
    logind.active = false;
    startLogind();
    startMonitor();
    EXPECT_TRUE(spinUntil([&] { return locked(); }));
    // logind goes away: nothing holds the lock any more.
    logindService.reset();
    EXPECT_TRUE(spinUntil([&] { return !locked(); }));
}

TEST_F(SessionSignals, ASessionObjectOutsideLogindsSessionsIsNotWatched) {
    logind.sessionPath = QStringLiteral("/org/freedesktop/login1/user/_1000");
    logind.preparingForSleep = true;
    startLogind();
    startMonitor();
    // The sleep question goes after the session question, so its answer comes after too.
    ASSERT_TRUE(spinUntil([&] { return asleep(); }));
    EXPECT_EQ(watch->sessionPath(), "");
    EXPECT_FALSE(locked());
}

TEST_F(SessionSignals, ReadingsOfTheWrongTypeAreIgnored) {
    logind.active = QStringLiteral("no");
    logind.lockedHint = 1;
    startLogind();
    startMonitor();
    ASSERT_TRUE(sessionWatched());
    // Sent after the answer, on the same connection: it arrives after it.
    sessionPropertiesChange({{QStringLiteral("Active"), QStringLiteral("no")}, {QStringLiteral("LockedHint"), true}});
    ASSERT_TRUE(spinUntil([&] { return locked(); }));
    EXPECT_FALSE(watch->state()->sessionInactive);
    sessionPropertiesChange({{QStringLiteral("LockedHint"), QStringLiteral("false")}});
    logindService->signal(kSessionPath, "org.freedesktop.login1.Session", "Unlock", {});
    ASSERT_TRUE(spinUntil([&] { return !locked(); }));
    // A signal whose argument is not a boolean does not reach the watch at all.
    logindService->signal(kLogindPath, "org.freedesktop.login1.Manager", "PrepareForSleep", {QStringLiteral("yes")});
    logindService->signal(kSessionPath, "org.freedesktop.login1.Session", "Lock", {});
    ASSERT_TRUE(spinUntil([&] { return locked(); }));
    EXPECT_FALSE(asleep());
}

TEST_F(SessionSignals, WithoutAnyBusNothingIsLockedOrAsleep) {
    startMonitor(kNoBus, kNoBus);
    monitor->tick();
    EXPECT_FALSE(locked());
    EXPECT_FALSE(asleep());
    EXPECT_EQ(watch->state().value(), LinuxSessionWatch::State{});
    EXPECT_EQ(probes->frontmostPID(), std::nullopt);
    EXPECT_EQ(probes->displayBounds(1), std::nullopt);
    EXPECT_FALSE(probes->isDisplayMirrored(1));
}

TEST_F(SessionSignals, ALateObserverHearsWhatAlreadyHolds) {
    startScreenSaver(true);
    startMonitor();
    ASSERT_TRUE(spinUntil([&] { return locked(); }));
    std::vector<ScreenSessionEvent> heard;
    auto subscription = probes->observeSessionEvents([&](ScreenSessionEvent e) { heard.push_back(e); });
    ASSERT_TRUE(spinUntil([&] { return !heard.empty(); }));
    EXPECT_EQ(heard, std::vector<ScreenSessionEvent>{ScreenSessionEvent::screenLocked});
    // Gone subscribers hear nothing more.
    subscription.reset();
    screenSaverSays(false);
    ASSERT_TRUE(spinUntil([&] { return !locked(); }));
    EXPECT_EQ(heard.size(), 1u);
}

}  // namespace
}  // namespace nappaw
