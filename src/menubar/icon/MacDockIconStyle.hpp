#pragma once
// What the application's icon looks like while one of its windows is open.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nappaw {

// Stored by raw value under "mac.dock.icon.style.v1".
enum class MacDockIconStyle : std::uint8_t { paw, near, activePet };

std::string_view rawValue(MacDockIconStyle style);
// nullopt for anything but the three raw values.
std::optional<MacDockIconStyle> dockIconStyleFromRaw(std::string_view raw);
// The name shown in the settings picker (localized).
std::string displayName(MacDockIconStyle style);

}  // namespace nappaw
