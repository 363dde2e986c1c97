#pragma once
// The hit silhouettes of everything touchable on the playground, built once per picture and
// kept for the process: pose pictures, prop pictures, the cat-tree cutout, the drawn
// furniture, the blob body and the hit masks of the clip being played. The app creates one
// and hands it to the views and the hit tests; every operation takes the lock itself, so
// any thread may call it. Pictures are rasterised outside the lock by a SilhouetteRasterizer
// that the view layer supplies.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/Geometry.hpp"
#include "desktop/BinaryHitSilhouette.hpp"
#include "props/MacFurnitureKind.hpp"
#include "props/MacPropPlacement.hpp"

namespace nappaw {

class Diz77ClipCatalog;

// One filled element of a drawn silhouette, in design units (y downward).
struct SilhouetteShape {
    enum class Kind : std::uint8_t { roundedRect, ellipse, blobBody };
    Kind kind = Kind::roundedRect;
    Rect rect;
    double cornerRadius = 0;
    friend bool operator==(const SilhouetteShape&, const SilhouetteShape&) = default;
};

// Pictures to alpha grids. Called from any thread, never under the cache's lock.
class SilhouetteRasterizer {
public:
    virtual ~SilhouetteRasterizer() = default;
    // The named picture's size in points; none when the bundle lacks it.
    virtual std::optional<Size> imageSize(std::string_view name) const = 0;
    // The named picture stretched over columns × rows; the alpha byte of each cell, row 0
    // at the top. None when the picture is missing or no bitmap could be made.
    virtual std::optional<std::vector<std::uint8_t>> rasterizeImage(std::string_view name, int columns,
                                                                    int rows) const = 0;
    // A picture file given by path (a prop's own picture), as the two above; none by default.
    virtual std::optional<Size> imageFileSize(const std::string& /*path*/) const { return std::nullopt; }
    virtual std::optional<std::vector<std::uint8_t>> rasterizeImageFile(const std::string& /*path*/, int /*columns*/,
                                                                        int /*rows*/) const {
        return std::nullopt;
    }
    // The shapes filled opaque on a canvas of `canvas` design units drawn over columns × rows.
    // None when no bitmap could be made.
    virtual std::optional<std::vector<std::uint8_t>> rasterizeShapes(const std::vector<SilhouetteShape>& shapes,
                                                                     Size canvas, int columns, int rows) const = 0;
};

class PlaygroundSilhouetteCache {
public:
    struct ImageEntry {
        double aspectRatio = 1;  // width / height of the picture in points
        BinaryHitSilhouette silhouette;
        friend bool operator==(const ImageEntry&, const ImageEntry&) = default;
    };

    static constexpr std::string_view kCatTreeCutoutName = "MacCatTreeCutout";
    // Grids: pose pictures, the longer side of props (shorter side at least 16), the cutout.
    static constexpr int kPoseGrid = 64;
    static constexpr int kPropGridLong = 96;
    static constexpr int kPropGridMinShort = 16;
    static constexpr int kCutoutColumns = 72;
    static constexpr int kCutoutRows = 136;
    static constexpr int kBodyColumns = 60;
    static constexpr int kBodyRows = 50;

    explicit PlaygroundSilhouetteCache(const SilhouetteRasterizer& rasterizer) : rasterizer_(rasterizer) {}
    PlaygroundSilhouetteCache(const PlaygroundSilhouetteCache&) = delete;
    PlaygroundSilhouetteCache& operator=(const PlaygroundSilhouetteCache&) = delete;

    // None for a missing, empty or fully transparent prop picture; such a name is never tried again.
    std::optional<BinaryHitSilhouette> propSilhouette(std::string_view name);
    // The silhouette of what a placement draws: its own picture file when one is given and
    // readable (none when that picture is empty), else its asset name's. A file is read once.
    std::optional<BinaryHitSilhouette> propSilhouette(const MacPropPlacement& placement);
    // None for a missing or fully transparent pose picture; tried again on the next call.
    std::optional<ImageEntry> imageEntry(std::string_view name);
    // The cutout picture for the cat tree when there is one, else the drawn furniture.
    BinaryHitSilhouette furnitureSilhouette(MacFurnitureKind kind);
    BinaryHitSilhouette bodySilhouette();
    // One hit mask of a clip in a skin's catalog; none for a missing or empty mask. Holds the
    // masks of one clip at a time.
    std::optional<BinaryHitSilhouette> clipSilhouette(std::string_view clipID, std::int64_t maskIndex,
                                                      const Diz77ClipCatalog& catalog);

    // The drawn pieces of a furniture and their grid (columns × rows; the canvas is twice that).
    static std::vector<SilhouetteShape> furnitureShapes(MacFurnitureKind kind);
    static std::pair<int, int> furnitureGrid(MacFurnitureKind kind);
    // Prop grid for an aspect ratio (width / height).
    static std::pair<int, int> propGrid(double aspectRatio);

private:
    std::optional<BinaryHitSilhouette> rasterizedSilhouette(std::string_view name, int columns, int rows) const;
    std::optional<BinaryHitSilhouette> silhouetteFromAlpha(std::optional<std::vector<std::uint8_t>> alpha, int columns,
                                                           int rows) const;
    BinaryHitSilhouette drawnSilhouette(const std::vector<SilhouetteShape>& shapes, Size canvas, int columns,
                                        int rows, bool& failed) const;

    const SilhouetteRasterizer& rasterizer_;
    std::mutex lock_;
    std::map<std::string, ImageEntry, std::less<>> imageCache_;
    std::set<std::string, std::less<>> failedPropNames_;
    // Own picture files by path: their silhouette (none: readable but empty); unreadable ones apart.
    std::map<std::string, std::optional<BinaryHitSilhouette>, std::less<>> propFileSilhouettes_;
    std::set<std::string, std::less<>> unreadablePropFiles_;
    std::unordered_map<MacFurnitureKind, BinaryHitSilhouette> furnitureCache_;
    std::optional<BinaryHitSilhouette> pelkoBodySilhouette_;
    std::map<std::string, BinaryHitSilhouette, std::less<>> clipSilhouettes_;
    std::optional<std::string> clipSilhouetteOwner_;
};

}  // namespace nappaw
