#pragma once
// One prop as its "prop.json" describes it: which family it joins, its image, drawn size,
// layer images and anchors. Decoding is all or nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "props/MacPropAnchor.hpp"

namespace nappaw {

enum class MacPropKind : std::uint8_t { tree, mat, accessory, wand };

// "tree", "mat", "accessory", "wand".
std::string_view rawValue(MacPropKind kind);
std::optional<MacPropKind> macPropKindFromRawValue(std::string_view text);

// Points.
struct MacPropSizePt {
    double width = 0;
    double height = 0;
    friend bool operator==(const MacPropSizePt&, const MacPropSizePt&) = default;
};

// Names of the images drawn in layers around the pet; every one may be absent.
struct MacPropLayers {
    std::optional<std::string> base;
    std::optional<std::string> topRimFront;
    std::optional<std::string> frontMask;
    std::optional<double> frontCoverFraction;  // share of the height, from the bottom
    std::optional<std::string> noBall;
    std::optional<std::string> ball;
    std::optional<std::string> away;
    std::optional<std::string> awayNoBall;
    friend bool operator==(const MacPropLayers&, const MacPropLayers&) = default;
};

struct MacPropDefinition {
    static constexpr std::string_view kFileName = "prop.json";
    // The unit id that lets an occupied prop wiggle.
    static constexpr std::string_view kBoxWiggleUnit = "prop.boxWiggle";

    std::int64_t schemaVersion = 1;  // kept, never checked
    std::string id;
    MacPropKind kind = MacPropKind::accessory;
    std::string displayName;
    std::string asset;
    // A file name in the prop's folder or an absolute path; the loader resolves it.
    std::optional<std::string> customImageFile;
    MacPropSizePt sizePt;
    std::optional<double> defaultX;
    MacPropLayers layers;
    std::vector<MacPropAnchor> anchors;  // file order matters: the first of a kind is taken

    // The first anchor, in file order, with the id.
    const MacPropAnchor* anchor(std::string_view anchorID) const;
    std::vector<MacPropAnchor> surfaceAnchors() const;
    std::vector<MacPropAnchor> entranceAnchors() const;
    // The first anchor of the kind, in file order.
    const MacPropAnchor* firstAnchor(MacPropAnchorKind kind) const;
    // Whether the prop may wiggle while the pet occupies it.
    bool supportsBoxWiggle() const;

    nlohmann::json toJson() const;
    static std::optional<MacPropDefinition> fromJson(const nlohmann::json& json);
    // The bounded parse, then fromJson.
    static std::optional<MacPropDefinition> decode(std::string_view text);

    friend bool operator==(const MacPropDefinition&, const MacPropDefinition&) = default;
};

}  // namespace nappaw
