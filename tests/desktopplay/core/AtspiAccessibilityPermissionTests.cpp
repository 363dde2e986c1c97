// The Accessibility permission against a private D-Bus daemon that plays the accessibility
// bus launcher, and the switches' owner reading it as the hub and the settings card do.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <functional>
#include <memory>

#include "desktopplay/MacDirectCapabilities.hpp"
#include "linux/AtspiAccessibilityPermission.hpp"
#include "support/PrivateSessionBus.hpp"

namespace nappaw {
namespace {

// The function-local static gives the whole test process one QCoreApplication, built on the first
// call and returned by later ones. argc and argv are static as well because QCoreApplication keeps
// referring to them for as long as it lives.
QCoreApplication& permissionApp() {
    static int argc = 1;
    static char name[] = "a11y_permission_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

// Runs the Qt event loop in slices of at most 50 ms until the predicate holds, and gives up with
// false after 10 s. The predicate is tested before the deadline, so a condition that already holds
// returns true without any event being processed.
bool spinUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(10000);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// Answers Get and Set of org.a11y.Status.IsEnabled as the launcher does. Whether a Set
// announces the change is up to the test (a launcher that does not is read back anyway).
class FakeLauncher : public QDBusVirtualObject {
public:
    FakeLauncher(QDBusConnection connection, QVariant enabled)
        : connection_(std::move(connection)), enabled(std::move(enabled)) {}

    QString introspect(const QString&) const override { return {}; }

    // Returning true tells Qt that this object has dealt with the call, so each true path sends
    // its own reply first. Returning false leaves the call unhandled and Qt answers the caller
    // with an error.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QLatin1String("org.freedesktop.DBus.Properties")) return false;
        const auto args = message.arguments();
        // The size test comes first so that args[0] (interface) and args[1] (property) exist
        // before they are indexed.
        const bool ours = args.size() >= 2 && args[0].toString() == QLatin1String("org.a11y.Status") &&
                          args[1].toString() == QLatin1String("IsEnabled");
        // failGets is tested before the member name, so while it is set a Set gets the same error
        // as a Get. Neither counter moves for a call answered here.
        if (!ours || failGets) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
                                                     QStringLiteral("no such property")));
            return true;
        }
        // The property travels as a D-Bus variant, hence the QDBusVariant around the value. The
        // value inside keeps its own type, which lets a test answer with an int or a string.
        if (message.member() == QLatin1String("Get") && args.size() == 2) {
            ++gets;
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(enabled))));
            return true;
        }
        // A Set is counted and its value kept in lastSet even when refuseSets stops it from being
        // stored. The reply reports success either way and no PropertiesChanged follows, so a
        // caller learns the outcome only by reading the property again.
        if (message.member() == QLatin1String("Set") && args.size() == 3) {
            ++sets;
            const QVariant value = args[2].value<QDBusVariant>().variant();
            lastSet = value;
            if (value.typeId() == QMetaType::Bool && !refuseSets) enabled = value;
            connection.send(message.createReply());
            return true;
        }
        // Reached when the property matches but the member or the argument count does not. A
        // GetAll, with its single argument, has already received the error above.
        return false;
    }

    // Stores the value before sending, so a Get that follows the signal agrees with it. The three
    // arguments are the ones PropertiesChanged carries: the interface, the changed properties with
    // their values, and the names of invalidated ones, empty here.
    void announce(const QVariant& value) {
        enabled = value;
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/a11y/bus"),
                                                         QStringLiteral("org.freedesktop.DBus.Properties"),
                                                         QStringLiteral("PropertiesChanged"));
        signal << QStringLiteral("org.a11y.Status") << QVariantMap{{QStringLiteral("IsEnabled"), value}}
               << QStringList{};
        connection_.send(signal);
    }

    // Counts the Gets answered with a value; those turned away by failGets are left out.
    int gets = 0;
    int sets = 0;
    bool failGets = false;
    bool refuseSets = false;
    QVariant lastSet;

private:
    QDBusConnection connection_;

public:
    // A QVariant rather than a bool, so that the fake can also answer with something that is no
    // boolean. It is declared after connection_, the order in which the constructor initializes
    // the two.
    QVariant enabled;
};

// Each test gets its own bus and, if it wants one, a fake launcher on it. The permission under
// test is a local of the test body, so it is destroyed before TearDown takes the launcher away.
class AtspiPermission : public ::testing::Test {
protected:
    // A fatal assertion here keeps the test body from running, so no test goes on with an empty
    // bus address.
    void SetUp() override {
        permissionApp();
        address = bus.address();
        ASSERT_FALSE(address.empty());
    }
    void TearDown() override { stopLauncher(); }
    // May be called in the middle of a test to let the launcher appear late. The ASSERTs end this
    // helper only, not the test that called it.
    void startLauncher(const QVariant& enabled) {
        serviceBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(address), QStringLiteral("fake-launcher")));
        ASSERT_TRUE(serviceBus->isConnected());
        launcher = std::make_unique<FakeLauncher>(*serviceBus, enabled);
        // The object goes up before the name is claimed. A client that reacts to org.a11y.Bus
        // appearing can then ask at once and find something at the path.
        ASSERT_TRUE(serviceBus->registerVirtualObject(QStringLiteral("/org/a11y/bus"), launcher.get()));
        ASSERT_TRUE(serviceBus->registerService(QStringLiteral("org.a11y.Bus")));
    }
    // The name goes first, then the object, and the launcher is deleted last because the
    // connection does not own it. After a test that has stopped the launcher itself, TearDown's
    // call finds both pointers empty and does nothing.
    void stopLauncher() {
        if (serviceBus) {
            serviceBus->unregisterService(QStringLiteral("org.a11y.Bus"));
            serviceBus->unregisterObject(QStringLiteral("/org/a11y/bus"));
            // Qt keeps connections by name, and connecting again under a name in use returns the
            // existing one. Dropping "fake-launcher" here lets the next startLauncher open a
            // connection to its own test's bus.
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
    std::unique_ptr<FakeLauncher> launcher;
};

// The launcher announces its changes: while its answer is fresh a refresh (the hub asks
// every second) costs no question. A change it did not announce is read back once the
// answer is old.
TEST_F(AtspiPermission, ReadsTheLauncherAtStartAndAgainOnceItsAnswerIsOld) {
    startLauncher(true);
    double now = 100;
    AtspiAccessibilityPermission permission(true, address, [&] { return now; });
    ASSERT_TRUE(spinUntil([&] { return permission.accessibilityEnabled(); }));
    const std::uint64_t reads = permission.reads();
    launcher->enabled = false;  // turned off elsewhere without an announcement
    // The refreshes run at 101 to 105 on the test's clock, which the permission reads through the
    // lambda. The answer dates from 100, so it is at most 5 s old here.
    for (int second = 0; second < 5; ++second) {
        now += 1;
        permission.refresh();
    }
    EXPECT_EQ(permission.reads(), reads) << "a fresh answer was asked for again";

    now += AtspiAccessibilityPermission::kAnswerFreshSeconds;
    permission.refresh();
    // The count is compared without spinning, so it has to go up when the question is sent and not
    // when the reply comes in. The new value needs the event loop and is awaited on the next line.
    EXPECT_EQ(permission.reads(), reads + 1);
    EXPECT_TRUE(spinUntil([&] { return !permission.accessibilityEnabled(); }));
    EXPECT_EQ(launcher->sets, 0) << "reading never changes the desktop's switch";

    // An announcement is heard at once, refresh or not.
    launcher->announce(true);
    EXPECT_TRUE(spinUntil([&] { return permission.accessibilityEnabled(); }));
}

TEST_F(AtspiPermission, FollowsTheLaunchersAnnouncements) {
    startLauncher(false);
    AtspiAccessibilityPermission permission(true, address);
    // Waiting for the first Get puts the start-up answer ahead of the announcement. Both leave on
    // the same connection and D-Bus keeps their order, so the earlier false cannot arrive late and
    // cover the announced true.
    ASSERT_TRUE(spinUntil([&] { return launcher->gets > 0; }));
    launcher->announce(true);
    ASSERT_TRUE(spinUntil([&] { return permission.accessibilityEnabled(); }));
    launcher->announce(QStringLiteral("no"));  // not a boolean: ignored
    launcher->announce(false);
    EXPECT_TRUE(spinUntil([&] { return !permission.accessibilityEnabled(); }));
}

TEST_F(AtspiPermission, RequestingSetsIsEnabledAndReadsItBack) {
    startLauncher(false);
    AtspiAccessibilityPermission permission(true, address);
    ASSERT_TRUE(spinUntil([&] { return launcher->gets > 0; }));
    EXPECT_FALSE(permission.accessibilityEnabled());
    permission.requestEnable();
    // The fake sends no announcement after a Set, so the new value has to be fetched by another
    // read.
    ASSERT_TRUE(spinUntil([&] { return permission.accessibilityEnabled(); }));
    EXPECT_EQ(launcher->sets, 1);
    EXPECT_EQ(launcher->lastSet, QVariant(true));
}

TEST_F(AtspiPermission, ARefusedRequestStaysOff) {
    startLauncher(false);
    launcher->refuseSets = true;
    AtspiAccessibilityPermission permission(true, address);
    ASSERT_TRUE(spinUntil([&] { return launcher->gets > 0; }));
    permission.requestEnable();
    // The read after the request goes out only once the request's reply was handled.
    ASSERT_TRUE(spinUntil([&] { return launcher->sets == 1 && launcher->gets >= 2; }));
    EXPECT_FALSE(permission.accessibilityEnabled());
}

// Each answer below is unannounced and read once the last one is old; an answer that was
// no boolean is no answer, and the next refresh asks again at once.
TEST_F(AtspiPermission, AnythingButABooleanTrueOrAnErrorReadsOff) {
    startLauncher(true);
    double now = 100;
    AtspiAccessibilityPermission permission(true, address, [&] { return now; });
    ASSERT_TRUE(spinUntil([&] { return permission.accessibilityEnabled(); }));
    // An int 1 crosses the bus as an integer and not as a boolean, so it must read as off although
    // it would convert to true.
    launcher->enabled = 1;
    now += AtspiAccessibilityPermission::kAnswerFreshSeconds;
    permission.refresh();
    ASSERT_TRUE(spinUntil([&] { return !permission.accessibilityEnabled(); }));

    launcher->enabled = true;
    permission.refresh();
    ASSERT_TRUE(spinUntil([&] { return permission.accessibilityEnabled(); }));
    launcher->failGets = true;
    now += AtspiAccessibilityPermission::kAnswerFreshSeconds;
    permission.refresh();
    ASSERT_TRUE(spinUntil([&] { return !permission.accessibilityEnabled(); }));
    // Failed Gets are not counted, so the count taken here grows by exactly one when the next
    // refresh is answered. The clock stands still before that refresh: had the error counted as a
    // fresh answer, no question would go out.
    const int gets = launcher->gets;
    launcher->failGets = false;
    permission.refresh();
    EXPECT_TRUE(spinUntil([&] { return permission.accessibilityEnabled(); })) << "an error was taken for an answer";
    EXPECT_EQ(launcher->gets, gets + 1);
}

TEST_F(AtspiPermission, NoLauncherReadsOffUntilOneAppearsAndOffAgainWhenItGoes) {
    AtspiAccessibilityPermission permission(true, address);
    permission.refresh();
    permission.requestEnable();  // nobody to ask: nothing happens
    QCoreApplication::processEvents();
    EXPECT_FALSE(permission.accessibilityEnabled());
    // No refresh follows, here or after stopLauncher, so the permission has to notice by itself
    // that the name org.a11y.Bus comes and goes.
    startLauncher(true);
    ASSERT_TRUE(spinUntil([&] { return permission.accessibilityEnabled(); }));
    stopLauncher();
    EXPECT_TRUE(spinUntil([&] { return !permission.accessibilityEnabled(); }));
}

TEST_F(AtspiPermission, TheSettingsCardsRequestReachesTheSwitchesOwnerThroughItsPoll) {
    startLauncher(false);
    AtspiAccessibilityPermission permission(true, address);
    ASSERT_TRUE(spinUntil([&] { return launcher->gets > 0; }));
    MacDirectCapabilities caps(nullptr, &permission);
    EXPECT_FALSE(caps.accessibilityGranted().value());
    EXPECT_TRUE(caps.screenRecordingGranted().value());
    EXPECT_FALSE(caps.requestAccessibility()) << "the answer comes later";
    // The published value changes when refreshPermissions copies the owner's state, so the
    // predicate polls as the card would. The single Set expected afterwards shows that polling
    // does not repeat the request.
    EXPECT_TRUE(spinUntil([&] {
        caps.refreshPermissions();
        return caps.accessibilityGranted().value();
    }));
    EXPECT_EQ(launcher->sets, 1);
}

// Uses no fixture since no bus is wanted, but Qt still needs its application object. The calls
// must return and leave everything off when the connection could not be made.
TEST(AtspiPermissionNoBus, AnUnreachableBusReadsOff) {
    permissionApp();
    AtspiAccessibilityPermission permission(false, "unix:path=/nonexistent/lumaro-no-bus");
    permission.refresh();
    permission.requestEnable();
    EXPECT_FALSE(permission.accessibilityEnabled());
    EXPECT_FALSE(permission.screenCaptureAllowed());
}

// The three strings go to isX11DesktopSession in this order; an empty string stands for a variable
// that is not set.
struct SessionCase {
    const char* sessionType;
    const char* display;
    const char* waylandDisplay;
    bool x11;
};

class X11Session : public ::testing::TestWithParam<SessionCase> {};

TEST_P(X11Session, ScreenCaptureIsAllowedExactlyInAnX11Session) {
    const SessionCase& c = GetParam();
    EXPECT_EQ(isX11DesktopSession(c.sessionType, c.display, c.waylandDisplay), c.x11);
}

// A session type of "x11" is enough without a display, and "wayland" or "mir" says no even with
// DISPLAY at ":0". With an empty type or "tty" the displays decide: ":99" alone is X11, while ":0"
// together with "wayland-0" is not.
INSTANTIATE_TEST_SUITE_P(Sessions, X11Session,
                         ::testing::Values(SessionCase{"x11", ":0", "", true}, SessionCase{"x11", "", "", true},
                                           SessionCase{"wayland", ":0", "wayland-0", false},
                                           SessionCase{"wayland", ":0", "", false},
                                           SessionCase{"", ":99", "", true}, SessionCase{"", ":0", "wayland-0", false},
                                           SessionCase{"", "", "", false}, SessionCase{"tty", ":1", "", true},
                                           SessionCase{"mir", ":0", "", false}));

}  // namespace
}  // namespace nappaw
