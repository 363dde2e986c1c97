/*
 * Turns D-Bus signals from the accessibility bus into an ordered list of name, shown and hidden
 * events. The constructor connects the two slots and registers both event kinds with the registry;
 * the slots then append to heard_ as signals arrive through the Qt event loop. A name change also
 * starts an asynchronous question, kept in asks_ under the event's index, and heard() fills in the
 * answers that have come back by then.
 */
#include "e2e/PairingEvents.hpp"

#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QStringList>
#include <QVariant>

namespace nappaw::e2e {

namespace {

constexpr const char* kRegistry = "org.a11y.atspi.Registry";
constexpr const char* kEventInterface = "org.a11y.atspi.Event.Object";
constexpr int kRegisterCallMs = 3000;
// Nothing blocks on this limit: a question that runs out of time finishes with an error, and its
// event keeps an empty name.
constexpr int kAskCallMs = 10000;

// Properties.Get wraps its result in a D-Bus variant, which has to be opened before toString() can
// give the text.
QString unwrapped(const QVariant& value) {
    if (value.userType() == qMetaTypeId<QDBusVariant>()) return qvariant_cast<QDBusVariant>(value).variant().toString();
    return value.toString();
}

}  // namespace

AccessibleEvents::AccessibleEvents(const std::string& address)
    : name_(QStringLiteral("e2e-a11y-events")),
      bus_(QDBusConnection::connectToBus(QString::fromStdString(address), name_)) {
    qRegisterMetaType<QDBusMessage>();
    if (!bus_.isConnected()) return;
    listening_ = bus_.connect({}, {}, QString::fromLatin1(kEventInterface), QStringLiteral("PropertyChange"), this,
                              SLOT(propertyChanged(QDBusMessage))) &&
                 bus_.connect({}, {}, QString::fromLatin1(kEventInterface), QStringLiteral("StateChanged"), this,
                              SLOT(stateChanged(QDBusMessage)));
    for (const char* event : {"object:property-change:accessible-name", "object:state-changed:showing"}) {
        QDBusMessage registration =
            QDBusMessage::createMethodCall(QString::fromLatin1(kRegistry), QStringLiteral("/org/a11y/atspi/registry"),
                                           QString::fromLatin1(kRegistry), QStringLiteral("RegisterEvent"));
        registration << QString::fromLatin1(event) << QStringList() << QString();
        // Unlike the && above, &= still sends the second registration when the first one failed;
        // one failure is enough to leave listening_ false.
        listening_ &= bus_.call(registration, QDBus::Block, kRegisterCallMs).type() == QDBusMessage::ReplyMessage;
    }
}

// Qt holds named connections in a table of its own, so destroying bus_ alone would not close this
// one.
AccessibleEvents::~AccessibleEvents() { QDBusConnection::disconnectFromBus(name_); }

bool AccessibleEvents::followApplicationOf(qint64 pid) {
    const QStringList names = bus_.interface()->registeredServiceNames().value();
    for (const QString& name : names) {
        // Signals carry their sender's unique name (":1.5"), so a well-known name stored here
        // would never match in fromFollowed().
        if (!name.startsWith(QLatin1Char(':'))) continue;
        const auto owner = bus_.interface()->servicePid(name);
        if (owner.isValid() && static_cast<qint64>(owner.value()) == pid) {
            followed_ = name;
            // Both are cleared together because asks_ holds indexes into heard_; a late answer
            // would otherwise land on the wrong event.
            heard_.clear();
            asks_.clear();
            return true;
        }
    }
    return false;
}

const std::vector<AccessibleEvent>& AccessibleEvents::heard() {
    for (auto it = asks_.begin(); it != asks_.end();) {
        if (!it->second.isFinished()) {
            ++it;
            continue;
        }
        const QDBusMessage reply = it->second.reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            heard_[it->first].name = unwrapped(reply.arguments().constFirst()).toStdString();
        // Failed questions are dropped too, so none is looked at twice.
        it = asks_.erase(it);
    }
    return heard_;
}

bool AccessibleEvents::fromFollowed(const QDBusMessage& event) const {
    return followed_.isEmpty() || event.service() == followed_;
}

void AccessibleEvents::propertyChanged(const QDBusMessage& event) {
    const QVariantList arguments = event.arguments();
    if (!fromFollowed(event) || arguments.value(0).toString() != QLatin1String("accessible-name")) return;
    // The event names the element, not its new name: asked at once, without waiting for
    // the answer, so the question reaches the application while the element is still there
    // (it answers in turn, before what it does later).
    QDBusMessage ask = QDBusMessage::createMethodCall(event.service(), event.path(),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    ask << QStringLiteral("org.a11y.atspi.Accessible") << QStringLiteral("Name");
    heard_.push_back({AccessibleEvent::Kind::named, event.path().toStdString(), {}});
    // The index is that of the event just appended: with three events heard, the question is
    // stored under 2.
    asks_.emplace(heard_.size() - 1, bus_.asyncCall(ask, kAskCallMs));
}

void AccessibleEvents::stateChanged(const QDBusMessage& event) {
    const QVariantList arguments = event.arguments();
    if (!fromFollowed(event) || arguments.value(0).toString() != QLatin1String("showing")) return;
    // The second argument is the new state: 1 gives shown, 0 gives hidden.
    heard_.push_back({arguments.value(1).toInt() != 0 ? AccessibleEvent::Kind::shown : AccessibleEvent::Kind::hidden,
                      event.path().toStdString(), {}});
}

}  // namespace nappaw::e2e
