#pragma once
// The styles of the desktop furniture: what every piece shares (id, picture, name, drawn
// size) and the geometry of its family, in U (fractions of the prop picture, x from its
// left edge, y from its top edge).
#include <optional>
#include <string>

#include "base/Geometry.hpp"
#include "props/MacPropAnchor.hpp"

namespace nappaw {

struct MacPropStyle {
    std::string id;
    std::string assetName;
    std::string displayName;
    Size size;
    // The prop's own picture file as the definition loader resolved it; none for built-ins.
    std::optional<std::string> customImagePath;
    friend bool operator==(const MacPropStyle&, const MacPropStyle&) = default;
};

struct MacTreeStyle {
    MacPropStyle style;
    Point perchTop;
    std::optional<Point> perchMid;
    double scratchU = 0;
    std::optional<std::string> topRimFrontAssetName;
    MacPropSpanU perchTopSpanU;
    std::optional<MacPropSpanU> perchMidSpanU;
    double postCenterU = 0.5;
    std::optional<std::string> noBallAssetName;
    std::optional<std::string> ballAssetName;
    std::optional<Point> ballPivot;
    std::optional<Point> ballRestCenter;
    std::optional<std::string> awayAssetName;
    std::optional<std::string> awayNoBallAssetName;
    friend bool operator==(const MacTreeStyle&, const MacTreeStyle&) = default;
};

struct MacWandStyle {
    MacPropStyle style;
    Point pivot;    // where the toy's string hangs from
    Point pendant;  // the toy at rest
    friend bool operator==(const MacWandStyle&, const MacWandStyle&) = default;
};

// How the pet rests on or in a mat or accessory.
struct MacPropRest {
    double lift = 0;  // pt above the prop's bottom edge; may be negative
    double frontCoverFraction = 0;
    bool lies = false;
    std::optional<std::string> frontMaskAssetName;
    std::optional<Rect> occluderRect;  // U

    // The region (U) that hides a resting pet: the stored rectangle kept inside the picture,
    // else one derived from the cover; none when nothing is hidden.
    std::optional<Rect> normalizedOccluder() const;

    friend bool operator==(const MacPropRest&, const MacPropRest&) = default;
};

struct MacMatStyle {
    MacPropStyle style;
    MacPropRest rest;
    friend bool operator==(const MacMatStyle&, const MacMatStyle&) = default;
};

// An accessory without a rest is decoration only; the pet never rests in it.
struct MacAccessoryStyle {
    MacPropStyle style;
    std::optional<MacPropRest> rest;
    friend bool operator==(const MacAccessoryStyle&, const MacAccessoryStyle&) = default;
};

}  // namespace nappaw
