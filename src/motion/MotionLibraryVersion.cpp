/*
 * Converts the library version to and from text, and the JSON functions reuse that conversion,
 * throwing on an unknown name.
 */
#include "motion/MotionLibraryVersion.hpp"

#include <nlohmann/json.hpp>

namespace nappaw {

std::string_view rawValue(MotionLibraryVersion version) {
    switch (version) {
        case MotionLibraryVersion::v5: return "v5";
        case MotionLibraryVersion::v4: return "v4";
    }
    // Reached only if the enum holds a value outside its enumerators, for example after a cast
    // from an integer.
    return "v5";
}

std::optional<MotionLibraryVersion> motionLibraryVersionFromRawValue(std::string_view text) {
    for (MotionLibraryVersion version : kAllMotionLibraryVersions) {
        if (rawValue(version) == text) return version;
    }
    return std::nullopt;
}

void to_json(nlohmann::json& j, MotionLibraryVersion version) { j = std::string(rawValue(version)); }

void from_json(const nlohmann::json& j, MotionLibraryVersion& version) {
    // get_ref throws for a JSON value that is not a string.
    const auto parsed = motionLibraryVersionFromRawValue(j.get_ref<const std::string&>());
    if (!parsed) throw nlohmann::json::other_error::create(501, "unknown motion library", &j);
    version = *parsed;
}

}  // namespace nappaw
