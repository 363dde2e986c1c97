#pragma once
// Draws the application-icon tiles and preview squares with QPainter, and loads their
// pictures: the bundle's art and the installed packs' stills.
#include <QIcon>
#include <QImage>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "menubar/icon/MacDockIconManager.hpp"

namespace nappaw {

class CustomAvatarStore;
class ResourceFolder;

class QtDockPicture final : public DockPicture {
public:
    explicit QtDockPicture(QImage image) : image_(std::move(image)) {}
    int pixelWidth() const override { return image_.width(); }
    int pixelHeight() const override { return image_.height(); }
    const QImage& image() const { return image_; }

private:
    QImage image_;
};

class QtDockIconArtist final : public DockIconArtist {
public:
    static constexpr int kTileSidePx = 512;
    static constexpr int kPreviewSidePx = 256;
    // Bundle pictures are ours, but a damaged file must not make us allocate without bound.
    static constexpr int kMaxAssetSidePx = 4096;
    // The tile inside its canvas, and its corner radius.
    static constexpr double kTileInsetPx = 50;
    static constexpr double kTileCornerRadiusPx = 92.1644;

    // store may be null (no custom packs). A picture missing from the bundle (or unreadable)
    // is none: the manager's fallbacks take over.
    QtDockIconArtist(const ResourceFolder& bundle, const CustomAvatarStore* store);

    DockPictureRef asset(std::string_view name) const override;
    DockPictureRef customStill(std::string_view packId, std::span<const std::string> fileNames) const override;
    DockPictureRef drawTile(const DockPicture* background, bool isDark, const DockPicture* portrait) const override;
    DockPictureRef drawPreviewSquare(const DockPicture* background, bool isDark,
                                     const DockPicture* portrait) const override;

    // The content of a tile or preview inside rect (top-left origin).
    static void drawTileContent(QPainter& painter, const QRectF& rect, const QImage* background, bool isDark,
                                const QImage* portrait);
    static QImage tileImage(const QImage* background, bool isDark, const QImage* portrait);

private:
    const ResourceFolder& bundle_;
    const CustomAvatarStore* store_;
    mutable std::mutex lock_;
    mutable std::map<std::string, DockPictureRef, std::less<>> assets_;
};

// Sets the icon of every window of the application: the rendered tile, or the
// application's own icon when there is none.
class QtDockIconTarget final : public DockIconTarget {
public:
    explicit QtDockIconTarget(QIcon applicationIcon) : applicationIcon_(std::move(applicationIcon)) {}
    void setApplicationIcon(DockPictureRef icon) override;
    const QIcon& currentIcon() const { return current_; }

private:
    QIcon applicationIcon_;
    QIcon current_;
};

// The application's own icon, the bundle's "LumaroAppIcon"; a null icon (the desktop's
// default) when the bundle lacks it.
QIcon lumaroApplicationIcon(const ResourceFolder& bundle);

}  // namespace nappaw
