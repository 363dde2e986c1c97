// The platform the app starts on: the user's QT_QPA_PLATFORM kept, else X11 where an X
// server answers, else the word to the user and exit 2. The start without one is the real
// lumaro's, with a notification server of the test's own on a private session bus.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/AppPlatform.hpp"
#include "app/QtAccessibilityBridge.hpp"
#include "support/BuildTree.hpp"
#include "app/reminders/PrivateNotificationBus.hpp"

namespace nappaw {
namespace {

using Start = AppPlatform::Start;

struct PlatformCase {
    const char* name;
    AppPlatformEnvironment environment;
    bool xAnswers;
    Start start;
    // Whether the X server is asked at all.
    bool asked;
};

class ChooseAppPlatform : public ::testing::TestWithParam<PlatformCase> {};

TEST_P(ChooseAppPlatform, FollowsTheUserThenTheXServer) {
    const PlatformCase& c = GetParam();
    std::vector<std::string> asked;
    const AppPlatform chosen = chooseAppPlatform(c.environment, [&](const std::string& display) {
        asked.push_back(display);
        return c.xAnswers;
    });
    EXPECT_EQ(chosen.start, c.start);
    EXPECT_EQ(chosen.reason.empty(), c.start != Start::impossible) << chosen.reason;
    if (c.asked) {
        EXPECT_EQ(asked, std::vector<std::string>{c.environment.display});
    } else {
        EXPECT_TRUE(asked.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseAppPlatform,
    ::testing::Values(
        // A platform the user named is Qt's to take, whatever else the session has.
        PlatformCase{"userWayland", {"wayland", ":0"}, true, Start::asTheUserChose, false},
        PlatformCase{"userOffscreenWithoutDisplay", {"offscreen", ""}, false, Start::asTheUserChose, false},
        // Otherwise X11: X or Xwayland, whichever answers at DISPLAY.
        PlatformCase{"xAnswers", {"", ":1"}, true, Start::onX11, true},
        // A Wayland session without Xwayland, or a display nothing answers at.
        PlatformCase{"noDisplay", {"", ""}, true, Start::impossible, false},
        PlatformCase{"nothingAnswers", {"", ":1"}, false, Start::impossible, true}),
    [](const ::testing::TestParamInfo<PlatformCase>& info) { return std::string(info.param.name); });

// Qt's accessibility bridge: the buses it would use are asked, in its order (the named one
// alone, over the others), and one that does not answer keeps it off.
struct BridgeCase {
    const char* name;
    QtAccessibilityBusSources sources;
    std::vector<std::string> silent;
    std::vector<std::string> asked;
    QtAccessibilityBridge bridge;
};

class ChooseQtAccessibilityBridge : public ::testing::TestWithParam<BridgeCase> {};

TEST_P(ChooseQtAccessibilityBridge, AsksEachBusTheBridgeWouldUse) {
    const BridgeCase& c = GetParam();
    std::vector<std::string> asked;
    const QtAccessibilityBridgeChoice chosen = chooseQtAccessibilityBridge(c.sources, [&](const std::string& address) {
        asked.push_back(address);
        return std::ranges::find(c.silent, address) == c.silent.end();
    });
    EXPECT_EQ(chosen.bridge, c.bridge);
    EXPECT_EQ(chosen.silentAddress, c.bridge == QtAccessibilityBridge::keptOff ? asked.back() : "");
    EXPECT_EQ(asked, c.asked);
}

using Bridge = QtAccessibilityBridge;
INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseQtAccessibilityBridge,
    ::testing::Values(
        BridgeCase{"NoBus", {}, {}, {}, Bridge::asQtChooses},
        BridgeCase{"NamedAnswers", {"unix:path=/a", "unix:path=/r", "unix:path=/l"}, {}, {"unix:path=/a"},
                   Bridge::asQtChooses},
        BridgeCase{"NamedSilentOverAnsweringOthers", {"unix:path=/a", "unix:path=/r", "unix:path=/l"}, {"unix:path=/a"},
                   {"unix:path=/a"}, Bridge::keptOff},
        BridgeCase{"NamedAnswersOverASilentLauncher", {"unix:path=/a", "", "unix:path=/l"}, {"unix:path=/l"},
                   {"unix:path=/a"}, Bridge::asQtChooses},
        BridgeCase{"LauncherSilent", {"", "", "unix:path=/l"}, {"unix:path=/l"}, {"unix:path=/l"}, Bridge::keptOff},
        BridgeCase{"RootWindowSilent", {"", "unix:path=/r", "unix:path=/l"}, {"unix:path=/r"},
                   {"unix:path=/l", "unix:path=/r"}, Bridge::keptOff},
        BridgeCase{"OneBusBothWays", {"", "unix:path=/l", "unix:path=/l"}, {}, {"unix:path=/l"}, Bridge::asQtChooses}),
    [](const auto& info) { return std::string(info.param.name); });

// The variable names the refused bus while the bridge is made, then is as it was, or names
// the silent bus where it named none.
TEST(QtAccessibilityBridgeOff, NamesABusNothingConnectsToThenTheOneThatWasOrTheSilentOne) {
    ::setenv("AT_SPI_BUS_ADDRESS", "unix:path=/tmp/lumaro-a11y-was", 1);
    {
        QtAccessibilityBridgeOff off("unix:path=/tmp/lumaro-a11y-silent");
        EXPECT_STREQ(std::getenv("AT_SPI_BUS_ADDRESS"), kNoAccessibilityBusAddress);
    }
    EXPECT_STREQ(std::getenv("AT_SPI_BUS_ADDRESS"), "unix:path=/tmp/lumaro-a11y-was");
    ::unsetenv("AT_SPI_BUS_ADDRESS");
    {
        QtAccessibilityBridgeOff off("unix:path=/tmp/lumaro-a11y-silent");
        EXPECT_STREQ(std::getenv("AT_SPI_BUS_ADDRESS"), kNoAccessibilityBusAddress);
    }
    EXPECT_STREQ(std::getenv("AT_SPI_BUS_ADDRESS"), "unix:path=/tmp/lumaro-a11y-silent");
    ::unsetenv("AT_SPI_BUS_ADDRESS");
    { QtAccessibilityBridgeOff off(""); }
    EXPECT_EQ(std::getenv("AT_SPI_BUS_ADDRESS"), nullptr);
}

TEST(AppPlatform, TheTerminalLineSaysWhatIsNeededAndWhy) {
    const AppPlatform none = chooseAppPlatform({"", ""}, nullptr);
    EXPECT_EQ(noX11Line(none), "lumaro: 桌面宠物需要 X11（Xwayland）才能显示。 (DISPLAY is not set)");
    const AppPlatform gone = chooseAppPlatform({"", ":7"}, [](const std::string&) { return false; });
    EXPECT_EQ(noX11Line(gone), "lumaro: 桌面宠物需要 X11（Xwayland）才能显示。 (no X server answers at DISPLAY=:7)");
}

// The real connection: names nothing answers at, and names xcb cannot read.
TEST(AppPlatform, NoXServerAnswersAtANameWithoutOne) {
    for (const char* display : {":64999", "unix:64998", "nonsense", ":", "::::", "localhost:x.y"})
        EXPECT_FALSE(xServerAnswers(display)) << display;
}

// The real lumaro without an X server: one line on its error output, the text in a desktop
// notification when a server takes it, and exit 2 (never a signal) whether or not one does.
class AppWithoutX11 : public ::testing::Test {
protected:
    struct Run {
        std::optional<int> exitCode;  // none: it died of a signal or did not leave in time
        std::string errors;
    };

    // Runs the app with this environment over the test's own (minus the display's
    // variables), the test's Qt event loop running meanwhile for the bus's server.
    Run runApp(const std::vector<std::pair<QString, QString>>& set) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS"})
            environment.remove(QString::fromLatin1(name));
        for (const auto& [name, value] : set) environment.insert(name, value);
        QProcess app;
        app.setProcessEnvironment(environment);
        app.setProgram(QString::fromStdString(testsupport::inBuildTree(LUMARO_APP_BINARY_IN_TREE)));
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&app, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&app, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        app.start();
        deadline.start(kLeaveWithinMs);
        loop.exec();
        Run run;
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished();
        } else if (app.exitStatus() == QProcess::NormalExit) {
            run.exitCode = app.exitCode();
        }
        run.errors = QString::fromUtf8(app.readAllStandardError()).toStdString();
        return run;
    }

    static std::vector<std::string> linesWith(const std::string& text, std::string_view part) {
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            const std::string line = text.substr(start, end - start);
            if (line.find(part) != std::string::npos) lines.push_back(line);
            start = end + 1;
        }
        return lines;
    }

    // Long enough for a sanitizer build to start and leave.
    static constexpr int kLeaveWithinMs = 30000;
    static inline const QString kWayland = QStringLiteral("wayland-lumaro-test");
};

TEST_F(AppWithoutX11, AWaylandSessionWithoutXwaylandIsToldSoOnTheTerminalAndInANotification) {
    test::PrivateNotificationBus bus;
    ASSERT_FALSE(bus.address().empty());
    ASSERT_TRUE(bus.startServer());

    const Run run = runApp({{QStringLiteral("WAYLAND_DISPLAY"), kWayland},
                            {QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromStdString(bus.address())}});
    EXPECT_EQ(run.exitCode, std::optional<int>(2)) << run.errors;
    EXPECT_EQ(linesWith(run.errors, "lumaro:"),
              std::vector<std::string>{"lumaro: 桌面宠物需要 X11（Xwayland）才能显示。 (DISPLAY is not set)"})
        << run.errors;
    ASSERT_EQ(bus.server()->notifyCount, 1);
    ASSERT_EQ(bus.server()->shown.size(), 1u);
    EXPECT_EQ(bus.server()->shown.begin()->second.body.toStdString(), std::string(kNeedsX11Text));
}

// A server that takes the call and never answers it.
class SilentNotificationServer : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        if (message.member() == QLatin1String("Notify")) ++calls;
        return true;
    }
    int calls = 0;
};

TEST_F(AppWithoutX11, NeitherABusNorAServerThatNeverAnswersHoldsItBack) {
    // No session bus at all, and a display nothing answers at.
    {
        const Run run = runApp({{QStringLiteral("WAYLAND_DISPLAY"), kWayland},
                                {QStringLiteral("DISPLAY"), QStringLiteral(":64999")},
                                {QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus")}});
        EXPECT_EQ(run.exitCode, std::optional<int>(2)) << run.errors;
        EXPECT_EQ(linesWith(run.errors, "lumaro:").size(), 1u) << run.errors;
        EXPECT_NE(run.errors.find("no X server answers at DISPLAY=:64999"), std::string::npos) << run.errors;
    }
    // A notification server that takes the call and never answers.
    test::PrivateNotificationBus bus;
    ASSERT_FALSE(bus.address().empty());
    QDBusConnection serverBus = QDBusConnection::connectToBus(QString::fromStdString(bus.address()),
                                                              QStringLiteral("app-platform-silent-server"));
    SilentNotificationServer silent;
    ASSERT_TRUE(serverBus.registerVirtualObject(test::kNotificationsPath, &silent));
    ASSERT_TRUE(serverBus.registerService(test::kNotificationsInterface));
    const Run run = runApp({{QStringLiteral("WAYLAND_DISPLAY"), kWayland},
                            {QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromStdString(bus.address())}});
    EXPECT_EQ(run.exitCode, std::optional<int>(2)) << run.errors;
    EXPECT_EQ(silent.calls, 1);
    serverBus.unregisterObject(test::kNotificationsPath);
    QDBusConnection::disconnectFromBus(serverBus.name());
}

}  // namespace
}  // namespace nappaw
