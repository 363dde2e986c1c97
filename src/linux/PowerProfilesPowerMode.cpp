/*
 * Keeps a published flag in step with the active power profile, which a daemon reports over D-Bus
 * under either of two service names. The watcher subscribes to property changes and owner changes
 * first, then sends an asynchronous Get to each name, so a change in between is not missed.
 * Replies and signals arrive through the Qt event loop and write one slot per name in profiles_.
 * After each such write publish() derives the flag from the slots, and with no slot filled the
 * flag is false.
 */
#include "linux/PowerProfilesPowerMode.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QObject>
#include <QVariantMap>
#include <array>
#include <atomic>
#include <optional>

namespace nappaw {

namespace {
// The name doubles as the D-Bus interface that holds the property, so read() passes it twice and
// propertiesChanged() can find the slot from the interface alone.
struct ProfileService {
    const char* name;
    const char* path;
};
// The daemon's current name first, then the name older releases still own.
constexpr std::array<ProfileService, 2> kServices{{
    {"org.freedesktop.UPower.PowerProfiles", "/org/freedesktop/UPower/PowerProfiles"},
    {"net.hadess.PowerProfiles", "/net/hadess/PowerProfiles"},
}};
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
constexpr const char* kActiveProfile = "ActiveProfile";
constexpr int kCallTimeoutMs = 2000;  // a wedged daemon must not hold the answer forever

// A given address gets a fresh connection name from the serial (suffix 0, then 1), because Qt
// hands back the existing connection when a name is reused and two watchers would then share one.
QDBusConnection connectionFor(const std::string& address) {
    if (address.empty()) return QDBusConnection::systemBus();
    static std::atomic<int> serial{0};
    return QDBusConnection::connectToBus(QString::fromStdString(address),
                                         QStringLiteral("lumaro-power-%1").arg(serial.fetch_add(1)));
}
}  // namespace

class PowerProfilesPowerMode::Watcher : public QObject {
    Q_OBJECT

public:
    Watcher(Published<bool>& value, const std::string& address)
        : value_(value), connection_(connectionFor(address)), ownsConnection_(!address.empty()) {
        // Without a bus nothing is subscribed or read: the slots stay empty and the value keeps
        // its initial state.
        if (!connection_.isConnected()) return;
        for (const auto& service : kServices) {
            connection_.connect(QString::fromLatin1(service.name), QString::fromLatin1(service.path),
                                QString::fromLatin1(kPropertiesInterface), QStringLiteral("PropertiesChanged"), this,
                                SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
        }
        QStringList names;
        for (const auto& service : kServices) names << QString::fromLatin1(service.name);
        serviceWatcher_ = new QDBusServiceWatcher(this);
        serviceWatcher_->setConnection(connection_);
        serviceWatcher_->setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
        serviceWatcher_->setWatchedServices(names);
        connect(serviceWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString& name, const QString&, const QString& newOwner) {
                    const auto index = indexOf(name);
                    if (!index) return;
                    // The old owner's profile is dropped before the new owner is asked, so a
                    // daemon that went away leaves its slot empty and the other name, if filled,
                    // decides.
                    profiles_[*index].reset();
                    publish();
                    if (!newOwner.isEmpty()) read(*index);
                });
        for (std::size_t i = 0; i < kServices.size(); ++i) read(i);
    }

    ~Watcher() override {
        // Only a connection opened here is closed; the system bus connection is shared by the
        // whole process.
        if (ownsConnection_) QDBusConnection::disconnectFromBus(connection_.name());
    }

    bool available() const {
        for (const auto& profile : profiles_) {
            if (profile) return true;
        }
        return false;
    }

private slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&) {
        const auto index = indexOf(interface);
        if (!index) return;
        const auto it = changed.constFind(QString::fromLatin1(kActiveProfile));
        // A signal about other properties leaves the slot as it was.
        if (it == changed.constEnd() || it->typeId() != QMetaType::QString) return;
        profiles_[*index] = it->toString().toStdString();
        publish();
    }

private:
    static std::optional<std::size_t> indexOf(const QString& name) {
        for (std::size_t i = 0; i < kServices.size(); ++i) {
            if (name == QLatin1String(kServices[i].name)) return i;
        }
        return std::nullopt;
    }

    void read(std::size_t index) {
        const auto& service = kServices[index];
        QDBusMessage call =
            QDBusMessage::createMethodCall(QString::fromLatin1(service.name), QString::fromLatin1(service.path),
                                           QString::fromLatin1(kPropertiesInterface), QStringLiteral("Get"));
        call << QString::fromLatin1(service.name) << QString::fromLatin1(kActiveProfile);
        // The call returns at once. As a child of this watcher, a pending call is deleted with it,
        // so its handler cannot run on a destroyed object.
        auto* pending = new QDBusPendingCallWatcher(connection_.asyncCall(call, kCallTimeoutMs), this);
        connect(pending, &QDBusPendingCallWatcher::finished, this, [this, index](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            const QDBusPendingReply<QDBusVariant> reply = *w;
            if (reply.isError()) return;  // no daemon under this name
            const QVariant profile = reply.value().variant();
            if (profile.typeId() != QMetaType::QString) return;
            profiles_[index] = profile.toString().toStdString();
            publish();
        });
    }

    // The order of kServices is the priority: slots "balanced" and "power-saver" give false, while
    // an empty first slot and "power-saver" give true.
    void publish() {
        for (const auto& profile : profiles_) {
            if (profile) {
                value_.set(PowerProfilesPowerMode::isPowerSaver(*profile));
                return;
            }
        }
        value_.set(false);
    }

    Published<bool>& value_;
    QDBusConnection connection_;
    bool ownsConnection_;
    QDBusServiceWatcher* serviceWatcher_ = nullptr;
    std::array<std::optional<std::string>, kServices.size()> profiles_;
};

// value_ is declared before watcher_, so the reference handed over outlives the watcher that
// writes through it.
PowerProfilesPowerMode::PowerProfilesPowerMode(const std::string& busAddress)
    : watcher_(std::make_unique<Watcher>(value_, busAddress)) {}

PowerProfilesPowerMode::~PowerProfilesPowerMode() = default;

bool PowerProfilesPowerMode::available() const { return watcher_->available(); }

}  // namespace nappaw

#include "PowerProfilesPowerMode.moc"
