#pragma once
// One prop as placed on the canvas: what the root view draws and the hit test shapes.
#include <optional>
#include <string>

#include "base/Geometry.hpp"
#include "props/MacPropStyle.hpp"
#include "props/MacPropSupportKind.hpp"

namespace nappaw {

struct MacPropPlacement {
    std::string id{};
    // The picture's name in the resource folder.
    std::string assetName{};
    Rect rect{};  // canvas pt
    // How the pet rests on or in it; none for props that are never rested in.
    std::optional<MacPropRest> rest{};
    // Chooses the accessibility label.
    bool isMat = false;
    // A picture file of the prop's own definition that replaces `assetName`.
    std::optional<std::string> customImagePath{};
    MacPropSupportKind supportKind = MacPropSupportKind::floor;

    friend bool operator==(const MacPropPlacement&, const MacPropPlacement&) = default;
};

}  // namespace nappaw
