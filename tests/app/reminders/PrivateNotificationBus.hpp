#pragma once
// A private session bus (a dbus-daemon that starts no services) and a notification server
// the test registers on it when it wants one. The bus is driven by the Qt event loop.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/PrivateSessionBus.hpp"

namespace nappaw::test {

inline QCoreApplication& busTestApp() {
    static int argc = 1;
    static char name[] = "app_reminders_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

inline const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");
inline const QString kNotificationsInterface = QStringLiteral("org.freedesktop.Notifications");

// Numbered notifications with replaces_id, CloseNotification and the two signals. A pressed
// button is reported and the notification stays until the client closes it (as servers do
// with resident notifications), so the client's own close shows in closeRequests.
class TestNotificationServer : public QDBusVirtualObject {
public:
    struct Shown {
        QString summary;
        QString body;
        QStringList actions;  // key, label, key, label, ...
    };

    explicit TestNotificationServer(QDBusConnection connection) : connection_(std::move(connection)) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != kNotificationsInterface) return false;
        const QString member = message.member();
        const auto args = message.arguments();
        if (member == QLatin1String("GetServerInformation")) {
            connection.send(message.createReply(
                {QStringLiteral("test"), QStringLiteral("lumaro"), QStringLiteral("1"), QStringLiteral("1.2")}));
            return true;
        }
        if (member == QLatin1String("GetCapabilities")) {
            connection.send(message.createReply(QStringList{QStringLiteral("actions"), QStringLiteral("body")}));
            return true;
        }
        if (member == QLatin1String("Notify") && args.size() == 8) {
            std::uint32_t id = args[1].toUInt();
            if (id == 0 || !shown.contains(id)) id = nextId_++;
            shown[id] = Shown{args[3].toString(), args[4].toString(), args[5].toStringList()};
            ++notifyCount;
            connection.send(message.createReply(QVariant::fromValue(static_cast<uint>(id))));
            return true;
        }
        if (member == QLatin1String("CloseNotification") && args.size() == 1) {
            const uint id = args[0].toUInt();
            closeRequests.push_back(id);
            connection.send(message.createReply());
            if (shown.erase(id) > 0) emitClosed(id, 3);
            return true;
        }
        return false;
    }

    // The user presses a button of notification id.
    void press(std::uint32_t id, const QString& key) {
        QDBusMessage signal =
            QDBusMessage::createSignal(kNotificationsPath, kNotificationsInterface, QStringLiteral("ActionInvoked"));
        signal << static_cast<uint>(id) << key;
        connection_.send(signal);
    }

    // The id of the notification showing a button with this key, if any.
    std::optional<std::uint32_t> idWithAction(const QString& key) const {
        for (const auto& [id, s] : shown) {
            for (qsizetype i = 0; i + 1 < s.actions.size(); i += 2)
                if (s.actions[i] == key) return id;
        }
        return std::nullopt;
    }
    // The label of the button with this key on notification id; null when none.
    QString actionLabel(std::uint32_t id, const QString& key) const {
        const auto it = shown.find(id);
        if (it == shown.end()) return {};
        const QStringList& a = it->second.actions;
        for (qsizetype i = 0; i + 1 < a.size(); i += 2)
            if (a[i] == key) return a[i + 1];
        return {};
    }

    std::map<std::uint32_t, Shown> shown;
    std::vector<std::uint32_t> closeRequests;
    int notifyCount = 0;

private:
    void emitClosed(std::uint32_t id, std::uint32_t reason) {
        QDBusMessage signal = QDBusMessage::createSignal(kNotificationsPath, kNotificationsInterface,
                                                         QStringLiteral("NotificationClosed"));
        signal << static_cast<uint>(id) << static_cast<uint>(reason);
        connection_.send(signal);
    }

    QDBusConnection connection_;
    std::uint32_t nextId_ = 1;
};

class PrivateNotificationBus {
public:
    // Starts the daemon; empty address() when it could not be started.
    PrivateNotificationBus() = default;
    ~PrivateNotificationBus() { stopServer(); }
    PrivateNotificationBus(const PrivateNotificationBus&) = delete;
    PrivateNotificationBus& operator=(const PrivateNotificationBus&) = delete;

    const std::string& address() const { return bus_.address(); }

    // Registers a notification server under the well-known name; false when the bus refused.
    bool startServer() {
        serverBus_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            QString::fromStdString(address()), QStringLiteral("app-reminders-notification-server")));
        if (!serverBus_->isConnected()) return false;
        server_ = std::make_unique<TestNotificationServer>(*serverBus_);
        return serverBus_->registerVirtualObject(kNotificationsPath, server_.get()) &&
               serverBus_->registerService(kNotificationsInterface);
    }
    void stopServer() {
        if (!serverBus_) return;
        serverBus_->unregisterObject(kNotificationsPath);
        QDBusConnection::disconnectFromBus(serverBus_->name());
        serverBus_.reset();
        server_.reset();
    }
    // Null while no server is registered.
    TestNotificationServer* server() const { return server_.get(); }

private:
    QCoreApplication& app_ = busTestApp();  // before the bus's daemon starts
    PrivateSessionBus bus_;
    std::unique_ptr<QDBusConnection> serverBus_;
    std::unique_ptr<TestNotificationServer> server_;
};

}  // namespace nappaw::test
