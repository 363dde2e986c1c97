#pragma once
// A desktop panel's tray as the tests play it on a private session bus: the
// status-notifier watcher (org.kde.StatusNotifierWatcher at /StatusNotifierWatcher) with a
// host registered, so that a Qt application on that bus shows its tray icon as a
// status-notifier item. It keeps the items that registered, forgets one whose owner left
// the bus, and sends the watcher's signals on both.
//
// Qt asks for the watcher synchronously: in a program that also holds the item, the
// watcher lives on a connection of its own, its object moved to a thread of its own.
#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QStringList>
#include <QVariantMap>

#include <string>

namespace nappaw::testing {

inline constexpr const char* kStatusNotifierWatcherService = "org.kde.StatusNotifierWatcher";
inline constexpr const char* kStatusNotifierWatcherPath = "/StatusNotifierWatcher";

class TestTrayWatcher final : public QDBusVirtualObject {
public:
    explicit TestTrayWatcher(QDBusConnection connection);

    // Registers the watcher's object and name and a host's name on the connection. Call
    // from the thread the watcher lives on (after moveToThread). False with *why set when
    // the bus refused (another watcher owns the name, for one).
    bool publish(std::string* why);
    // Takes the names and the object off the bus.
    void withdraw();

    // The items as registered: a bus name, or the sender's name followed by the object
    // path when an item registered by path. Thread-safe.
    QStringList registered() const;

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    QVariantMap properties() const;
    void sendSignal(const QString& name, const QVariantList& arguments);
    void forgetOwner(const QString& owner);

    QDBusConnection connection_;
    QString hostService_;
    mutable QMutex mutex_;
    QStringList items_;
};

}  // namespace nappaw::testing
