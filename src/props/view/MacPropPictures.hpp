#pragma once
// The prop pictures the playground draws: bundle pictures by asset name ("<name>.png" in the
// resource folder) and a prop's own picture file by path, each decoded once and kept, a
// failure included. Main thread. Also the loader behind the picture-availability check,
// which may run on any thread.
#include <QImage>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "props/MacPropImageCache.hpp"
#include "props/MacPropPlacement.hpp"

namespace nappaw {

class ArtImageLibrary;
class ResourceFolder;

// Prop pictures are a few hundred pixels on a side; a larger one is not a prop picture.
inline constexpr int kMaxMacPropPictureSidePx = 4096;

// The picture in a file, or none when it is missing, not a picture, or too large.
std::optional<QImage> readMacPropPicture(const std::filesystem::path& path);

// Whether "<name>.png" in the resource folder decodes; names that would leave the folder
// find nothing. Holds only the folder, so any thread may call it.
MacPropImageCache::Loader macPropImageLoader(const ResourceFolder& resources);

class MacPropPictures {
public:
    // `assets`: the bundle's stills; none: no asset picture draws.
    explicit MacPropPictures(std::shared_ptr<const ArtImageLibrary> assets) : assets_(std::move(assets)) {}

    const QImage* asset(std::string_view name) const;
    const QImage* file(const std::string& path) const;
    // What a placement draws: its own picture file when one is given and decodes, else its
    // asset's picture; null when neither.
    const QImage* placementPicture(const MacPropPlacement& placement) const;

private:
    std::shared_ptr<const ArtImageLibrary> assets_;
    mutable std::map<std::string, std::optional<QImage>, std::less<>> files_;
};

}  // namespace nappaw
