/*
 * Turns the text of a prop definition into a MacPropDefinition and back, and answers questions
 * about its anchors. decode parses the text and hands it to fromJson, which reads the top-level
 * fields, checks them together once, then parses kind, size, layers and anchors in turn; the first
 * failure gives up the whole definition. toJson writes the same keys, leaving out optional values
 * that are absent. The functions share no mutable state, so the order that counts is the one
 * inside the readers: check first, use after.
 */
#include "props/MacPropDefinition.hpp"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "base/JsonFields.hpp"
#include "base/JsonRead.hpp"

namespace nappaw {

namespace {

// macPropKindFromRawValue searches this list, so a kind left out of it could be written by toJson
// but not read back.
constexpr std::array kPropKinds = {MacPropKind::tree, MacPropKind::mat, MacPropKind::accessory, MacPropKind::wand};

template <class T>
void putDefinitionKey(nlohmann::json& json, const char* key, const std::optional<T>& value) {
    // An absent value leaves its key out altogether instead of writing null.
    if (value) json[key] = *value;
}

// Returns copies in file order, so they outlast the definition, unlike the pointers from anchor
// and firstAnchor; empty when no anchor is of the kind.
std::vector<MacPropAnchor> anchorsOfKind(const std::vector<MacPropAnchor>& anchors, MacPropAnchorKind kind) {
    std::vector<MacPropAnchor> out;
    for (const auto& anchor : anchors) {
        if (anchor.kind == kind) out.push_back(anchor);
    }
    return out;
}

std::optional<MacPropSizePt> sizeFromJson(const nlohmann::json& json) {
    JsonFields fields(json, "MacPropSizePt");
    MacPropSizePt size{fields.number("width"), fields.number("height")};
    if (!fields.ok()) return std::nullopt;
    // A side out of range is clamped, not refused; only fields that fail to read cost the prop its
    // definition.
    size.width = clampMacPropValue(size.width, kMacPropMinSidePt, kMacPropMaxSidePt);
    size.height = clampMacPropValue(size.height, kMacPropMinSidePt, kMacPropMaxSidePt);
    return size;
}

std::optional<MacPropLayers> layersFromJson(const nlohmann::json& json) {
    JsonFields fields(json, "MacPropLayers");
    MacPropLayers layers;
    layers.base = fields.optString("base");
    layers.topRimFront = fields.optString("topRimFront");
    layers.frontMask = fields.optString("frontMask");
    layers.frontCoverFraction = fields.optNumber("frontCoverFraction");
    layers.noBall = fields.optString("noBall");
    layers.ball = fields.optString("ball");
    layers.away = fields.optString("away");
    layers.awayNoBall = fields.optString("awayNoBall");
    if (!fields.ok()) return std::nullopt;
    // An absent fraction stays absent, so the prop does not gain a front cover its definition
    // never named.
    if (layers.frontCoverFraction)
        layers.frontCoverFraction = clampMacPropValue(*layers.frontCoverFraction, kMacPropMinU, kMacPropMaxU);
    return layers;
}

// Uses the same key names as layersFromJson; a layer added to one and not the other would be lost
// between writing and reading.
nlohmann::json layersToJson(const MacPropLayers& layers) {
    nlohmann::json json = nlohmann::json::object();
    putDefinitionKey(json, "base", layers.base);
    putDefinitionKey(json, "topRimFront", layers.topRimFront);
    putDefinitionKey(json, "frontMask", layers.frontMask);
    putDefinitionKey(json, "frontCoverFraction", layers.frontCoverFraction);
    putDefinitionKey(json, "noBall", layers.noBall);
    putDefinitionKey(json, "ball", layers.ball);
    putDefinitionKey(json, "away", layers.away);
    putDefinitionKey(json, "awayNoBall", layers.awayNoBall);
    return json;
}

}  // namespace

std::string_view rawValue(MacPropKind kind) {
    switch (kind) {
        case MacPropKind::tree: return "tree";
        case MacPropKind::mat: return "mat";
        case MacPropKind::accessory: return "accessory";
        case MacPropKind::wand: return "wand";
    }
    // Reached only by a value outside the four enumerators, which is then named like the default
    // kind.
    return "accessory";
}

std::optional<MacPropKind> macPropKindFromRawValue(std::string_view text) {
    for (const auto kind : kPropKinds) {
        if (rawValue(kind) == text) return kind;
    }
    return std::nullopt;
}

// The pointer leads into the anchors vector: it is null when no id matches, and dangles once the
// vector reallocates or the definition is destroyed.
const MacPropAnchor* MacPropDefinition::anchor(std::string_view anchorID) const {
    const auto it = std::ranges::find(anchors, anchorID, &MacPropAnchor::id);
    return it == anchors.end() ? nullptr : &*it;
}

std::vector<MacPropAnchor> MacPropDefinition::surfaceAnchors() const {
    return anchorsOfKind(anchors, MacPropAnchorKind::surface);
}

std::vector<MacPropAnchor> MacPropDefinition::entranceAnchors() const {
    return anchorsOfKind(anchors, MacPropAnchorKind::entrance);
}

const MacPropAnchor* MacPropDefinition::firstAnchor(MacPropAnchorKind wanted) const {
    const auto it = std::ranges::find(anchors, wanted, &MacPropAnchor::kind);
    return it == anchors.end() ? nullptr : &*it;
}

// There are three ways to qualify: the id "box", an anchor that lists the wiggle unit, or an
// accessory with both a surface and an entrance anchor. An accessory with one of each therefore
// wiggles without listing the unit, while a mat with the same two anchors does not.
bool MacPropDefinition::supportsBoxWiggle() const {
    if (id == "box") return true;
    for (const auto& a : anchors) {
        if (std::ranges::find(a.allowedUnits, kBoxWiggleUnit) != a.allowedUnits.end()) return true;
    }
    return kind == MacPropKind::accessory && firstAnchor(MacPropAnchorKind::surface) &&
           firstAnchor(MacPropAnchorKind::entrance);
}

nlohmann::json MacPropDefinition::toJson() const {
    nlohmann::json json = {{"schemaVersion", schemaVersion},
                           {"id", id},
                           {"kind", std::string(rawValue(kind))},
                           {"displayName", displayName},
                           {"asset", asset},
                           {"sizePt", {{"width", sizePt.width}, {"height", sizePt.height}}},
                           {"layers", layersToJson(layers)}};
    putDefinitionKey(json, "customImageFile", customImageFile);
    putDefinitionKey(json, "defaultX", defaultX);
    // Starting from an explicit array makes a prop without anchors write [] and not null, so that
    // fromJson finds an array there again.
    nlohmann::json list = nlohmann::json::array();
    for (const auto& a : anchors) list.push_back(a.toJson());
    json["anchors"] = std::move(list);
    return json;
}

std::optional<MacPropDefinition> MacPropDefinition::fromJson(const nlohmann::json& json) {
    JsonFields fields(json, "MacPropDefinition");
    MacPropDefinition definition;
    definition.schemaVersion = fields.integer("schemaVersion");
    definition.id = fields.string("id");
    const std::string kind = fields.string("kind");
    definition.displayName = fields.string("displayName");
    definition.asset = fields.string("asset");
    definition.customImageFile = fields.optString("customImageFile");
    const nlohmann::json* size = fields.object("sizePt");
    // Stored as read, unlike the sides and the cover fraction; the range is applied when the
    // catalog fills its defaultXByID.
    definition.defaultX = fields.optNumber("defaultX");
    const nlohmann::json* layers = fields.object("layers");
    const nlohmann::json* anchors = fields.array("anchors");
    // This must come before the pointers size, layers and anchors are dereferenced below.
    if (!fields.ok()) return std::nullopt;

    const auto parsedKind = macPropKindFromRawValue(kind);
    // An unknown kind rejects the definition; it does not fall back to the member's default,
    // accessory.
    if (!parsedKind) return std::nullopt;
    definition.kind = *parsedKind;
    const auto parsedSize = sizeFromJson(*size);
    if (!parsedSize) return std::nullopt;
    definition.sizePt = *parsedSize;
    auto parsedLayers = layersFromJson(*layers);
    if (!parsedLayers) return std::nullopt;
    definition.layers = std::move(*parsedLayers);
    definition.anchors.reserve(anchors->size());
    for (const auto& item : *anchors) {
        auto anchor = MacPropAnchor::fromJson(item);
        // One bad anchor discards the whole definition, even when the anchors before it were good.
        if (!anchor) return std::nullopt;
        definition.anchors.push_back(std::move(*anchor));
    }
    return definition;
}

// Text that does not parse and JSON that fromJson refuses both give none, so a caller cannot tell
// them apart.
std::optional<MacPropDefinition> MacPropDefinition::decode(std::string_view text) {
    const auto json = parseJsonBounded(text);
    if (!json) return std::nullopt;
    return fromJson(*json);
}

}  // namespace nappaw
