/*
 * Turns D-Bus signals and property reads from the screen locker and logind into one published
 * State. The Watcher keeps a working copy that its slots and reply handlers change, and publish()
 * hands the whole copy on. Each service is subscribed to first and read second; a change of its
 * bus owner resets its fields and starts the reads over. Calls are asynchronous, and each reply
 * handler compares a captured generation number with the current one to drop answers asked of an
 * earlier owner. The sleep lock is closed by a queued call after a sleep announcement is
 * published, and asked for again on waking.
 */
#include "linux/LinuxSessionWatch.hpp"

#include <unistd.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>

namespace nappaw {

namespace {
constexpr const char* kScreenSaverService = "org.freedesktop.ScreenSaver";
constexpr const char* kScreenSaverPath = "/org/freedesktop/ScreenSaver";
constexpr const char* kScreenSaverInterface = "org.freedesktop.ScreenSaver";
constexpr const char* kLogindService = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kManagerInterface = "org.freedesktop.login1.Manager";
constexpr const char* kSessionInterface = "org.freedesktop.login1.Session";
constexpr const char* kSessionPathPrefix = "/org/freedesktop/login1/session/";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
constexpr int kCallTimeoutMs = 2000;  // a wedged service must not hold a reading forever
// What logind shows of the delay lock that lets the sleep be handed on before the machine
// sleeps.
constexpr const char* kSleepLockWho = "Lumaro";
constexpr const char* kSleepLockWhy = "休眠前记下提醒的计时";

// For ASCII names only; kSleepLockWhy is UTF-8 and has to go through fromUtf8.
QString latin(const char* text) { return QString::fromLatin1(text); }

QDBusConnection connectionFor(const std::string& address, bool system) {
    if (address.empty()) return system ? QDBusConnection::systemBus() : QDBusConnection::sessionBus();
    // connectToBus returns the existing connection when a name is reused, so the counter gives
    // each private one its own name: lumaro-session-watch-0, then lumaro-session-watch-1.
    static std::atomic<int> serial{0};
    return QDBusConnection::connectToBus(QString::fromStdString(address),
                                         QStringLiteral("lumaro-session-watch-%1").arg(serial.fetch_add(1)));
}

// A boolean out of a reply or a property map; nullopt for anything else.
std::optional<bool> boolean(const QVariant& value) {
    // Properties.Get wraps its value in a variant while GetActive answers with a plain bool, so
    // wrappers are peeled off by recursion before the type test.
    if (value.typeId() == qMetaTypeId<QDBusVariant>()) return boolean(value.value<QDBusVariant>().variant());
    // toBool() would also convert numbers and strings; a uint 1 is refused here instead of reading
    // as true.
    if (value.typeId() != QMetaType::Bool) return std::nullopt;
    return value.toBool();
}
}  // namespace

class LinuxSessionWatch::Watcher : public QObject {
    Q_OBJECT

public:
    // An explicit address means a private connection, which this object must close itself; the
    // shared session and system buses stay open for other users in the process. A bus that can't
    // be reached leaves its fields of the State at their defaults.
    Watcher(Published<State>& out, const Buses& buses)
        : out_(out),
          session_(connectionFor(buses.session, false)),
          system_(connectionFor(buses.system, true)),
          ownsSession_(!buses.session.empty()),
          ownsSystem_(!buses.system.empty()) {
        if (session_.isConnected()) watchScreenSaver();
        if (system_.isConnected()) watchLogind();
    }

    ~Watcher() override {
        if (ownsSession_) QDBusConnection::disconnectFromBus(session_.name());
        if (ownsSystem_) QDBusConnection::disconnectFromBus(system_.name());
    }

    QString sessionPath() const { return sessionPath_; }

private slots:
    void screenSaverActiveChanged(bool active) {
        state_.screenSaverActive = active;
        publish();
    }
    void prepareForSleep(bool starting) {
        state_.preparingForSleep = starting;
        publish();
        // The machine sleeps once the lock goes: after what the publish posted has run. Awake
        // again, a new lock, queued behind that release.
        if (starting) {
            // Assigning an empty descriptor drops the held copy, and the lock closes with its last
            // copy. With this as the context object, the queued call is discarded if the Watcher
            // is destroyed first.
            QMetaObject::invokeMethod(this, [this] { sleepLock_ = QDBusUnixFileDescriptor(); }, Qt::QueuedConnection);
        } else {
            QMetaObject::invokeMethod(this, [this] { takeSleepLock(); }, Qt::QueuedConnection);
        }
    }
    // The latest of Lock, Unlock and LockedHint holds: a locker that the user dismissed
    // clears its hint without any Unlock signal.
    void sessionLock() {
        state_.sessionLocked = true;
        publish();
    }
    void sessionUnlock() {
        state_.sessionLocked = false;
        publish();
    }
    void sessionPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated) {
        // PropertiesChanged is sent for whichever interface of the object changed; the names below
        // have their meaning only under the session interface.
        if (interface != latin(kSessionInterface)) return;
        applySessionProperties(changed);
        // Invalidated properties are listed by name without their values, so the current values
        // have to be fetched.
        if (invalidated.contains(QStringLiteral("Active")) || invalidated.contains(QStringLiteral("LockedHint"))) {
            readSessionProperties();
        }
    }

private:
    // --- The screen locker on the session bus ---
    void watchScreenSaver() {
        // Any object path: lockers announce on /org/freedesktop/ScreenSaver and some also on
        // /ScreenSaver; the service name keeps the signal to the name's current owner.
        session_.connect(latin(kScreenSaverService), QString(), latin(kScreenSaverInterface),
                         QStringLiteral("ActiveChanged"), this, SLOT(screenSaverActiveChanged(bool)));
        auto* watcher = new QDBusServiceWatcher(latin(kScreenSaverService), session_,
                                                QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString&, const QString&, const QString& newOwner) {
                    // A GetActive still pending was asked of the former owner: it captured, say,
                    // 0, finds 1 when it is answered and is dropped, rather than undoing the reset
                    // below.
                    ++screenSaverGeneration_;
                    state_.screenSaverActive = false;
                    publish();
                    // An empty newOwner means the name has left the bus; there is nobody to ask,
                    // and the reset state stands.
                    if (!newOwner.isEmpty()) readScreenSaver();
                });
        // Read only after subscribing, so a change between the two steps still arrives as a
        // signal.
        readScreenSaver();
    }

    void readScreenSaver() {
        QDBusMessage call = QDBusMessage::createMethodCall(latin(kScreenSaverService), latin(kScreenSaverPath),
                                                           latin(kScreenSaverInterface), QStringLiteral("GetActive"));
        const std::uint64_t generation = screenSaverGeneration_;
        whenAnswered(session_, call, [this, generation](const QDBusMessage& reply) {
            if (generation != screenSaverGeneration_ || reply.arguments().size() != 1) return;
            if (const auto active = boolean(reply.arguments().front())) {
                state_.screenSaverActive = *active;
                publish();
            }
        });
    }

    // --- logind on the system bus ---
    void watchLogind() {
        system_.connect(latin(kLogindService), latin(kLogindPath), latin(kManagerInterface),
                        QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
        auto* watcher = new QDBusServiceWatcher(latin(kLogindService), system_,
                                                QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString&, const QString&, const QString& newOwner) {
                    ++logindGeneration_;
                    // The lock belonged to the former logind. The flag must be cleared here too:
                    // handlers of an Inhibit still pending return at their generation check
                    // without touching it, and a flag left set would keep takeSleepLock() from
                    // asking the new logind.
                    sleepLock_ = QDBusUnixFileDescriptor();
                    sleepLockAsked_ = false;
                    forgetSession();
                    // If logind left in mid-sleep, its PrepareForSleep(false) will not come, so
                    // the field is cleared here.
                    state_.preparingForSleep = false;
                    state_.sessionLocked = false;
                    state_.sessionInactive = false;
                    publish();
                    if (!newOwner.isEmpty()) readLogind();
                });
        readLogind();
    }

    // A delay lock: logind waits (up to its InhibitDelayMaxSec) before sleeping until the lock
    // is closed, so PrepareForSleep(true) is handed on while the machine is still awake.
    void takeSleepLock() {
        // At most one lock is held or requested at a time, so a second call before the first is
        // answered does nothing.
        if (sleepLock_.isValid() || sleepLockAsked_) return;
        sleepLockAsked_ = true;
        QDBusMessage call = QDBusMessage::createMethodCall(latin(kLogindService), latin(kLogindPath),
                                                           latin(kManagerInterface), QStringLiteral("Inhibit"));
        // Inhibit takes what, who, why and mode in this order. The mode "delay" postpones the
        // sleep, whereas "block" would prevent it.
        call << QStringLiteral("sleep") << QString::fromUtf8(kSleepLockWho) << QString::fromUtf8(kSleepLockWhy)
             << QStringLiteral("delay");
        const std::uint64_t generation = logindGeneration_;
        whenAnswered(
            system_, call,
            [this, generation](const QDBusMessage& reply) {
                if (generation != logindGeneration_) return;
                sleepLockAsked_ = false;
                // Sleep may have been announced while the call was in flight. A lock kept then
                // would hold that sleep up, so the descriptor is let go with the reply; waking
                // asks for another. The flag is already cleared, so that request goes through.
                if (reply.arguments().size() != 1 || state_.preparingForSleep) return;
                const QVariant value = reply.arguments().front();
                if (value.typeId() != qMetaTypeId<QDBusUnixFileDescriptor>()) return;
                sleepLock_ = value.value<QDBusUnixFileDescriptor>();
            },
            [this, generation] {
                // A refusal or timeout isn't retried at once; clearing the flag lets the next
                // wake-up try again.
                if (generation == logindGeneration_) sleepLockAsked_ = false;
            });
    }

    void readLogind() {
        takeSleepLock();
        // The method takes an unsigned 32-bit number; the signed pid_t would be sent as a
        // different D-Bus type and not match.
        findSession(QStringLiteral("GetSessionByPID"), QVariant::fromValue(static_cast<std::uint32_t>(::getpid())),
                    true);
        // Covers a start in the middle of a sleep transition, whose PrepareForSleep(true) went out
        // before the subscription.
        QDBusMessage sleep = QDBusMessage::createMethodCall(latin(kLogindService), latin(kLogindPath),
                                                            latin(kPropertiesInterface), QStringLiteral("Get"));
        sleep << latin(kManagerInterface) << QStringLiteral("PreparingForSleep");
        const std::uint64_t generation = logindGeneration_;
        whenAnswered(system_, sleep, [this, generation](const QDBusMessage& reply) {
            if (generation != logindGeneration_ || reply.arguments().size() != 1) return;
            if (const auto preparing = boolean(reply.arguments().front())) {
                state_.preparingForSleep = *preparing;
                publish();
            }
        });
    }

    // This process's session; a process outside any session (started by a service manager)
    // asks for the user's display session instead.
    void findSession(const QString& method, const QVariant& argument, bool fallBack) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(latin(kLogindService), latin(kLogindPath), latin(kManagerInterface), method);
        call << argument;
        const std::uint64_t generation = logindGeneration_;
        whenAnswered(
            system_, call,
            [this, generation](const QDBusMessage& reply) {
                if (generation != logindGeneration_ || reply.arguments().size() != 1) return;
                const QVariant value = reply.arguments().front();
                if (value.typeId() != qMetaTypeId<QDBusObjectPath>()) return;
                const QString path = value.value<QDBusObjectPath>().path();
                // Something must follow the prefix: "/org/freedesktop/login1/session/_32" passes,
                // while the bare prefix or a path outside it is dropped.
                if (!path.startsWith(latin(kSessionPathPrefix)) || path.size() == int(std::strlen(kSessionPathPrefix)))
                    return;
                watchSession(path);
            },
            [this, generation, fallBack] {
                // Reached on an error or timeout, not on a malformed reply. The second attempt
                // passes false for fallBack, so the search ends after two calls at most.
                if (generation != logindGeneration_ || !fallBack) return;
                findSession(QStringLiteral("GetSession"), QStringLiteral("auto"), false);
            });
    }

    void watchSession(const QString& path) {
        // The former session's signals must be disconnected while sessionPath_ still holds its
        // path. The new path is then stored before readSessionProperties(), which takes its target
        // from that field.
        forgetSession();
        sessionPath_ = path;
        system_.connect(latin(kLogindService), path, latin(kSessionInterface), QStringLiteral("Lock"), this,
                        SLOT(sessionLock()));
        system_.connect(latin(kLogindService), path, latin(kSessionInterface), QStringLiteral("Unlock"), this,
                        SLOT(sessionUnlock()));
        system_.connect(latin(kLogindService), path, latin(kPropertiesInterface), QStringLiteral("PropertiesChanged"),
                        this, SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList)));
        readSessionProperties();
    }

    void forgetSession() {
        if (sessionPath_.isEmpty()) return;
        // disconnect() has to be given the same service, path, interface and slot as connect(), so
        // the path is cleared only at the end.
        system_.disconnect(latin(kLogindService), sessionPath_, latin(kSessionInterface), QStringLiteral("Lock"), this,
                           SLOT(sessionLock()));
        system_.disconnect(latin(kLogindService), sessionPath_, latin(kSessionInterface), QStringLiteral("Unlock"),
                           this, SLOT(sessionUnlock()));
        system_.disconnect(latin(kLogindService), sessionPath_, latin(kPropertiesInterface),
                           QStringLiteral("PropertiesChanged"), this,
                           SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList)));
        sessionPath_.clear();
    }

    void readSessionProperties() {
        if (sessionPath_.isEmpty()) return;
        QDBusMessage call = QDBusMessage::createMethodCall(latin(kLogindService), sessionPath_,
                                                           latin(kPropertiesInterface), QStringLiteral("GetAll"));
        call << latin(kSessionInterface);
        const std::uint64_t generation = logindGeneration_;
        const QString path = sessionPath_;
        whenAnswered(system_, call, [this, generation, path](const QDBusMessage& reply) {
            // The path is compared as well, because watchSession() can switch sessions without
            // raising the generation.
            if (generation != logindGeneration_ || path != sessionPath_ || reply.arguments().size() != 1) return;
            const QVariant value = reply.arguments().front();
            // Qt delivers a map from the bus still marshalled, as a QDBusArgument. Its signature
            // is checked first, since the cast below reads it as a map of strings to variants.
            if (value.typeId() != qMetaTypeId<QDBusArgument>()) return;
            const auto argument = value.value<QDBusArgument>();
            if (argument.currentSignature() != QLatin1String("a{sv}")) return;
            applySessionProperties(qdbus_cast<QVariantMap>(argument));
        });
    }

    // Takes a full GetAll map or the partial one of a change signal; a property that is absent or
    // not boolean leaves its field as it was. For example, {Active: false} sets sessionInactive to
    // true and leaves sessionLocked alone.
    void applySessionProperties(const QVariantMap& properties) {
        if (const auto it = properties.constFind(QStringLiteral("Active")); it != properties.constEnd()) {
            if (const auto active = boolean(*it)) state_.sessionInactive = !*active;
        }
        if (const auto it = properties.constFind(QStringLiteral("LockedHint")); it != properties.constEnd()) {
            if (const auto locked = boolean(*it)) state_.sessionLocked = *locked;
        }
        publish();
    }

    // Calls asynchronously; onReply gets a method return, onError (when given) anything else.
    void whenAnswered(QDBusConnection& connection, const QDBusMessage& call,
                      std::function<void(const QDBusMessage&)> onReply, std::function<void()> onError = {}) {
        // Parented to this object, so destroying the Watcher also destroys pending calls and their
        // handlers never run.
        auto* pending = new QDBusPendingCallWatcher(connection.asyncCall(call, kCallTimeoutMs), this);
        connect(pending, &QDBusPendingCallWatcher::finished, this,
                [onReply = std::move(onReply), onError = std::move(onError)](QDBusPendingCallWatcher* w) {
                    w->deleteLater();
                    const QDBusMessage reply = w->reply();
                    // A call that outlasts kCallTimeoutMs finishes with an error message, so it
                    // takes the onError branch like a refusal does.
                    if (reply.type() == QDBusMessage::ReplyMessage) {
                        onReply(reply);
                    } else if (onError) {
                        onError();
                    }
                });
    }

    void publish() { out_.set(state_); }

    Published<State>& out_;
    // Both services' fields share this copy, so publishing a change from one carries the last
    // values of the other.
    State state_;
    QDBusConnection session_;
    QDBusConnection system_;
    bool ownsSession_;
    bool ownsSystem_;
    QString sessionPath_;
    QDBusUnixFileDescriptor sleepLock_;  // held while awake; invalid: none
    bool sleepLockAsked_ = false;
    std::uint64_t screenSaverGeneration_ = 0;
    std::uint64_t logindGeneration_ = 0;
};

// The Watcher keeps a reference to state_, which the class declares before watcher_: it is built
// first and destroyed last, and that order must stay.
LinuxSessionWatch::LinuxSessionWatch(Buses buses) : watcher_(std::make_unique<Watcher>(state_, buses)) {}

// Defined here, where Watcher is a complete type, as the unique_ptr needs in order to delete it.
LinuxSessionWatch::~LinuxSessionWatch() = default;

std::string LinuxSessionWatch::sessionPath() const { return watcher_->sessionPath().toStdString(); }

}  // namespace nappaw

#include "LinuxSessionWatch.moc"
