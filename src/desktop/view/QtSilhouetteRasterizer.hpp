#pragma once
// The silhouette cache's pictures, drawn with Qt: bundle stills "<name>.png" read from the
// resource folder and stretched over the grid, and the drawn furniture and blob body filled
// antialiased. Holds no state, so any thread may call it.
#include <string>

#include "desktop/PlaygroundSilhouetteCache.hpp"

namespace nappaw {

class ResourceFolder;

class QtSilhouetteRasterizer final : public SilhouetteRasterizer {
public:
    explicit QtSilhouetteRasterizer(const ResourceFolder& resources, std::string subfolder = {});

    std::optional<Size> imageSize(std::string_view name) const override;
    std::optional<std::vector<std::uint8_t>> rasterizeImage(std::string_view name, int columns,
                                                            int rows) const override;
    std::optional<Size> imageFileSize(const std::string& path) const override;
    std::optional<std::vector<std::uint8_t>> rasterizeImageFile(const std::string& path, int columns,
                                                                int rows) const override;
    std::optional<std::vector<std::uint8_t>> rasterizeShapes(const std::vector<SilhouetteShape>& shapes, Size canvas,
                                                             int columns, int rows) const override;

private:
    const ResourceFolder& resources_;
    std::string subfolder_;
};

}  // namespace nappaw
