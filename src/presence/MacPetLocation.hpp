#pragma once
// Where the shared pet is, as this computer's interface shows it.
#include <cstdint>
#include <optional>
#include <string_view>

#include "presence/PresenceEnums.hpp"

namespace nappaw {

// mac: on this computer; otherMac: on another computer of the account (of either system).
enum class MacPetLocation : std::uint8_t { mac, watch, iphone, traveling, otherMac };

// "mac", "watch", "iphone", "traveling", "otherMac".
std::string_view rawName(MacPetLocation location);
std::optional<MacPetLocation> macPetLocationNamed(std::string_view raw);
// watch → watch, iphone → iphone, mac and windows → otherMac.
MacPetLocation macPetLocationOf(PetDeviceKind kind);

}  // namespace nappaw
