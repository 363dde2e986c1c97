#pragma once
// A tray host's side of a status-notifier item, for tests: the items the watcher holds, an
// item's properties (tool tip, icon pixmaps) and its Activate, over a bus connection the
// test owns. Calls wait for their reply with the Qt event loop running (the item may live
// in the calling program).
#include <QByteArray>
#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

namespace nappaw::testing {

struct StatusNotifierPixmap {
    int width = 0;
    int height = 0;
    QByteArray argbBigEndian;  // width × height pixels, A R G B bytes each

    // 0 outside the pixmap or its data.
    int alphaAt(int x, int y) const;
};

struct StatusNotifierToolTip {
    QString iconName;
    QString title;
    QString text;
};

// One entry of an item's menu (com.canonical.dbusmenu), as a host shows it.
struct StatusNotifierMenuEntry {
    int id = 0;
    QString label;
};

// RegisteredStatusNotifierItems as the watcher on `bus` lists them; empty when there is none.
QStringList registeredStatusNotifierItems(const QDBusConnection& bus);

// An item entry as the watcher keeps it ("name" or "name/path").
class StatusNotifierProbe {
public:
    StatusNotifierProbe(QDBusConnection bus, const QString& item);

    const QString& service() const { return service_; }
    const QString& path() const { return path_; }

    // org.kde.StatusNotifierItem's property; invalid when the item did not answer.
    QVariant property(const QString& name) const;
    std::optional<StatusNotifierToolTip> toolTip() const;
    std::vector<StatusNotifierPixmap> iconPixmaps() const;
    // The host's click on the icon at screen (x, y); true when the item answered.
    bool activate(int x, int y) const;
    // The entries of the item's menu (its "Menu" object), top level only, in order; empty
    // when the item has no menu or did not answer.
    std::vector<StatusNotifierMenuEntry> menuEntries() const;
    // The host's click on a menu entry; true when the item answered.
    bool clickMenuEntry(int id) const;

private:
    QDBusConnection bus_;
    QString service_;
    QString path_;
};

}  // namespace nappaw::testing
