#pragma once
// A saved place of a prop (or of the cat tree): a fraction of the canvas width, a lift above
// the surface it stands on, and that surface.
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "props/MacPropSupportKind.hpp"

namespace nappaw {

struct MacPropPosition2D {
    double normalizedX = 0.5;
    double bottomOffsetPt = 0;
    MacPropSupportKind surfaceKind = MacPropSupportKind::floor;
    std::optional<std::string> supportPropID;
    std::optional<std::string> supportAnchorID;
    std::optional<std::string> screenID;

    // Keys of the field names; empty optionals are left out.
    nlohmann::json toJson() const;
    // Strict: "normalizedX", "bottomOffsetPt" (finite numbers) and "surfaceKind" (a known raw
    // value) must be there; the optional strings may be missing or null. Nothing throws.
    static std::optional<MacPropPosition2D> fromJson(const nlohmann::json& json);

    friend bool operator==(const MacPropPosition2D&, const MacPropPosition2D&) = default;
};

}  // namespace nappaw
