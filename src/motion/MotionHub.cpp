/*
 * Converts hubs to and from their text form, with the JSON functions built on the same pair of
 * lookups.
 */
#include "motion/MotionHub.hpp"

#include <nlohmann/json.hpp>

namespace nappaw {

namespace {
// The order must match the MotionHub enumerators, because rawValue uses the enum value as an index
// without a range check.
constexpr std::array<std::string_view, 8> kHubRawValues = {
    "H-sit", "H-standR", "H-standL", "H-loaf", "H-curl", "H-crouch", "H-hang", "H-fallAir",
};
}  // namespace

std::string_view rawValue(MotionHub hub) {
    return kHubRawValues[static_cast<std::size_t>(hub)];
}

std::optional<MotionHub> motionHubFromRawValue(std::string_view text) {
    for (MotionHub hub : kAllMotionHubs) {
        if (rawValue(hub) == text) return hub;
    }
    return std::nullopt;
}

void to_json(nlohmann::json& j, MotionHub hub) { j = std::string(rawValue(hub)); }

void from_json(const nlohmann::json& j, MotionHub& hub) {
    const auto parsed = motionHubFromRawValue(j.get_ref<const std::string&>());
    if (!parsed) throw nlohmann::json::other_error::create(501, "unknown motion hub", &j);
    hub = *parsed;
}

}  // namespace nappaw
