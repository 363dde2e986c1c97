#include "linux/QtStatusItem.hpp"

#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <algorithm>
#include <map>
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
        std::sort(pixmaps_.begin(), pixmaps_.end(),
                  [](const QPixmap& a, const QPixmap& b) { return a.width() < b.width(); });
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const QPixmap picture = pixmap(rect.size(), mode, state);
        if (picture.isNull()) return;
        const QSize drawn = picture.size();
        painter->drawPixmap(QRect(rect.center() - QPoint(drawn.width() / 2, drawn.height() / 2), drawn), picture);
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        if (pixmaps_.empty()) return {};
        const int side = std::min({size.width(), size.height(), pixmaps_.back().width()});
        return {std::max(side, 0), std::max(side, 0)};
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const QSize actual = actualSize(size, mode, state);
        if (actual.isEmpty()) return {};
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

QIcon statusItemQIcon(const StatusItemIcon& icon) {
    std::vector<QPixmap> pixmaps;
    for (const auto& pixmap : icon.pixmaps) {
        const int side = pixmap.sizePx;
        if (side <= 0 || side > kStatusItemMaxPixmapSidePx ||
            pixmap.argb.size() != static_cast<std::size_t>(side) * static_cast<std::size_t>(side)) {
            continue;
        }
        QImage image(reinterpret_cast<const uchar*>(pixmap.argb.data()), side, side, side * 4,
                     QImage::Format_ARGB32_Premultiplied);
        pixmaps.push_back(QPixmap::fromImage(image.copy()));
    }
    QIcon result(new StatusItemIconEngine(std::move(pixmaps), QString::fromStdString(icon.themeName)));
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
