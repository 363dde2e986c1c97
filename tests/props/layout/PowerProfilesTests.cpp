// The power-saving mode against a private D-Bus daemon that plays power-profiles-daemon.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QProcess>
#include <functional>
#include <memory>

#include "linux/PowerProfilesPowerMode.hpp"

namespace nappaw {
namespace {

// Runs PowerProfilesPowerMode against a private dbus-daemon process, so the machine's own bus and
// power state play no part. The fixture starts the bus and reads its address; startDaemon puts a
// fake profile service on it, and the mode under test connects by that same address. The fake and
// the tests share one thread, so calls, replies and signals move only while spinUntil or
// processEvents runs the event loop. This one application object has to exist before the bus is
// used, and it serves all the tests in the process.
QCoreApplication& powerApp() {
    // QCoreApplication keeps references to argc and argv, so they are static and stay valid as
    // long as the instance.
    static int argc = 1;
    static char name[] = "power_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

// Asks the predicate first, so a condition that already holds returns at once. After that it
// alternates short rounds of event handling with new checks, and gives up with false after ten
// seconds.
bool spinUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(10000);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// Answers Properties.Get of "ActiveProfile" and announces changes the way the daemon does.
class FakeProfileDaemon : public QDBusVirtualObject {
public:
    FakeProfileDaemon(QDBusConnection connection, QString service, QString path, QString profile)
        : connection_(std::move(connection)), service_(std::move(service)), path_(std::move(path)),
          profile_(std::move(profile)) {}

    QString introspect(const QString&) const override { return {}; }

    // Returning false leaves the message to Qt as unhandled. The requested property name is not
    // looked at: a Get for any property receives the profile, wrapped in QDBusVariant because
    // Properties.Get replies with a variant.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QLatin1String("org.freedesktop.DBus.Properties") ||
            message.member() != QLatin1String("Get")) {
            return false;
        }
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(profile_))));
        return true;
    }

    void setProfile(const QString& profile) {
        // Stored before the signal goes out, so a client that answers the signal with a Get reads
        // the new value.
        profile_ = profile;
        QDBusMessage signal = QDBusMessage::createSignal(path_, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                         QStringLiteral("PropertiesChanged"));
        // PropertiesChanged carries an interface name, the changed values and a list of
        // invalidated names. The service name doubles as the interface name here.
        signal << service_ << QVariantMap{{QStringLiteral("ActiveProfile"), profile}} << QStringList{};
        connection_.send(signal);
    }

private:
    QDBusConnection connection_;
    QString service_;
    QString path_;
    QString profile_;
};

class PowerProfiles : public ::testing::Test {
protected:
    void SetUp() override {
        powerApp();
        // Without forking, the daemon stays this process's child and TearDown can end it. The
        // address is written to descriptor 1, its standard output, where the next lines read it.
        bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                  QStringLiteral("--print-address=1")});
        ASSERT_TRUE(bus.waitForStarted(5000));
        ASSERT_TRUE(spinUntil([&] { return bus.canReadLine() || bus.waitForReadyRead(100); }));
        address = QString::fromUtf8(bus.readLine()).trimmed().toStdString();
        ASSERT_FALSE(address.empty());
    }
    // This also runs when SetUp fails, so the connection may still be null. The fake goes first,
    // while its connection is open. Disconnecting frees the name "fake-daemon"; otherwise the next
    // test's connectToBus would get the old connection, whose bus has ended.
    void TearDown() override {
        daemon.reset();
        if (serviceBus) QDBusConnection::disconnectFromBus(serviceBus->name());
        bus.terminate();
        bus.waitForFinished(5000);
    }
    void startDaemon(const char* service, const char* path, const char* profile) {
        serviceBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(address), QStringLiteral("fake-daemon")));
        ASSERT_TRUE(serviceBus->isConnected());
        daemon = std::make_unique<FakeProfileDaemon>(*serviceBus, QString::fromLatin1(service),
                                                     QString::fromLatin1(path), QString::fromLatin1(profile));
        // The object is registered before the service name, so a client that sees the name appear
        // can read the profile straight away.
        ASSERT_TRUE(serviceBus->registerVirtualObject(QString::fromLatin1(path), daemon.get()));
        ASSERT_TRUE(serviceBus->registerService(QString::fromLatin1(service)));
    }

    QProcess bus;
    std::string address;
    std::unique_ptr<QDBusConnection> serviceBus;
    std::unique_ptr<FakeProfileDaemon> daemon;
};

TEST_F(PowerProfiles, FollowsTheActiveProfileLive) {
    startDaemon("org.freedesktop.UPower.PowerProfiles", "/org/freedesktop/UPower/PowerProfiles", "power-saver");
    PowerProfilesPowerMode mode(address);
    // Waits for the first reading, so the later step to "balanced" is a real change from on to
    // off.
    ASSERT_TRUE(spinUntil([&] { return mode.lowPowerMode().value(); }));
    EXPECT_TRUE(mode.available());
    daemon->setProfile(QStringLiteral("balanced"));
    EXPECT_TRUE(spinUntil([&] { return !mode.lowPowerMode().value(); }));
    daemon->setProfile(QStringLiteral("power-saver"));
    EXPECT_TRUE(spinUntil([&] { return mode.lowPowerMode().value(); }));
}

TEST_F(PowerProfiles, OlderDaemonNameIsReadToo) {
    startDaemon("net.hadess.PowerProfiles", "/net/hadess/PowerProfiles", "power-saver");
    PowerProfilesPowerMode mode(address);
    EXPECT_TRUE(spinUntil([&] { return mode.lowPowerMode().value(); }));
}

// The mode is built before the service exists, so it has to notice the name appearing on the bus;
// a single read at construction would leave it off for good.
TEST_F(PowerProfiles, NoDaemonReadsOffUntilOneAppears) {
    PowerProfilesPowerMode mode(address);
    QCoreApplication::processEvents();
    EXPECT_FALSE(mode.available());
    EXPECT_FALSE(mode.lowPowerMode().value());
    startDaemon("org.freedesktop.UPower.PowerProfiles", "/org/freedesktop/UPower/PowerProfiles", "power-saver");
    EXPECT_TRUE(spinUntil([&] { return mode.lowPowerMode().value(); }));
    EXPECT_TRUE(mode.available());
}

TEST(PowerProfilesNoBus, AnUnreachableBusReadsOff) {
    // This test has no fixture and no bus process, so it must create the application itself.
    powerApp();
    PowerProfilesPowerMode mode("unix:path=/nonexistent/lumaro-no-bus");
    EXPECT_FALSE(mode.available());
    EXPECT_FALSE(mode.lowPowerMode().value());
}

}  // namespace
}  // namespace nappaw
