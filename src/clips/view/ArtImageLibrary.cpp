/*
 * Looks a picture up in the cache first, and otherwise finds, checks and decodes its PNG, storing
 * the outcome either way. The resource folder is held by reference and has to outlive the library.
 */
#include "clips/view/ArtImageLibrary.hpp"

#include <QImageReader>
#include <QString>

#include "platform/ResourceFolder.hpp"

namespace nappaw {

namespace {
// Bundle stills are a few hundred pixels on a side; anything larger is not ours.
constexpr int kMaxImageSidePx = 4096;
}  // namespace

ArtImageLibrary::ArtImageLibrary(const ResourceFolder& resources, std::string subfolder)
    : resources_(resources), subfolder_(std::move(subfolder)) {}

const QImage* ArtImageLibrary::image(std::string_view name) const {
    if (auto hit = cache_.find(name); hit != cache_.end()) return hit->second.get();
    std::unique_ptr<QImage> decoded;
    if (!name.empty()) {
        if (auto path = resources_.find(name, "png", subfolder_)) {
            QImageReader reader(QString::fromStdString(path->string()));
            // Asks for the size before decoding, so an oversized picture is turned down without
            // its pixels being read.
            const QSize size = reader.size();
            if (size.isValid() && size.width() <= kMaxImageSidePx && size.height() <= kMaxImageSidePx) {
                QImage picture = reader.read();
                if (!picture.isNull())
                    decoded = std::make_unique<QImage>(picture.convertToFormat(QImage::Format_ARGB32_Premultiplied));
            }
        }
    }
    // Failures are stored as null, so a missing file is not searched for again.
    return cache_.emplace(std::string(name), std::move(decoded)).first->second.get();
}

}  // namespace nappaw
