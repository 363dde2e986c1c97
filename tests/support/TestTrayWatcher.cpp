/*
 * Answers the watcher's D-Bus calls by hand: one virtual object receives each message and picks
 * the reply by interface and member name, so no adaptor class is involved. An item enters the list
 * through a registration call, which also puts its bus names under watch; the loss of a watched
 * name leads to the clean-up that drops the item. Both paths change the list under a mutex and
 * announce the change as a signal only after releasing it. Construction sets up the watching, but
 * nothing is visible on the bus until publishing succeeds.
 */
#include "support/TestTrayWatcher.hpp"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QMutexLocker>

#include <unistd.h>

#include <utility>

namespace nappaw::testing {

namespace {

const char* const kWatcherInterface = "org.kde.StatusNotifierWatcher";

// Must begin with exactly "<node>" and end with "</node>", since introspect() cuts these off by
// length.
const char* const kWatcherXml =
    "<node><interface name=\"org.kde.StatusNotifierWatcher\">"
    "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
    "<method name=\"RegisterStatusNotifierHost\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
    "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
    "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
    "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
    "<signal name=\"StatusNotifierItemRegistered\"><arg type=\"s\"/></signal>"
    "<signal name=\"StatusNotifierItemUnregistered\"><arg type=\"s\"/></signal>"
    "<signal name=\"StatusNotifierHostRegistered\"/>"
    "</interface></node>";

// The bus name an item entry belongs to ("name" or "name/path").
QString ownerOf(const QString& item) { return item.section(QLatin1Char('/'), 0, 0); }

}  // namespace

// The process id keeps host names of concurrent test programs apart: pid 4321 gives
// "org.kde.StatusNotifierHost-4321-test".
TestTrayWatcher::TestTrayWatcher(QDBusConnection connection)
    : connection_(std::move(connection)),
      hostService_(QStringLiteral("org.kde.StatusNotifierHost-%1-test").arg(::getpid())) {
    // A child, so that it moves along with the watcher to the watcher's thread.
    auto* owners = new QDBusServiceWatcher(this);
    // Uses the member, as the constructor's parameter has already been moved from.
    owners->setConnection(connection_);
    owners->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    // handleMessage() finds this child again by its object name, so the two strings must match.
    owners->setObjectName(QStringLiteral("itemOwners"));
    QObject::connect(owners, &QDBusServiceWatcher::serviceUnregistered, this,
                     [this](const QString& owner) { forgetOwner(owner); });
}

bool TestTrayWatcher::publish(std::string* why) {
    auto fail = [&](const std::string& what) {
        if (why) *why = what + ": " + connection_.lastError().message().toStdString();
        return false;
    };
    if (!connection_.isConnected()) return fail("no bus connection");
    // The object goes up before the name: a client that reacts to the name's appearance can call
    // the object at once.
    if (!connection_.registerVirtualObject(QString::fromLatin1(kStatusNotifierWatcherPath), this))
        return fail("the watcher's object could not be registered");
    if (!connection_.registerService(QString::fromLatin1(kStatusNotifierWatcherService))) {
        connection_.unregisterObject(QString::fromLatin1(kStatusNotifierWatcherPath));
        return fail("the watcher's name is taken or refused");
    }
    // A panel's host owns a name of its own and registers it with the watcher; the watcher
    // is this host's, so it only takes the name and says so.
    if (!connection_.registerService(hostService_)) return fail("the host's name was refused");
    sendSignal(QStringLiteral("StatusNotifierHostRegistered"), {});
    return true;
}

// The reverse of publish(): names go first, so that no one finds the watcher by name with its
// object already gone. The item list is left as it is.
void TestTrayWatcher::withdraw() {
    connection_.unregisterService(hostService_);
    connection_.unregisterService(QString::fromLatin1(kStatusNotifierWatcherService));
    connection_.unregisterObject(QString::fromLatin1(kStatusNotifierWatcherPath));
}

// Returns a copy, so callers can iterate without holding the lock.
QStringList TestTrayWatcher::registered() const {
    QMutexLocker lock(&mutex_);
    return items_;
}

QVariantMap TestTrayWatcher::properties() const {
    return {{QStringLiteral("RegisteredStatusNotifierItems"), registered()},
            {QStringLiteral("IsStatusNotifierHostRegistered"), true},
            {QStringLiteral("ProtocolVersion"), 0}};
}

QString TestTrayWatcher::introspect(const QString&) const {
    const QString xml = QString::fromLatin1(kWatcherXml);
    // "<node>" has 6 characters and "</node>" 7, hence start at 6 and 13 fewer in length.
    return xml.mid(6, xml.size() - 13);  // the interface without <node>
}

// Returning false leaves the message unhandled, and Qt then answers the caller with an error.
bool TestTrayWatcher::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    const QString member = message.member();
    const QVariantList args = message.arguments();
    if (message.interface() == QLatin1String("org.freedesktop.DBus.Introspectable")) {
        connection.send(message.createReply(QString::fromLatin1(kWatcherXml)));
        return true;
    }
    // The interface named in the call's first argument is not looked at; the property name alone
    // decides.
    if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties")) {
        if (member == QLatin1String("GetAll")) {
            connection.send(message.createReply(QVariant::fromValue(properties())));
            return true;
        }
        if (member == QLatin1String("Get") && args.size() == 2) {
            const auto all = properties();
            const auto it = all.find(args[1].toString());
            if (it == all.end()) {
                connection.send(message.createErrorReply(QDBusError::UnknownProperty, args[1].toString()));
                return true;
            }
            // Get's reply is of type "v", so the value needs the QDBusVariant wrapper; GetAll's
            // map wraps its values itself.
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(*it))));
            return true;
        }
        return false;
    }
    if (member == QLatin1String("RegisterStatusNotifierItem") && args.size() == 1) {
        const QString given = args[0].toString();
        // By name, or by object path on the sender's own connection.
        const QString item = given.startsWith(QLatin1Char('/')) ? message.service() + given : given;
        if (item.isEmpty()) {
            connection.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("no item")));
            return true;
        }
        // Registering the same item twice still gets a normal reply, but no second entry and no
        // second signal.
        bool added = false;
        {
            QMutexLocker lock(&mutex_);
            if (!items_.contains(item)) {
                items_ << item;
                added = true;
            }
        }
        if (auto* owners = findChild<QDBusServiceWatcher*>(QStringLiteral("itemOwners"))) {
            // Both names are watched, because an item listed under a well-known name can end with
            // its sender's unique name.
            owners->addWatchedService(ownerOf(item));
            if (!message.service().isEmpty()) owners->addWatchedService(message.service());
        }
        connection.send(message.createReply());
        if (added) sendSignal(QStringLiteral("StatusNotifierItemRegistered"), {item});
        return true;
    }
    // The host's name is not stored: IsStatusNotifierHostRegistered is true regardless.
    if (member == QLatin1String("RegisterStatusNotifierHost") && args.size() == 1) {
        connection.send(message.createReply());
        sendSignal(QStringLiteral("StatusNotifierHostRegistered"), {});
        return true;
    }
    return false;
}

void TestTrayWatcher::sendSignal(const QString& name, const QVariantList& arguments) {
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kStatusNotifierWatcherPath),
                                                     QString::fromLatin1(kWatcherInterface), name);
    signal.setArguments(arguments);
    connection_.send(signal);
}

// Takes a snapshot, queries the bus, then removes under the lock. Holding the lock across
// registered() would deadlock, since the mutex is not recursive. When both names of one item
// vanish, the second call finds the entry gone and sends nothing more.
void TestTrayWatcher::forgetOwner(const QString& owner) {
    // An item registered by its well-known name may be owned by the unique name that left:
    // the bus says whether that name is still held (asked outside the lock).
    const QStringList now = registered();
    QStringList gone;
    const auto* bus = connection_.interface();
    for (const QString& item : now) {
        const QString name = ownerOf(item);
        // If ":1.7" leaves and the entry is "org.example.Item", the names differ, but the bus no
        // longer knows the latter, so it goes too. Without a bus interface only an exact match
        // counts.
        if (name == owner || (bus && !bus->isServiceRegistered(name).value())) gone << item;
    }
    {
        QMutexLocker lock(&mutex_);
        for (const QString& item : gone) items_.removeAll(item);
    }
    for (const QString& item : gone) sendSignal(QStringLiteral("StatusNotifierItemUnregistered"), {item});
}

}  // namespace nappaw::testing
