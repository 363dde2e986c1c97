// The colour-scheme preference against a private bus where the test plays the settings
// portal.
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
#include <vector>

#include "linux/PortalColorScheme.hpp"

namespace nappaw {
namespace {

// Runs PortalColorScheme against a dbus-daemon started for the test, with a fake settings portal
// in the same process. Client and portal both depend on the Qt event loop, so a test names the
// condition it waits for and portalSpinUntil processes events until it holds or ten seconds pass.
// Three tests start the portal first, wait for its first answer and then send changes; one makes
// the scheme before the portal, and the last has no bus at all.
bool portalSpinUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(10000);
    // The condition is checked before the deadline, so one that already holds succeeds without
    // processing an event.
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// Answers Settings.Read the way the portal does (the value wrapped in one variant more)
// and sends SettingChanged.
class FakeSettingsPortal : public QDBusVirtualObject {
public:
    explicit FakeSettingsPortal(QDBusConnection connection) : connection_(std::move(connection)) {}

    QString introspect(const QString&) const override { return {}; }

    // Returning false leaves the call to QtDBus, which answers with an error of its own; true says
    // that a reply has been sent here, the NotFound error included.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QLatin1String("org.freedesktop.portal.Settings") ||
            message.member() != QLatin1String("Read")) {
            return false;
        }
        ++reads;
        const auto args = message.arguments();
        if (args.size() != 2 || args[0].toString() != QLatin1String("org.freedesktop.appearance") ||
            args[1].toString() != QLatin1String("color-scheme")) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                     QStringLiteral("no such key")));
            return true;
        }
        // For 1u the reply carries a variant holding a variant holding the uint, while change()
        // sends one variant around it. The scheme has to unwrap both depths.
        const QVariant inner = QVariant::fromValue(QDBusVariant(value));
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(inner))));
        return true;
    }

    void change(const QVariant& newValue, const char* nameSpace = "org.freedesktop.appearance") {
        // Stored before the signal goes out, so that a Read arriving later agrees with the change
        // just announced.
        value = newValue;
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        signal << QString::fromLatin1(nameSpace) << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(newValue));
        connection_.send(signal);
    }

    // What Read answers. In the tests below 0u reads as no preference, 1u as dark and 2u as light;
    // a QVariant also lets a test answer with a string or a negative number.
    QVariant value = QVariant::fromValue(1u);
    int reads = 0;

private:
    QDBusConnection connection_;
};

class PortalColorSchemeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without forking the daemon stays our child, so terminate() in TearDown reaches it. It
        // prints its address on descriptor 1, the output that QProcess reads.
        bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                  QStringLiteral("--print-address=1")});
        ASSERT_TRUE(bus.waitForStarted(5000));
        // Waits for a whole line, since an address cut short could not be connected to.
        ASSERT_TRUE(portalSpinUntil([&] { return bus.canReadLine() || bus.waitForReadyRead(100); }));
        address = QString::fromUtf8(bus.readLine()).trimmed().toStdString();
        ASSERT_FALSE(address.empty());
    }
    void TearDown() override {
        // The portal goes first because it holds a handle of its connection, and a connection
        // closes when its last handle is gone. The names are then released: QtDBus keeps
        // connections by name for the whole process, so the next test asking for "fake-portal"
        // would otherwise get the one to this test's bus.
        portal.reset();
        for (const auto& name : connections) QDBusConnection::disconnectFromBus(name);
        bus.terminate();
        bus.waitForFinished(5000);
    }
    QDBusConnection connect(const QString& name) {
        // Noted before connecting, so TearDown releases the name even when the connection failed.
        connections << name;
        return QDBusConnection::connectToBus(QString::fromStdString(address), name);
    }
    void startPortal(QVariant value) {
        QDBusConnection connection = connect(QStringLiteral("fake-portal"));
        ASSERT_TRUE(connection.isConnected());
        portal = std::make_unique<FakeSettingsPortal>(connection);
        portal->value = std::move(value);
        // The object is in place before the service name is taken: a client that sees the name
        // appear can read at once.
        ASSERT_TRUE(connection.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), portal.get()));
        ASSERT_TRUE(connection.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    }

    // The bus may route a signal sent right after the first answer before our match rule
    // is in place; so the first change is repeated until it is seen.
    bool changeUntilSeen(const PortalColorScheme& scheme, unsigned value, ColorSchemePreference expected) {
        // Each round that does not yet see the expected value sends another signal, so equal ones
        // may still be on their way when this returns.
        return portalSpinUntil([&] {
            if (scheme.preference().value() == expected) return true;
            portal->change(QVariant::fromValue(value));
            return false;
        });
    }

    QProcess bus;
    std::string address;
    QStringList connections;
    std::unique_ptr<FakeSettingsPortal> portal;
};

TEST_F(PortalColorSchemeTest, ReadsDarkAndFollowsChanges) {
    startPortal(QVariant::fromValue(1u));
    PortalColorScheme scheme(address);
    ASSERT_TRUE(portalSpinUntil([&] { return scheme.prefersDark(); }));
    EXPECT_TRUE(scheme.available());
    ASSERT_TRUE(changeUntilSeen(scheme, 2u, ColorSchemePreference::preferLight));
    portal->change(QVariant::fromValue(1u), "org.gnome.desktop.interface");  // another namespace
    portal->change(QVariant::fromValue(0u));
    ASSERT_TRUE(portalSpinUntil([&] { return scheme.preference().value() == ColorSchemePreference::noPreference; }));
    EXPECT_FALSE(scheme.prefersDark());
}

TEST_F(PortalColorSchemeTest, OddValuesReadAsNoPreference) {
    startPortal(QVariant::fromValue(QStringLiteral("dark")));
    PortalColorScheme scheme(address);
    // Waits for available() and not for the preference: noPreference is also the value before an
    // answer, so waiting for it would prove nothing.
    ASSERT_TRUE(portalSpinUntil([&] { return scheme.available(); }));
    EXPECT_EQ(scheme.preference().value(), ColorSchemePreference::noPreference);
    ASSERT_TRUE(changeUntilSeen(scheme, 1u, ColorSchemePreference::preferDark));
    // 7u is outside the known values; coming from preferDark, its fall to no preference can be
    // seen.
    portal->change(QVariant::fromValue(7u));
    EXPECT_TRUE(portalSpinUntil([&] { return !scheme.prefersDark(); }));
    portal->change(QVariant::fromValue(-1));
    // A valid change still gets through after the signed -1.
    portal->change(QVariant::fromValue(1u));
    EXPECT_TRUE(portalSpinUntil([&] { return scheme.prefersDark(); }));
}

TEST_F(PortalColorSchemeTest, OnlyThePortalMayAnnounceAChange) {
    startPortal(QVariant::fromValue(2u));
    PortalColorScheme scheme(address);
    ASSERT_TRUE(portalSpinUntil([&] { return scheme.available(); }));
    // Moves away from light first, so that the forged dark and the portal's later light would both
    // show up as changes. It also proves that the scheme is listening before the forgery is sent.
    ASSERT_TRUE(changeUntilSeen(scheme, 0u, ColorSchemePreference::noPreference));
    std::vector<ColorSchemePreference> seen;
    auto watch = scheme.preference().subscribe([&](const ColorSchemePreference& p) { seen.push_back(p); });
    // Another client of the bus sends the same signal from the same path.
    QDBusConnection impostor = connect(QStringLiteral("impostor"));
    // Path, interface and member are the portal's; what gives the message away is the connection
    // it comes from.
    QDBusMessage forged = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                     QStringLiteral("org.freedesktop.portal.Settings"),
                                                     QStringLiteral("SettingChanged"));
    forged << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
           << QVariant::fromValue(QDBusVariant(QVariant::fromValue(1u)));
    ASSERT_TRUE(impostor.send(forged));
    // The portal's own change after it is seen; the forged one before it is not.
    portal->change(QVariant::fromValue(2u));
    ASSERT_TRUE(portalSpinUntil([&] { return scheme.preference().value() == ColorSchemePreference::preferLight; }));
    // One entry: the forged dark is missing, and neither subscribing nor a late repeat of 0u from
    // changeUntilSeen counts as a change.
    EXPECT_EQ(seen, std::vector<ColorSchemePreference>{ColorSchemePreference::preferLight});
}

TEST_F(PortalColorSchemeTest, NoPortalIsLightUntilOneAppears) {
    PortalColorScheme scheme(address);
    QCoreApplication::processEvents();
    EXPECT_FALSE(scheme.available());
    EXPECT_EQ(scheme.preference().value(), ColorSchemePreference::noPreference);
    // No signal is sent here, so the dark value can reach the scheme only by a Read made once the
    // service name has appeared.
    startPortal(QVariant::fromValue(1u));
    EXPECT_TRUE(portalSpinUntil([&] { return scheme.prefersDark(); }));
}

TEST(PortalColorSchemeNoBus, UnreachableBusReadsLight) {
    PortalColorScheme scheme("unix:path=/nonexistent/lumaro-no-bus");
    EXPECT_FALSE(scheme.available());
    EXPECT_FALSE(scheme.prefersDark());
}

}  // namespace
}  // namespace nappaw
