/*
 * Builds hit silhouettes on first use and answers later calls from maps guarded by one mutex. A
 * lookup checks its map under the lock, releases it to rasterise, then locks again to store, so
 * two threads may build the same silhouette and the later store replaces the earlier one. Results
 * are returned by value, so a caller's copy outlives any change to the maps. Failures differ by
 * source: failed prop pictures are remembered, while pose pictures, drawn shapes and clip masks
 * are tried again.
 */
#include "desktop/PlaygroundSilhouetteCache.hpp"

#include <algorithm>
#include <cmath>

#include "clips/Diz77ClipCatalog.hpp"

namespace nappaw {

namespace {

using Shape = SilhouetteShape;

// Drawn furniture elements are grown by this padding before they are filled.
constexpr double kDrawnPadding = 2;
// The cutout's proportions when the picture reports no height: the drawn tree's 92 × 170.
constexpr double kCutoutFallbackAspect = 92.0 / 170.0;

// The corner radius grows with the padding but is capped at half the shorter side. For padded(10,
// 40, 136, 14, 10) the grown rectangle is 140 × 18, so the radius is min(9, 12) = 9.
Shape padded(double x, double y, double w, double h, double baseRadius) {
    const Rect grown{x - kDrawnPadding, y - kDrawnPadding, w + 2 * kDrawnPadding, h + 2 * kDrawnPadding};
    const double radius = std::min(std::min(grown.width(), grown.height()) / 2, baseRadius + kDrawnPadding);
    return {Shape::Kind::roundedRect, grown, radius};
}

Shape paddedEllipse(double x, double y, double w, double h) {
    return {Shape::Kind::ellipse,
            Rect{x - kDrawnPadding, y - kDrawnPadding, w + 2 * kDrawnPadding, h + 2 * kDrawnPadding}, 0};
}

}  // namespace

// Each grid is half the canvas that furnitureShapes draws on: the cat tree's 92 × 170 cells cover
// 184 × 340 units. Change a grid and its shape coordinates together.
std::pair<int, int> PlaygroundSilhouetteCache::furnitureGrid(MacFurnitureKind kind) {
    switch (kind) {
        case MacFurnitureKind::catTree: return {92, 170};
        case MacFurnitureKind::dogBed: return {94, 58};
        case MacFurnitureKind::cushion: return {86, 46};
    }
    return {92, 170};
}

std::vector<SilhouetteShape> PlaygroundSilhouetteCache::furnitureShapes(MacFurnitureKind kind) {
    switch (kind) {
        case MacFurnitureKind::catTree:
            return {padded(55, 48, 22, 274, 8),   padded(123, 172, 22, 150, 8), padded(78, 152, 96, 12, 8),
                    padded(74, 164, 104, 12, 8),  padded(16, 18, 124, 22, 12),  padded(10, 40, 136, 14, 10),
                    padded(8, 320, 168, 20, 10)};
        case MacFurnitureKind::dogBed:
            return {padded(4, 64, 180, 52, 26), padded(20, 70, 148, 32, 16), paddedEllipse(151, 88, 22, 22)};
        case MacFurnitureKind::cushion: return {padded(4, 50, 164, 42, 21), padded(16, 54, 140, 28, 14)};
    }
    // Reached only by a value outside the three kinds; no shapes are drawn for it.
    return {};
}

// The longer side gets 96 cells and the other follows the aspect ratio, with a floor of 16: 2
// gives 96 × 48, 0.5 gives 48 × 96, and 10 would give 96 × 10 but is raised to 96 × 16. The ratio
// must be above zero, which both callers check first.
std::pair<int, int> PlaygroundSilhouetteCache::propGrid(double a) {
    if (a >= 1) return {kPropGridLong, std::max(kPropGridMinShort, static_cast<int>(std::lround(kPropGridLong / a)))};
    return {std::max(kPropGridMinShort, static_cast<int>(std::lround(kPropGridLong * a))), kPropGridLong};
}

std::optional<BinaryHitSilhouette> PlaygroundSilhouetteCache::rasterizedSilhouette(std::string_view name, int columns,
                                                                                  int rows) const {
    return silhouetteFromAlpha(rasterizer_.rasterizeImage(name, columns, rows), columns, rows);
}

std::optional<BinaryHitSilhouette> PlaygroundSilhouetteCache::silhouetteFromAlpha(
    std::optional<std::vector<std::uint8_t>> alpha, int columns, int rows) const {
    // The grid code below indexes by columns and rows, so an alpha buffer of another length is
    // treated as no picture.
    if (!alpha || alpha->size() != static_cast<std::size_t>(columns) * rows) return std::nullopt;
    auto cells = BinaryHitSilhouette::cellsFromAlpha(*alpha);
    // Checked before the dilation, so a fully transparent picture gives none instead of a
    // silhouette that nothing can hit.
    if (std::none_of(cells.begin(), cells.end(), [](std::uint8_t c) { return c != 0; })) return std::nullopt;
    return BinaryHitSilhouette::fromCells(BinaryHitSilhouette::dilated(cells, columns, rows, 1), columns, rows);
}

// Unlike silhouetteFromAlpha this does not dilate; furniture shapes already carry their padding.
// On failure it returns a silhouette made from no cells and sets failed, which tells the callers
// to hand it out without caching it.
BinaryHitSilhouette PlaygroundSilhouetteCache::drawnSilhouette(const std::vector<SilhouetteShape>& shapes,
                                                               Size canvas, int columns, int rows,
                                                               bool& failed) const {
    auto alpha = rasterizer_.rasterizeShapes(shapes, canvas, columns, rows);
    failed = !alpha || alpha->size() != static_cast<std::size_t>(columns) * rows;
    if (failed) return BinaryHitSilhouette::fromCells({}, columns, rows);
    return BinaryHitSilhouette::fromCells(BinaryHitSilhouette::cellsFromAlpha(*alpha), columns, rows);
}

std::optional<BinaryHitSilhouette> PlaygroundSilhouetteCache::propSilhouette(std::string_view name) {
    // The prefix keeps a prop apart from a pose picture of the same name in the shared
    // imageCache_, since the two are built on different grids.
    const std::string key = "prop:" + std::string(name);
    {
        std::lock_guard guard(lock_);
        if (auto hit = imageCache_.find(key); hit != imageCache_.end()) return hit->second.silhouette;
        if (failedPropNames_.contains(name)) return std::nullopt;
    }
    std::optional<BinaryHitSilhouette> built;
    double aspect = 1;
    // Both sides must be positive before the division. A missing size leaves built empty, so the
    // name ends up among the failed ones just like a transparent picture.
    if (const auto size = rasterizer_.imageSize(name); size && size->width > 0 && size->height > 0) {
        aspect = size->width / size->height;
        const auto [columns, rows] = propGrid(aspect);
        built = rasterizedSilhouette(name, columns, rows);
    }
    std::lock_guard guard(lock_);
    if (!built) {
        failedPropNames_.insert(std::string(name));
        return std::nullopt;
    }
    imageCache_.insert_or_assign(key, ImageEntry{aspect, *built});
    return built;
}

std::optional<BinaryHitSilhouette> PlaygroundSilhouetteCache::propSilhouette(const MacPropPlacement& placement) {
    if (!placement.customImagePath || placement.customImagePath->empty()) return propSilhouette(placement.assetName);
    const std::string& path = *placement.customImagePath;
    // Carries the answer out of the locked block: the fallback below takes the same non-recursive
    // mutex, so calling it with the guard still held would deadlock.
    bool unreadable = false;
    {
        std::lock_guard guard(lock_);
        if (auto hit = propFileSilhouettes_.find(path); hit != propFileSilhouettes_.end()) return hit->second;
        unreadable = unreadablePropFiles_.contains(path);
    }
    if (unreadable) return propSilhouette(placement.assetName);
    const auto size = rasterizer_.imageFileSize(path);
    // Written as !(x > 0) so that a NaN size also counts as unreadable.
    if (!size || !(size->width > 0) || !(size->height > 0)) {
        {
            std::lock_guard guard(lock_);
            unreadablePropFiles_.insert(path);
        }
        return propSilhouette(placement.assetName);
    }
    const auto [columns, rows] = propGrid(size->width / size->height);
    auto built = silhouetteFromAlpha(rasterizer_.rasterizeImageFile(path, columns, rows), columns, rows);
    std::lock_guard guard(lock_);
    // An empty result is stored too. Later calls then return none at once, without reading the
    // file again and without falling back to the asset picture.
    propFileSilhouettes_.insert_or_assign(path, built);
    return built;
}

std::optional<PlaygroundSilhouetteCache::ImageEntry> PlaygroundSilhouetteCache::imageEntry(std::string_view name) {
    {
        std::lock_guard guard(lock_);
        if (auto hit = imageCache_.find(name); hit != imageCache_.end()) return hit->second;
    }
    const auto size = rasterizer_.imageSize(name);
    if (!size) return std::nullopt;
    // The silhouette is always stretched to 64 × 64, so the ratio is kept beside it to recover the
    // real proportions: a 200 × 100 picture gives square cells data with ratio 2. A picture
    // without a usable size counts as square.
    const double aspect = size->width > 0 && size->height > 0 ? size->width / size->height : 1.0;
    auto built = rasterizedSilhouette(name, kPoseGrid, kPoseGrid);
    if (!built) return std::nullopt;
    ImageEntry entry{aspect, std::move(*built)};
    std::lock_guard guard(lock_);
    imageCache_.insert_or_assign(std::string(name), entry);
    return entry;
}

BinaryHitSilhouette PlaygroundSilhouetteCache::furnitureSilhouette(MacFurnitureKind kind) {
    if (kind == MacFurnitureKind::catTree) {
        // The size is asked on each call, before the cache is looked at; when there is none, or
        // the cutout cannot be rasterised, control falls through to the drawn tree.
        if (const auto size = rasterizer_.imageSize(kCatTreeCutoutName)) {
            {
                std::lock_guard guard(lock_);
                if (auto hit = imageCache_.find(kCatTreeCutoutName); hit != imageCache_.end())
                    return hit->second.silhouette;
            }
            if (auto built = rasterizedSilhouette(kCatTreeCutoutName, kCutoutColumns, kCutoutRows)) {
                const double aspect = size->height > 0 ? size->width / size->height : kCutoutFallbackAspect;
                std::lock_guard guard(lock_);
                imageCache_.insert_or_assign(std::string(kCatTreeCutoutName), ImageEntry{aspect, *built});
                return *built;
            }
        }
    }
    {
        std::lock_guard guard(lock_);
        if (auto hit = furnitureCache_.find(kind); hit != furnitureCache_.end()) return hit->second;
    }
    // Failed cutouts arrive here as well, so the cat tree can have a drawn entry in
    // furnitureCache_ while its cutout is still tried on each call.
    const auto [columns, rows] = furnitureGrid(kind);
    bool failed = false;
    BinaryHitSilhouette built =
        drawnSilhouette(furnitureShapes(kind), Size{2.0 * columns, 2.0 * rows}, columns, rows, failed);
    // A bitmap that could not be made is not kept: an empty silhouette would stay for good.
    if (failed) return built;
    std::lock_guard guard(lock_);
    furnitureCache_.insert_or_assign(kind, built);
    return built;
}

BinaryHitSilhouette PlaygroundSilhouetteCache::bodySilhouette() {
    {
        std::lock_guard guard(lock_);
        if (pelkoBodySilhouette_) return *pelkoBodySilhouette_;
    }
    bool failed = false;
    // The 120 × 100 canvas over 60 × 50 cells keeps two units per cell, as for the furniture.
    BinaryHitSilhouette built = drawnSilhouette({{SilhouetteShape::Kind::blobBody, Rect{0, 0, 120, 100}, 0}},
                                                Size{120, 100}, kBodyColumns, kBodyRows, failed);
    if (failed) return built;
    std::lock_guard guard(lock_);
    pelkoBodySilhouette_ = built;
    return built;
}

std::optional<BinaryHitSilhouette> PlaygroundSilhouetteCache::clipSilhouette(std::string_view clipID,
                                                                            std::int64_t maskIndex,
                                                                            const Diz77ClipCatalog& catalog) {
    // The owner names skin and clip, and the key adds the mask: mask 3 of clip "walk" in skin
    // "cat" is "cat/walk#3". The same clip name in two skins therefore stays apart.
    const std::string owner = catalog.skinID + "/" + std::string(clipID);
    const std::string key = owner + "#" + std::to_string(maskIndex);
    {
        std::lock_guard guard(lock_);
        if (auto hit = clipSilhouettes_.find(key); hit != clipSilhouettes_.end()) return hit->second;
    }
    const auto mask = catalog.manifest.hitMask(clipID, maskIndex);
    if (!mask || std::none_of(mask->begin(), mask->end(), [](bool b) { return b; })) return std::nullopt;
    // A mask grid below 2 becomes a single cell, so the silhouette always has at least one row and
    // column.
    const int n = catalog.manifest.maskGrid < 2 ? 1 : static_cast<int>(catalog.manifest.maskGrid);
    std::vector<std::uint8_t> cells(static_cast<std::size_t>(n) * n, 0);
    // Stops at the shorter of the two: cells beyond the end of a short mask stay 0, and surplus
    // mask entries are dropped.
    for (std::size_t i = 0; i < cells.size() && i < mask->size(); ++i) cells[i] = (*mask)[i] ? 1 : 0;
    BinaryHitSilhouette built = BinaryHitSilhouette::fromCells(std::move(cells), n, n);
    std::lock_guard guard(lock_);
    // Moving to another clip or skin drops the previous masks, which bounds the map to one clip.
    // The check shares the lock with the insert, so masks of two owners never mix. A missing or
    // empty mask returns earlier and evicts nothing.
    if (clipSilhouetteOwner_ != owner) {
        clipSilhouettes_.clear();
        clipSilhouetteOwner_ = owner;
    }
    clipSilhouettes_.insert_or_assign(key, built);
    return built;
}

}  // namespace nappaw
