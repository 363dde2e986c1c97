/*
 * Writes a saved position to JSON and reads it back, with the surface kind stored as its raw
 * string. Reading collects the fields first, checks them together, and only then maps the kind.
 */
#include "props/MacPropPosition2D.hpp"

#include <nlohmann/json.hpp>

#include "base/JsonFields.hpp"

namespace nappaw {

nlohmann::json MacPropPosition2D::toJson() const {
    nlohmann::json json = {{"normalizedX", normalizedX},
                           {"bottomOffsetPt", bottomOffsetPt},
                           {"surfaceKind", std::string(rawValue(surfaceKind))}};
    // An absent optional gets no key rather than a null, and comes back empty when read.
    if (supportPropID) json["supportPropID"] = *supportPropID;
    if (supportAnchorID) json["supportAnchorID"] = *supportAnchorID;
    if (screenID) json["screenID"] = *screenID;
    return json;
}

std::optional<MacPropPosition2D> MacPropPosition2D::fromJson(const nlohmann::json& json) {
    JsonFields fields(json, "MacPropPosition2D");
    MacPropPosition2D position;
    position.normalizedX = fields.number("normalizedX");
    position.bottomOffsetPt = fields.number("bottomOffsetPt");
    const std::string kind = fields.string("surfaceKind");
    position.supportPropID = fields.optString("supportPropID");
    position.supportAnchorID = fields.optString("supportAnchorID");
    position.screenID = fields.optString("screenID");
    if (!fields.ok()) return std::nullopt;
    const auto surface = macPropSupportKindFromRawValue(kind);
    // An unknown surface rejects the whole position instead of falling back to the floor.
    if (!surface) return std::nullopt;
    position.surfaceKind = *surface;
    return position;
}

}  // namespace nappaw
