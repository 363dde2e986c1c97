/*
 * Shows a tray icon with tooltip, menu and activation callbacks through QSystemTrayIcon. Tray
 * holds the Qt objects and the handler table, and QtStatusItem forwards to it. Pictures pass
 * through statusItemQIcon(), which drops malformed ones and wraps the rest in an icon engine that
 * picks or scales a size on request. Whether the panel is dark is read over the X11 connection
 * from the tray manager's window, and only when no status-notifier watcher is on the session bus.
 */
#include "linux/QtStatusItem.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace nappaw {

namespace {
// A picture larger than any tray draws is not ours to pass on.
constexpr int kStatusItemMaxPixmapSidePx = 256;

// The drawn pictures under the theme's name of the same picture: Qt's status-notifier item
// publishes the name as IconName and the pictures as IconPixmap, and the XEmbed tray paints
// the pictures. Each size is handed over as drawn; other sizes are scaled down from the nearest
// larger picture (never up).
class StatusItemIconEngine final : public QIconEngine {
public:
    StatusItemIconEngine(std::vector<QPixmap> pixmaps, QString name)
        : pixmaps_(std::move(pixmaps)), name_(std::move(name)) {
        // pixmap() and actualSize() rely on this ascending order: the first picture wide enough is
        // the nearest larger one, and back() is the widest.
        std::sort(pixmaps_.begin(), pixmaps_.end(),
                  [](const QPixmap& a, const QPixmap& b) { return a.width() < b.width(); });
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const QPixmap picture = pixmap(rect.size(), mode, state);
        if (picture.isNull()) return;
        const QSize drawn = picture.size();
        painter->drawPixmap(QRect(rect.center() - QPoint(drawn.width() / 2, drawn.height() / 2), drawn), picture);
    }
    // Gives a square whose side is the smallest of the requested width, the requested height and
    // the widest picture. With pictures of 16, 22 and 48, a request for 64x32 gives 32 and one for
    // 64x64 gives 48. A negative request becomes 0, which pixmap() answers with a null picture.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        if (pixmaps_.empty()) return {};
        const int side = std::min({size.width(), size.height(), pixmaps_.back().width()});
        return {std::max(side, 0), std::max(side, 0)};
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const QSize actual = actualSize(size, mode, state);
        if (actual.isEmpty()) return {};
        // With pictures of 16, 22 and 48, a side of 22 returns that picture untouched, while 32 is
        // scaled down from 48.
        const auto nearest = std::find_if(pixmaps_.begin(), pixmaps_.end(),
                                          [&](const QPixmap& p) { return p.width() >= actual.width(); });
        const QPixmap& source = nearest != pixmaps_.end() ? *nearest : pixmaps_.back();
        if (source.size() == actual) return source;
        return source.scaled(actual, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const auto& p : pixmaps_) sizes.append(p.size());
        return sizes;
    }
    QString iconName() override { return name_; }
    bool isNull() override { return pixmaps_.empty(); }
    QIconEngine* clone() const override { return new StatusItemIconEngine(*this); }

private:
    std::vector<QPixmap> pixmaps_;
    QString name_;
};

// _NET_SYSTEM_TRAY_COLORS: foreground, error, warning and success, red, green and blue of
// 16 bits each.
constexpr std::uint32_t kTrayColorValues = 12;
// Foreground brighter than this (0...1) is light text on a dark panel.
constexpr double kLightForeground = 0.5;

// Looks the atom up without creating it (the 1 is only_if_exists), so a name no client has
// interned gives XCB_ATOM_NONE, as does a failed request. Waits for the server's reply, which the
// caller of xcb must free.
xcb_atom_t internAtom(xcb_connection_t* c, const std::string& name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return atom;
}

// Finds the tray manager as the owner of the screen's tray selection, reads the colours it set on
// its window and judges the panel by the foreground's brightness. Gives no answer when Qt is not
// running on X11, no manager owns the selection, or the property is absent or malformed.
std::optional<bool> xembedTrayIsDark() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return std::nullopt;
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int screens = setup ? xcb_setup_roots_length(setup) : 0;
    // The screen of the display name (":0.1" is screen 1), as Qt's connection has it.
    int screen = 0;
    if (const char* display = std::getenv("DISPLAY")) {
        // The dot is searched for after the last colon, so dots in a host name do not count:
        // "a.b:0" keeps screen 0 and "a.b:0.1" gives 1.
        const char* colon = std::strrchr(display, ':');
        if (const char* dot = colon ? std::strchr(colon, '.') : nullptr) screen = std::atoi(dot + 1);
    }
    // A number the server has no screen for falls back to the first screen.
    if (screen < 0 || screen >= screens) screen = 0;
    const xcb_atom_t selection = internAtom(c, "_NET_SYSTEM_TRAY_S" + std::to_string(screen));
    const xcb_atom_t colors = internAtom(c, "_NET_SYSTEM_TRAY_COLORS");
    if (selection == XCB_ATOM_NONE || colors == XCB_ATOM_NONE) return std::nullopt;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const xcb_window_t manager = owner ? owner->owner : XCB_WINDOW_NONE;
    std::free(owner);
    if (manager == XCB_WINDOW_NONE) return std::nullopt;
    // The length is counted in 32-bit units, so this asks for all twelve values at once.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, manager, colors, XCB_ATOM_CARDINAL, 0, kTrayColorValues), nullptr);
    std::optional<bool> dark;
    // The values are indexed below only after type, format and a length of at least 48 bytes are
    // confirmed.
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_CARDINAL &&
        xcb_get_property_value_length(reply) >= static_cast<int>(kTrayColorValues * 4)) {
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        // Relative luminance of the foreground (sRGB weights; the tray's values are 16-bit).
        const auto channel = [](std::uint32_t value) { return std::min<std::uint32_t>(value, 0xffff) / 65535.0; };
        // A foreground of 65535 in all three channels gives 1.0, a dark panel; 13107 in all three
        // gives 0.2, a light one.
        const double luminance = 0.2126 * channel(v[0]) + 0.7152 * channel(v[1]) + 0.0722 * channel(v[2]);
        dark = luminance > kLightForeground;
    }
    // v points into the reply, so it is freed only after the last read.
    std::free(reply);
    return dark;
}

bool statusNotifierHostPresent() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
    return names && names->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")).value();
}

QIcon statusItemQIcon(const StatusItemIcon& icon) {
    std::vector<QPixmap> pixmaps;
    for (const auto& pixmap : icon.pixmaps) {
        const int side = pixmap.sizePx;
        // The pixel count must match the square exactly, since QImage reads side * side values
        // from the buffer: a side of 22 needs 484. A picture that fails is skipped and the others
        // are kept.
        if (side <= 0 || side > kStatusItemMaxPixmapSidePx ||
            pixmap.argb.size() != static_cast<std::size_t>(side) * static_cast<std::size_t>(side)) {
            continue;
        }
        // This QImage only borrows the caller's pixels; copy() gives the pixmap data of its own.
        QImage image(reinterpret_cast<const uchar*>(pixmap.argb.data()), side, side, side * 4,
                     QImage::Format_ARGB32_Premultiplied);
        pixmaps.push_back(QPixmap::fromImage(image.copy()));
    }
    // QIcon takes ownership of the engine. With no usable picture the engine reports itself as
    // null.
    QIcon result(new StatusItemIconEngine(std::move(pixmaps), QString::fromStdString(icon.themeName)));
    result.setIsMask(icon.isMask);
    return result;
}
}  // namespace

// Lives on the heap and is not moved, because the activation callback keeps its address.
class QtStatusItem::Tray {
public:
    using Handlers = std::map<int, std::shared_ptr<ActivationHandler>>;

    Tray() {
        QObject::connect(&icon, &QSystemTrayIcon::activated, &icon, [this](QSystemTrayIcon::ActivationReason reason) {
            // A right click opens the icon's menu when it has one; every other activation
            // toggles the popover. Read where the icon is now.
            if (reason == QSystemTrayIcon::Context && menu) return;
            StatusItemActivation activation;
            activation.iconGeometry = geometry();
            // Handlers may subscribe or unsubscribe while being called, so the round is fixed
            // first and the map is not iterated during calls. If handler 0 removes handler 1, the
            // lock for 1 fails and it is skipped; one added now waits for the next activation.
            std::vector<std::weak_ptr<ActivationHandler>> round;
            for (const auto& [id, handler] : *handlers) round.push_back(handler);
            for (const auto& weak : round) {
                if (auto handler = weak.lock()) (*handler)(activation);
            }
        });
    }

    std::optional<Rect> geometry() const {
        const QRect rect = icon.geometry();
        if (!rect.isValid() || rect.isEmpty()) return std::nullopt;
        return Rect(rect.x(), rect.y(), rect.width(), rect.height());
    }

    // Before the icon: the icon goes first and never points at a menu already gone.
    std::unique_ptr<QMenu> menu;
    QSystemTrayIcon icon;
    // Shared so that a Subscription can hold it weakly and still be cancelled after the tray is
    // gone.
    std::shared_ptr<Handlers> handlers = std::make_shared<Handlers>();
    int nextHandler = 0;
};

// Availability is decided once here; a tray that appears later does not change it.
QtStatusItem::QtStatusItem()
    : available_(QSystemTrayIcon::isSystemTrayAvailable()), tray_(std::make_unique<Tray>()) {}

QtStatusItem::~QtStatusItem() = default;

void QtStatusItem::setIcon(const StatusItemIcon& icon) { tray_->icon.setIcon(statusItemQIcon(icon)); }

void QtStatusItem::setToolTip(const std::string& text) { tray_->icon.setToolTip(QString::fromStdString(text)); }

void QtStatusItem::setVisible(bool visible) {
    if (!available_) return;
    tray_->icon.setVisible(visible);
}

Subscription QtStatusItem::onActivated(ActivationHandler handler) {
    // Ids count up and are not reused, so an old subscription cannot remove a newer handler.
    // Handlers run in id order, which is the order of subscription.
    const int id = tray_->nextHandler++;
    tray_->handlers->emplace(id, std::make_shared<ActivationHandler>(std::move(handler)));
    std::weak_ptr<Tray::Handlers> weak = tray_->handlers;
    return Subscription([weak, id] {
        if (auto handlers = weak.lock()) handlers->erase(id);
    });
}

std::optional<Rect> QtStatusItem::iconGeometry() const { return tray_->geometry(); }

std::optional<bool> QtStatusItem::panelIsDark() const {
    // With a watcher present the XEmbed tray's colours are not consulted.
    if (!available_ || statusNotifierHostPresent()) return std::nullopt;
    return xembedTrayIsDark();
}

void QtStatusItem::setMenu(std::vector<StatusItemMenuEntry> entries) {
    // The icon lets go of the old menu before it is destroyed. An empty list stops there, and a
    // right click then reaches the activation handlers instead.
    tray_->icon.setContextMenu(nullptr);
    tray_->menu.reset();
    if (entries.empty()) return;
    tray_->menu = std::make_unique<QMenu>();
    for (auto& entry : entries) {
        QAction* action = tray_->menu->addAction(QString::fromStdString(entry.title));
        QObject::connect(action, &QAction::triggered, action, [run = std::move(entry.action)] {
            if (run) run();
        });
    }
    // The icon does not take ownership of the menu; tray_ keeps it alive.
    tray_->icon.setContextMenu(tray_->menu.get());
}

std::string QtStatusItem::unavailableReason() const {
    if (available_) return {};
    return "no tray: no status-notifier host (org.kde.StatusNotifierWatcher) on the session bus and no "
           "system-tray manager on the display";
}

}  // namespace nappaw
