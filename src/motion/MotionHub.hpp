#pragma once
// The resting postures ("hubs") the pet's body is always in or moving between.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace nappaw {

enum class MotionHub : std::uint8_t { sit, standR, standL, loaf, curl, crouch, hang, fallAir };

inline constexpr std::array<MotionHub, 8> kAllMotionHubs = {
    MotionHub::sit,  MotionHub::standR, MotionHub::standL, MotionHub::loaf,
    MotionHub::curl, MotionHub::crouch, MotionHub::hang,   MotionHub::fallAir,
};

// "H-sit", "H-standR", ... as clip records and the graph tables spell them.
std::string_view rawValue(MotionHub hub);
// Exactly the eight raw values, case-sensitive; anything else gives none.
std::optional<MotionHub> motionHubFromRawValue(std::string_view text);

// Encoded as the raw value. from_json throws nlohmann::json::exception for other text.
void to_json(nlohmann::json& j, MotionHub hub);
void from_json(const nlohmann::json& j, MotionHub& hub);

}  // namespace nappaw
