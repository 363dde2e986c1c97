/*
 * Decides whether the session is an X11 one and keeps a cached copy of the accessibility
 * launcher's switch, read over D-Bus. The public class forwards to a Reader, whose replies, change
 * announcements and launcher restarts all write the same cached answer. Asking for that answer is
 * therefore a plain field read that never waits for the bus. Calls go out asynchronously, so the
 * cache moves only while the Qt event loop runs, and it says "not enabled" until a launcher has
 * said otherwise.
 */
#include "linux/AtspiAccessibilityPermission.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QObject>
#include <QVariantMap>
#include <atomic>
#include <chrono>
#include <optional>
#include <cstdlib>

namespace nappaw {

// An explicit type wins over the display variables: "wayland" with DISPLAY=":0" gives false. Only
// an empty, "tty" or "unspecified" type falls through to them.
bool isX11DesktopSession(std::string_view sessionType, std::string_view display, std::string_view waylandDisplay) {
    if (sessionType == "x11") return true;
    // A Wayland session may run X clients too, but they see only each other's pixels.
    if (!sessionType.empty() && sessionType != "tty" && sessionType != "unspecified") return false;
    // With an empty type, DISPLAY=":0" alone gives true; adding WAYLAND_DISPLAY="wayland-0" gives
    // false, as that X server then sits beside a Wayland session.
    return !display.empty() && waylandDisplay.empty();
}

bool isX11DesktopSession() {
    const auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        // getenv returns null for an unset variable, and a string_view must not be built from
        // null.
        return value ? std::string_view(value) : std::string_view();
    };
    return isX11DesktopSession(variable("XDG_SESSION_TYPE"), variable("DISPLAY"), variable("WAYLAND_DISPLAY"));
}

// Keeps the launcher's last answer: one read at a time, a further refresh asked while one
// is under way runs when it ends, and the launcher's own change announcements count too.
// (Its names are members, so the file shares a unity batch with the screen reader flag's.)
class AtspiAccessibilityPermission::Reader : public QObject {
    Q_OBJECT

public:
    Reader(const std::string& address, std::function<double()> clock)
        : connection_(connectionFor(address)), ownsConnection_(!address.empty()), clock_(std::move(clock)) {
        if (!clock_) {
            clock_ = [] {
                return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
            };
        }
        // Without a connection nothing is subscribed, and read() and enable() return at once, so
        // the answer stays false.
        if (!connection_.isConnected()) return;
        // The slot is found by its text signature at run time, so changing propertiesChanged's
        // parameters means changing this string too. A failed subscription is remembered, and
        // refresh() then reads every time.
        hearsAnnouncements_ = connection_.connect(text(kService), text(kPath), text(kPropertiesInterface),
                                                  QStringLiteral("PropertiesChanged"), this,
                                                  SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
        auto* serviceWatcher = new QDBusServiceWatcher(this);
        serviceWatcher->setConnection(connection_);
        serviceWatcher->setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
        serviceWatcher->setWatchedServices({text(kService)});
        connect(serviceWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString&, const QString&, const QString& newOwner) {
                    // Nobody answers while the launcher is away.
                    enabled_ = false;
                    // The old launcher's answer says nothing about its successor, so it must not
                    // count as fresh. If a read is already under way, the read() below queues
                    // another one for the new owner.
                    answeredAt_.reset();
                    if (!newOwner.isEmpty()) read();
                });
        // Comes after the subscriptions: a change made before them shows in this read, and a later
        // one is announced.
        read();
    }

    ~Reader() override {
        // Only a private connection is closed; the session bus connection is shared by the whole
        // process.
        if (ownsConnection_) QDBusConnection::disconnectFromBus(connection_.name());
    }

    bool enabled() const { return enabled_; }
    std::uint64_t reads() const { return reads_; }

    // Reads again unless the answer is a fresh one that the announcements keep current.
    void refresh() {
        const double now = clock_();
        // With an answer at 100 s, a refresh at 129 s sends nothing and one at 130 s reads again.
        // A clock that went backwards also causes a read.
        if (hearsAnnouncements_ && answeredAt_ && now >= *answeredAt_ && now - *answeredAt_ < kAnswerFreshSeconds)
            return;
        read();
    }

    void read() {
        if (!connection_.isConnected()) return;
        if (reading_) {
            // A flag and not a count: three requests during one read lead to a single further
            // read.
            readAgain_ = true;
            return;
        }
        reading_ = true;
        ++reads_;
        QDBusMessage call = QDBusMessage::createMethodCall(text(kService), text(kPath), text(kPropertiesInterface),
                                                           QStringLiteral("Get"));
        call << text(kStatusInterface) << text(kProperty);
        // Being a child of this Reader, the watcher is destroyed with it, so no reply reaches a
        // dead object.
        auto* pending = new QDBusPendingCallWatcher(connection_.asyncCall(call, kCallTimeoutMs), this);
        connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
            // Deleted later because the watcher is still emitting its signal here.
            w->deleteLater();
            // Cleared before the read() below, which would otherwise only set readAgain_ and send
            // nothing.
            reading_ = false;
            const QDBusPendingReply<QDBusVariant> reply = *w;
            // No launcher, an error or anything but a boolean: not granted, and asked again
            // at the next refresh.
            enabled_ = !reply.isError() && isTrue(reply.value().variant());
            // A boolean false is a valid answer and stays fresh, while an error or another type
            // leaves no time stamp; both leave enabled_ false.
            if (reply.isError() || reply.value().variant().typeId() != QMetaType::Bool) {
                answeredAt_.reset();
            } else {
                answeredAt_ = clock_();
            }
            if (readAgain_) {
                readAgain_ = false;
                read();
            }
        });
    }

    void enable() {
        if (!connection_.isConnected()) return;
        QDBusMessage call = QDBusMessage::createMethodCall(text(kService), text(kPath), text(kPropertiesInterface),
                                                           QStringLiteral("Set"));
        // Properties.Set expects a variant as its third argument, hence the QDBusVariant around
        // the bool.
        call << text(kStatusInterface) << text(kProperty) << QVariant::fromValue(QDBusVariant(true));
        auto* pending = new QDBusPendingCallWatcher(connection_.asyncCall(call, kCallTimeoutMs), this);
        // Refused or not, what counts is what the launcher reports afterwards.
        connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            // Runs after the Set has finished. If an earlier read is still pending, this one is
            // queued behind it, so a value fetched before the change does not have the last word.
            read();
        });
    }

private slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated) {
        if (interface != text(kStatusInterface)) return;
        const auto it = changed.constFind(text(kProperty));
        if (it != changed.constEnd()) {
            // Values in this map arrive already unwrapped, unlike the Get reply. One that is not a
            // boolean is ignored and leaves the last answer and its time as they were.
            if (it->typeId() == QMetaType::Bool) {
                enabled_ = it->toBool();
                // An announcement counts as an answer, so it starts the freshness period anew.
                answeredAt_ = clock_();
            }
            return;
        }
        // Invalidated properties are listed by name without a value, so the new one has to be
        // fetched.
        if (invalidated.contains(text(kProperty))) read();
    }

private:
    static constexpr const char* kService = "org.a11y.Bus";
    static constexpr const char* kPath = "/org/a11y/bus";
    static constexpr const char* kStatusInterface = "org.a11y.Status";
    static constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
    static constexpr const char* kProperty = "IsEnabled";
    static constexpr int kCallTimeoutMs = 2000;  // a wedged launcher must not keep a read pending forever

    static QString text(const char* latin1) { return QString::fromLatin1(latin1); }
    // The type is checked first because toBool() alone would also accept a nonzero number or a
    // non-empty string such as "yes".
    static bool isTrue(const QVariant& value) { return value.typeId() == QMetaType::Bool && value.toBool(); }
    static QDBusConnection connectionFor(const std::string& address) {
        if (address.empty()) return QDBusConnection::sessionBus();
        static std::atomic<int> serial{0};
        // connectToBus returns the existing connection when a name is reused. Without the serial,
        // two Readers would share one, and destroying the first would cut off the second.
        return QDBusConnection::connectToBus(QString::fromStdString(address),
                                             QStringLiteral("lumaro-a11y-permission-%1").arg(serial.fetch_add(1)));
    }

    QDBusConnection connection_;
    bool ownsConnection_;
    std::function<double()> clock_;
    bool hearsAnnouncements_ = false;
    std::optional<double> answeredAt_;  // the clock's time of the last boolean heard
    bool enabled_ = false;
    std::uint64_t reads_ = 0;
    bool reading_ = false;
    bool readAgain_ = false;
};

AtspiAccessibilityPermission::AtspiAccessibilityPermission(bool x11Session, const std::string& busAddress,
                                                           std::function<double()> clock)
    : x11Session_(x11Session), reader_(std::make_unique<Reader>(busAddress, std::move(clock))) {}

// Defined here, where Reader is a complete type, as unique_ptr needs that to delete it.
AtspiAccessibilityPermission::~AtspiAccessibilityPermission() = default;

bool AtspiAccessibilityPermission::accessibilityEnabled() const { return reader_->enabled(); }

void AtspiAccessibilityPermission::refresh() { reader_->refresh(); }

std::uint64_t AtspiAccessibilityPermission::reads() const { return reader_->reads(); }

// Returns before the outcome is known; accessibilityEnabled() changes once the launcher confirms.
void AtspiAccessibilityPermission::requestEnable() { reader_->enable(); }

}  // namespace nappaw

#include "AtspiAccessibilityPermission.moc"
