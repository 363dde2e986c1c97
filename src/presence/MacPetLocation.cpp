/*
 * Translates pet locations to and from their raw names through one table searched in both
 * directions, and derives a location from a device kind.
 */
#include "presence/MacPetLocation.hpp"

#include <array>
#include <utility>

namespace nappaw {

namespace {
// A location without a row here would be written as "mac" by rawName.
constexpr std::array<std::pair<MacPetLocation, std::string_view>, 5> kNames{{
    {MacPetLocation::mac, "mac"},
    {MacPetLocation::watch, "watch"},
    {MacPetLocation::iphone, "iphone"},
    {MacPetLocation::traveling, "traveling"},
    {MacPetLocation::otherMac, "otherMac"},
}};
}  // namespace

std::string_view rawName(MacPetLocation location) {
    for (const auto& [value, name] : kNames) {
        if (value == location) return name;
    }
    return "mac";
}

std::optional<MacPetLocation> macPetLocationNamed(std::string_view raw) {
    for (const auto& [value, name] : kNames) {
        if (name == raw) return value;
    }
    // Names match exactly, including case; an unknown one is reported, not defaulted.
    return std::nullopt;
}

MacPetLocation macPetLocationOf(PetDeviceKind kind) {
    switch (kind) {
        case PetDeviceKind::watch: return MacPetLocation::watch;
        case PetDeviceKind::iphone: return MacPetLocation::iphone;
        // A Mac maps to otherMac, so this function never yields mac or traveling.
        case PetDeviceKind::mac:
        case PetDeviceKind::windows: return MacPetLocation::otherMac;
    }
    return MacPetLocation::otherMac;
}

}  // namespace nappaw
