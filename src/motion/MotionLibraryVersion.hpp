#pragma once
// Which clip library of the built-in cat plays: the newer "v5" or the older "v4".
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace nappaw {

enum class MotionLibraryVersion : std::uint8_t { v5, v4 };

inline constexpr std::array<MotionLibraryVersion, 2> kAllMotionLibraryVersions = {
    MotionLibraryVersion::v5, MotionLibraryVersion::v4};

std::string_view rawValue(MotionLibraryVersion version);
std::optional<MotionLibraryVersion> motionLibraryVersionFromRawValue(std::string_view text);

void to_json(nlohmann::json& j, MotionLibraryVersion version);
void from_json(const nlohmann::json& j, MotionLibraryVersion& version);

}  // namespace nappaw
