// The notification backend and the reminders over it, against a private D-Bus daemon on
// which the test registers a notification server of its own.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Defaults.hpp"
#include "linux/FreedesktopNotifications.hpp"
#include "linux/QtRunLoop.hpp"
#include "wellness/MacNotificationManager.hpp"

namespace nappaw {
namespace {

// Qt allows one application object per process, so the tests share this one. It keeps referring to
// argc and argv, which are static for that reason.
QCoreApplication& notifyApp() {
    static int argc = 1;
    static char name[] = "notify_dbus_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

// Runs the event loop until the condition holds or ten seconds have passed. The test's server and
// the backend live in this thread, so simply sleeping would keep calls, replies and signals from
// being delivered. The condition is checked first, so one that already holds returns without
// handling events.
bool spinUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(10000);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

const QString kServerPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kServerInterface = QStringLiteral("org.freedesktop.Notifications");

// A notification server as desktops run one: numbered notifications, replaces_id, closing,
// and the two signals.
class TestNotificationServer : public QDBusVirtualObject {
public:
    // What a Notify call carried, apart from the id to replace and the timeout.
    struct Shown {
        QString appName;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };

    // The connection is kept because signals are also sent outside of any incoming call, for
    // instance when a test presses a button.
    explicit TestNotificationServer(QDBusConnection connection) : connection_(std::move(connection)) {}

    QString introspect(const QString&) const override { return {}; }

    // Returning true means the call has been answered here; returning false leaves it unhandled,
    // and Qt answers with an error.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != kServerInterface) return false;
        const QString member = message.member();
        if (member == QLatin1String("GetServerInformation")) {
            connection.send(message.createReply(
                {QStringLiteral("test"), QStringLiteral("lumaro"), QStringLiteral("1"), QStringLiteral("1.2")}));
            return true;
        }
        if (member == QLatin1String("GetCapabilities")) {
            ++capabilityReads;
            connection.send(message.createReply(capabilities));
            return true;
        }
        if (member == QLatin1String("Notify")) {
            const auto args = message.arguments();
            if (args.size() != 8) return false;
            // Recorded before the refusal below, so refused calls show up in the list too.
            replacesSeen.push_back(args[1].toUInt());
            if (rejectNotify) {
                connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.Notifications.Error"),
                                                         QStringLiteral("refused")));
                return true;
            }
            std::uint32_t id = args[1].toUInt();
            // An id that is still shown is kept, which overwrites the notification in place. With
            // 0, or with an id that is gone, the next number is taken.
            if (id == 0 || !shown.contains(id)) id = nextId_++;
            // The hints arrive as a still-encoded D-Bus argument, so they need qdbus_cast to
            // become a map.
            shown[id] = Shown{args[0].toString(), args[2].toString(), args[3].toString(), args[4].toString(),
                              args[5].toStringList(), qdbus_cast<QVariantMap>(args[6])};
            // The notification is already shown at this point and only the answer is held back.
            // The client therefore does not know its id yet, which is the state the withdrawal
            // test needs.
            if (holdReplies) {
                held_.push_back(message.createReply(QVariant::fromValue(static_cast<uint>(id))));
            } else {
                connection.send(message.createReply(QVariant::fromValue(static_cast<uint>(id))));
            }
            return true;
        }
        if (member == QLatin1String("CloseNotification")) {
            const auto args = message.arguments();
            if (args.size() != 1) return false;
            const uint id = args[0].toUInt();
            // Every request is logged, also for an id that is not shown, so tests can prove that
            // no needless request was sent.
            closeRequests.push_back(id);
            connection.send(message.createReply());
            // The reply goes out before the signal. Reason 3 in the notification specification
            // means closed by a call, and 2 means dismissed by the user.
            if (shown.erase(id) > 0) emitClosed(id, 3);
            return true;
        }
        return false;
    }

    // Sends the held answers in the order of their calls and ends the holding, so a test that
    // wants to hold again must set the flag again.
    void releaseReplies() {
        for (const auto& reply : held_) connection_.send(reply);
        held_.clear();
        holdReplies = false;
    }

    // The user presses a button: the server reports it and closes the notification.
    void press(std::uint32_t id, const QString& key) {
        // The press is announced before the close. A client that forgets an id on closing could
        // not match the press to its notification the other way round. An id that is not shown is
        // announced too, but nothing is closed for it.
        QDBusMessage signal = QDBusMessage::createSignal(kServerPath, kServerInterface, QStringLiteral("ActionInvoked"));
        signal << static_cast<uint>(id) << key;
        connection_.send(signal);
        if (shown.erase(id) > 0) emitClosed(id, 2);
    }

    // The notification expires or the user dismisses it.
    void dismiss(std::uint32_t id) {
        if (shown.erase(id) > 0) emitClosed(id, 2);
    }

    // Looks at the body text only. With several matches the lowest id is returned, because the map
    // is ordered by id.
    std::optional<std::uint32_t> idShowing(const QString& summaryOrBodyPart) const {
        for (const auto& [id, s] : shown) {
            if (s.body.contains(summaryOrBodyPart)) return id;
        }
        return std::nullopt;
    }

    std::map<std::uint32_t, Shown> shown;
    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};
    int capabilityReads = 0;
    // The replaces_id of each Notify call in order; 0 means the client asked for a new
    // notification.
    std::vector<std::uint32_t> replacesSeen;
    std::vector<std::uint32_t> closeRequests;
    // While set, Notify answers with an error and shows nothing.
    bool rejectNotify = false;
    bool holdReplies = false;

private:
    void emitClosed(std::uint32_t id, std::uint32_t reason) {
        QDBusMessage signal =
            QDBusMessage::createSignal(kServerPath, kServerInterface, QStringLiteral("NotificationClosed"));
        signal << static_cast<uint>(id) << static_cast<uint>(reason);
        connection_.send(signal);
    }

    QDBusConnection connection_;
    // Starts at 1, since 0 stands for no notification in replaces_id.
    std::uint32_t nextId_ = 1;
    std::vector<QDBusMessage> held_;
};

// Catches the result of one post. The outer optional says whether the callback has run, the inner
// value whether the post succeeded, so tests wait for done() before looking inside. The callback
// points at this object, which must therefore stay in place until it has been called.
struct Outcome {
    std::optional<std::expected<void, NotificationError>> result;
    bool done() const { return result.has_value(); }
    DesktopNotifications::PostDone callback() {
        return [this](std::expected<void, NotificationError> r) { result = r; };
    }
};

// Gives each test a bus daemon with a temporary configuration. The notification server is not
// started automatically, because some tests need the time before one exists; they call
// startServer() when they want it.
class NotificationBus : public ::testing::Test {
protected:
    void SetUp() override {
        notifyApp();
        // A bus of our own that starts no services: only the test's server ever answers.
        ASSERT_TRUE(configDir.isValid());
        const QString config = configDir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\" "
                   "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                   "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        file.close();
        // Staying in the foreground keeps the daemon a direct child that TearDown can terminate.
        // It prints the address of its socket on standard output, the only place where the tests
        // learn it.
        bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                                  QStringLiteral("--print-address=1")});
        ASSERT_TRUE(bus.waitForStarted(5000));
        // Waits for a full line, because reading earlier could return part of the address.
        ASSERT_TRUE(spinUntil([&] { return bus.canReadLine() || bus.waitForReadyRead(100); }));
        address = QString::fromUtf8(bus.readLine()).trimmed().toStdString();
        ASSERT_FALSE(address.empty());
    }
    void TearDown() override {
        // The server leaves the bus while the daemon is still running.
        stopServer();
        bus.terminate();
        bus.waitForFinished(5000);
    }
    void startServer() {
        // connectToBus hands back the existing connection when a name is reused, so each start
        // takes a new number.
        serverBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            QString::fromStdString(address), QStringLiteral("test-notification-server-%1").arg(serverGeneration++)));
        ASSERT_TRUE(serverBus->isConnected());
        server = std::make_unique<TestNotificationServer>(*serverBus);
        // The object is registered before the service name is claimed: a client may call as soon
        // as the name appears on the bus.
        ASSERT_TRUE(serverBus->registerVirtualObject(kServerPath, server.get()));
        ASSERT_TRUE(serverBus->registerService(QStringLiteral("org.freedesktop.Notifications")));
    }
    void stopServer() {
        if (!serverBus) return;
        // The object is unregistered before it is deleted, and the connection's name is read
        // before the pointer is reset. Qt closes a connection only when no copy refers to it any
        // more; the server holds one, so deleting the server is part of leaving the bus. Calling
        // this without a server does nothing.
        serverBus->unregisterObject(kServerPath);
        QDBusConnection::disconnectFromBus(serverBus->name());
        serverBus.reset();
        server.reset();
    }
    // The identifier and category are fixed, so repeated posts concern the same reminder and
    // differ in their body alone.
    static DesktopNotification sedentary(const char* body) {
        return {"lumaro.mac.sedentary", "MAC_SEDENTARY", "Lumaro", body, true};
    }

    QTemporaryDir configDir;
    QProcess bus;
    std::string address;
    int serverGeneration = 0;
    std::unique_ptr<QDBusConnection> serverBus;
    std::unique_ptr<TestNotificationServer> server;
};

TEST_F(NotificationBus, PostsWithButtonsReplacesAndWithdrawsByIdentifier) {
    startServer();
    FreedesktopNotifications backend(address);
    backend.setCategories({{"MAC_SEDENTARY", {{"MAC_SEDENTARY_STOOD", "站起来了"}, {"MAC_SEDENTARY_SNOOZE", "暂停 1 小时"}}}});

    Outcome first;
    backend.post(sedentary("坐了 50 分钟。起来晃一晃。"), first.callback());
    ASSERT_TRUE(spinUntil([&] { return first.done(); }));
    ASSERT_TRUE(*first.result);
    ASSERT_EQ(server->shown.size(), 1u);
    const auto& shown = server->shown.begin()->second;
    EXPECT_EQ(shown.summary, QStringLiteral("Lumaro"));
    EXPECT_EQ(shown.body, QStringLiteral("坐了 50 分钟。起来晃一晃。"));
    // Actions travel as a flat list of key and label pairs. The first pair is the default action
    // with an empty label, and the category's buttons follow in the order they were set.
    const QStringList actions{QStringLiteral("default"), QString(), QStringLiteral("MAC_SEDENTARY_STOOD"),
                              QStringLiteral("站起来了"), QStringLiteral("MAC_SEDENTARY_SNOOZE"),
                              QStringLiteral("暂停 1 小时")};
    EXPECT_EQ(shown.actions, actions);
    EXPECT_TRUE(shown.hints.contains(QStringLiteral("sound-name")));
    const std::uint32_t firstId = server->shown.begin()->first;

    Outcome second;
    backend.post(sedentary("坐了 52 分钟。起来晃一晃。"), second.callback());
    ASSERT_TRUE(spinUntil([&] { return second.done(); }));
    // The backend remembers the id the server gave for this identifier and passes it as the one to
    // replace.
    EXPECT_EQ(server->replacesSeen.back(), firstId);
    ASSERT_EQ(server->shown.size(), 1u) << "the same identifier replaces the one shown";
    EXPECT_EQ(server->shown.begin()->second.body, QStringLiteral("坐了 52 分钟。起来晃一晃。"));

    backend.withdraw("lumaro.mac.sedentary");
    ASSERT_TRUE(spinUntil([&] { return server->shown.empty(); }));
    EXPECT_EQ(server->closeRequests, std::vector<std::uint32_t>{firstId});
    backend.withdraw("lumaro.mac.drink");  // nothing shown there: nothing sent
    // The identifier was forgotten with the first withdrawal, so a second one must not send
    // another request.
    backend.withdraw("lumaro.mac.sedentary");
    // Gives a needless request the chance to arrive before the requests are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(server->closeRequests.size(), 1u);
}

// The desktop names the notification after the app's entry and icon; a server that cannot
// show buttons gets none, the body alone.
TEST_F(NotificationBus, NamesTheAppAndOffersButtonsOnlyToAServerThatShowsThem) {
    struct Case {
        const char* name;
        QStringList capabilities;
        bool buttons;
    };
    for (const Case& c : {Case{"actions", {QStringLiteral("actions"), QStringLiteral("body")}, true},
                          Case{"bodyOnly", {QStringLiteral("body")}, false}, Case{"nothing", {}, false}}) {
        startServer();
        // Set after each start, since stopServer() deletes the server with its settings, and
        // before the backend exists, so that it cannot read the old list.
        server->capabilities = c.capabilities;
        FreedesktopNotifications backend(address);
        backend.setCategories({{"MAC_SEDENTARY", {{"MAC_SEDENTARY_STOOD", "站起来了"}}}});
        Outcome first;
        backend.post(sedentary("坐了 50 分钟。起来晃一晃。"), first.callback());
        ASSERT_TRUE(spinUntil([&] { return first.done(); })) << c.name;
        ASSERT_TRUE(*first.result) << c.name;
        ASSERT_EQ(server->shown.size(), 1u) << c.name;
        const auto& shown = server->shown.begin()->second;
        EXPECT_EQ(shown.appName, QStringLiteral("Lumaro")) << c.name;
        EXPECT_EQ(shown.appIcon, QStringLiteral("lumaro")) << c.name;
        EXPECT_EQ(shown.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("lumaro")) << c.name;
        EXPECT_EQ(shown.body, QStringLiteral("坐了 50 分钟。起来晃一晃。")) << c.name;
        EXPECT_EQ(shown.actions.contains(QStringLiteral("MAC_SEDENTARY_STOOD")), c.buttons) << c.name;
        // Without the actions capability even the default action is left out.
        if (!c.buttons) EXPECT_TRUE(shown.actions.isEmpty()) << c.name;
        // Frees the service name, so that the next round can claim it with a new server.
        stopServer();
    }
}

TEST_F(NotificationBus, ANotificationTheServerClosedIsForgotten) {
    startServer();
    FreedesktopNotifications backend(address);
    Outcome first;
    backend.post(sedentary("一"), first.callback());
    ASSERT_TRUE(spinUntil([&] { return first.done(); }));
    const std::uint32_t id = server->shown.begin()->first;
    // The user closes the notification, so the backend learns of it only through the signal, not
    // from a request of its own.
    server->dismiss(id);
    // The close signal arrives after the server's next answer to us at the latest.
    Outcome probe;
    // Serves as a barrier: the status itself does not matter, and emplace() merely marks the
    // outcome as done.
    backend.readAuthorization([&](NotificationAuthorization) { probe.result.emplace(); });
    ASSERT_TRUE(spinUntil([&] { return probe.done(); }));
    Outcome second;
    backend.post(sedentary("二"), second.callback());
    ASSERT_TRUE(spinUntil([&] { return second.done(); }));
    // The second post asks for a new notification, because the closed id must not be replaced.
    EXPECT_EQ(server->replacesSeen.back(), 0u);
    backend.withdraw("lumaro.mac.sedentary");
    backend.withdraw("lumaro.mac.sedentary");
    ASSERT_TRUE(spinUntil([&] { return server->shown.empty(); }));
    // The one request belongs to the second notification; the repeated withdrawal added none.
    EXPECT_EQ(server->closeRequests.size(), 1u) << "the dismissed id is never closed again";
}

TEST_F(NotificationBus, ButtonPressesOfOursAreReportedOthersIgnored) {
    startServer();
    FreedesktopNotifications backend(address);
    std::vector<std::pair<std::string, std::string>> presses;
    backend.onAction = [&](std::string_view identifier, std::string_view key) {
        // Stores owning strings, because the views need not outlive the call.
        presses.emplace_back(identifier, key);
    };
    Outcome posted;
    backend.post(sedentary("坐了 50 分钟。起来晃一晃。"), posted.callback());
    ASSERT_TRUE(spinUntil([&] { return posted.done(); }));
    const std::uint32_t id = server->shown.begin()->first;

    // Another program on the bus claims a press of our notification: not the server, ignored.
    auto impostor = QDBusConnection::connectToBus(QString::fromStdString(address), QStringLiteral("impostor"));
    QDBusMessage forged = QDBusMessage::createSignal(kServerPath, kServerInterface, QStringLiteral("ActionInvoked"));
    forged << static_cast<uint>(id) << QStringLiteral("MAC_SEDENTARY_STOOD");
    impostor.send(forged);
    // Once the bus has answered the impostor, its signal has gone out ahead of the server's.
    impostor.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                 QStringLiteral("/org/freedesktop/DBus"),
                                                 QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
    // The server reports a press on an id that is not ours: ignored.
    server->press(id + 100, QStringLiteral("MAC_SEDENTARY_STOOD"));
    // The one press that counts: it comes from the server and carries the id of a notification
    // posted here. It is sent last, so a wrongly accepted signal would already stand in the list.
    server->press(id, QStringLiteral("MAC_SEDENTARY_SNOOZE"));
    ASSERT_TRUE(spinUntil([&] { return !presses.empty(); }));
    Outcome probe;
    // A further round trip after the first press lets later signals arrive, so an extra one would
    // be seen in the comparison.
    backend.readAuthorization([&](NotificationAuthorization) { probe.result.emplace(); });
    ASSERT_TRUE(spinUntil([&] { return probe.done(); }));
    QDBusConnection::disconnectFromBus(QStringLiteral("impostor"));
    const std::vector<std::pair<std::string, std::string>> expected{{"lumaro.mac.sedentary", "MAC_SEDENTARY_SNOOZE"}};
    EXPECT_EQ(presses, expected);
}

TEST_F(NotificationBus, WithdrawnOrReplacedBeforeTheServerAnswered) {
    startServer();
    server->holdReplies = true;
    FreedesktopNotifications backend(address);
    Outcome a, b, c;
    // The first post goes to the server and waits for its answer, and the other two queue up
    // behind it under the same identifier. The third takes the second's place, whose callback runs
    // although the server never showed it.
    backend.post(sedentary("一"), a.callback());
    backend.post(sedentary("二"), b.callback());
    backend.post(sedentary("三"), c.callback());
    // The server has shown the first one but not answered, so the backend has no id to replace
    // yet.
    ASSERT_TRUE(spinUntil([&] { return server->shown.size() == 1; }));
    EXPECT_TRUE(b.done()) << "a newer reminder of the kind supersedes one still waiting";
    server->releaseReplies();
    ASSERT_TRUE(spinUntil([&] { return a.done() && c.done(); }));
    // The third post could only go out once the first one's id was known. Sent without it, there
    // would be two notifications here.
    EXPECT_EQ(server->shown.size(), 1u);
    EXPECT_EQ(server->shown.begin()->second.body, QStringLiteral("三"));

    // Needed again, because releasing the replies switched the holding off.
    server->holdReplies = true;
    Outcome d;
    backend.post(sedentary("四"), d.callback());
    ASSERT_TRUE(spinUntil([&] { return server->shown.begin()->second.body == QStringLiteral("四"); }));
    // Withdrawn while the answer to this post is outstanding. The request to close must still take
    // effect, so the test waits for both the callback and the empty screen.
    backend.withdraw("lumaro.mac.sedentary");
    server->releaseReplies();
    ASSERT_TRUE(spinUntil([&] { return d.done() && server->shown.empty(); }));
}

TEST_F(NotificationBus, NoServerIsDeniedAndUnavailableUntilOneAppears) {
    FreedesktopNotifications backend(address);
    std::optional<NotificationAuthorization> status;
    backend.readAuthorization([&](NotificationAuthorization s) { status = s; });
    ASSERT_TRUE(spinUntil([&] { return status.has_value(); }));
    // With nobody owning the service name the status is denied, and a post fails as unavailable
    // instead of waiting for a server.
    EXPECT_EQ(*status, NotificationAuthorization::denied);
    Outcome failed;
    backend.post(sedentary("一"), failed.callback());
    ASSERT_TRUE(spinUntil([&] { return failed.done(); }));
    ASSERT_FALSE(*failed.result);
    EXPECT_EQ(failed.result->error(), NotificationError::unavailable);

    startServer();
    // Cleared so that the wait below sees the new answer and not the old one. The same backend
    // finds the server that has just appeared; it need not be created again.
    status.reset();
    backend.readAuthorization([&](NotificationAuthorization s) { status = s; });
    ASSERT_TRUE(spinUntil([&] { return status.has_value(); }));
    EXPECT_EQ(*status, NotificationAuthorization::authorized);
    Outcome shown;
    backend.post(sedentary("二"), shown.callback());
    ASSERT_TRUE(spinUntil([&] { return shown.done(); }));
    EXPECT_TRUE(*shown.result);

    server->rejectNotify = true;
    Outcome refused;
    backend.post(sedentary("三"), refused.callback());
    ASSERT_TRUE(spinUntil([&] { return refused.done(); }));
    ASSERT_FALSE(*refused.result);
    // An error reply from a running server is reported apart from a missing server.
    EXPECT_EQ(refused.result->error(), NotificationError::rejected);
}

TEST(NotificationNoBus, AnUnreachableBusIsDenied) {
    notifyApp();
    FreedesktopNotifications backend("unix:path=/nonexistent/lumaro-no-bus");
    std::optional<NotificationAuthorization> status;
    backend.readAuthorization([&](NotificationAuthorization s) { status = s; });
    // Checked without running the event loop: when there is no bus connection, both callbacks run
    // before their calls return.
    EXPECT_EQ(status, NotificationAuthorization::denied);
    Outcome failed;
    backend.post({"lumaro.mac.drink", "MAC_DRINK", "Lumaro", "x", true}, failed.callback());
    ASSERT_TRUE(failed.done());
    EXPECT_FALSE(*failed.result);
    // Withdrawing without a bus has no result to check; the call just has to return.
    backend.withdraw("lumaro.mac.drink");
}

// The reminders end to end over the real bus.
struct RecordingActions final : MacNotificationManager::Actions {
    // One line per call in the order made, so a test can check the sequence as well as the calls
    // themselves.
    std::vector<std::string> calls;
    void resetSedentaryStreak() override { calls.emplace_back("resetStreak"); }
    void recordStand(std::int64_t) override { calls.emplace_back("stand"); }
    void pauseRemindersForOneHour() override { calls.emplace_back("pause"); }
    void snoozeDrinkReminders(double) override { calls.emplace_back("drinkSnooze"); }
    void drinkLogged(DrinkSource source, std::int64_t amountML) override {
        // Source and amount are joined into one text, for example "water 250".
        calls.push_back(std::string(rawValue(source)) + " " + std::to_string(amountML));
    }
    void showToday() override { calls.emplace_back("today"); }
};

// Puts the notification manager on top of the real backend and the private bus. As in the base
// fixture, the server is started by the test itself.
class Reminders : public NotificationBus {
protected:
    void SetUp() override {
        // Must come first, as it starts the daemon whose address the backend needs.
        NotificationBus::SetUp();
        loop = std::make_unique<QtRunLoop>();
        backend = std::make_unique<FreedesktopNotifications>(address);
        manager = std::make_unique<MacNotificationManager>(*loop, *backend, &standard, nullptr, "");
        // Hands out a fixture member, so the recorded calls can be read by the test afterwards.
        manager->actionsProvider = [this] { return &actions; };
        world.playgroundHidden = true;
    }
    void TearDown() override {
        // The manager refers to the loop and the backend and therefore goes first; the bus they
        // use is stopped last.
        manager.reset();
        backend.reset();
        loop.reset();
        NotificationBus::TearDown();
    }

    // Counts the reminders that were not shown.
    MacNotificationManager::Completion count() {
        // Adds one to shown on success and to failures on an error. The callback refers to the
        // fixture, so it must not run after the test has ended.
        return [this](std::expected<void, MacNotificationManager::DeliveryError> r) { (r ? shown : failures)++; };
    }

    MemoryDefaults standard;
    MacNotificationManager::WorldState world;
    RecordingActions actions;
    int shown = 0;
    int failures = 0;
    std::unique_ptr<QtRunLoop> loop;
    std::unique_ptr<FreedesktopNotifications> backend;
    std::unique_ptr<MacNotificationManager> manager;
};

TEST_F(Reminders, ButtonsOfBothRemindersRunTheirHandlers) {
    startServer();
    // Set before the reminder is posted, so its text and button use ounces: 600 of 2000 ml reads
    // 20 / 68 oz.
    standard.setBool("me.unitOz", true);
    manager->start();
    manager->postSedentaryReminder(50, world, count());
    manager->postDrinkReminder(600, 2000, world, count());
    // Both stay on screen side by side, so the two kinds must be posted under different
    // identifiers.
    ASSERT_TRUE(spinUntil([&] { return server->shown.size() == 2; }));
    const auto sedentaryId = server->idShowing(QStringLiteral("坐了 50 分钟"));
    const auto drinkId = server->idShowing(QStringLiteral("今天已喝 20 / 68 oz"));
    // Both ids are needed below, where an empty optional must not be dereferenced.
    ASSERT_TRUE(sedentaryId && drinkId);
    // Skips the key and label of the default action and compares the buttons alone.
    EXPECT_EQ(server->shown[*sedentaryId].actions.mid(2),
              (QStringList{QStringLiteral("MAC_SEDENTARY_STOOD"), QStringLiteral("站起来了"),
                           QStringLiteral("MAC_SEDENTARY_SNOOZE"), QStringLiteral("暂停 1 小时")}));
    EXPECT_EQ(server->shown[*drinkId].actions.mid(2),
              (QStringList{QStringLiteral("MAC_DRINK_LOG_250"), QStringLiteral("记入 8 oz"),
                           QStringLiteral("MAC_DRINK_SNOOZE"), QStringLiteral("1 小时后再喊")}));
    EXPECT_EQ(server->shown[*drinkId].summary, QStringLiteral("Lumaro"));

    server->press(*sedentaryId, QStringLiteral("MAC_SEDENTARY_STOOD"));
    ASSERT_TRUE(spinUntil([&] { return actions.calls.size() == 2; }));
    // One press on this button makes two calls, and the streak is reset before the stand is
    // recorded.
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"resetStreak", "stand"}));
    server->press(*drinkId, QStringLiteral("MAC_DRINK_LOG_250"));
    ASSERT_TRUE(spinUntil([&] { return actions.calls.size() == 3; }));
    // The button reads 8 oz, but the amount logged is the exact 250 ml, not 8 oz converted back to
    // 237.
    EXPECT_EQ(actions.calls.back(), "water 250");
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(failures, 0);
}

TEST_F(Reminders, WithNoServerNothingCountsAndALaterReminderArrives) {
    manager->start();
    manager->postSedentaryReminder(50, world, count());
    ASSERT_TRUE(spinUntil([&] { return failures == 1; }));
    // The status is taken from the failed attempt; the test never asked for it separately.
    EXPECT_EQ(manager->authorizationStatus().value(), NotificationAuthorization::denied);

    startServer();
    // The manager is not restarted: the next reminder finds the new server by itself.
    manager->postSedentaryReminder(52, world, count());
    ASSERT_TRUE(spinUntil([&] { return shown == 1; }));
    ASSERT_EQ(server->shown.size(), 1u);
    // Only the new text is on screen, so the reminder that failed was dropped and not delivered
    // late.
    EXPECT_EQ(server->shown.begin()->second.body, QStringLiteral("坐了 52 分钟。起来晃一晃。"));
    EXPECT_EQ(manager->authorizationStatus().value(), NotificationAuthorization::authorized);
    EXPECT_EQ(failures, 1);
    // Returns false even with a server present and notifications authorized.
    EXPECT_FALSE(manager->openSystemSettings());
}

}  // namespace
}  // namespace nappaw
