#pragma once
// Where the home furniture stands and where the pet's spots on it are, computed on every
// call from what the world publishes (the canvas, the furniture's place) and three answers the
// world gives (one body, the furniture of the skin, the prop catalog): the tree style that
// stands, the furniture's size, centre and rectangle, the home spot, the middle perch and the
// post spot. The prop pictures the app can show decide whether the tree is drawn. While the
// world holds its answers (one motion step and the readings at its end), the tree style is
// worked out once for the tree chosen.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/Geometry.hpp"
#include "props/MacFurnitureKind.hpp"
#include "world/WorldPublished.hpp"

namespace nappaw {

class MacPropCatalog;
struct MacTreeStyle;

class WorldLayout : public WorldPublished {
public:
    // How far inside the canvas sides the pet's centre stays when it is kept off the edges
    // (bodies).
    static constexpr double kCanvasMarginBodies = 0.48;

    // ---- what the world answers ----
    // One body: "petSizePt" × the skin's size scale.
    virtual double petSize() const = 0;
    virtual MacFurnitureKind furnitureKind() const = 0;
    // The furniture catalog the selection is checked against (the services', else built-ins).
    virtual const MacPropCatalog& propCatalog() const = 0;

    // ---- the furniture and its spots ----
    // The tree style that stands: none for a skin without a tree or a tree picture that
    // cannot be shown. The catalog's own entry, asked many times a frame, so not a copy.
    const MacTreeStyle* resolvedTreeFurniture() const;
    Size catTreeSize() const;
    double furnitureCenterX() const;
    Rect catTreeRect() const;
    Point homeSpotPoint() const;
    Point treeMidPerchPoint() const;
    bool treeHasDistinctMidPerch() const;
    Point treePostSpotPoint() const;

    // ---- the prop pictures ----
    // Whether a prop picture can be shown (asset name, custom picture path or none). The app
    // installs the picture check; none installed: no picture shows, the placeholders stand.
    std::function<bool(std::string_view assetName, const std::optional<std::string>& customImagePath)> macPropImage;
    // The prop picture check for an asset name alone.
    bool hasPropImage(std::string_view assetName) const { return macPropImage && macPropImage(assetName, std::nullopt); }
    bool hasPropPicture(std::string_view assetName, const std::optional<std::string>& customImagePath) const {
        return macPropImage && macPropImage(assetName, customImagePath);
    }

protected:
    WorldLayout() = default;
    ~WorldLayout() = default;

    // Between these two (the world's motion step and the readings at its end, which ask for
    // the tree dozens of times while nothing changes the pictures the app can show) the tree
    // style is worked out once for the tree chosen.
    void holdTreeAnswer() const {
        holdsTreeAnswer_ = true;
        heldTree_.reset();
    }
    void releaseTreeAnswer() const {
        holdsTreeAnswer_ = false;
        heldTree_.reset();
    }

private:
    struct HeldTree {
        std::string treeID;
        const MacTreeStyle* style = nullptr;
    };
    mutable bool holdsTreeAnswer_ = false;
    mutable std::optional<HeldTree> heldTree_;
};

}  // namespace nappaw
