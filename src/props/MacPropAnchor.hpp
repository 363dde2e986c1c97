#pragma once
// One point or region of a prop as its definition file describes it. Positions, spans and
// region sizes are U (fractions of the prop image, x from the left, y from the top);
// "liftPt" is in points.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace nappaw {

// What a definition file's geometry is held to, so no prop, perch or spot read from a file
// lies off the canvas: U values inside the picture, sizes and lifts of at most a prop as
// large as a small screen.
inline constexpr double kMacPropMinU = 0;
inline constexpr double kMacPropMaxU = 1;
inline constexpr double kMacPropMinSidePt = 1;
inline constexpr double kMacPropMaxSidePt = 1000;

// A file's number held to [lower, upper]; not-a-number becomes lower.
double clampMacPropValue(double value, double lower, double upper);

enum class MacPropAnchorKind : std::uint8_t { surface, entrance, edge, post, swing, occluder };

// "surface", "entrance", "edge", "post", "swing", "occluder".
std::string_view rawValue(MacPropAnchorKind kind);
std::optional<MacPropAnchorKind> macPropAnchorKindFromRawValue(std::string_view text);

// A closed range of U, lower end not above the upper.
struct MacPropSpanU {
    double lower = 0;
    double upper = 0;
    friend bool operator==(const MacPropSpanU&, const MacPropSpanU&) = default;
};

struct MacPropAnchor {
    std::string id;
    MacPropAnchorKind kind = MacPropAnchorKind::surface;
    std::string label;
    double x = 0;
    double y = 0;
    std::optional<std::vector<double>> spanU;  // the first two numbers are the ends, either order
    std::optional<double> liftPt;
    std::optional<bool> lies;
    std::optional<std::string> direction;  // "top" marks an entrance from above
    std::optional<double> x2;
    std::optional<double> y2;
    std::optional<double> scratchU;
    std::optional<double> restX;
    std::optional<double> restY;
    std::optional<std::string> asset;
    std::optional<double> width;
    std::optional<double> height;
    std::optional<double> coverFraction;
    std::vector<std::string> allowedUnits;

    // The horizontal extent of the anchor: its "spanU" when that holds two ends more than
    // 0.01 apart (clamped to 0…1), else 0.16 either side of x.
    MacPropSpanU horizontalSpan() const;

    // Absent optionals are left out.
    nlohmann::json toJson() const;
    // Strict: a missing or null required key, a wrong type or an unknown kind gives none;
    // a null optional counts as absent. Nothing throws.
    static std::optional<MacPropAnchor> fromJson(const nlohmann::json& json);

    friend bool operator==(const MacPropAnchor&, const MacPropAnchor&) = default;
};

}  // namespace nappaw
