/*
 * Mirrors one boolean D-Bus property into value_, which readers observe through the base
 * interface. Watcher subscribes to property changes and to owner changes of the service before it
 * sends its first read, so a change in between is not missed. A change signal that carries the
 * value sets it directly; one that merely invalidates it, or a new service owner, leads to another
 * read(). Replies and signals arrive through the Qt event loop, so construction does not wait for
 * an answer.
 */
#include "linux/AtspiScreenReaderSetting.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QObject>
#include <QVariantMap>
#include <atomic>

namespace nappaw {

namespace {
constexpr const char* kService = "org.a11y.Bus";
constexpr const char* kPath = "/org/a11y/bus";
constexpr const char* kStatusInterface = "org.a11y.Status";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
constexpr const char* kProperty = "ScreenReaderEnabled";
constexpr int kCallTimeoutMs = 2000;  // a wedged launcher must not hold the answer forever

// QtDBus looks connections up by name and would return an existing one for a name already in use.
// The counter therefore gives each address-based connection its own: lumaro-a11y-0, then
// lumaro-a11y-1.
QDBusConnection connectionFor(const std::string& address) {
    if (address.empty()) return QDBusConnection::sessionBus();
    static std::atomic<int> serial{0};
    return QDBusConnection::connectToBus(QString::fromStdString(address),
                                         QStringLiteral("lumaro-a11y-%1").arg(serial.fetch_add(1)));
}
}  // namespace

class AtspiScreenReaderSetting::Watcher : public QObject {
    Q_OBJECT

public:
    Watcher(Published<bool>& value, const std::string& address)
        : value_(value), connection_(connectionFor(address)), ownsConnection_(!address.empty()) {
        // Without a connection nothing is subscribed or read, and the value keeps its initial
        // false.
        if (!connection_.isConnected()) return;
        // This form of connect finds the slot by its text signature, so a renamed slot or changed
        // parameter types must be repeated here; the compiler does not check it.
        connection_.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                            QString::fromLatin1(kPropertiesInterface), QStringLiteral("PropertiesChanged"), this,
                            SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
        serviceWatcher_ = new QDBusServiceWatcher(this);
        serviceWatcher_->setConnection(connection_);
        serviceWatcher_->setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
        serviceWatcher_->setWatchedServices({QString::fromLatin1(kService)});
        // Fires when the service appears, vanishes or passes to another owner. On a handover the
        // old owner's value is dropped first, then the new owner is asked.
        connect(serviceWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString&, const QString&, const QString& newOwner) {
                    // A launcher that went away reports nothing: no screen reader.
                    value_.set(false);
                    if (!newOwner.isEmpty()) read();
                });
        read();
    }

    // Only a connection opened for a given address is closed; sessionBus() is shared by the whole
    // process.
    ~Watcher() override {
        if (ownsConnection_) QDBusConnection::disconnectFromBus(connection_.name());
    }

private slots:
    // The signal covers every interface on the object, hence the filter. A value of another type
    // is ignored and the previous one stays.
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated) {
        if (interface != QLatin1String(kStatusInterface)) return;
        const auto it = changed.constFind(QString::fromLatin1(kProperty));
        if (it != changed.constEnd()) {
            if (it->typeId() == QMetaType::Bool) value_.set(it->toBool());
            return;
        }
        if (invalidated.contains(QString::fromLatin1(kProperty))) read();
    }

private:
    // The pending watcher is a child of this object, so destroying the Watcher also drops
    // unanswered calls and their handler cannot touch a dead value_. An error or timeout leaves
    // the current value as it is.
    void read() {
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                           QString::fromLatin1(kPropertiesInterface),
                                                           QStringLiteral("Get"));
        call << QString::fromLatin1(kStatusInterface) << QString::fromLatin1(kProperty);
        auto* pending = new QDBusPendingCallWatcher(connection_.asyncCall(call, kCallTimeoutMs), this);
        connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            const QDBusPendingReply<QDBusVariant> reply = *w;
            if (reply.isError()) return;  // no launcher: stays off
            const QVariant enabled = reply.value().variant();
            // Anything but a boolean is not an answer.
            if (enabled.typeId() != QMetaType::Bool) return;
            value_.set(enabled.toBool());
        });
    }

    // Belongs to the enclosing setting, which declares it before watcher_, so it outlives this
    // reference.
    Published<bool>& value_;
    QDBusConnection connection_;
    bool ownsConnection_;
    QDBusServiceWatcher* serviceWatcher_ = nullptr;
};

AtspiScreenReaderSetting::AtspiScreenReaderSetting(const std::string& busAddress)
    : watcher_(std::make_unique<Watcher>(value_, busAddress)) {}

AtspiScreenReaderSetting::~AtspiScreenReaderSetting() = default;

}  // namespace nappaw

#include "AtspiScreenReaderSetting.moc"
