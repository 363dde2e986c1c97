/*
 * Uses ownership of a bus name as the lock that makes one process the first. claim() either
 * returns the owning instance, with its object registered to receive calls, or passes the request
 * to the present owner and returns null with the reason in `outcome`. release() and reacquire()
 * move just the name; the object stays registered until destruction.
 */
#include "linux/DBusSingleInstance.hpp"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace nappaw {

DBusSingleInstance::DBusSingleInstance(QDBusConnection bus, QString service)
    : bus_(std::move(bus)), service_(std::move(service)) {}

DBusSingleInstance::~DBusSingleInstance() {
    bus_.unregisterObject(QString::fromLatin1(kObjectPath));
    bus_.unregisterService(service_);
}

// Keeps the order. An oversized link takes no place: of ten links with the second too long, the
// 1st and the 3rd to 9th are kept. Size is counted in UTF-8 bytes, not characters.
QStringList DBusSingleInstance::limitedURLs(const QStringList& urls) {
    QStringList kept;
    for (const QString& url : urls) {
        if (kept.size() == kMaxHandedURLs) break;
        if (url.toUtf8().size() <= kMaxHandedURLBytes) kept.push_back(url);
    }
    return kept;
}

std::unique_ptr<DBusSingleInstance> DBusSingleInstance::claim(QDBusConnection bus, const QString& service,
                                                              Claim& outcome, int timeoutMs, const QStringList& urls) {
    // Set first, so each early return below means "run alone" unless a later line says otherwise.
    outcome = Claim::noBus;
    if (!bus.isConnected() || !bus.interface()) return nullptr;
    QDBusConnectionInterface* names = bus.interface();
    // Not queued behind the owner and never replacing it: taken means taken.
    const auto reply = names->registerService(service, QDBusConnectionInterface::DontQueueService,
                                              QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        std::unique_ptr<DBusSingleInstance> instance(new DBusSingleInstance(bus, service));
        if (!bus.registerObject(QString::fromLatin1(kObjectPath), instance.get(), QDBusConnection::ExportScriptableSlots)) {
            // Owning the name without answering on it would leave later starts waiting.
            names->unregisterService(service);
            return nullptr;
        }
        outcome = Claim::first;
        return instance;
    }
    const auto owner = names->serviceOwner(service);
    // The owner may have left since the refused registration; there is then nobody to call.
    if (!owner.isValid() || owner.value().isEmpty()) return nullptr;
    QDBusMessage call = QDBusMessage::createMethodCall(service, QString::fromLatin1(kObjectPath),
                                                       QStringLiteral("org.lumaro.Lumaro"),
                                                       urls.isEmpty() ? QStringLiteral("Reopen") : QStringLiteral("OpenURLs"));
    if (!urls.isEmpty()) call << limitedURLs(urls);
    // BlockWithGui keeps the event loop turning during the wait, so other events may be handled
    // before this returns. A time-out or an error reply is not a ReplyMessage and ends as noBus.
    const QDBusMessage answer = bus.call(call, QDBus::BlockWithGui, timeoutMs);
    outcome = answer.type() == QDBusMessage::ReplyMessage ? Claim::another : Claim::noBus;
    return nullptr;
}

bool DBusSingleInstance::release() {
    QDBusConnectionInterface* names = bus_.interface();
    if (!names) return false;
    names->unregisterService(service_);
    // Judged by asking the bus who owns the name now: no owner, or one other than this
    // connection's unique name, counts as released.
    const auto owner = names->serviceOwner(service_);
    return !owner.isValid() || owner.value() != bus_.baseService();
}

// Does not queue, so a name held by another process gives false at once.
bool DBusSingleInstance::reacquire() {
    QDBusConnectionInterface* names = bus_.interface();
    if (!names) return false;
    const auto reply = names->registerService(service_, QDBusConnectionInterface::DontQueueService,
                                              QDBusConnectionInterface::DontAllowReplacement);
    return reply.isValid() && (reply.value() == QDBusConnectionInterface::ServiceRegistered);
}

void DBusSingleInstance::Reopen() {
    // A call that arrives before a handler is set is answered but has no effect.
    if (onReopen_) onReopen_();
}

void DBusSingleInstance::OpenURLs(const QStringList& urls) {
    // Any program on the session bus may call this: the same limits as a start's own links.
    if (onOpenURLs_) onOpenURLs_(limitedURLs(urls));
}

}  // namespace nappaw
