/*
 * Converts prop anchors to and from JSON and works out the horizontal extent of an anchor.
 * fromJson() first reads every field, then checks the reads and the kind, and only then clamps the
 * geometry, so an anchor it returns has its numbers in range. horizontalSpan() clamps again for
 * itself, because an anchor filled in by other means has not passed through fromJson().
 */
#include "props/MacPropAnchor.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <nlohmann/json.hpp>

#include "base/JsonFields.hpp"

namespace nappaw {

namespace {

// Parsing searches this list, so a new kind must be added here as well as to rawValue(), or its
// text will be rejected.
constexpr std::array kAnchorKinds = {MacPropAnchorKind::surface, MacPropAnchorKind::entrance, MacPropAnchorKind::edge,
                                     MacPropAnchorKind::post,    MacPropAnchorKind::swing,    MacPropAnchorKind::occluder};

// Not-a-number and negatives become 0, values above 1 become 1.
double clampSpanEndU(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

template <class T>
void putAnchorKey(nlohmann::json& json, const char* key, const std::optional<T>& value) {
    if (value) json[key] = *value;
}

}  // namespace

double clampMacPropValue(double value, double lower, double upper) {
    // std::clamp would hand not-a-number back unchanged, since its comparisons are all false, so
    // that case is tested first.
    return std::isnan(value) ? lower : std::clamp(value, lower, upper);
}

std::string_view rawValue(MacPropAnchorKind kind) {
    switch (kind) {
        case MacPropAnchorKind::surface: return "surface";
        case MacPropAnchorKind::entrance: return "entrance";
        case MacPropAnchorKind::edge: return "edge";
        case MacPropAnchorKind::post: return "post";
        case MacPropAnchorKind::swing: return "swing";
        case MacPropAnchorKind::occluder: return "occluder";
    }
    // Reached only by a value outside the enumerators.
    return "surface";
}

std::optional<MacPropAnchorKind> macPropAnchorKindFromRawValue(std::string_view text) {
    // Comparing with rawValue() keeps one spelling for reading and writing; the match is exact and
    // case-sensitive.
    for (const auto kind : kAnchorKinds) {
        if (rawValue(kind) == text) return kind;
    }
    return std::nullopt;
}

MacPropSpanU MacPropAnchor::horizontalSpan() const {
    if (spanU && spanU->size() >= 2) {
        // Clamping keeps the order, so clamp first: a not-a-number end is then an ordinary 0.
        const double a = clampSpanEndU((*spanU)[0]), b = clampSpanEndU((*spanU)[1]);
        const double lo = std::min(a, b), hi = std::max(a, b);
        // Ends {0.7, 0.2} give 0.2 to 0.7, while {0.5, 0.505} are too close and fall through to
        // the span around x.
        if (hi > lo + 0.01) return {lo, hi};
    }
    // These two cases keep the lower end at or below the upper: x = -1 in the last formula would
    // give 0 to -0.84. Inside the picture, x = 0.05 gives 0 to 0.21.
    if (std::isnan(x) || x < 0) return {0, 0.16};
    if (x >= 1) return {0.84, 1};
    return {std::max(0.0, x - 0.16), std::min(1.0, x + 0.16)};
}

nlohmann::json MacPropAnchor::toJson() const {
    // These keys are written even when their value is empty or zero; fromJson() reads them with
    // the non-optional getters.
    nlohmann::json json = {{"id", id},     {"kind", std::string(rawValue(kind))},
                           {"label", label}, {"x", x},
                           {"y", y},       {"allowedUnits", allowedUnits}};
    putAnchorKey(json, "spanU", spanU);
    putAnchorKey(json, "liftPt", liftPt);
    putAnchorKey(json, "lies", lies);
    putAnchorKey(json, "direction", direction);
    putAnchorKey(json, "x2", x2);
    putAnchorKey(json, "y2", y2);
    putAnchorKey(json, "scratchU", scratchU);
    putAnchorKey(json, "restX", restX);
    putAnchorKey(json, "restY", restY);
    putAnchorKey(json, "asset", asset);
    putAnchorKey(json, "width", width);
    putAnchorKey(json, "height", height);
    putAnchorKey(json, "coverFraction", coverFraction);
    return json;
}

std::optional<MacPropAnchor> MacPropAnchor::fromJson(const nlohmann::json& json) {
    JsonFields fields(json, "MacPropAnchor");
    MacPropAnchor anchor;
    anchor.id = fields.string("id");
    const std::string kind = fields.string("kind");
    anchor.label = fields.string("label");
    anchor.x = fields.number("x");
    anchor.y = fields.number("y");
    anchor.spanU = fields.optNumbers("spanU");
    anchor.liftPt = fields.optNumber("liftPt");
    anchor.lies = fields.optBoolean("lies");
    anchor.direction = fields.optString("direction");
    anchor.x2 = fields.optNumber("x2");
    anchor.y2 = fields.optNumber("y2");
    anchor.scratchU = fields.optNumber("scratchU");
    anchor.restX = fields.optNumber("restX");
    anchor.restY = fields.optNumber("restY");
    anchor.asset = fields.optString("asset");
    anchor.width = fields.optNumber("width");
    anchor.height = fields.optNumber("height");
    anchor.coverFraction = fields.optNumber("coverFraction");
    anchor.allowedUnits = fields.strings("allowedUnits");
    // One check covers all the reads above, so nothing read is used before it. The kind stays text
    // until here because an unknown name is a separate reason to reject.
    if (!fields.ok()) return std::nullopt;
    const auto parsedKind = macPropAnchorKindFromRawValue(kind);
    if (!parsedKind) return std::nullopt;
    anchor.kind = *parsedKind;
    // The geometry held inside the picture; a lift to a screen-sized prop's.
    const auto inPicture = [](double& v) { v = clampMacPropValue(v, kMacPropMinU, kMacPropMaxU); };
    const auto inPictureIfAny = [&](std::optional<double>& v) {
        if (v) inPicture(*v);
    };
    inPicture(anchor.x);
    inPicture(anchor.y);
    // Every number in the list is clamped, also those after the two that horizontalSpan() uses.
    if (anchor.spanU) std::ranges::for_each(*anchor.spanU, inPicture);
    // A lift is in points and may be negative, so it has its own range: 1500 becomes 1000 and
    // -1500 becomes -1000.
    if (anchor.liftPt) anchor.liftPt = clampMacPropValue(*anchor.liftPt, -kMacPropMaxSidePt, kMacPropMaxSidePt);
    // Width and height are fractions of the picture here, not points, so they share the 0 to 1
    // range.
    for (std::optional<double>* v : {&anchor.x2, &anchor.y2, &anchor.scratchU, &anchor.restX, &anchor.restY,
                                     &anchor.width, &anchor.height, &anchor.coverFraction}) {
        inPictureIfAny(*v);
    }
    return anchor;
}

}  // namespace nappaw
