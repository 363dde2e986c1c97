/*
 * Sends notifications to the desktop's server with asynchronous D-Bus calls and keeps one slot of
 * state per identifier. A post goes through send, which may first ask whether the server shows
 * buttons, then notify, then answered, which stores the server's id and starts whatever was queued
 * meanwhile. The slot lets one post per identifier run at a time, because the id needed to replace
 * or close a notification is known only from the answer. Signals from the server are matched back
 * to identifiers through that id, and a change of server clears all ids and the cached button
 * support.
 */
#include "linux/FreedesktopNotifications.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

namespace nappaw {

namespace {
constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// A wedged server must not hold a reminder forever; it then counts as not answering.
constexpr int kCallTimeoutMs = 5000;
// Let the server pick how long a notification stays.
constexpr int kServerDefaultTimeout = -1;
// The sound-naming name of the desktop's usual message sound.
constexpr const char* kMessageSound = "message-new-instant";
// The app's icon (icon theme name) and desktop entry (lumaro.desktop), so the desktop shows
// whose notification it is.
constexpr const char* kAppIcon = "lumaro";
constexpr const char* kDesktopEntry = "lumaro";

QDBusConnection connectionFor(const std::string& address) {
    if (address.empty()) return QDBusConnection::sessionBus();
    // connectToBus hands back the existing connection when a name is already taken, so each
    // private connection needs a name of its own.
    static std::atomic<int> serial{0};
    return QDBusConnection::connectToBus(QString::fromStdString(address),
                                         QStringLiteral("lumaro-notifications-%1").arg(serial.fetch_add(1)));
}

// A string_view need not end in a null byte, so the length is passed along.
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
}  // namespace

// Holds the D-Bus side of the service. It is a QObject because the string-based SLOT connections
// look its slots up by name, and because it is the parent of the pending-call watchers and the
// context of their callbacks.
class FreedesktopNotifications::Client : public QObject {
    Q_OBJECT

public:
    Client(FreedesktopNotifications& owner, const std::string& address)
        : owner_(owner), connection_(connectionFor(address)), ownsConnection_(!address.empty()) {
        // Without a bus nothing is subscribed; post and readAuthorization check the connection
        // themselves and answer before they return.
        if (!connection_.isConnected()) return;
        // Only the current owner of the server's name is listened to, and only about ids we hold.
        connection_.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                            QStringLiteral("ActionInvoked"), this, SLOT(actionInvoked(uint, QString)));
        connection_.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                            QStringLiteral("NotificationClosed"), this, SLOT(notificationClosed(uint, uint)));
        auto* watcher = new QDBusServiceWatcher(QString::fromLatin1(kService), connection_,
                                                QDBusServiceWatcher::WatchForOwnerChange, this);
        // Fires when the name gains, loses or changes its owner, so a server that stops and one
        // that starts later both lead here.
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] {
            // Another server knows none of the previous one's ids, and may show other things.
            for (auto& [identifier, slot] : slots_) slot.serverId = 0;
            // Unset rather than false, so the next notification with buttons asks the new server.
            showsActions_.reset();
            // Marks capability answers still on their way as belonging to the previous server;
            // send compares the number before it caches one.
            ++serverGeneration_;
        });
    }

    ~Client() override {
        if (ownsConnection_) QDBusConnection::disconnectFromBus(connection_.name());
    }

    void readAuthorization(AuthorizationDone done) {
        if (!connection_.isConnected()) {
            done(NotificationAuthorization::denied);
            return;
        }
        // The contents of the answer are not read; that one arrives is what counts. An error, a
        // timeout included, is reported as denied.
        const QDBusMessage call = QDBusMessage::createMethodCall(
            QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
            QStringLiteral("GetServerInformation"));
        auto* pending = new QDBusPendingCallWatcher(connection_.asyncCall(call, kCallTimeoutMs), this);
        connect(pending, &QDBusPendingCallWatcher::finished, this,
                [done = std::move(done)](QDBusPendingCallWatcher* w) {
                    // Deleted later, not now, because the watcher is still emitting the signal
                    // being handled.
                    w->deleteLater();
                    done(w->isError() ? NotificationAuthorization::denied : NotificationAuthorization::authorized);
                });
    }

    // Replaces the whole list. Categories are looked up when a notification is sent, so one still
    // waiting gets the buttons of the list in force at that time.
    void setCategories(std::vector<NotificationCategory> categories) { categories_ = std::move(categories); }

    void post(const DesktopNotification& notification, PostDone done) {
        if (!connection_.isConnected()) {
            done(std::unexpected(NotificationError::unavailable));
            return;
        }
        // Creates the slot on first use. Slots are not erased and std::map keeps its elements in
        // place, so a reference stays valid when callbacks add other identifiers.
        Slot& slot = slots_[notification.identifier];
        if (slot.inFlight) {
            // One call per identifier at a time, so the next one can replace what this one
            // shows. A newer reminder of the kind supersedes one still waiting.
            if (slot.waiting) slot.waiting->second({});
            // Example: A is in flight and B waits when C arrives. B's completion reports success
            // though B is not shown, C takes its place, and once A is answered C is sent with A's
            // id and replaces it.
            slot.waiting.emplace(notification, std::move(done));
            return;
        }
        send(notification, std::move(done));
    }

    void withdraw(std::string_view identifier) {
        const auto it = slots_.find(identifier);
        if (it == slots_.end()) return;
        Slot& slot = it->second;
        if (slot.waiting) {
            // Withdrawn before it was shown: nothing is left to deliver.
            auto waiting = std::move(*slot.waiting);
            // Moving out of an optional leaves it engaged, so it is reset explicitly, and before
            // the completion runs, which may post under this identifier again.
            slot.waiting.reset();
            waiting.second({});
        }
        if (slot.inFlight) {
            // The id to close comes only with the answer to the running call, so answered does the
            // closing.
            slot.closeWhenAnswered = true;
            return;
        }
        close(slot);
    }

private slots:
    // A click on the notification itself arrives here too, with the default action's key. Ids that
    // match no slot belong to other programs' notifications and are ignored.
    void actionInvoked(uint id, const QString& key) {
        // Zero marks slots that show nothing, so an id of 0 would match one of those.
        if (id == 0) return;
        for (const auto& [identifier, slot] : slots_) {
            if (slot.serverId == id) {
                if (owner_.onAction) owner_.onAction(identifier, key.toStdString());
                // Returning at once matters: the callback may post and so add to the map being
                // walked.
                return;
            }
        }
    }

    // The reason for closing is ignored. The slot stays and only its id is cleared, so the next
    // post under the identifier shows a new notification instead of replacing one.
    void notificationClosed(uint id, uint) {
        if (id == 0) return;
        for (auto& [identifier, slot] : slots_) {
            if (slot.serverId == id) slot.serverId = 0;
        }
    }

private:
    // State of one identifier: what the server shows, whether a post is being sent, and the newest
    // post held back until that one is answered.
    struct Slot {
        std::uint32_t serverId = 0;  // 0: nothing of ours shown under this identifier
        bool inFlight = false;
        bool closeWhenAnswered = false;
        std::optional<std::pair<DesktopNotification, PostDone>> waiting;
    };

    // For a category with one button, key "later" and label "Later", the list is the default key,
    // an empty label, "later", "Later". An unknown category yields just the first pair.
    QStringList actionsOf(const std::string& category) const {
        // The click on the notification itself first, then the category's buttons as key/label pairs.
        QStringList actions{QString::fromUtf8(kNotificationDefaultAction.data(),
                                              static_cast<qsizetype>(kNotificationDefaultAction.size())),
                            QString()};
        const auto it = std::ranges::find(categories_, category, &NotificationCategory::identifier);
        if (it == categories_.end()) return actions;
        for (const auto& action : it->actions) actions << qs(action.key) << qs(action.label);
        return actions;
    }

    // Starts a post whose slot is free, either straight through notify or after a GetCapabilities
    // round trip.
    void send(const DesktopNotification& notification, PostDone done) {
        Slot& slot = slots_[notification.identifier];
        // Set before the capability query, not just before Notify, so posts and withdrawals
        // arriving during either call are held back.
        slot.inFlight = true;
        // Buttons only for a server that shows them; one that cannot says so in its
        // capabilities, and gets the body alone. A notification without buttons goes at once.
        if (showsActions_ || !hasButtons(notification.category)) {
            // If support is still unknown, the category has no buttons here, and true lets the
            // click on the notification itself be sent. If the server is known not to support
            // actions, the value is false and the list goes out empty.
            return notify(notification, std::move(done), showsActions_.value_or(true));
        }
        const QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService),
                                                                 QString::fromLatin1(kPath),
                                                                 QString::fromLatin1(kInterface),
                                                                 QStringLiteral("GetCapabilities"));
        auto* pending = new QDBusPendingCallWatcher(connection_.asyncCall(call, kCallTimeoutMs), this);
        // Example: asked at generation 3, answered after a change of server made it 4. The answer
        // still decides this one notification but is not cached.
        const std::uint64_t generation = serverGeneration_;
        connect(pending, &QDBusPendingCallWatcher::finished, this,
                [this, notification, generation, done = std::move(done)](QDBusPendingCallWatcher* w) mutable {
                    w->deleteLater();
                    const QDBusPendingReply<QStringList> reply = *w;
                    // A failed query counts as no buttons for this notification only; the cache
                    // stays unset, so the next one with buttons asks again.
                    const bool actions = !reply.isError() && reply.value().contains(QStringLiteral("actions"));
                    if (!reply.isError() && generation == serverGeneration_) showsActions_ = actions;
                    notify(notification, std::move(done), actions);
                });
    }

    bool hasButtons(const std::string& category) const {
        const auto it = std::ranges::find(categories_, category, &NotificationCategory::identifier);
        return it != categories_.end() && !it->actions.empty();
    }

    // Makes the Notify call itself; the slot must already be marked in flight.
    void notify(const DesktopNotification& notification, PostDone done, bool withActions) {
        Slot& slot = slots_[notification.identifier];
        QVariantMap hints;
        hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(kDesktopEntry));
        if (notification.playsSound) hints.insert(QStringLiteral("sound-name"), QString::fromLatin1(kMessageSound));
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                           QString::fromLatin1(kInterface), QStringLiteral("Notify"));
        // The order and types are fixed by the Notify method: application name, id to replace,
        // icon, summary, body, actions, hints, timeout. The title fills both the name and the
        // summary. An id of 0 asks for a new notification, while 7 replaces the one shown as 7.
        call << qs(notification.title) << static_cast<uint>(slot.serverId) << QString::fromLatin1(kAppIcon)
             << qs(notification.title) << qs(notification.body)
             << (withActions ? actionsOf(notification.category) : QStringList()) << hints << kServerDefaultTimeout;
        auto* pending = new QDBusPendingCallWatcher(connection_.asyncCall(call, kCallTimeoutMs), this);
        // The identifier is copied because the caller's notification may be gone when the answer
        // comes; the slot is looked up again by it.
        connect(pending, &QDBusPendingCallWatcher::finished, this,
                [this, identifier = notification.identifier, done = std::move(done)](QDBusPendingCallWatcher* w) {
                    w->deleteLater();
                    const QDBusPendingReply<uint> reply = *w;
                    answered(identifier, reply, done);
                });
    }

    // Ends a post: records the id or maps the error, calls the completion, then carries out a
    // withdrawal and a post that came in meanwhile.
    void answered(const std::string& identifier, const QDBusPendingReply<uint>& reply, const PostDone& done) {
        Slot& slot = slots_[identifier];
        // Cleared before the completion is called, so that a post made from inside it is sent
        // rather than queued.
        slot.inFlight = false;
        if (reply.isError()) {
            const auto type = reply.error().type();
            // Errors meaning that nobody answered become unavailable; any other error came back
            // for the call itself and becomes rejected. On either, serverId keeps its value, so a
            // notification shown earlier can still be replaced or closed.
            const bool noServer = type == QDBusError::ServiceUnknown || type == QDBusError::NoReply ||
                                  type == QDBusError::Timeout || type == QDBusError::TimedOut ||
                                  type == QDBusError::Disconnected || type == QDBusError::NoServer;
            done(std::unexpected(noServer ? NotificationError::unavailable : NotificationError::rejected));
        } else {
            slot.serverId = reply.value();
            done({});
        }
        // done may have posted or withdrawn again under this identifier: read the slot anew.
        Slot& now = slots_[identifier];
        if (now.inFlight) return;
        // Closing comes before the waiting post. After a withdrawal and a new post during one
        // call, the answered notification is closed, its id drops to 0, and the new one is shown
        // separately instead of replacing it.
        if (now.closeWhenAnswered) {
            now.closeWhenAnswered = false;
            close(now);
        }
        if (now.waiting) {
            auto waiting = std::move(*now.waiting);
            now.waiting.reset();
            send(waiting.first, std::move(waiting.second));
        }
    }

    // Does nothing when no notification is shown, so callers need not check first.
    void close(Slot& slot) {
        if (slot.serverId == 0) return;
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                           QString::fromLatin1(kInterface),
                                                           QStringLiteral("CloseNotification"));
        call << static_cast<uint>(slot.serverId);
        // Forgotten now, not when the server confirms, so a post made right after does not try to
        // replace a closing notification and the later closed signal matches no slot.
        slot.serverId = 0;
        // Nothing to do with the answer: a notification the user closed already is just as gone.
        auto* pending = new QDBusPendingCallWatcher(connection_.asyncCall(call, kCallTimeoutMs), this);
        // Without this the finished watcher would stay allocated until the client is destroyed.
        connect(pending, &QDBusPendingCallWatcher::finished, pending, &QObject::deleteLater);
    }

    // The owner holds this client in a unique_ptr, so the reference outlives it.
    FreedesktopNotifications& owner_;
    QDBusConnection connection_;
    // True only for a connection opened for a given address; the shared session connection must
    // stay open for its other users.
    bool ownsConnection_;
    std::vector<NotificationCategory> categories_;
    // std::less<> lets withdraw look up a string_view without building a string.
    std::map<std::string, Slot, std::less<>> slots_;
    // Whether the server shows buttons, once it said so; asked again of a new server.
    std::optional<bool> showsActions_;
    std::uint64_t serverGeneration_ = 0;
};

FreedesktopNotifications::FreedesktopNotifications(const std::string& busAddress)
    : client_(std::make_unique<Client>(*this, busAddress)) {}

// Defined here, where Client is a complete type, as unique_ptr needs to delete it.
FreedesktopNotifications::~FreedesktopNotifications() = default;

void FreedesktopNotifications::readAuthorization(AuthorizationDone done) { client_->readAuthorization(std::move(done)); }

void FreedesktopNotifications::requestAuthorization(AuthorizationDone done) {
    // No desktop here asks the user; a server that answers shows what it is given.
    client_->readAuthorization(std::move(done));
}

void FreedesktopNotifications::setCategories(std::vector<NotificationCategory> categories) {
    client_->setCategories(std::move(categories));
}

void FreedesktopNotifications::post(const DesktopNotification& notification, PostDone done) {
    client_->post(notification, std::move(done));
}

void FreedesktopNotifications::withdraw(std::string_view identifier) { client_->withdraw(identifier); }

}  // namespace nappaw

#include "FreedesktopNotifications.moc"
