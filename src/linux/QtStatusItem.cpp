#include "linux/QtStatusItem.hpp"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <map>
#include <vector>

namespace nappaw {

namespace {
// A picture larger than any tray draws is not ours to pass on.
constexpr int kStatusItemMaxPixmapSidePx = 256;

QIcon statusItemQIcon(const StatusItemIcon& icon) {
    QIcon result;
    for (const auto& pixmap : icon.pixmaps) {
        const int side = pixmap.sizePx;
        if (side <= 0 || side > kStatusItemMaxPixmapSidePx ||
            pixmap.argb.size() != static_cast<std::size_t>(side) * static_cast<std::size_t>(side)) {
            continue;
        }
        QImage image(reinterpret_cast<const uchar*>(pixmap.argb.data()), side, side, side * 4,
                     QImage::Format_ARGB32_Premultiplied);
        result.addPixmap(QPixmap::fromImage(image.copy()));
    }
    result.setIsMask(icon.isMask);
    return result;
}
}  // namespace

class QtStatusItem::Tray {
public:
    using Handlers = std::map<int, std::shared_ptr<ActivationHandler>>;

    Tray() {
        QObject::connect(&icon, &QSystemTrayIcon::activated, &icon, [this](QSystemTrayIcon::ActivationReason) {
            // Every kind of activation toggles the popover; read where the icon is now.
            StatusItemActivation activation;
            activation.iconGeometry = geometry();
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

    QSystemTrayIcon icon;
    std::shared_ptr<Handlers> handlers = std::make_shared<Handlers>();
    int nextHandler = 0;
};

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
    const int id = tray_->nextHandler++;
    tray_->handlers->emplace(id, std::make_shared<ActivationHandler>(std::move(handler)));
    std::weak_ptr<Tray::Handlers> weak = tray_->handlers;
    return Subscription([weak, id] {
        if (auto handlers = weak.lock()) handlers->erase(id);
    });
}

std::optional<Rect> QtStatusItem::iconGeometry() const { return tray_->geometry(); }

std::string QtStatusItem::unavailableReason() const {
    if (available_) return {};
    return "no tray: no status-notifier host (org.kde.StatusNotifierWatcher) on the session bus and no "
           "system-tray manager on the display";
}

}  // namespace nappaw
