// The screen reader flag against a private D-Bus daemon that plays the accessibility bus
// launcher.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <functional>
#include <memory>

#include "linux/AtspiScreenReaderSetting.hpp"
#include "support/PrivateSessionBus.hpp"

namespace nappaw {
namespace {

// Runs the screen reader setting against a fake launcher on a private bus. The fake answers the
// property query and sends change signals over its own connection, while the setting under test
// connects by address, so the two meet only through the daemon. Replies and signals are handled by
// the Qt event loop of the test thread, which is why the tests wait with spinUntil() and not with
// a blocking sleep. The fixture starts and stops the launcher so that its appearing and vanishing
// can be tested as well.
QCoreApplication& a11yApp() {
    // QCoreApplication keeps a reference to argc and the argv pointer, so both must live as long
    // as the application; hence static. There may be only one application per process, and each
    // test reuses this one.
    static int argc = 1;
    static char name[] = "a11y_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

// Tests the condition before handling events, so one that already holds returns at once. After ten
// seconds it gives up and returns false, which turns a hang into a failed expectation.
bool spinUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(10000);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// Answers Properties.Get of org.a11y.Status and announces changes as the launcher does.
class FakeA11yBus : public QDBusVirtualObject {
public:
    FakeA11yBus(QDBusConnection connection, QVariant enabled)
        : connection_(std::move(connection)), enabled_(std::move(enabled)) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QLatin1String("org.freedesktop.DBus.Properties") ||
            message.member() != QLatin1String("Get")) {
            // False leaves the message to Qt as unhandled. Further down, a query for an unknown
            // property returns true, because an error reply has already been sent for it.
            return false;
        }
        // Counts refused queries as well; a test uses it to tell that the setting has asked.
        ++gets;
        const auto args = message.arguments();
        if (args.size() != 2 || args[0].toString() != QLatin1String("org.a11y.Status") ||
            args[1].toString() != QLatin1String("ScreenReaderEnabled")) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
                                                     QStringLiteral("no such property")));
            return true;
        }
        // Properties.Get is declared to return a variant, so the value is wrapped in QDBusVariant;
        // a bare bool would go out with a different signature.
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(enabled_))));
        return true;
    }

    // The stored value is updated first so that a later Get agrees with the signal. This happens
    // for any interface name passed in. The signal's three arguments are the interface, the
    // changed properties and the invalidated ones, here none.
    void announce(const QString& interface, const QVariant& enabled) {
        enabled_ = enabled;
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/a11y/bus"),
                                                         QStringLiteral("org.freedesktop.DBus.Properties"),
                                                         QStringLiteral("PropertiesChanged"));
        signal << interface << QVariantMap{{QStringLiteral("ScreenReaderEnabled"), enabled}} << QStringList{};
        connection_.send(signal);
    }

    int gets = 0;

private:
    QDBusConnection connection_;
    // A QVariant and not a bool, so that tests can send values of the wrong type.
    QVariant enabled_;
};

class AtspiScreenReader : public ::testing::Test {
protected:
    void SetUp() override {
        a11yApp();
        address = bus.address();
        ASSERT_FALSE(address.empty());
    }
    // Harmless when no launcher runs or the test has already stopped it, since stopLauncher()
    // checks serviceBus and resets both pointers.
    void TearDown() override { stopLauncher(); }
    void startLauncher(const QVariant& enabled) {
        serviceBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(address), QStringLiteral("fake-a11y")));
        ASSERT_TRUE(serviceBus->isConnected());
        launcher = std::make_unique<FakeA11yBus>(*serviceBus, enabled);
        // The object is registered before the name is claimed, so whoever sees the name appear can
        // query it at once.
        ASSERT_TRUE(serviceBus->registerVirtualObject(QStringLiteral("/org/a11y/bus"), launcher.get()));
        ASSERT_TRUE(serviceBus->registerService(QStringLiteral("org.a11y.Bus")));
    }
    void stopLauncher() {
        if (serviceBus) {
            // Gives up the name first, then the object, and only then the connection. The name
            // passed to disconnectFromBus() must be read before the reset. The launcher holds its
            // own handle to the connection, which therefore closes only when the launcher is
            // destroyed below.
            serviceBus->unregisterService(QStringLiteral("org.a11y.Bus"));
            serviceBus->unregisterObject(QStringLiteral("/org/a11y/bus"));
            QDBusConnection::disconnectFromBus(serviceBus->name());
            serviceBus.reset();
        }
        launcher.reset();
    }

    // Starts no services: a bus that could start the desktop's own launcher on the first
    // question would answer for the fake and take its name.
    test::PrivateSessionBus bus;
    std::string address;
    std::unique_ptr<QDBusConnection> serviceBus;
    std::unique_ptr<FakeA11yBus> launcher;
};

TEST_F(AtspiScreenReader, FollowsTheLauncherLive) {
    startLauncher(true);
    AtspiScreenReaderSetting setting(address);
    ASSERT_TRUE(spinUntil([&] { return setting.screenReaderEnabled().value(); }));
    launcher->announce(QStringLiteral("org.a11y.Status"), false);
    EXPECT_TRUE(spinUntil([&] { return !setting.screenReaderEnabled().value(); }));
    launcher->announce(QStringLiteral("org.a11y.Status"), true);
    EXPECT_TRUE(spinUntil([&] { return setting.screenReaderEnabled().value(); }));
}

TEST_F(AtspiScreenReader, OtherInterfacesAndNonBooleanValuesAreIgnored) {
    startLauncher(false);
    AtspiScreenReaderSetting setting(address);
    // Waits for the first query, because its answer is the stored value at that moment and
    // announce() changes that value. Otherwise the query itself could deliver the true announced
    // last.
    ASSERT_TRUE(spinUntil([&] { return launcher->gets > 0; }));
    launcher->announce(QStringLiteral("org.example.Other"), true);
    launcher->announce(QStringLiteral("org.a11y.Status"), QStringLiteral("yes"));
    launcher->announce(QStringLiteral("org.a11y.Status"), 1);
    // A real change after them arrives in order, so the ones before were seen and dropped.
    launcher->announce(QStringLiteral("org.a11y.Status"), true);
    ASSERT_TRUE(spinUntil([&] { return setting.screenReaderEnabled().value(); }));
    launcher->announce(QStringLiteral("org.a11y.Status"), QStringLiteral("no"));
    launcher->announce(QStringLiteral("org.a11y.Status"), false);
    EXPECT_TRUE(spinUntil([&] { return !setting.screenReaderEnabled().value(); }));
}

TEST_F(AtspiScreenReader, NoLauncherReadsOffUntilOneAppearsAndOffAgainWhenItGoes) {
    // Created before any launcher exists, so the setting has to notice the name appearing later.
    // Stopping sends no property signal, so the return to off has to come from the launcher's
    // disappearance.
    AtspiScreenReaderSetting setting(address);
    QCoreApplication::processEvents();
    EXPECT_FALSE(setting.screenReaderEnabled().value());
    startLauncher(true);
    ASSERT_TRUE(spinUntil([&] { return setting.screenReaderEnabled().value(); }));
    stopLauncher();
    EXPECT_TRUE(spinUntil([&] { return !setting.screenReaderEnabled().value(); }));
}

TEST(AtspiScreenReaderNoBus, AnUnreachableBusReadsOff) {
    // Without the fixture there is no SetUp() to create the application. The value is read without
    // spinning: a failed connection must leave the flag off right after construction.
    a11yApp();
    AtspiScreenReaderSetting setting("unix:path=/nonexistent/lumaro-no-bus");
    EXPECT_FALSE(setting.screenReaderEnabled().value());
}

}  // namespace
}  // namespace nappaw
