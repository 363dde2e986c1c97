/*
 * Reads and operates a tray item over D-Bus as a desktop's tray would, with blocking calls.
 * Property reads go through getProperty(), which gives an invalid QVariant on failure; the readers
 * turn that into an empty result or nullopt. Structured values arrive as a QDBusArgument, a stream
 * that must be read in the exact order of its D-Bus signature. The menu is a separate object,
 * whose path is read from the item's Menu property before each menu call.
 */
#include "support/StatusNotifierProbe.hpp"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <utility>

#include "support/TestTrayWatcher.hpp"

namespace nappaw::testing {

namespace {

constexpr int kReplyTimeoutMs = 5000;

// Reads an array of (width, height, bytes) structures and leaves the stream just behind the array,
// so a caller can go on with the field that follows.
std::vector<StatusNotifierPixmap> readPixmaps(const QDBusArgument& argument) {
    std::vector<StatusNotifierPixmap> pixmaps;
    argument.beginArray();
    while (!argument.atEnd()) {
        StatusNotifierPixmap p;
        argument.beginStructure();
        argument >> p.width >> p.height >> p.argbBigEndian;
        argument.endStructure();
        pixmaps.push_back(p);
    }
    argument.endArray();
    return pixmaps;
}

QVariant getProperty(const QDBusConnection& bus, const QString& service, const QString& path,
                     const QString& interface, const QString& name) {
    QDBusMessage get = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << interface << name;
    // BlockWithGui keeps this process's event loop running during the wait, so objects living in
    // the test itself can still respond.
    const QDBusMessage reply = bus.call(get, QDBus::BlockWithGui, kReplyTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    // Properties.Get wraps its result in a variant, which is taken off here so that callers see
    // the plain value.
    return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant();
}

}  // namespace

int StatusNotifierPixmap::alphaAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    // Four bytes a pixel, row by row, alpha first because the data is big-endian ARGB. In a pixmap
    // 22 wide, pixel (3, 2) starts at (2 * 22 + 3) * 4 = 188. Pixels outside the size or beyond
    // the data count as transparent.
    const qsizetype at = (static_cast<qsizetype>(y) * width + x) * 4;
    if (at >= argbBigEndian.size()) return 0;
    // QByteArray holds char, which may be signed: without the cast, full opacity could come out as
    // -1 instead of 255.
    return static_cast<unsigned char>(argbBigEndian.at(at));
}

// A failed read gives an empty list, the same as a watcher with no items.
QStringList registeredStatusNotifierItems(const QDBusConnection& bus) {
    return getProperty(bus, QString::fromLatin1(kStatusNotifierWatcherService),
                       QString::fromLatin1(kStatusNotifierWatcherPath), QStringLiteral("org.kde.StatusNotifierWatcher"),
                       QStringLiteral("RegisteredStatusNotifierItems"))
        .toStringList();
}

// An item is a service name, with or without an object path: ":1.42/some/item" splits into ":1.42"
// and "/some/item", while a bare name gets the default path.
StatusNotifierProbe::StatusNotifierProbe(QDBusConnection bus, const QString& item) : bus_(std::move(bus)) {
    const qsizetype slash = item.indexOf(QLatin1Char('/'));
    service_ = slash < 0 ? item : item.left(slash);
    path_ = slash < 0 ? QStringLiteral("/StatusNotifierItem") : item.mid(slash);
}

QVariant StatusNotifierProbe::property(const QString& name) const {
    return getProperty(bus_, service_, path_, QStringLiteral("org.kde.StatusNotifierItem"), name);
}

std::optional<StatusNotifierToolTip> StatusNotifierProbe::toolTip() const {
    const QVariant value = property(QStringLiteral("ToolTip"));
    if (!value.canConvert<QDBusArgument>()) return std::nullopt;
    // (icon name, icon pixmaps, title, text)
    const auto argument = qvariant_cast<QDBusArgument>(value);
    StatusNotifierToolTip tip;
    argument.beginStructure();
    argument >> tip.iconName;
    // The pixmaps are not kept, but they have to be read to bring the stream to the title.
    readPixmaps(argument);
    argument >> tip.title >> tip.text;
    argument.endStructure();
    return tip;
}

std::vector<StatusNotifierPixmap> StatusNotifierProbe::iconPixmaps() const {
    const QVariant value = property(QStringLiteral("IconPixmap"));
    if (!value.canConvert<QDBusArgument>()) return {};
    return readPixmaps(qvariant_cast<QDBusArgument>(value));
}

bool StatusNotifierProbe::activate(int x, int y) const {
    QDBusMessage call = QDBusMessage::createMethodCall(service_, path_, QStringLiteral("org.kde.StatusNotifierItem"),
                                                       QStringLiteral("Activate"));
    call << x << y;
    return bus_.call(call, QDBus::BlockWithGui, kReplyTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

namespace {
constexpr const char* kDBusMenu = "com.canonical.dbusmenu";

// One layout node: (id, properties, children as variants of nodes).
StatusNotifierMenuEntry readMenuNode(const QDBusArgument& node, std::vector<StatusNotifierMenuEntry>* children) {
    StatusNotifierMenuEntry entry;
    QVariantMap properties;
    node.beginStructure();
    node >> entry.id >> properties;
    node.beginArray();
    while (!node.atEnd()) {
        QDBusVariant child;
        node >> child;
        if (children && child.variant().canConvert<QDBusArgument>())
            children->push_back(readMenuNode(qvariant_cast<QDBusArgument>(child.variant()), nullptr));
    }
    node.endArray();
    node.endStructure();
    entry.label = properties.value(QStringLiteral("label")).toString();
    return entry;
}
}  // namespace

std::vector<StatusNotifierMenuEntry> StatusNotifierProbe::menuEntries() const {
    const QVariant menu = property(QStringLiteral("Menu"));
    const QString menuPath = qvariant_cast<QDBusObjectPath>(menu).path();
    if (menuPath.isEmpty() || menuPath == QStringLiteral("/NO_DBUSMENU")) return {};
    QDBusMessage call =
        QDBusMessage::createMethodCall(service_, menuPath, QString::fromLatin1(kDBusMenu), QStringLiteral("GetLayout"));
    // Parent 0 is the menu's root, depth -1 asks for the whole tree, and an empty name list asks
    // for all properties.
    call << 0 << -1 << QStringList{};
    const QDBusMessage reply = bus_.call(call, QDBus::BlockWithGui, kReplyTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) return {};
    std::vector<StatusNotifierMenuEntry> entries;
    // The reply holds a revision number, then the root node. The root's own entry is discarded;
    // its children are the visible menu.
    readMenuNode(qvariant_cast<QDBusArgument>(reply.arguments().at(1)), &entries);
    return entries;
}

bool StatusNotifierProbe::clickMenuEntry(int id) const {
    const QString menuPath = qvariant_cast<QDBusObjectPath>(property(QStringLiteral("Menu"))).path();
    if (menuPath.isEmpty()) return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(service_, menuPath, QString::fromLatin1(kDBusMenu), QStringLiteral("Event"));
    // The event's data must travel as a D-Bus variant, hence the QDBusVariant around the 0, and
    // its timestamp as an unsigned number, hence 0u. True means that the menu replied, not that
    // the entry's action has finished.
    call << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(QVariant(0))) << 0u;
    return bus_.call(call, QDBus::BlockWithGui, kReplyTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

}  // namespace nappaw::testing
