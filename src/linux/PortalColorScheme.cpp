/*
 * Keeps a published colour scheme preference in step with the desktop portal's setting over D-Bus.
 * The Watcher subscribes to SettingChanged, then asks for the current value; replies and signals
 * both go through decode, and a value it can't read becomes noPreference. Signals count only when
 * their sender is the known owner of the portal's name, and a change of owner resets the value and
 * reads again. Calls are asynchronous, so answers arrive through the Qt event loop.
 */
#include "linux/PortalColorScheme.hpp"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QObject>
#include <atomic>

namespace nappaw {

namespace {
constexpr int kPortalCallTimeoutMs = 2000;  // a wedged portal must not hold the answer forever
// The portal wraps the value in one variant more than it declares; a deeper nesting is not
// a colour scheme.
constexpr int kPortalMaxVariantDepth = 3;

QDBusConnection portalConnectionFor(const std::string& address) {
    if (address.empty()) return QDBusConnection::sessionBus();
    // A reused name would return the existing connection, so each private one gets its own number.
    static std::atomic<int> serial{0};
    return QDBusConnection::connectToBus(QString::fromStdString(address),
                                         QStringLiteral("lumaro-portal-%1").arg(serial.fetch_add(1)));
}
}  // namespace

// Peels off up to three wrappers, each either a QDBusVariant or a still marshalled variant, then
// requires an unsigned integer. A uint 1 inside two variants is bare after two rounds and gives
// preferDark; inside four it is still wrapped after the third round and gives nullopt.
std::optional<ColorSchemePreference> PortalColorScheme::decode(const QVariant& value) {
    QVariant current = value;
    for (int depth = 0; depth < kPortalMaxVariantDepth; ++depth) {
        if (current.userType() == qMetaTypeId<QDBusVariant>()) {
            current = qvariant_cast<QDBusVariant>(current).variant();
            continue;
        }
        if (current.userType() == qMetaTypeId<QDBusArgument>()) {
            const auto argument = qvariant_cast<QDBusArgument>(current);
            // Extracting a variant from an argument of another type, such as an array or a map,
            // would not work, so those are refused first.
            if (argument.currentType() != QDBusArgument::VariantType) return std::nullopt;
            QDBusVariant inner;
            argument >> inner;
            current = inner.variant();
            continue;
        }
        break;
    }
    if (current.typeId() != QMetaType::UInt) return std::nullopt;
    switch (current.toUInt()) {
        case 0: return ColorSchemePreference::noPreference;
        case 1: return ColorSchemePreference::preferDark;
        case 2: return ColorSchemePreference::preferLight;
        default: return std::nullopt;
    }
}

class PortalColorScheme::Watcher : public QObject {
    Q_OBJECT

public:
    Watcher(Published<ColorSchemePreference>& value, const std::string& address)
        : value_(value), connection_(portalConnectionFor(address)), ownsConnection_(!address.empty()) {
        if (!connection_.isConnected()) return;
        // The slot's argument types are found by name: they must be known before the first
        // connect of the process.
        qRegisterMetaType<QDBusVariant>();
        qRegisterMetaType<QDBusMessage>();
        // Any sender's signal reaches the slot, which keeps only the portal's own (its
        // unique name, learnt from its replies and from the bus's owner changes).
        connection_.connect(QString(), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                            QStringLiteral("SettingChanged"), this,
                            SLOT(settingChanged(QString, QString, QDBusVariant, QDBusMessage)));
        serviceWatcher_ = new QDBusServiceWatcher(QString::fromLatin1(kService), connection_,
                                                  QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(serviceWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString&, const QString&, const QString& newOwner) {
                    // When the portal leaves, newOwner is empty, which also makes settingChanged()
                    // drop signals until a new owner is known.
                    owner_ = newOwner;
                    answered_ = false;
                    value_.set(ColorSchemePreference::noPreference);
                    if (!newOwner.isEmpty()) read();
                });
        read();
    }

    ~Watcher() override {
        if (ownsConnection_) QDBusConnection::disconnectFromBus(connection_.name());
    }

    // Tells whether the present owner has answered or signalled, not whether its value could be
    // decoded.
    bool available() const { return answered_; }

private slots:
    void settingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value,
                        const QDBusMessage& message) {
        // A received signal carries its sender's unique name, so it is compared with owner_, not
        // with the well-known name.
        if (owner_.isEmpty() || message.service() != owner_) return;
        if (nameSpace != QLatin1String(kNamespace) || key != QLatin1String(kKey)) return;
        answered_ = true;
        value_.set(decode(value.variant()).value_or(ColorSchemePreference::noPreference));
    }

private:
    void read() {
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                           QString::fromLatin1(kInterface), QStringLiteral("Read"));
        call << QString::fromLatin1(kNamespace) << QString::fromLatin1(kKey);
        auto* pending = new QDBusPendingCallWatcher(connection_.asyncCall(call, kPortalCallTimeoutMs), this);
        connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            const QDBusMessage reply = w->reply();
            // On an error or timeout the value and answered_ stay as they were; a later signal or
            // owner change can still update them.
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
            // This is the unique name of whoever replied, such as ":1.42", the form in which later
            // signals name their sender.
            owner_ = reply.service();
            answered_ = true;
            value_.set(decode(reply.arguments().constFirst()).value_or(ColorSchemePreference::noPreference));
        });
    }

    Published<ColorSchemePreference>& value_;
    QDBusConnection connection_;
    bool ownsConnection_;
    bool answered_ = false;
    QString owner_;  // the portal's unique name on the bus
    QDBusServiceWatcher* serviceWatcher_ = nullptr;
};

// The Watcher holds a reference to value_ and writes to it, so value_ must outlive it.
PortalColorScheme::PortalColorScheme(const std::string& busAddress)
    : watcher_(std::make_unique<Watcher>(value_, busAddress)) {}

PortalColorScheme::~PortalColorScheme() = default;

bool PortalColorScheme::available() const { return watcher_->available(); }

}  // namespace nappaw

#include "PortalColorScheme.moc"
