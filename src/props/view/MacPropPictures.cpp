/*
 * Reads prop pictures from disk and picks the one a placement shows. Asset pictures come from the
 * shared library, while a prop's own files pass through readMacPropPicture into files_.
 */
#include "props/view/MacPropPictures.hpp"

#include <QImageReader>
#include <QString>

#include <system_error>

#include "clips/view/ArtImageLibrary.hpp"
#include "platform/ResourceFolder.hpp"

namespace nappaw {

std::optional<QImage> readMacPropPicture(const std::filesystem::path& path) {
    // Only a regular file: a FIFO or a device would hold the reader (and the thread) for good.
    std::error_code error;
    // With the error_code overload a path that cannot be examined counts as not a regular file
    // instead of throwing.
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) return std::nullopt;
    QImageReader reader(QString::fromStdString(path.string()));
    const QSize size = reader.size();
    // The size is read from the header before anything is decoded.
    if (!size.isValid() || size.width() > kMaxMacPropPictureSidePx || size.height() > kMaxMacPropPictureSidePx)
        return std::nullopt;
    QImage picture = reader.read();
    if (picture.isNull()) return std::nullopt;
    return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

MacPropImageCache::Loader macPropImageLoader(const ResourceFolder& resources) {
    // The folder is captured by reference, so it must outlive every copy of the loader. The
    // picture is fully decoded, so a good header with broken pixels still gives false.
    return [&resources](std::string_view assetName) {
        if (assetName.empty()) return false;
        const auto path = resources.find(assetName, "png");
        return path && readMacPropPicture(*path).has_value();
    };
}

const QImage* MacPropPictures::asset(std::string_view name) const {
    return assets_ && !name.empty() ? assets_->image(name) : nullptr;
}

const QImage* MacPropPictures::file(const std::string& path) const {
    auto found = files_.find(path);
    if (found == files_.end()) found = files_.emplace(path, readMacPropPicture(path)).first;
    // std::map does not move its nodes, so this pointer stays valid while later calls add more
    // files.
    return found->second ? &*found->second : nullptr;
}

const QImage* MacPropPictures::placementPicture(const MacPropPlacement& placement) const {
    if (placement.customImagePath && !placement.customImagePath->empty()) {
        if (const QImage* own = file(*placement.customImagePath)) return own;
    }
    return asset(placement.assetName);
}

}  // namespace nappaw
