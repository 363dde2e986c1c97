/*
 * Loads the dock icon's pictures and paints them into tiles and preview squares with QPainter.
 * Pictures travel as DockPicture and are turned back into QImage here, with null standing for a
 * missing one. A tile is built from the bottom up: blurred shadow, rounded base fill, then
 * background and portrait clipped to the shape; a preview uses the same content painting without
 * shadow or clip. Bundle assets are cached under a lock, and the target at the end turns a
 * finished picture into the windows' icon.
 */
#include "menubar/icon/view/QtDockIconArtist.hpp"

#include <QGuiApplication>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>

#include <algorithm>
#include <vector>

#include "characters/packs/CustomAvatarStore.hpp"
#include "characters/view/CustomArtSkin.hpp"
#include "platform/ResourceFolder.hpp"

namespace nappaw {

namespace {
QColor dockArtRgb(double r, double g, double b, double a = 1) { return QColor::fromRgbF(r, g, b, a); }

// Null and pictures of another type both come out as null. The result points into the picture, so
// it must not outlive it.
const QImage* dockArtImage(const DockPicture* picture) {
    const auto* qt = dynamic_cast<const QtDockPicture*>(picture);
    return qt ? &qt->image() : nullptr;
}

QImage dockArtRead(const QString& file) {
    QImageReader reader(file);
    // The size is asked for before decoding, so an oversized picture is refused without its pixels
    // being read. A format that cannot tell its size is refused too.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > QtDockIconArtist::kMaxAssetSidePx ||
        size.height() > QtDockIconArtist::kMaxAssetSidePx) {
        return {};
    }
    QImage image = reader.read();
    if (image.isNull()) return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Three box passes each way approximate a Gaussian of about radius / 2 standard deviation.
void dockArtBlurAlpha(std::vector<float>& alpha, int side, int radius) {
    std::vector<float> line(static_cast<std::size_t>(side));
    // Averages every row or every column once. Results go to a scratch line first, because the
    // sliding sum still needs the unblurred values it has yet to drop.
    const auto pass = [&](bool horizontal) {
        for (int row = 0; row < side; ++row) {
            auto at = [&](int i) -> float& {
                return horizontal ? alpha[static_cast<std::size_t>(row * side + i)]
                                  : alpha[static_cast<std::size_t>(i * side + row)];
            };
            float sum = 0;
            const int width = 2 * radius + 1;
            // Samples beyond the edge count as zero while the divisor stays the full width, so the
            // blur fades out towards the border.
            for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < side) ? at(i) : 0.f;
            for (int i = 0; i < side; ++i) {
                line[static_cast<std::size_t>(i)] = sum / static_cast<float>(width);
                // Slides the window one sample, which keeps the cost independent of the radius.
                // With radius 7, after sample 7 is written, sample 0 leaves and sample 15 enters.
                const int out = i - radius;
                const int in = i + radius + 1;
                if (out >= 0) sum -= at(out);
                if (in < side) sum += at(in);
            }
            for (int i = 0; i < side; ++i) at(i) = line[static_cast<std::size_t>(i)];
        }
    };
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
}

// Shared by the shadow and the tile, so both keep the same outline. The inset leaves room around
// the tile for the blurred shadow.
QPainterPath dockArtTilePath() {
    QPainterPath path;
    const double inset = QtDockIconArtist::kTileInsetPx;
    const double side = QtDockIconArtist::kTileSidePx - 2 * inset;
    path.addRoundedRect(QRectF(inset, inset, side, side), QtDockIconArtist::kTileCornerRadiusPx,
                        QtDockIconArtist::kTileCornerRadiusPx);
    return path;
}

QImage dockArtShadow(bool isDark) {
    constexpr int side = QtDockIconArtist::kTileSidePx;
    constexpr double blurRadius = 14;
    constexpr double offsetDownPx = 8;  // the shadow falls below the tile
    QImage mask(side, side, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        // The scope ends the painter before the mask's pixels are read below.
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(0, offsetDownPx);
        painter.fillPath(dockArtTilePath(), Qt::black);
    }
    std::vector<float> alpha(static_cast<std::size_t>(side) * side);
    for (int y = 0; y < side; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        for (int x = 0; x < side; ++x) alpha[static_cast<std::size_t>(y * side + x)] = qAlpha(row[x]) / 255.f;
    }
    // Passes a box radius of 7, a window of 15 pixels; three passes spread the shadow at most 21
    // pixels past the shape.
    dockArtBlurAlpha(alpha, side, static_cast<int>(blurRadius / 2));
    const double strength = isDark ? 0.42 : 0.24;
    QImage shadow(side, side, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < side; ++x) {
            // Full coverage gives 0.24 * 255 + 0.5, cut to 61, on a light tile and 107 on a dark
            // one. Black needs no premultiplying, so the value is stored as it is.
            const int a = std::clamp(
                static_cast<int>(alpha[static_cast<std::size_t>(y * side + x)] * strength * 255 + 0.5), 0, 255);
            row[x] = qRgba(0, 0, 0, a);
        }
    }
    return shadow;
}
}  // namespace

QtDockIconArtist::QtDockIconArtist(const ResourceFolder& bundle, const CustomAvatarStore* store)
    : bundle_(bundle), store_(store) {}

DockPictureRef QtDockIconArtist::asset(std::string_view name) const {
    // Held through the file read as well, so two threads asking for the same name decode it once.
    std::lock_guard guard(lock_);
    if (const auto it = assets_.find(name); it != assets_.end()) return it->second;
    QImage image;
    if (const auto file = bundle_.find(name, "png")) image = dockArtRead(QString::fromStdString(file->string()));
    // A failure is not cached; the next request tries the file again.
    if (image.isNull()) return nullptr;
    auto picture = std::make_shared<const QtDockPicture>(std::move(image));
    assets_.emplace(std::string(name), picture);
    return picture;
}

DockPictureRef QtDockIconArtist::customStill(std::string_view packId, std::span<const std::string> fileNames) const {
    if (!store_) return nullptr;
    const auto file = store_->stillURL(packId, fileNames);
    if (!file) return nullptr;
    const auto still = store_->stillImage(*file);
    const auto* qt = dynamic_cast<const QtStillImage*>(still.get());
    if (!qt || qt->image().isNull()) return nullptr;
    return std::make_shared<const QtDockPicture>(qt->image().convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

void QtDockIconArtist::drawTileContent(QPainter& painter, const QRectF& rect, const QImage* background, bool isDark,
                                       const QImage* portrait) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (background && !background->isNull()) {
        // The larger ratio makes the background cover the whole rectangle. A 400 x 200 picture in
        // a 256 square is scaled by 1.28 to 512 x 256 and overhangs 128 on each side, which the
        // tile's clip or the preview's edge cuts off.
        const double scale = std::max(rect.width() / background->width(), rect.height() / background->height());
        const QSizeF drawn(background->width() * scale, background->height() * scale);
        const QRectF target(rect.center().x() - drawn.width() / 2, rect.center().y() - drawn.height() / 2,
                            drawn.width(), drawn.height());
        painter.drawImage(target, *background);
    } else if (isDark) {
        QLinearGradient fall(rect.topLeft(), rect.bottomLeft());
        fall.setColorAt(0, dockArtRgb(0.22, 0.13, 0.07));
        fall.setColorAt(1, dockArtRgb(0.07, 0.04, 0.02));
        painter.fillRect(rect, fall);
        const QPointF centre(rect.left() + 0.24 * rect.width(), rect.top() + 0.22 * rect.height());
        // Both stops share one colour and differ in alpha alone, so the glow fades into the
        // gradient beneath without a visible rim.
        QRadialGradient glow(centre, 0.72 * rect.width());
        glow.setColorAt(0, dockArtRgb(0.45, 0.27, 0.14, 0.34));
        glow.setColorAt(1, dockArtRgb(0.45, 0.27, 0.14, 0));
        painter.fillRect(rect, glow);
    } else {
        painter.fillRect(rect, dockArtRgb(0.867, 0.804, 0.757));
    }
    if (portrait && !portrait->isNull()) {
        // The portrait stands on the bottom of its frame, centred across.
        const QRectF frame(rect.left() + 0.08 * rect.width(), rect.top() + 0.10 * rect.height(), 0.84 * rect.width(),
                           0.86 * rect.height());
        // The smaller ratio fits the whole portrait inside the frame, enlarging small ones. In a
        // 256 square the frame is 215.04 x 220.16, so a 100 x 200 portrait is scaled by 1.1008 and
        // fills the height.
        const double scale = std::min(frame.width() / portrait->width(), frame.height() / portrait->height());
        const QSizeF drawn(portrait->width() * scale, portrait->height() * scale);
        painter.drawImage(QRectF(frame.center().x() - drawn.width() / 2, frame.bottom() - drawn.height(),
                                 drawn.width(), drawn.height()),
                          *portrait);
    }
    painter.restore();
}

QImage QtDockIconArtist::tileImage(const QImage* background, bool isDark, const QImage* portrait) {
    // The shadow image itself becomes the canvas, so the tile is painted over it.
    QImage tile = dockArtShadow(isDark);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = dockArtTilePath();
    // This opaque base shows through wherever the background picture is transparent.
    painter.fillPath(shape, isDark ? dockArtRgb(0.14, 0.085, 0.045) : dockArtRgb(0.867, 0.804, 0.757));
    painter.setClipPath(shape);
    drawTileContent(painter, shape.boundingRect(), background, isDark, portrait);
    return tile;
}

DockPictureRef QtDockIconArtist::drawTile(const DockPicture* background, bool isDark,
                                          const DockPicture* portrait) const {
    return std::make_shared<const QtDockPicture>(tileImage(dockArtImage(background), isDark, dockArtImage(portrait)));
}

DockPictureRef QtDockIconArtist::drawPreviewSquare(const DockPicture* background, bool isDark,
                                                   const DockPicture* portrait) const {
    QImage square(kPreviewSidePx, kPreviewSidePx, QImage::Format_ARGB32_Premultiplied);
    // A new QImage starts with undefined pixels, so it is cleared before painting.
    square.fill(Qt::transparent);
    QPainter painter(&square);
    drawTileContent(painter, QRectF(0, 0, kPreviewSidePx, kPreviewSidePx), dockArtImage(background), isDark,
                    dockArtImage(portrait));
    // The painter has to let go of the image before it is moved into the picture.
    painter.end();
    return std::make_shared<const QtDockPicture>(std::move(square));
}

void QtDockIconTarget::setApplicationIcon(DockPictureRef icon) {
    const QImage* image = dockArtImage(icon.get());
    // Without a usable picture the application's own icon returns.
    current_ = image ? QIcon(QPixmap::fromImage(*image)) : applicationIcon_;
    QGuiApplication::setWindowIcon(current_);
}

// Gives an empty QIcon when the picture is missing, too large or unreadable.
QIcon lumaroApplicationIcon(const ResourceFolder& bundle) {
    if (const auto file = bundle.find("LumaroAppIcon", "png")) {
        const QImage image = dockArtRead(QString::fromStdString(file->string()));
        if (!image.isNull()) return QIcon(QPixmap::fromImage(image));
    }
    return {};
}

}  // namespace nappaw
